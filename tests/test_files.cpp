/*
 * Helpers that give a test a folder, put files in it with known content and permissions, and list
 * what is there afterwards. Failures to create or write are reported through GoogleTest.
 */
#include "test_files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

std::string freshFolder(const std::string& name)
{
    std::string path = testing::TempDir() + name + "-XXXXXX";
    // mkdtemp replaces the X's in place, so path then holds the real name.
    if (mkdtemp(path.data()) == nullptr) ADD_FAILURE() << "cannot make " << path;
    return path;
}

void writeFile(const std::string& path, const std::string& text, mode_t mode)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size())) << path;
    close(fd);
    // open's mode is cut by the umask and ignored for an existing file; chmod sets it exactly.
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

std::set<std::string> filesIn(const std::string& dir)
{
    std::set<std::string> names;
    if (DIR* listing = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        closedir(listing);
    }
    return names;
}
