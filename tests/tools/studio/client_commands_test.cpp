#include "client_commands.h"

#include <gtest/gtest.h>

using namespace lamina::studio;
using nlohmann::json;

TEST(ClientCommands, RefusedMessagesSayWhyAndKeepTheIdTheyCarry) {
    const struct { const char* text; json id; const char* error; } cases[] = {
        {"{\"id\":1,\"cmd\":", json(), "not JSON"},
        {"[1,2]", json(), "a command is a JSON object"},
        {"{\"id\":[1]}", json(), "id is a number or a string"},
        {"{\"id\":2}", 2, "no cmd (a string)"},
        {"{\"id\":\"a\",\"cmd\":3}", "a", "no cmd (a string)"},
        {"{\"cmd\":\"view\",\"width\":4}", json(), "view: height (a number) is missing or not a number"},
        {"{\"cmd\":\"view\",\"width\":true,\"height\":2}", json(), "view: width (a number) is missing or not a number"},
    };
    for (const auto& c : cases) {
        CheckedCommand checked = checkCommand(c.text);
        EXPECT_EQ(checked.error, c.error) << c.text;
        EXPECT_EQ(checked.id, c.id) << c.text;
        json reply = errorReply(checked.id, checked.error);
        EXPECT_EQ(reply["type"], "reply");
        EXPECT_EQ(reply["ok"], false);
        EXPECT_EQ(reply.contains("id"), !c.id.is_null());
    }
}

TEST(ClientCommands, AcceptedCommandsComeBackWhole) {
    CheckedCommand checked = checkCommand("{\"id\":7,\"cmd\":\"seek\",\"time\":95.5,\"extra\":1}");
    ASSERT_EQ(checked.error, "");
    EXPECT_EQ(checked.command, json::parse("{\"id\":7,\"cmd\":\"seek\",\"time\":95.5,\"extra\":1}"));
    EXPECT_EQ(checked.id, 7);
    // The reply's type and id are the server's, whatever the handler returned.
    EXPECT_EQ(replyMessage(7, {{"ok", true}, {"type", "x"}, {"id", 9}}),
              json::parse("{\"type\":\"reply\",\"id\":7,\"ok\":true}"));
    EXPECT_EQ(replyMessage(json(), {{"ok", true}, {"id", 9}}), json::parse("{\"type\":\"reply\",\"ok\":true}"));
}

TEST(ClientCommands, InvalidUtf8IsReplacedNotThrown) {
    json value = {{"error", std::string("bad \xff byte")}};
    EXPECT_EQ(dumpJson(value), "{\"error\":\"bad \xEF\xBF\xBD byte\"}");
}
