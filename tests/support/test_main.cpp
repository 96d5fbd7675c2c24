// The main of every GoogleTest suite: each test runs with TMPDIR naming a fresh folder of its
// own inside the system's temporary folder, removed with all it holds when the test ends, so
// that fixture files a test writes "in the temporary folder" never outlive it. Work done
// before the first test (a suite's SetUpTestSuite) goes into a folder of the run's own,
// removed at the end of the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// A new folder "<parent>/<prefix>XXXXXX"; empty when it cannot be made.
std::string makeFolder(const std::string& parent, const char* prefix) {
    std::string pattern = (fs::path(parent) / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        std::perror(pattern.c_str());
        return "";
    }
    return pattern;
}

class FolderPerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        std::error_code ec;
        const fs::path system = fs::temp_directory_path(ec);
        run_ = makeFolder(ec ? "/tmp" : system.string(), "lamina-tests-");
        if (!run_.empty()) ::setenv("TMPDIR", run_.c_str(), 1);
    }
    void OnTestStart(const ::testing::TestInfo&) override {
        if (run_.empty()) return;
        test_ = makeFolder(run_, "test-");
        if (!test_.empty()) ::setenv("TMPDIR", test_.c_str(), 1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (test_.empty()) return;
        ::setenv("TMPDIR", run_.c_str(), 1);
        std::error_code ec;
        fs::remove_all(test_, ec);
        test_.clear();
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        if (run_.empty()) return;
        std::error_code ec;
        fs::remove_all(run_, ec);
    }

private:
    std::string run_;
    std::string test_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FolderPerTest);
    return RUN_ALL_TESTS();
}
