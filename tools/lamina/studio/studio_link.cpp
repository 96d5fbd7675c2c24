#include "studio/studio_link.h"

#include "live/command_dispatch.h"
#include "live/live_session.h"
#include "live/session_command.h"
#include "live/status_json.h"
#include "studio/event_inspector.h"
#include "studio/studio_show.h"
#include "studio/studio_tracks.h"
#include "timeline/timeline_media.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace lamina::studio {
namespace {

using Clock = std::chrono::steady_clock;

// Status goes out at most this often while only its numbers move (playing, laying checkpoints).
constexpr auto statusInterval = std::chrono::milliseconds(50);

std::string dumped(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool parsePort(const std::string& text, uint16_t& port) {
    unsigned value = 0;
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

bool parseStudioAddress(const std::string& text, StudioOptions& options, std::string& error) {
    if (text.empty()) return true;
    std::string host, port = text;
    if (text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            error = "expected [ADDRESS]:PORT";
            return false;
        }
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.empty() || host.find(':') != std::string::npos) {
            error = "expected [HOST:]PORT (an IPv6 address goes in brackets)";
            return false;
        }
    }
    if (!parsePort(port, options.port)) {
        error = "the port must be a number from 1 to 65535";
        return false;
    }
    if (!host.empty()) options.host = host;
    return true;
}

StudioLink::StudioLink() = default;

StudioLink::~StudioLink() {
    if (browser_ > 0) waitpid(browser_, nullptr, WNOHANG);
}

bool StudioLink::start(LiveSession& session, const StudioOptions& options, std::string& error) {
    session_ = &session;
    editor_ = std::make_unique<ShowEditor>(session.tomlPath(),
                                           std::filesystem::path(session.tomlPath()).filename().string());
    joinTrackHistory(*editor_, session);
    StudioHandlers handlers;
    handlers.command = [this](const nlohmann::json& message) { return command(message); };
    handlers.api = [this](const std::string& name) { return api(name); };
    if (!server_.start(options, std::move(handlers), error)) return false;
    if (!server_.onLoopback())
        std::fprintf(stderr,
                     "studio: warning: listening on %s, which other machines may reach; anyone who can "
                     "reach it and holds the token drives this session\n",
                     options.host.c_str());
    followShow();
    return true;
}

void StudioLink::openInBrowser() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wayland || !*wayland)) return;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string address = url();
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(address.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, &files, nullptr, argv, environ) == 0) browser_ = child;
    else std::fprintf(stderr, "studio: cannot run xdg-open; open the address above in a browser\n");
    posix_spawn_file_actions_destroy(&files);
}

void StudioLink::poll() {
    const auto started = Clock::now();
    server_.poll();
    if (media_.poll()) showRevision_ = -1;  // the sound's length is known now
    measure(std::chrono::duration<double>(Clock::now() - started).count());
}

void StudioLink::afterTurn() {
    const auto started = Clock::now();
    if (browser_ > 0 && waitpid(browser_, nullptr, WNOHANG) == browser_) browser_ = 0;
    followShow();
    if (server_.clientCount() > 0) {
        const std::string status = dumped(this->status());
        if (status != lastStatus_ && (statusDue_ || started - lastStatusSent_ >= statusInterval)) {
            server_.broadcastStatus(nlohmann::json::parse(status));
            lastStatus_ = status;
            lastStatusSent_ = started;
            statusDue_ = false;
        }
    } else {
        lastStatus_.clear();
    }
    // The frame encoded while the session drew goes out now, not at the next turn, and the one
    // it drew is encoded while it draws the next.
    server_.poll();
    offerFrame();
    // The studio's share of the turn, for the figures in its status.
    measure(std::chrono::duration<double>(Clock::now() - started).count());
}

// The frame this turn showed, to the viewers that do not have it: encoded while the session
// draws the next, and sent after that turn (or when the viewer acknowledges the frame it has).
void StudioLink::offerFrame() {
    const auto wanted = server_.frameWanted(session_->framesShown());
    if (!wanted) return;
    std::vector<uint8_t> rgb;
    int width = wanted->width, height = wanted->height;
    if (!session_->readShownFrame(width, height, rgb)) return;
    nlohmann::json header = {{"frame", session_->shownFrame()}, {"time", jsonNumber(session_->time())}};
    server_.offerFrame(std::move(rgb), width, height, std::move(header), session_->framesShown());
}

void StudioLink::measure(double seconds) {
    windowBusy_ += seconds;
    const auto now = Clock::now();
    const double open = std::chrono::duration<double>(now - windowStart_).count();
    if (open < 1.0) return;
    const uint64_t frames = session_->framesShown() - windowFrames_;
    busyMsPerFrame_ = frames > 0 ? windowBusy_ * 1e3 / double(frames) : 0.0;
    busyMsPerSecond_ = windowBusy_ * 1e3 / open;
    windowBusy_ = 0.0;
    windowFrames_ = session_->framesShown();
    windowStart_ = now;
}

nlohmann::ordered_json StudioLink::status() const {
    nlohmann::ordered_json out = statusObject(statusOf(*session_));
    out["source_hash"] = session_->sourceHash();
    out["studio"] = {{"clients", server_.clientCount()},
                     {"viewers", server_.viewerCount()},
                     {"ms_per_frame", std::round(busyMsPerFrame_ * 1e3) / 1e3},
                     {"ms_per_second", std::round(busyMsPerSecond_ * 1e3) / 1e3}};
    out["tracks_revision"] = session_->tracksRevision();
    out["undo_steps"] = editor_ ? editor_->undoSteps() : 0;
    out["redo_steps"] = editor_ ? editor_->redoSteps() : 0;
    return out;
}

nlohmann::json StudioLink::command(const nlohmann::json& message) {
    if (isEditCommand(message.value("cmd", std::string()))) return edit(message);
    if (auto reply = trackCommand(*session_, message, editor_.get())) {
        statusDue_ = true;
        return *reply;
    }
    const LiveCommandLine parsed = parseStudioCommand(message);
    if (!parsed.command) return {{"ok", false}, {"error", parsed.error}};
    const CommandResult result = runLiveCommand(*session_, *parsed.command);
    statusDue_ = true;
    if (!result.ok) return {{"ok", false}, {"error", result.message}};
    nlohmann::json reply = {{"ok", true}};
    if (!result.message.empty()) reply["message"] = result.message;
    if (result.status) reply["status"] = nlohmann::json::parse(dumped(statusObject(*result.status)));
    return reply;
}

nlohmann::json StudioLink::edit(const nlohmann::json& message) {
    nlohmann::json reply = editor_->run(message);
    if (editor_->wrote()) {
        // Not left to the file watcher, which would wait for the file to be quiet first.
        const ReloadOutcome& outcome = editor_->writtenScript()
                                           ? session_->reloadWith(editor_->writtenText(), *editor_->writtenScript())
                                           : session_->reload();
        reply["reload"] = outcome.message;
    }
    // An undo of a track's keys wrote no TOML but moved the tracks' revision.
    if (reply.value("ok", false)) statusDue_ = true;
    return reply;
}

void StudioLink::followShow() {
    if (session_->showRevision() == showRevision_) return;
    const Demo::DemoScript& script = session_->script();
    const ShowMedia media = findShowMedia(script, session_->dataDir());
    media_.update(media);
    MidiNotes midi;
    const bool haveMidi = !media.midiPath.empty() && readMidiNotes(media, midi);
    ShowFacts facts;
    facts.name = std::filesystem::path(session_->tomlPath()).filename().string();
    facts.revision = session_->showRevision();
    facts.sourceHash = session_->sourceHash();
    facts.end = session_->endTime();
    // The session's own beat grid, so the page counts bars as the HUD and the keys do.
    facts.beat.tempo = session_->tempo();
    facts.beat.origin = session_->beatOrigin();
    facts.soundSeconds = media_.soundSeconds();
    showBody_ = showJson(script, session_->names(), facts, media, haveMidi ? &midi : nullptr)
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    showRevision_ = session_->showRevision();
    statusDue_ = true;
}

ApiResponse StudioLink::event(const std::string& number) const {
    size_t index = 0;
    auto [end, status] = std::from_chars(number.data(), number.data() + number.size(), index);
    std::optional<nlohmann::json> found;
    if (status == std::errc() && end == number.data() + number.size())
        found = eventJson(session_->script(), session_->names(), index, session_->sourceHash(),
                          &session_->sourceText());
    if (!found) return ApiResponse{404, "application/json", R"({"error":"no such event"})"};
    return ApiResponse{200, "application/json", found->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

ApiResponse StudioLink::api(const std::string& name) {
    ApiResponse response;
    if (name == "status") response.body = dumped(status());
    else if (name == "show") response.body = showBody_;
    else if (name == "waveform") response = media_.waveform();
    else if (name == "spectrogram.png") response = media_.spectrogram();
    else if (name == "sound") response = media_.sound();
    else if (auto tracks = tracksApi(*session_, name)) response = *tracks;
    else if (name.rfind("event/", 0) == 0) response = event(name.substr(6));
    else response = ApiResponse{404, "application/json", R"({"error":"no such resource"})"};
    return response;
}

}  // namespace lamina::studio
