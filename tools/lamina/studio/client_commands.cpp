#include "client_commands.h"

namespace lamina::studio {

namespace {

// Every command and the numeric fields it needs; the server or the session checks ranges.
struct CommandShape {
    const char* cmd;
    const char* fields[2];
};

const CommandShape commandShapes[] = {
    {"pause", {}},        {"play", {}},          {"toggle-play", {}},
    {"seek", {"time"}},   {"step", {}},          {"speed", {"speed"}},
    {"slower", {}},       {"faster", {}},        {"loop", {"start", "end"}},
    {"loop-off", {}},     {"loop-toggle", {}},   {"loop-in", {}},
    {"loop-out", {}},     {"beats", {"count"}},  {"event", {"direction"}},
    {"home", {}},         {"cancel-seek", {}},   {"hud", {}},
    {"reload", {}},       {"status", {}},        {"view", {"width", "height"}},
    {"frame-ack", {}},
};

// A short quote of a client's text for an error message.
std::string quoted(const std::string& text) {
    return "'" + (text.size() > 40 ? text.substr(0, 40) + "..." : text) + "'";
}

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
    const CommandShape* shape = nullptr;
    for (const CommandShape& s : commandShapes)
        if (name == s.cmd) shape = &s;
    if (!shape) {
        checked.error = "unknown cmd " + quoted(name);
        return checked;
    }
    for (const char* field : shape->fields) {
        if (!field) continue;
        auto value = parsed.find(field);
        if (value == parsed.end() || !value->is_number()) {
            checked.error = name + ": " + field + " (a number) is missing or not a number";
            return checked;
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
