// The commands a WebSocket client may send (docs/studio.md), checked before anything acts on
// them: a message that is not a JSON object, lacks a known "cmd" or carries a field of the
// wrong type never reaches the session, and gets an error reply instead.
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
