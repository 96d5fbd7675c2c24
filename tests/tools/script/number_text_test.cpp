// Numbers as the tools print them: the shortest decimal that reads back as the same float, and
// the curve picture's ticks to four digits written the same way.
#include "curve_plot.h"
#include "number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

TEST(NumberText, ShortestDecimalThatReadsBackAsTheFloat) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {12.0f, "12"},       {0.1f, "0.1"},          {2.1f, "2.1"},        {-2.5f, "-2.5"},
        {85.7f, "85.7"},     {1.0f / 3, "0.33333334"}, {1e-7f, "1e-07"},   {3e9f, "3e+09"},
        {std::nextafter(12.0f, 13.0f), "12.000001"},  // the next float up is not 12
        {std::numeric_limits<float>::infinity(), "inf"}, {std::nanf(""), "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lamina::shortestFloatText(c.value), c.text);
        if (std::isfinite(c.value))
            EXPECT_EQ(static_cast<float>(std::strtod(c.text, nullptr)), c.value) << c.text << " reads back";
    }
    // A double made from a float is written as the float was.
    EXPECT_EQ(lamina::asWrittenFloat(static_cast<double>(2.1f)), 2.1);
    EXPECT_EQ(lamina::asWrittenFloat(static_cast<double>(0.3f)), 0.3);
    EXPECT_EQ(lamina::asWrittenFloat(1e300), 1e300);  // outside the float range: as it is
}

TEST(NumberText, CurveTicksToFourDigits) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.0, "0"},     {0.30000001192092896, "0.3"}, {0.075000002980232239, "0.075"},
                 {12345.6, "12350"}, {-0.43671003, "-0.4367"}, {2.5, "2.5"}, {1e-9, "1e-09"}};
    for (const auto& c : cases) EXPECT_EQ(lamina::curveTickText(c.value), c.text) << c.value;
}

// The value axis of the curve picture is labelled at round steps that take in every value.
TEST(NumberText, CurveValueTicksAreRoundStepsAroundTheValues) {
    const struct {
        double low, high;
        std::vector<double> ticks;
    } cases[] = {
        {-0.25, 1.148, {-0.25, 0, 0.25, 0.5, 0.75, 1, 1.25}},  // the starter's title fade-in
        {0, 1, {0, 0.2, 0.4, 0.6, 0.8, 1}},
        {0.5, 1.5, {0.4, 0.6, 0.8, 1, 1.2, 1.4, 1.6}},
        {-3, 7, {-4, -2, 0, 2, 4, 6, 8}},
        {1000, 1001, {1000, 1000.2, 1000.4, 1000.6, 1000.8, 1001}},
        {-1e-6, 2e-6, {-1e-6, -5e-7, 0, 5e-7, 1e-6, 1.5e-6, 2e-6}},
        {1e30, 1e30 * (1 + 1e-15), {1e30, 1e30 * (1 + 1e-15)}},  // no round step between them
    };
    for (const auto& c : cases) {
        const std::vector<double> ticks = lamina::curveValueTicks(c.low, c.high);
        ASSERT_EQ(ticks.size(), c.ticks.size()) << c.low << ".." << c.high;
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], c.ticks[i], 1e-9 * (c.high - c.low)) << c.low << ".." << c.high << " tick " << i;
        EXPECT_LE(ticks.front(), c.low);
        EXPECT_GE(ticks.back(), c.high);
    }
}

// Counts in the tools' own words: singular for one only.
TEST(NumberText, CountsTakeTheirNounsPlural) {
    const struct {
        long long count;
        const char* singular;
        const char* plural;
        const char* text;
    } cases[] = {{0, "frame", nullptr, "0 frames"},       {1, "frame", nullptr, "1 frame"},
                 {2, "frame", nullptr, "2 frames"},       {1, "vertex", "vertices", "1 vertex"},
                 {3, "vertex", "vertices", "3 vertices"}, {-1, "byte", nullptr, "-1 bytes"}};
    for (const auto& c : cases) EXPECT_EQ(lamina::counted(c.count, c.singular, c.plural), c.text);
}

}  // namespace
