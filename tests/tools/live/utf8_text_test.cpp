/*
 * Checks that validUtf8 returns well-formed text unchanged and puts U+FFFD in place of each byte
 * that belongs to no valid sequence.
 */
#include "live/utf8_text.h"

#include <gtest/gtest.h>

TEST(Utf8Text, WellFormedTextIsUnchanged) {
    for (const char* text : {"", "abc", "caf\xc3\xa9", "\xe2\x82\xac", "\xf0\x9d\x84\x9e",
                             "\xef\xbf\xbd", "\xf4\x8f\xbf\xbf", "\x7f"})
        EXPECT_EQ(lamina::validUtf8(text), text);
    // The explicit length keeps the NUL inside the string; built from the literal alone it would
    // end after "a".
    EXPECT_EQ(lamina::validUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Utf8Text, EachBadByteBecomesOneReplacementCharacter) {
    // U+FFFD in UTF-8. A surrogate's three bytes yield three of these, not one for the whole
    // sequence.
    const std::string r = "\xef\xbf\xbd";
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"stray continuation", "\x80", r},
        {"lead byte never used", "\xff", r},
        {"lead past U+10FFFF", "\xf5\x80\x80\x80", r + r + r + r},
        {"overlong two bytes", "\xc0\xaf", r + r},
        {"overlong three bytes", "\xe0\x80\xaf", r + r + r},
        {"overlong four bytes", "\xf0\x80\x80\xaf", r + r + r + r},
        {"surrogate", "\xed\xa0\x80", r + r + r},
        {"past U+10FFFF", "\xf4\x90\x80\x80", r + r + r + r},
        {"cut at the end", "ok\xe2\x82", "ok" + r + r},
        {"cut by ASCII", "\xe2\x82" "A", r + r + "A"},
        {"good after bad", "\xff\xc3\xa9", r + "\xc3\xa9"},
    };
    for (const auto& c : cases) EXPECT_EQ(lamina::validUtf8(c.text), c.expected) << c.name;
}
