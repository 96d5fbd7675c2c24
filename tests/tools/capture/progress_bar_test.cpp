#include "capture/progress_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// What a bar writes for 1..total steps in quick succession, then finish().
std::string written(bool terminal, int64_t total) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    {
        lamina::ProgressBar bar("capture", total, out, terminal);
        for (int64_t done = 1; done <= total; ++done) bar.update(done);
        bar.update(total);  // a repeated last step
        bar.finish();
    }
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

TEST(ProgressBar, InALogEachUpdateIsAPlainLineAndOnlyTheFirstAndLastAreWrittenInAQuickRun) {
    const std::string log = written(false, 1000);
    EXPECT_EQ(log.find('\r'), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_EQ(log.rfind("capture:   0% 1/1000", 0), 0u) << log;
    EXPECT_NE(log.find("\ncapture: 100% 1000/1000"), std::string::npos) << log;
}

TEST(ProgressBar, OnATerminalTheBarIsRedrawnInPlaceAndEndsWithANewline) {
    const std::string shown = written(true, 1000);
    EXPECT_EQ(shown.front(), '\r');
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
    EXPECT_EQ(shown.back(), '\n');
    EXPECT_NE(shown.find("[##############################] 100% 1000/1000"), std::string::npos);
}

}  // namespace
