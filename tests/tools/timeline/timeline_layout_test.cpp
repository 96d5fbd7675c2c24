#include "timeline/timeline_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using lamina::GridKind;
using lamina::TimelineBar;
using lamina::TimelineFrame;

TEST(TimelineLayout, OverlappingEventsOfALayerTakeSeparateLanes) {
    const std::vector<TimelineBar> bars = {
        {0, 10, 3, "a", false}, {2, 4, 3, "b", false}, {4, 6, 3, "c", false},
        {10, 12, 3, "d", false}, {1, 2, 7, "e", false}, {50, 60, 3, "after the range", false}};
    const lamina::TimelineLayout l = lamina::layoutTimeline(bars, {0, 20, 1000, 0, 0, 0});
    ASSERT_EQ(l.placed.size(), 5u);
    // b ends where c starts, so c reuses b's lane; d starts where a ends and takes lane 0.
    const int expectedLane[] = {0, 1, 1, 0, 0};
    for (const lamina::PlacedBar& p : l.placed) {
        EXPECT_EQ(p.lane, expectedLane[p.bar]) << bars[p.bar].label;
        const lamina::Band& row = l.layers[static_cast<size_t>(bars[p.bar].layer)].band;
        EXPECT_GE(p.band.top, row.top);
        EXPECT_LE(p.band.bottom(), row.bottom());
        EXPECT_NEAR(p.x0, l.x(bars[p.bar].start), 1e-9);
        EXPECT_NEAR(p.x1, l.x(bars[p.bar].end), 1e-9);
    }
    EXPECT_EQ(l.layers[3].lanes, 2);
    EXPECT_EQ(l.layers[7].lanes, 1);
    EXPECT_EQ(l.layers[0].lanes, 0);
    EXPECT_LT(l.layers[0].band.height, l.layers[7].band.height);
    for (size_t i = 1; i < l.layers.size(); ++i) EXPECT_EQ(l.layers[i].band.top, l.layers[i - 1].band.bottom());
    EXPECT_GE(l.height, l.legend.bottom());
}

// Phrases every 16 beats from the beat origin, labelled; with no tempo, labelled seconds.
TEST(TimelineLayout, GridFollowsTheTempoOrSeconds) {
    const struct {
        double tempo, origin, from, to;
        double labelEvery, labelFirst;  // seconds between labelled lines, the first one
        bool labelsOnPhrases;
        int decimals;  // in the labels: 0 only when every labelled line is on a whole second
    } cases[] = {
        {120, 1.0, 0, 100, 8.0, 1.0, true, 0},   // 16 beats of 0.5 s
        {132, 0.0, 0, 219, 80.0 / 11, 0.0, true, 1},
        {132, 0.0, 80, 112, 80.0 / 11, 80.0, true, 1},     // a range that starts on a phrase
        {60e6 / 454545, 0.0, 80, 112, 16 * 0.454545, 176 * 0.454545, true, 1},  // ... a MIDI tempo's hair before
        {128, 0.0, 0, 34, 7.5, 0.0, true, 1},    // the starter's phrases of 7.5 s
        {120, 0.5, 0, 100, 8.0, 0.5, true, 1},   // whole steps from an origin off the second
        {120, 0.0, 10, 14, 0.5, 10.0, false, 1},   // no phrase in range: beats are labelled
        {0, 0.0, 0, 219, 10.0, 0.0, true, 0},    // seconds
    };
    for (const auto& c : cases) {
        TimelineFrame frame{c.from, c.to, 1600, c.tempo, c.origin, 0};
        const lamina::TimelineLayout l = lamina::layoutTimeline({}, frame);
        std::vector<double> labelled;
        for (const lamina::GridLine& g : l.grid) {
            EXPECT_NEAR(g.x, l.x(g.time), 0.5);
            if (g.labelled) labelled.push_back(g.time);
            if (g.labelled && c.labelsOnPhrases) {
                EXPECT_EQ(g.kind, GridKind::Phrase);
            }
        }
        ASSERT_GE(labelled.size(), 2u) << c.tempo << " " << c.from;
        EXPECT_NEAR(labelled[0], c.labelFirst, 1e-6) << c.tempo;
        for (size_t i = 1; i < labelled.size(); ++i) EXPECT_NEAR(labelled[i] - labelled[i - 1], c.labelEvery, 1e-6);
        EXPECT_LE(labelled.back(), c.to + 1e-9);
        EXPECT_EQ(l.labelDecimals, c.decimals) << c.tempo << " " << c.origin;
    }
}

TEST(TimelineLayout, ClockText) {
    const struct {
        double seconds;
        int decimals;
        const char* text;
    } cases[] = {{0, 0, "0:00"}, {7.2727, 0, "0:07"}, {109.0909, 0, "1:49"}, {219, 0, "3:39"},
                 {80.0, 1, "1:20.0"}, {7.2, 1, "0:07.2"}, {-1.5, 1, "-0:01.5"}, {3600, 0, "60:00"},
                 {79.99992, 0, "1:20"}, {14.5454, 0, "0:14"}, {14.5454, 2, "0:14.54"}};
    for (const auto& c : cases) EXPECT_EQ(lamina::clockText(c.seconds, c.decimals), c.text);
}

}  // namespace
