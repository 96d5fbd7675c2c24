// The messages a WebSocket client sends (docs/studio.md), checked before anything acts on
// them: one that is not a JSON object, has no "cmd" string, or gives the server's own commands
// (view, frame-ack) a field of the wrong type never goes further, and gets an error reply. The
// session's commands are the session's parser's to check.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace lamina::studio {

struct CheckedCommand {
    nlohmann::json command;  // the object, when error is empty
    nlohmann::json id;       // the "id" to reply with; null when there is none to give back
    std::string error;       // why it is refused, "" when it is not
};

// Parses and checks one text message. Never throws.
CheckedCommand checkCommand(std::string_view text);

// {"type":"reply","id":ID,...fields}; no "id" when id is null. fields cannot replace type or id.
nlohmann::json replyMessage(const nlohmann::json& id, const nlohmann::json& fields);
nlohmann::json errorReply(const nlohmann::json& id, const std::string& error);

// One line of JSON; text that is not UTF-8 is replaced, never thrown about.
std::string dumpJson(const nlohmann::json& value);

}  // namespace lamina::studio
