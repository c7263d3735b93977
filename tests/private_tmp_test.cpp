#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

// The process's folder: made before the first test, its own, named to the programs it
// starts, and where testing::TempDir() puts a test's files.
TEST(PrivateTemp, EachTestProcessWritesInAFolderOfItsOwn)
{
    const std::string dir = testing::TempDir();
    const char* named = std::getenv("TEST_TMPDIR");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(fs::path(dir).lexically_normal(), fs::path(named).lexically_normal() / "");
    EXPECT_EQ(std::string(std::getenv("TMPDIR")), std::string(named));
    EXPECT_EQ(fs::path(named).filename().string().rfind("view-steps-test-", 0), 0u) << named;
    EXPECT_TRUE(fs::is_directory(named));
    std::ofstream(dir + "answers.txt") << "x";
    EXPECT_TRUE(fs::exists(fs::path(named) / "answers.txt"));
}
