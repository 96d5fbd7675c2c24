// Numbers as the tools print them: the shortest decimal that reads back as the same float, and
// the curve picture's ticks to four digits written the same way.
#include "curve_plot.h"
#include "number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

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
