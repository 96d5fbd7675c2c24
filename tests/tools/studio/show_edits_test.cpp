// The edits' new texts without a server: shapes of TOML the studio's own fixture does not hold.
#include "studio/show_edits.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

const char* const effects = "[[effect]]\nname = \"f\"\ntype = \"fade\"\n";

TEST(ShowEdits, KeepTheShapeOfWhatTheyChange) {
    const struct {
        const char* what;
        std::string text;
        json command;
        std::string expected;
    } cases[] = {
        {"curve keys one a line stay one a line",
         std::string(effects) + "[[event]]\neffect = \"f\"\nstart = 0.0\nduration = 1.0\nlayer = 0\n"
                                "[[animator]]\nevent = 0\nparam = \"alpha\"\n[animator.curve]\nmode = 1\nkeys = [\n"
                                "    [0.0, 1.0],\n    [1.0, 0.0],\n]\n",
         {{"cmd", "edit-curve"}, {"animator", 0}, {"keys", {{0, 1}, {0.5, 0.25}, {1, 0}}}},
         std::string(effects) + "[[event]]\neffect = \"f\"\nstart = 0.0\nduration = 1.0\nlayer = 0\n"
                                "[[animator]]\nevent = 0\nparam = \"alpha\"\n[animator.curve]\nmode = 1\nkeys = [\n"
                                "    [0.0, 1.0],\n    [0.5, 0.25],\n    [1.0, 0.0],\n]\n"},
        {"keys added to an inline curve",
         std::string(effects) + "[[event]]\neffect = \"f\"\nstart = 0.0\nduration = 1.0\nlayer = 0\n"
                                "[[animator]]\nevent = 0\nparam = \"alpha\"\ncurve = { mode = 1, edge = 0.0 } # on\n",
         {{"cmd", "edit-curve"}, {"animator", 0}, {"keys", {{0, 1}}}},
         std::string(effects) + "[[event]]\neffect = \"f\"\nstart = 0.0\nduration = 1.0\nlayer = 0\n"
                                "[[animator]]\nevent = 0\nparam = \"alpha\"\ncurve = { mode = 1, edge = 0.0, keys = [[0.0, 1.0]] } # on\n"},
        {"an event added to a CRLF file at its end",
         "[[effect]]\r\nname = \"f\"\r\ntype = \"fade\"\r\n",
         {{"cmd", "add-event"}, {"effect", "f"}, {"start", 0.25}, {"duration", 2}, {"layer", 4}},
         "[[effect]]\r\nname = \"f\"\r\ntype = \"fade\"\r\n\r\n[[event]]\r\neffect = \"f\"\r\nstart = 0.25\r\n"
         "duration = 2.0\r\nlayer = 4\r\n"},
        {"a named parameter over raw params",
         std::string(effects) + "[[event]]\neffect = \"f\"\nstart = 0.0\nduration = 1.0\nlayer = 0\nparams = [1, 0, 0, 0.5]\n",
         {{"cmd", "edit-param"}, {"event", 0}, {"param", "colour[1]"}, {"value", 0.5}},
         std::string(effects) + "[[event]]\neffect = \"f\"\nstart = 0.0\nduration = 1.0\nlayer = 0\nparams = [1, 0, 0, 0.5]\n"
                                "colour = [1.0, 0.5, 0.0]\n"},
        {"a text written as one string becomes lines",
         "tempo = 90\n[[effect]]\nname = \"t\"\ntype = \"sync-tracks\"\ntext = \"Track=a\\r\\n\"\n",
         {{"cmd", "edit-text"}, {"effect", 0}, {"text", {"Track=a", "Track=b"}}},
         "tempo = 90\n[[effect]]\nname = \"t\"\ntype = \"sync-tracks\"\ntext = [\"Track=a\", \"Track=b\"]\n"},
        {"animators naming events by index follow a removal before them",
         std::string(effects) + "[[event]]\neffect = 0\nstart = 0.0\nduration = 1.0\nlayer = 0\n\n"
                                "[[event]]\neffect = 0\nstart = 1.0\nduration = 1.0\nlayer = 0\n\n"
                                "[[animator]]\nevent = 0\nparam = 3\n\n[[animator]]\nevent = 1 # the second\nparam = 3\n",
         {{"cmd", "delete-event"}, {"event", 0}},
         std::string(effects) + "[[event]]\neffect = 0\nstart = 1.0\nduration = 1.0\nlayer = 0\n\n"
                                "[[animator]]\nevent = 0 # the second\nparam = 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out, error;
        ASSERT_TRUE(lamina::studio::editShowText(c.text, "show.toml", c.command, out, error)) << error;
        EXPECT_EQ(out, c.expected);
    }
}

}  // namespace
