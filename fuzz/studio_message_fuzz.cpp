// Any bytes as a message of the studio's WebSocket, checked by the server and then parsed by
// the session as the studio passes it on: either refused with a reason, or a command the page
// may send with every argument in its range; never one that names a file, waits or ends the
// session.
#include "client_commands.h"
#include "live/session_command.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using lamina::LiveCommandKind;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const lamina::studio::CheckedCommand checked = lamina::studio::checkCommand(text);
    if (!checked.error.empty()) {
        lamina::studio::dumpJson(lamina::studio::errorReply(checked.id, checked.error));
        return 0;
    }
    if (!checked.command.is_object() || !checked.command["cmd"].is_string()) std::abort();
    const std::string cmd = checked.command["cmd"].get<std::string>();
    if (cmd == "view" || cmd == "frame-ack") return 0;
    const lamina::LiveCommandLine parsed = lamina::parseStudioCommand(checked.command);
    if (parsed.command.has_value() == !parsed.error.empty()) std::abort();
    if (!parsed.command) return 0;
    const lamina::LiveCommand& c = *parsed.command;
    switch (c.kind) {
    case LiveCommandKind::Shot:
    case LiveCommandKind::Screenshot:
    case LiveCommandKind::Quit:
    case LiveCommandKind::WaitReload:
    case LiveCommandKind::Escape: std::abort();
    case LiveCommandKind::Seek:
        if (!(std::isfinite(c.time) && c.time >= 0.0)) std::abort();
        break;
    case LiveCommandKind::Speed:
        if (!(c.speed >= 0.25 && c.speed <= 4.0)) std::abort();
        break;
    case LiveCommandKind::Loop:
        if (!(c.loopStart >= 0.0 && c.loopStart < c.loopEnd && std::isfinite(c.loopEnd))) std::abort();
        break;
    case LiveCommandKind::Beats:
        if (!(c.count == std::floor(c.count) && std::fabs(c.count) <= 10000.0)) std::abort();
        break;
    case LiveCommandKind::Event:
        if (c.direction != 1 && c.direction != -1) std::abort();
        break;
    default: break;
    }
    return 0;
}
