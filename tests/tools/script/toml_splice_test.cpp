// The in-place TOML editor: each case is a text, an edit and the exact bytes it must give.
#include "script/toml_splice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>

namespace {

using lamina::Splice;
using lamina::TomlText;

const toml::table& at(const TomlText& doc, const char* array, size_t i) {
    return *doc.root()[array].as_array()->get(i)->as_table();
}

std::vector<Splice> one(std::optional<Splice> s) {
    EXPECT_TRUE(s.has_value());
    return s ? std::vector<Splice>{*s} : std::vector<Splice>{};
}

struct Case {
    const char* what;
    std::string text;
    std::function<std::vector<Splice>(const TomlText&)> edit;
    std::string expected;
};

TEST(TomlSplice, EditsOnlyTheCharactersOfWhatChanges) {
    const Case cases[] = {
        {"a value, its comment and spacing kept",
         "# head\nalpha   =   1.0   # strength\nbeta = 2\n",
         [](const TomlText& d) { return one(d.replace(*d.root().get("alpha"), "0.35")); },
         "# head\nalpha   =   0.35   # strength\nbeta = 2\n"},
        {"one element of an array",
         "colour = [0.1, 0.20, 0.3, 1.0] # rgba\n",
         [](const TomlText& d) { return one(d.replace(*d.root()["colour"].as_array()->get(2), "0.5")); },
         "colour = [0.1, 0.20, 0.5, 1.0] # rgba\n"},
        {"an element of a multi-line array",
         "keys = [\n  [0.0, 9.0],   # first\n  [6.0, 7.0],\n]\n",
         [](const TomlText& d) {
             return one(d.replace(*d.root()["keys"].as_array()->get(1)->as_array()->get(0), "6.5"));
         },
         "keys = [\n  [0.0, 9.0],   # first\n  [6.5, 7.0],\n]\n"},
        {"characters outside ASCII before the value on its line",
         "t = { name = \"fée €\", start = 4.0 } # ü\n",
         [](const TomlText& d) { return one(d.replace(*d.root()["t"]["start"].node(), "5.0")); },
         "t = { name = \"fée €\", start = 5.0 } # ü\n"},
        {"a value in an inline table",
         "sync = { mode = 1, channel = 1, scale = 0.16 }\n",
         [](const TomlText& d) { return one(d.replace(*d.root()["sync"]["scale"].node(), "0.2")); },
         "sync = { mode = 1, channel = 1, scale = 0.2 }\n"},
        {"a key added to an inline table",
         "curve = { mode = 2, edge = 9.0 }\nempty = {}\n",
         [](const TomlText& d) {
             return std::vector<Splice>{*d.setKey(*d.root()["curve"].as_table(), "keys", "[[0.0, 1.0]]"),
                                        *d.setKey(*d.root()["empty"].as_table(), "mode", "1")};
         },
         "curve = { mode = 2, edge = 9.0, keys = [[0.0, 1.0]] }\nempty = { mode = 1 }\n"},
        {"a key set that is there",
         "[[event]]\nalpha = 1.0 # a\n",
         [](const TomlText& d) { return one(d.setKey(at(d, "event", 0), "alpha", "0.5")); },
         "[[event]]\nalpha = 0.5 # a\n"},
        {"a missing key added after the table's last line, before its sub-table, indented alike",
         "[[animator]]\n  event = 0\n  keys = [\n    1.0,\n  ]\n[animator.curve]\nmode = 1\n",
         [](const TomlText& d) { return one(d.setKey(at(d, "animator", 0), "scale", "2.0")); },
         "[[animator]]\n  event = 0\n  keys = [\n    1.0,\n  ]\n  scale = 2.0\n[animator.curve]\nmode = 1\n"},
        {"a missing key in a table with none, a file without a last newline",
         "[[marker]]",
         [](const TomlText& d) { return one(d.setKey(at(d, "marker", 0), "time", "1.5")); },
         "[[marker]]\ntime = 1.5\n"},
        {"CRLF kept, and used for the line added",
         "[[event]]\r\nstart = 4.0\r\n\r\n[[event]]\r\nstart = 8.0\r\n",
         [](const TomlText& d) {
             return std::vector<Splice>{*d.replace(*at(d, "event", 0).get("start"), "4.5"),
                                        *d.setKey(at(d, "event", 1), "layer", "3")};
         },
         "[[event]]\r\nstart = 4.5\r\n\r\n[[event]]\r\nstart = 8.0\r\nlayer = 3\r\n"},
        {"a table removed with its sub-table, its comment and the blank line after; the banner stays",
         "[[event]]\nx = 1\n\n# ===\n# banner\n\n# the animator\n[[animator]]\nevent = 0\n[animator.curve]\n"
         "keys = [\n  [0.0, 1.0],\n]\n\n[[animator]]\nevent = 1\n",
         [](const TomlText& d) { return d.removeTable(at(d, "animator", 0)); },
         "[[event]]\nx = 1\n\n# ===\n# banner\n\n[[animator]]\nevent = 1\n"},
        {"the last table removed takes the blank lines before it",
         "[[event]]\nx = 1\n\n\n[[event]]\nx = 2\n",
         [](const TomlText& d) { return d.removeTable(at(d, "event", 1)); },
         "[[event]]\nx = 1\n"},
        {"a '#' line inside a multi-line string is no comment of the next table",
         "[[effect]]\ntext = \"\"\"\n# not a comment\"\"\"\n[[effect]]\nname = \"b\"\n",
         [](const TomlText& d) { return d.removeTable(at(d, "effect", 1)); },
         "[[effect]]\ntext = \"\"\"\n# not a comment\"\"\"\n"},
        {"a table added after another, with its sub-table, and one at the end",
         "[[event]]\nx = 1\n[event.sub]\ny = 2\n# next\n[[event]]\nx = 3",
         [](const TomlText& d) {
             return std::vector<Splice>{d.insertAfter(&at(d, "event", 0), "[[event]]\nx = 9\n"),
                                        d.insertAfter(nullptr, "[[marker]]\nname = \"m\"\n")};
         },
         "[[event]]\nx = 1\n[event.sub]\ny = 2\n\n[[event]]\nx = 9\n\n# next\n[[event]]\nx = 3\n\n[[marker]]\nname = \"m\"\n"},
        {"a table copied with its sub-tables, edits inside applied, comments above left",
         "# lead\n[[animator]]\nevent = 0 # which\n[animator.curve]\nmode = 2\n\n[[event]]\n",
         [](const TomlText& d) {
             const toml::table& a = at(d, "animator", 0);
             const std::optional<std::string> copy = d.tableText(a, {*d.replace(*a.get("event"), "1")});
             EXPECT_TRUE(copy);
             return std::vector<Splice>{d.insertAfter(&a, copy.value_or(""))};
         },
         "# lead\n[[animator]]\nevent = 0 # which\n[animator.curve]\nmode = 2\n\n[[animator]]\nevent = 1 # which\n"
         "[animator.curve]\nmode = 2\n\n[[event]]\n"},
        {"a table added at the end of a file that ends in a blank line gets no second one",
         "a = 1\n\n",
         [](const TomlText& d) { return std::vector<Splice>{d.insertAfter(nullptr, "[[marker]]\n")}; },
         "a = 1\n\n[[marker]]\n"},
        {"a byte order mark does not shift the columns of the first line",
         "\xEF\xBB\xBF" "a = 1.0\n",
         [](const TomlText& d) { return one(d.replace(*d.root().get("a"), "2.0")); },
         "\xEF\xBB\xBF" "a = 2.0\n"},
        {"tabs count one column",
         "\ta\t=\t\"é\"\t# c\n",
         [](const TomlText& d) { return one(d.replace(*d.root().get("a"), "\"e\"")); },
         "\ta\t=\t\"e\"\t# c\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TomlText doc;
        std::string error;
        ASSERT_TRUE(doc.parse(c.text, error)) << error;
        std::string out;
        ASSERT_TRUE(lamina::applySplices(c.text, c.edit(doc), out, error)) << error;
        EXPECT_EQ(out, c.expected);
        TomlText again;
        EXPECT_TRUE(again.parse(out, error)) << error;
    }
}

TEST(TomlSplice, RefusesOverlapsAndTextItCannotTrust) {
    std::string out, error;
    EXPECT_FALSE(lamina::applySplices("abcdef", {{1, 4, "x"}, {3, 5, "y"}}, out, error));
    EXPECT_EQ(error, "two edits overlap");
    EXPECT_FALSE(lamina::applySplices("abc", {{2, 9, ""}}, out, error));
    // Two insertions at one place go in the order given, before a replacement there.
    ASSERT_TRUE(lamina::applySplices("abc", {{1, 2, "B"}, {1, 1, "1"}, {1, 1, "2"}}, out, error));
    EXPECT_EQ(out, "a12Bc");

    TomlText doc;
    EXPECT_FALSE(doc.parse("a = [1,\n", error));
    EXPECT_FALSE(doc.parse("a = 1\n\xC3\xA9 = 2\n", error));
    EXPECT_EQ(error.rfind("2: ", 0), 0u) << error;
}

TEST(TomlSplice, NumbersAreWrittenAsAPersonTypesThem) {
    const struct {
        float value;
        const char* text;
    } cases[] = {{0.35f, "0.35"},     {2.0f, "2.0"},         {-0.0f, "-0.0"},       {0.1f, "0.1"},
                 {1e-7f, "1e-7"},     {3.4028235e38f, "3.4028235e38"}, {-1.5e10f, "-1.5e10"},
                 {7.27f, "7.27"},     {220.0f, "220.0"},     {0.45454547f, "0.45454547"}};
    for (const auto& c : cases) EXPECT_EQ(lamina::tomlFloat(c.value).value_or("none"), c.text);
    EXPECT_FALSE(lamina::tomlFloat(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(lamina::tomlFloat(std::nanf("")));

    // Whatever the value, TOML reads the text back as a double that narrows to the same float.
    std::mt19937 random(7);
    for (int i = 0; i < 100000; ++i) {
        const uint32_t bits = random();
        float value;
        std::memcpy(&value, &bits, 4);
        const auto text = lamina::tomlFloat(value);
        if (!std::isfinite(value)) continue;
        ASSERT_TRUE(text);
        const toml::table t = toml::parse("v = " + *text);
        const auto read = t["v"].value<double>();
        ASSERT_TRUE(read) << *text;
        ASSERT_EQ(static_cast<float>(*read), value) << *text;
        ASSERT_TRUE(t["v"].is_floating_point()) << *text;
    }
}

TEST(TomlSplice, StringsAndKeysAreQuotedAsTomlNeeds) {
    const struct {
        const char* raw;
        const char* text;
    } cases[] = {{"plain", "\"plain\""},
                 {"a\"b\\c", "\"a\\\"b\\\\c\""},
                 {"line\r\nnext\ttab", "\"line\\r\\nnext\\ttab\""},
                 {"\x01\x7F", "\"\\u0001\\u007F\""},
                 {"fée", "\"fée\""}};
    for (const auto& c : cases) {
        EXPECT_EQ(lamina::tomlString(c.raw), c.text);
        const toml::table t = toml::parse(std::string("v = ") + c.text);
        EXPECT_EQ(t["v"].value<std::string>().value_or("?"), c.raw);
    }
    EXPECT_EQ(lamina::tomlKey("colour"), "colour");
    EXPECT_EQ(lamina::tomlKey("angle-x"), "angle-x");
    EXPECT_EQ(lamina::tomlKey("my key"), "\"my key\"");
}

}  // namespace

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The texts of every table of an array of tables, in order.
std::vector<std::string> tableTexts(const TomlText& doc, const char* array) {
    std::vector<std::string> texts;
    if (const toml::array* list = doc.root()[array].as_array())
        for (const toml::node& n : *list) texts.push_back(doc.tableText(*n.as_table()).value_or("?"));
    return texts;
}

// On the shipped show, as a person wrote it: a table removed, or a copy added after it, leaves
// every other table's text as it was.
TEST(TomlSplice, TablesOfTheShippedShowComeAndGoAlone) {
    const std::string text = readFile(LAMINA_SHOW_TOML);
    TomlText doc;
    std::string error;
    ASSERT_TRUE(doc.parse(text, error)) << error;
    for (const char* array : {"event", "animator", "effect"}) {
        const std::vector<std::string> before = tableTexts(doc, array);
        ASSERT_GT(before.size(), 10u);
        for (size_t i = 0; i < before.size(); i += 7) {
            SCOPED_TRACE(std::string(array) + " " + std::to_string(i));
            const toml::table& t = at(doc, array, i);
            std::string removed, copied;
            ASSERT_TRUE(lamina::applySplices(text, doc.removeTable(t), removed, error)) << error;
            ASSERT_TRUE(lamina::applySplices(text, {doc.insertAfter(&t, *doc.tableText(t))}, copied, error)) << error;
            TomlText afterRemoval, afterCopy;
            ASSERT_TRUE(afterRemoval.parse(removed, error)) << error;
            ASSERT_TRUE(afterCopy.parse(copied, error)) << error;
            std::vector<std::string> expected = before;
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(i));
            EXPECT_EQ(tableTexts(afterRemoval, array), expected);
            expected = before;
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(i) + 1, before[i]);
            EXPECT_EQ(tableTexts(afterCopy, array), expected);
            // Nothing but the table's lines, its comment and the blank lines after it went.
            EXPECT_LT(text.size() - removed.size(), before[i].size() + 400);
        }
    }
}

}  // namespace
