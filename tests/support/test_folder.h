// The running test's own working directory, for tests of code that opens "data/..." relative
// to it.
#pragma once

#include "support/image_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testsupport {

// Makes a fresh folder named after the running test, with `subfolder` inside it, and enters
// it; the previous working directory comes back when the object goes.
class TestFolder {
public:
    explicit TestFolder(const std::string& subfolder) : previous_(std::filesystem::current_path()) {
        const std::string dir = freshDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(std::filesystem::path(dir) / subfolder);
        std::filesystem::current_path(dir);
    }
    ~TestFolder() { std::filesystem::current_path(previous_); }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace testsupport
