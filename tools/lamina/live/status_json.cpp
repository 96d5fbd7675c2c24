#include "live/status_json.h"

#include "live/utf8_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace lamina {
namespace {

// to_chars rather than printf: it is independent of the C locale's decimal point.
void appendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void appendString(std::string& out, const std::string& raw) {
    out += '"';
    for (char c : validUtf8(raw)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendBool(std::string& out, bool value) { out += value ? "true" : "false"; }

}  // namespace

std::string statusJson(const LiveStatus& status) {
    std::string out = "{\"time\":";
    appendNumber(out, status.time);
    out += ",\"paused\":";
    appendBool(out, status.paused);
    out += ",\"seeking\":";
    if (status.seeking) {
        out += "{\"to\":";
        appendNumber(out, status.seeking->first);
        out += ",\"done\":";
        appendNumber(out, status.seeking->second);
        out += '}';
    } else {
        out += "null";
    }
    out += ",\"speed\":";
    appendNumber(out, status.speed);
    out += ",\"loop\":";
    if (status.loop) {
        out += '[';
        appendNumber(out, status.loop->first);
        out += ',';
        appendNumber(out, status.loop->second);
        out += ']';
    } else {
        out += "null";
    }
    out += ",\"fps\":";
    appendNumber(out, status.fps);
    out += ",\"checkpoints\":{\"count\":" + std::to_string(status.checkpoints) +
           ",\"bytes\":" + std::to_string(status.checkpointBytes) + ",\"to\":";
    appendNumber(out, status.checkpointsTo);
    out += ",\"warm\":";
    appendBool(out, status.warm);
    out += '}';
    out += ",\"reload\":";
    if (status.reload) {
        const ReloadReport& r = *status.reload;
        out += "{\"ok\":";
        appendBool(out, r.ok);
        out += ",\"message\":";
        appendString(out, r.message);
        out += ",\"ms\":" + std::to_string(r.ms) + ",\"recreated\":[";
        for (size_t i = 0; i < r.recreated.size(); ++i) {
            if (i) out += ',';
            appendString(out, r.recreated[i]);
        }
        out += "]}";
    } else {
        out += "null";
    }
    out += ",\"problems\":[";
    for (size_t i = 0; i < status.problems.size(); ++i) {
        if (i) out += ',';
        appendString(out, status.problems[i]);
    }
    out += "],\"rss_kb\":" + std::to_string(status.rssKb) + "}";
    return out;
}

}  // namespace lamina
