#include "live/status_json.h"

#include "live/utf8_text.h"

#include <cmath>

namespace lamina {
namespace {

using Json = nlohmann::ordered_json;

Json text(const std::string& raw) { return validUtf8(raw); }

Json pair(const std::optional<std::pair<double, double>>& value) {
    if (!value) return nullptr;
    return Json::array({jsonNumber(value->first), jsonNumber(value->second)});
}

Json bars(const std::vector<float>& values) {
    Json out = Json::array();
    for (float v : values) out.push_back(jsonNumber(std::round(static_cast<double>(v) * 1e3) / 1e3));
    return out;
}

}  // namespace

Json jsonNumber(double value) {
    if (!std::isfinite(value)) return nullptr;
    if (value == std::floor(value) && std::fabs(value) <= 9007199254740992.0)
        return static_cast<int64_t>(value);
    return value;
}

Json statusObject(const LiveStatus& status) {
    Json out;
    out["time"] = jsonNumber(status.time);
    out["paused"] = status.paused;
    out["seeking"] = status.seeking ? Json{{"to", jsonNumber(status.seeking->first)},
                                           {"done", jsonNumber(status.seeking->second)}}
                                    : Json(nullptr);
    out["speed"] = jsonNumber(status.speed);
    out["loop"] = pair(status.loop);
    out["fps"] = jsonNumber(status.fps);
    out["checkpoints"] = Json{{"count", status.checkpoints},
                              {"bytes", status.checkpointBytes},
                              {"to", jsonNumber(status.checkpointsTo)},
                              {"warm", status.warm}};
    if (status.reload) {
        const ReloadReport& r = *status.reload;
        Json recreated = Json::array();
        for (const std::string& name : r.recreated) recreated.push_back(text(name));
        out["reload"] = Json{{"ok", r.ok}, {"message", text(r.message)}, {"ms", r.ms}, {"recreated", recreated}};
    } else {
        out["reload"] = nullptr;
    }
    Json problems = Json::array();
    for (const std::string& problem : status.problems) problems.push_back(text(problem));
    out["problems"] = problems;
    out["rss_kb"] = status.rssKb;
    out["frame"] = status.frame;
    out["end"] = jsonNumber(status.end);
    out["revision"] = status.revision;
    out["tempo"] = jsonNumber(status.tempo);
    out["bar"] = status.bar;
    out["beat"] = status.beat;
    out["loop_range"] = pair(status.loopRange);
    out["hud"] = status.hud;
    out["active"] = status.active;
    out["bars"] = Json{{"spectrum", bars(status.spectrumBars)}, {"midi", bars(status.midiBars)}};
    out["editor"] = status.editor ? Json{{"address", text(status.editor->first)}, {"connected", status.editor->second}}
                                  : Json(nullptr);
    return out;
}

std::string statusJson(const LiveStatus& status) {
    return statusObject(status).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace lamina
