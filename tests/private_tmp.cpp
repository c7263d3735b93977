// Every test process works in a folder of its own. Before any test runs, a folder is made
// with mkdtemp in the machine's temporary folder and named to the process through
// TEST_TMPDIR, which testing::TempDir() reads, and TMPDIR, which the programs a test starts
// read; when the process ends, the folder goes with all it holds. So two runs of the suite
// side by side (two clones, a mutation run), or two tests of one name under ctest -j,
// never share a file, whatever names the tests give their files.
// Linked into every test program of tests/ by tests/CMakeLists.txt.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class PrivateTempDir {
public:
    PrivateTempDir() : owner_(getpid())
    {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) base = std::filesystem::current_path();
        std::string pattern = (base / "view-steps-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("cannot make the test's temporary folder");
            std::abort();
        }
        path_ = pattern;
        setenv("TEST_TMPDIR", path_.c_str(), 1);
        setenv("TMPDIR", path_.c_str(), 1);
    }
    // Removed by the process that made it only: a forked child that exits leaves it.
    ~PrivateTempDir()
    {
        if (getpid() != owner_) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

private:
    pid_t owner_;
    std::string path_;
};

const PrivateTempDir privateTempDir;

}  // namespace
