#include "live/resident_memory.h"
#include "support/image_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

TEST(ResidentMemory, GrowsWhenPagesAreTouched) {
    long before = lamina::residentKb();
    EXPECT_GT(before, 0);
    const size_t bytes = 64u << 20;
    std::unique_ptr<char[]> block(new char[bytes]);
    volatile char* touch = block.get();
    for (size_t i = 0; i < bytes; i += 4096) touch[i] = 1;
    EXPECT_GE(lamina::residentKb(), before + 48 * 1024);
}

TEST(ResidentMemory, ReadsTheVmRssLineOfAStatusFile) {
    const std::string dir = testsupport::freshDirectory("resident_memory");
    const struct {
        const char* text;
        long kb;
    } cases[] = {
        {"Name:\tlamina\nVmPeak:\t  9999 kB\nVmRSS:\t   81234 kB\nRssAnon:\t 1 kB\n", 81234},
        {"VmRSS: 7 kB", 7},
        {"Name:\tlamina\nVmSize:\t 500 kB\n", 0},
        {"VmRSS:\tlots\n", 0},
        {"VmRSS:\t-5 kB\n", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        const std::string path = dir + "/status";
        std::ofstream(path) << c.text;
        EXPECT_EQ(lamina::residentKb(path), c.kb) << c.text;
    }
    EXPECT_EQ(lamina::residentKb(dir + "/missing"), 0);
}
