#include "client_commands.h"

namespace lamina::studio {

namespace {

// The server's own commands and the numeric fields they need. Every other command is the
// session's to know and check (its parser refuses what it does not know).
struct CommandShape {
    const char* cmd;
    const char* fields[2];
};

const CommandShape serverCommands[] = {
    {"view", {"width", "height"}},
    {"frame-ack", {}},
};

}  // namespace

CheckedCommand checkCommand(std::string_view text) {
    CheckedCommand checked;
    nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded()) {
        checked.error = "not JSON";
        return checked;
    }
    if (!parsed.is_object()) {
        checked.error = "a command is a JSON object";
        return checked;
    }
    auto id = parsed.find("id");
    if (id != parsed.end()) {
        if (!id->is_number() && !id->is_string()) {
            checked.error = "id is a number or a string";
            return checked;
        }
        checked.id = *id;
    }
    auto cmd = parsed.find("cmd");
    if (cmd == parsed.end() || !cmd->is_string()) {
        checked.error = "no cmd (a string)";
        return checked;
    }
    const std::string name = cmd->get<std::string>();
    for (const CommandShape& shape : serverCommands) {
        if (name != shape.cmd) continue;
        for (const char* field : shape.fields) {
            if (!field) continue;
            auto value = parsed.find(field);
            if (value == parsed.end() || !value->is_number()) {
                checked.error = name + ": " + field + " (a number) is missing or not a number";
                return checked;
            }
        }
    }
    checked.command = std::move(parsed);
    return checked;
}

nlohmann::json replyMessage(const nlohmann::json& id, const nlohmann::json& fields) {
    nlohmann::json reply = fields.is_object() ? fields : nlohmann::json::object();
    reply["type"] = "reply";
    if (id.is_null())
        reply.erase("id");
    else
        reply["id"] = id;
    return reply;
}

nlohmann::json errorReply(const nlohmann::json& id, const std::string& error) {
    return replyMessage(id, {{"ok", false}, {"error", error}});
}

std::string dumpJson(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace lamina::studio
