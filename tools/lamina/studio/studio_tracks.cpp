#include "studio/studio_tracks.h"

#include "live/live_session.h"
#include "script/animator_curve.h"
#include "script/effect_param_names.h"
#include "script/system.h"
#include "studio/show_edits.h"
#include "studio/studio_show.h"
#include "tracks/sync_tracks_effect.h"
#include "tracks/track_file.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lamina::studio {
namespace {

using Json = nlohmann::json;

constexpr size_t maxCurveValues = 2000;
const char* const interpolationNames[] = {"step", "linear", "smooth", "ramp"};

const Demo::SyncTracksEffect* syncTracksOf(const Demo::System& system, int32_t effect) {
    if (effect < 0 || effect >= system.effectCount) return nullptr;
    return dynamic_cast<const Demo::SyncTracksEffect*>(system.effects[effect]);
}

// A whole number of JSON, within int64; false for anything else.
bool wholeField(const Json& message, const char* name, int64_t& out, std::string& error) {
    auto at = message.find(name);
    if (at == message.end() || !at->is_number()) {
        error = std::string(name) + " (a whole number) is missing or not a number";
        return false;
    }
    const double value = at->get<double>();
    if (!std::isfinite(value) || value != std::floor(value) || std::fabs(value) > 9e15) {
        error = std::string(name) + " must be a whole number";
        return false;
    }
    out = static_cast<int64_t>(value);
    return true;
}

bool interpolationField(const Json& message, std::optional<Demo::KeyInterpolation>& out, std::string& error) {
    auto at = message.find("interp");
    if (at == message.end() || at->is_null()) return true;
    if (at->is_string())
        for (int i = 0; i < Demo::keyInterpolationCount; ++i)
            if (at->get_ref<const std::string&>() == interpolationNames[i]) {
                out = static_cast<Demo::KeyInterpolation>(i);
                return true;
            }
    error = "interp is one of step, linear, smooth, ramp";
    return false;
}

// The event parameter an animator drives, as the TOML names it ("colour[1]"), or its index.
std::string paramName(const Demo::DemoScript& script, const Demo::ParamAnimator& a) {
    const Demo::TimelineEvent& e = script.events[static_cast<size_t>(a.eventIndex)];
    if (e.effectIndex >= 0 && static_cast<size_t>(e.effectIndex) < script.effects.size()) {
        const Demo::EffectEntry& effect = script.effects[static_cast<size_t>(e.effectIndex)];
        const Demo::EffectType* type = Demo::findEffectType(effect.typeId);
        EffectParamNames names = effectParamNames(type, &effect.text);
        if (!names.problem.empty()) names = effectParamNames(type, nullptr);
        for (const Demo::TextParam& p : names.params)
            if (a.paramIndex >= p.first && a.paramIndex < p.first + p.count)
                return p.count == 1 ? p.name : p.name + "[" + std::to_string(a.paramIndex - p.first) + "]";
    }
    return std::to_string(a.paramIndex);
}

// The value sync channel `channel` holds at demo time t when it is a sync-tracks effect's:
// the track where an event of such an effect plays, else the value the last one to end wrote.
// Nothing for a channel no sync-tracks effect writes.
std::optional<float> trackChannelAt(const Demo::DemoScript& script, const Demo::System& system, int32_t channel,
                                    double t) {
    std::optional<float> playing, last;
    double lastEnd = -std::numeric_limits<double>::infinity();
    bool written = false;
    for (const Demo::TimelineEvent& e : script.events) {
        const Demo::SyncTracksEffect* effect = syncTracksOf(system, e.effectIndex);
        if (!effect || !effect->settings().tempo) continue;
        const int64_t track = int64_t(channel) - effect->settings().firstChannel;
        if (track < 0 || track >= static_cast<int64_t>(effect->tracks().size())) continue;
        written = true;
        const Demo::SyncTrack& keys = effect->tracks()[static_cast<size_t>(track)];
        const double end = double(e.start) + double(e.duration);
        if (t >= e.start && t < end) playing = static_cast<float>(keys.valueAt(effect->rowAt(t - e.start)));
        else if (end <= t && end > lastEnd) {
            lastEnd = end;
            last = static_cast<float>(keys.valueAt(effect->rowAt(e.duration)));
        }
    }
    if (!written) return std::nullopt;
    return playing ? playing : last ? last : 0.0f;
}

}  // namespace

Json tracksJson(const LiveSession& session) {
    const Demo::System& system = session.system();
    const Demo::DemoScript& script = session.script();
    // The grid of the first playable sync-tracks event, as the editor link counts rows.
    const Demo::SyncTracksEffect* clock = nullptr;
    double origin = 0.0;
    for (const Demo::TimelineEvent& e : script.events) {
        const Demo::SyncTracksEffect* effect = syncTracksOf(system, e.effectIndex);
        if (!effect || effect->settings().rowsPerSecond() <= 0.0) continue;
        if (!clock || e.start < origin) clock = effect, origin = e.start;
    }
    double rowsPerBeat = Demo::defaultRowsPerBeat;
    double rowSeconds = 60.0 / (session.tempo() * rowsPerBeat);
    if (clock) {
        rowsPerBeat = clock->settings().rowsPerBeat;
        rowSeconds = 1.0 / clock->settings().rowsPerSecond();
    }
    Json tracks = Json::array();
    std::vector<std::string> seen;
    for (int32_t i = 0; i < system.effectCount; ++i) {
        const Demo::SyncTracksEffect* effect = syncTracksOf(system, i);
        if (!effect) continue;
        const auto& declared = effect->settings().tracks;
        for (size_t t = 0; t < declared.size(); ++t) {
            if (std::find(seen.begin(), seen.end(), declared[t]) != seen.end()) continue;
            seen.push_back(declared[t]);
            Json keys = Json::array();
            for (const Demo::TrackKey& key : effect->tracks()[t].keys())
                keys.push_back({{"row", key.row},
                                {"value", floatJson(key.value)},
                                {"interp", interpolationNames[static_cast<int>(key.interpolation) & 3]}});
            tracks.push_back({{"name", declared[t]},
                              {"file", std::string(Demo::trackFolder) + "/" + Demo::trackFileName(declared[t])},
                              {"channel", effect->settings().firstChannel + static_cast<int64_t>(t)},
                              {"keys", std::move(keys)}});
        }
    }
    return {{"rows_per_beat", rowsPerBeat},
            {"row_origin", floatJson(static_cast<float>(origin))},
            {"row_seconds", rowSeconds},
            {"editor", session.editorConnected()},
            {"tracks_revision", session.tracksRevision()},
            {"tracks", std::move(tracks)}};
}

std::optional<Json> trackCommand(LiveSession& session, const Json& message, ShowEditor* history) {
    const std::string cmd = message.value("cmd", std::string());
    LiveSession::TrackKeyEdit edit;
    if (cmd == "track-set-key") edit.kind = LiveSession::TrackKeyEdit::Kind::Set;
    else if (cmd == "track-delete-key") edit.kind = LiveSession::TrackKeyEdit::Kind::Delete;
    else if (cmd == "track-move-key") edit.kind = LiveSession::TrackKeyEdit::Kind::Move;
    else return std::nullopt;

    std::string error;
    auto refuse = [&] { return Json{{"ok", false}, {"error", cmd + ": " + error}}; };
    auto track = message.find("track");
    if (track == message.end() || !track->is_string()) {
        error = "track (a name) is missing or not a string";
        return refuse();
    }
    edit.track = track->get<std::string>();
    if (!wholeField(message, "row", edit.row, error)) return refuse();
    if (edit.kind == LiveSession::TrackKeyEdit::Kind::Move && !wholeField(message, "to_row", edit.toRow, error))
        return refuse();
    if (auto value = message.find("value"); value != message.end()) {
        if (!value->is_number()) {
            error = "value is not a number";
            return refuse();
        }
        edit.value = value->get<double>();
    }
    if (edit.kind == LiveSession::TrackKeyEdit::Kind::Set && !edit.value) {
        error = "value (a number) is missing";
        return refuse();
    }
    if (!interpolationField(message, edit.interpolation, error)) return refuse();
    std::optional<std::string> before, after;
    // A file that cannot be read is not kept from the edit, only from the history.
    const bool recorded = history && history->readTrackFile(edit.track, before, error);
    if (!session.editTrackKey(edit, error)) return refuse();
    Json reply = {{"ok", true}, {"tracks_revision", session.tracksRevision()}};
    if (recorded && history->readTrackFile(edit.track, after, error)) {
        history->recordTrackEdit(edit.track, std::move(before), std::move(after));
        reply["undo"] = history->undoSteps();
        reply["redo"] = history->redoSteps();
    }
    return reply;
}

void joinTrackHistory(ShowEditor& history, LiveSession& session) {
    ShowEditor::TrackFiles files;
    files.pathOf = [&session](const std::string& track) { return session.trackFilePath(track); };
    files.restore = [&session](const std::string& track, const std::optional<std::string>& bytes, std::string& error) {
        std::optional<std::vector<uint8_t>> raw;
        if (bytes) raw.emplace(bytes->begin(), bytes->end());
        return session.restoreTrackFile(track, raw, error);
    };
    history.setTrackFiles(std::move(files));
}

double curveStep(double duration) {
    if (!(duration > 0.0) || !std::isfinite(duration)) return 0.001;
    for (double scale = 0.001;; scale *= 10.0)
        for (double m : {1.0, 2.0, 5.0}) {
            const double step = m * scale;
            if (std::floor(duration / step + 1e-9) + 1 <= double(maxCurveValues)) return step;
        }
}

std::optional<Json> curvesJson(const Demo::DemoScript& script, const Demo::System& system, int event) {
    if (event < 0 || static_cast<size_t>(event) >= script.events.size()) return std::nullopt;
    const Demo::TimelineEvent& e = script.events[static_cast<size_t>(event)];
    const double duration = std::isfinite(e.duration) ? std::max(0.0, double(e.duration)) : 0.0;
    const double step = curveStep(duration);
    const size_t count = static_cast<size_t>(std::floor(duration / step + 1e-9)) + 1;
    Json animators = Json::array();
    for (size_t i = 0; i < script.animators.size(); ++i) {
        const Demo::ParamAnimator& a = script.animators[i];
        if (a.eventIndex != event) continue;
        CurveChannels channels;
        if (a.syncMode != 0 && a.syncChannel >= Demo::firstTrackChannel && a.syncChannel < Demo::syncChannelCount)
            channels = [&, channel = a.syncChannel](float u, float* values) {
                if (auto v = trackChannelAt(script, system, channel, double(e.start) + u)) values[channel] = *v;
            };
        Json values = Json::array();
        for (const auto& point : sampleAnimator(a, 0.0, step, count, nullptr, channels))
            values.push_back(floatJson(point.second));
        int keys = Demo::animatorKeyCount;
        while (keys > 0 && a.keys[keys - 1].time == 0.0f && a.keys[keys - 1].value == 0.0f) --keys;
        Json curve = nullptr;
        if (a.curveMode != 0 || keys > 0) {
            Json list = Json::array();
            for (int k = 0; k < keys; ++k) list.push_back({floatJson(a.keys[k].time), floatJson(a.keys[k].value)});
            curve = {{"mode", a.curveMode}, {"edge", floatJson(a.curveEdge)}, {"keys", std::move(list)}};
        }
        animators.push_back({{"index", i},
                             {"param", paramName(script, a)},
                             {"param_index", a.paramIndex},
                             {"values", std::move(values)},
                             {"curve", std::move(curve)}});
    }
    return Json{{"event", event},
                {"start", floatJson(e.start)},
                {"duration", floatJson(e.duration)},
                {"step", step},
                {"animators", std::move(animators)}};
}

std::optional<ApiResponse> tracksApi(const LiveSession& session, const std::string& name) {
    auto dumped = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
    if (name == "tracks") return ApiResponse{200, "application/json", dumped(tracksJson(session))};
    const std::string prefix = "curves/";
    if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string digits = name.substr(prefix.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return ApiResponse{404, "application/json", R"({"error":"no such event"})"};
    auto curves = curvesJson(session.script(), session.system(), std::stoi(digits));
    if (!curves) return ApiResponse{404, "application/json", R"({"error":"no such event"})"};
    return ApiResponse{200, "application/json", dumped(*curves)};
}

}  // namespace lamina::studio
