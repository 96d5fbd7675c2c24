#include "live/live_session.h"

#include "audio/midi_file_effect.h"
#include "base/file_problem.h"
#include "base/file_reader.h"
#include "base/random.h"
#include "cache/session_cache.h"
#include "capture/frame_images.h"
#include "live/editor_tracks.h"
#include "live/hud_overlay.h"
#include "live/rocket_link.h"
#include "live/show_end.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "player/frame_playback.h"
#include "player/script_swap.h"
#include "player/show_player.h"
#include "script/demo_file.h"
#include "script/script_toml.h"
#include "shell/gl_window.h"
#include "tracks/track_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace lamina {
namespace {

constexpr size_t maxTomlBytes = size_t(64) << 20;
constexpr double debounceSeconds = 0.1;
constexpr double defaultTempo = 120.0;  // beats per minute when neither the TOML nor MIDI says
constexpr double beatsPerBar = 4.0;
// A seek that takes longer than this goes on in slices, with its progress on the HUD.
constexpr auto glance = std::chrono::milliseconds(200);
// The work a turn of the loop does on a long seek, or on laying checkpoints ahead: short
// enough that keys, commands and the editor are answered without a wait anyone notices.
constexpr auto slice = std::chrono::milliseconds(30);
// Checkpoints are laid ahead only once nothing has moved the show for this long: a demo maker
// at work, or a script driving the session, gets the processor first.
constexpr auto quietBeforeWarming = std::chrono::milliseconds(250);

std::string normalAbsolute(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

// The lines loaders wrote about bad files (they are on stderr already), kept for the banner.
std::vector<std::string> fileProblems;

void keepFileProblem(const std::string& path, const std::string& what, void*) {
    fileProblems.push_back(path + ": " + what);
}

// The messages recorded and the file problems reported since the last call, taken out of
// their records.
std::vector<std::string> takeMessages() {
    std::vector<std::string> lines;
    for (const platform::RecordedMessage& m : platform::recordedMessages())
        lines.push_back(m.title.empty() ? m.text : m.title + ": " + m.text);
    platform::clearRecordedMessages();
    lines.insert(lines.end(), fileProblems.begin(), fileProblems.end());
    fileProblems.clear();
    return lines;
}

bool readToml(const std::string& path, std::string& text, std::string& error) {
    std::vector<uint8_t> bytes;
    switch (Demo::readFileBytes(path.c_str(), bytes, maxTomlBytes)) {
    case Demo::FileRead::Ok:
        text.assign(bytes.begin(), bytes.end());
        return true;
    case Demo::FileRead::TooLarge:
        error = path + ": larger than 64 MiB";
        return false;
    default:
        error = path + ": cannot read";
        return false;
    }
}

}  // namespace

struct LiveSession::Watch {
    platform::FileWatcher* watcher = nullptr;
    std::set<std::string> pending;  // absolute paths changed and not yet reloaded
    std::chrono::steady_clock::time_point lastChange;
    ~Watch() {
        if (watcher) platform::closeFileWatcher(watcher);
    }
};

LiveSession::LiveSession() = default;

LiveSession::~LiveSession() {
    // The checkpoints laid this session, for the next one (with the GL context still here).
    if (cache_ && playback_) {
        const std::string note = cache_->save(*playback_, player_->system());
        if (!note.empty()) std::fprintf(stderr, "lamina live: %s\n", note.c_str());
    }
    Demo::setFileProblemObserver(nullptr, nullptr);
    fileProblems.clear();
    // GL names go before the context does.
    hud_.reset();
    if (frameCopy_ && player_ && player_->hasContext()) {
        glDeleteFramebuffers(1, &frameCopy_);
        glDeleteRenderbuffers(1, &frameCopyStore_);
    }
    playback_.reset();
    player_.reset();
    platform::closeAudio();
}

double LiveSession::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
}

bool LiveSession::start(const LiveOptions& options, std::string& error) {
    options_ = options;
    origin_ = std::chrono::steady_clock::now();
    std::error_code ec;
    startDir_ = fs::current_path(ec).string();
    tomlPath_ = normalAbsolute(options.tomlPath);
    if (!fs::is_regular_file(tomlPath_, ec)) {
        error = "no show script " + options.tomlPath;
        return false;
    }
    dataDir_ = options.dataDir.empty() ? fs::path(tomlPath_).parent_path().string()
                                       : normalAbsolute(options.dataDir);
    if (!fs::is_directory(fs::path(dataDir_) / "data", ec)) {
        error = options.dataDir.empty()
                    ? "no data/ folder beside " + options.tomlPath +
                          "; name the folder that holds the show's data/ with --data DIR "
                          "(for the shipped show: --data build/show)"
                    : "no data/ folder in " + options.dataDir;
        return false;
    }
    std::string text;
    if (!readToml(tomlPath_, text, error)) return false;
    Demo::DemoScript script;
    if (!scriptFromToml(text, options.tomlPath, script, error)) return false;
    names_ = readScriptNames(text);

    // Load problems are shown on the HUD and on stderr, never in a box that stops the show.
    platform::setMessageSink(platform::MessageSink::Recording, true);
    Demo::setFileProblemObserver(keepFileProblem, nullptr);
    platform::useSteppingClock(Demo::FramePlayback::liveFramesPerSecond);
    const bool deviceAudio = !options.headless && !options.noAudio;
    platform::selectAudioMode(deviceAudio ? platform::AudioMode::ClockedDevice
                                          : platform::AudioMode::Offline);
    Demo::setRandomState(1);
    Demo::PlayerOptions playerOptions;
    playerOptions.fullscreen = options.fullscreen;
    playerOptions.offscreen = options.headless;
    player_ = std::make_unique<Demo::ShowPlayer>(playerOptions);
    if (!player_->hasContext()) {
        error = options.headless ? "no offscreen GL context" : "no GL window (is there a display? try --headless)";
        return false;
    }
    if (!player_->enterFolder(dataDir_)) {
        error = "cannot enter " + dataDir_;
        return false;
    }
    swapper_ = std::make_unique<Demo::ScriptSwapper>();
    playback_ = std::make_unique<Demo::FramePlayback>(*player_);
    playback_->checkpoints().setBudget(options.checkpointBudgetBytes);
    for (const std::string& problem : Demo::findIndexProblems(script))
        platform::showMessage(problem.c_str(), options.tomlPath.c_str());
    const Demo::ScriptSwapper::Result loaded = swapper_->swap(player_->system(), script, {});
    Demo::setRandomState(loaded.originRandomState);
    playback_->restart();
    loadMessages_ = takeMessages();
    // A sync editor's keys, not the script's, drive the frames of a session linked to one.
    if (options.useCache && options.editor.empty()) {
        cache_ = std::make_unique<SessionCache>();
        const std::string note = cache_->start(script, dataDir_, *playback_, player_->system());
        if (!note.empty()) std::fprintf(stderr, "lamina live: %s\n", note.c_str());
    }

    glGenFramebuffers(1, &frameCopy_);
    glGenRenderbuffers(1, &frameCopyStore_);
    glBindRenderbuffer(GL_RENDERBUFFER, frameCopyStore_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, Demo::showWidth, Demo::showHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, frameCopy_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frameCopyStore_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    hud_ = std::make_unique<HudOverlay>();
    hudOn_ = !options.headless;

    endTime_ = showEndSeconds(script);
    auto pastEnd = [this](const char* what, double t) {
        char line[160];
        std::snprintf(line, sizeof line, "%s %g is past the show's end (%g s)", what, t, endTime_);
        return std::string(line);
    };
    if (options.at > endTime_) {
        error = pastEnd("--at", options.at);
        return false;
    }
    if (options.loop && options.loop->second > endTime_) {
        error = pastEnd("--loop ends at", options.loop->second);
        return false;
    }
    const double first = static_cast<double>(playback_->frameNearest(static_cast<float>(options.at)));
    playhead_ = std::make_unique<Playhead>(Demo::FramePlayback::liveFramesPerSecond, first, now(),
                                           static_cast<double>(playback_->frameNearest(static_cast<float>(endTime_))));
    playhead_->setSpeed(options.speed, now());
    if (options.loop) setLoop(options.loop);
    if (options.paused) playhead_->pause(now());

    if (!options.editor.empty()) {
        std::string host;
        uint16_t port = 0;
        if (!parseEditorAddress(options.editor, host, port)) {
            error = "--rocket " + options.editor + ": expected HOST:PORT with a port from 1 to 65535";
            return false;
        }
        editorTracks_ = std::make_unique<EditorTracks>();
        editorTracks_->declare(player_->system());
        editor_ = std::make_unique<RocketLink>(host, port);
    }

    watch_ = std::make_unique<Watch>();
    watch_->watcher = platform::openFileWatcher();
    if (watch_->watcher) {
        platform::watchFile(watch_->watcher, tomlPath_);
        platform::watchTree(watch_->watcher, (fs::path(dataDir_) / "data").string());
    } else {
        std::fprintf(stderr, "lamina live: cannot watch files; reload with F5 or the reload command\n");
    }
    fpsWindowStart_ = std::chrono::steady_clock::now();
    goTo(static_cast<int64_t>(first));
    return true;
}

void LiveSession::goTo(int64_t frame) {
    seeking_.reset();
    const auto started = std::chrono::steady_clock::now();
    lastMove_ = started;
    if (playback_->playTowards(frame, started + glance)) {
        showFrame(frame);
        return;
    }
    // The playhead waits at the target until the frame is there.
    playhead_->seek(static_cast<double>(frame), now());
    seeking_ = Seek{frame, started};
    needsPresent_ = true;
}

void LiveSession::goOnSeeking() {
    const int64_t to = seeking_->to;
    if (!playback_->playTowards(to, std::chrono::steady_clock::now() + slice)) return;
    seeking_.reset();
    playhead_->seek(static_cast<double>(to), now());
    showFrame(to);
    reportRowToEditor();
}

void LiveSession::cancelSeek() {
    if (!seeking_) return;
    seeking_.reset();
    playhead_->seek(static_cast<double>(std::max<int64_t>(0, shown_)), now());
    needsPresent_ = true;
}

std::optional<SeekProgress> LiveSession::seeking() const {
    if (!seeking_) return std::nullopt;
    return SeekProgress{playback_->timeOf(seeking_->to), playback_->reachProgress()};
}

// Checkpoints laid ahead while the show stands still, so later seeks are quick. False when
// there is nothing to do now.
bool LiveSession::warmSlice() {
    const auto started = std::chrono::steady_clock::now();
    const bool standing = playhead_->paused() || shown_ >= static_cast<int64_t>(playhead_->end());
    if (warm_ || !standing || started - lastMove_ < quietBeforeWarming) return false;
    warm_ = playback_->warm(static_cast<int64_t>(playhead_->end()), started + slice);
    if (warm_ && cache_) {
        const std::string note = cache_->save(*playback_, player_->system());
        if (!note.empty()) std::fprintf(stderr, "lamina live: %s\n", note.c_str());
    }
    needsPresent_ = true;
    return true;
}

CheckpointReport LiveSession::checkpoints() const {
    CheckpointReport report;
    const Demo::CheckpointStore& store = playback_->checkpoints();
    report.count = store.count();
    report.bytes = store.bytes();
    report.to = store.furthest() < 0 ? 0.0 : playback_->timeOf(store.furthest());
    report.warm = store.furthest() >= static_cast<int64_t>(playhead_->end());
    return report;
}

void LiveSession::showFrame(int64_t frame) {
    const auto started = std::chrono::steady_clock::now();
    playback_->drawFrame(frame);
    copyFrame();
    shown_ = frame;
    // The low spectrum channels, then the first MIDI tracks' countdowns (near 1 on a note-off),
    // as this frame left them: the playback may move on before the HUD is drawn again.
    const Demo::System& system = player_->system();
    shownBars_.clear();
    for (int c = 0; c < 32; ++c) shownBars_.push_back(std::clamp(system.syncChannels[c] * 4.0f, 0.0f, 1.0f));
    for (int track = 0; track < 16; ++track) {
        const float left = system.syncChannels[Demo::spectrumChannelCount + 2 * track];
        shownBars_.push_back(left > 0.0f ? std::clamp(1.0f - left, 0.0f, 1.0f) : 0.0f);
    }
    lastFrameMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    needsPresent_ = true;
    ++fpsWindowFrames_;
    const double window = std::chrono::duration<double>(std::chrono::steady_clock::now() - fpsWindowStart_).count();
    if (window >= 0.5) {
        measuredFps_ = fpsWindowFrames_ / window;
        fpsWindowFrames_ = 0;
        fpsWindowStart_ = std::chrono::steady_clock::now();
    }
    for (std::string& line : takeMessages()) loadMessages_.push_back(std::move(line));
}

// The frame as the show drew it, kept aside: shown again while nothing moves, and what a
// screenshot writes. Blits ignore every fragment state but the scissor test.
void LiveSession::copyFrame() {
    glPushAttrib(GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameCopy_);
    glBlitFramebuffer(0, 0, Demo::showWidth, Demo::showHeight, 0, 0, Demo::showWidth,
                      Demo::showHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPopAttrib();
}

void LiveSession::present() {
    // The back buffer after a swap is undefined: put the frame back before the HUD.
    glPushAttrib(GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameCopy_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glBlitFramebuffer(0, 0, Demo::showWidth, Demo::showHeight, 0, 0, Demo::showWidth,
                      Demo::showHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPopAttrib();
    if (hudOn_) drawHud();
    platform::swapBuffers(Demo::deviceContext);
    needsPresent_ = false;
}

void LiveSession::tick() {
    const auto turnStarted = std::chrono::steady_clock::now();
    applyFileChanges();
    serviceEditor();
    bool drew = false;
    if (seeking_) {
        goOnSeeking();
        drew = true;  // a turn's worth of work done: no pause before the next
    } else {
        const int64_t target = static_cast<int64_t>(std::floor(playhead_->position(now())));
        if (target != shown_) {
            goTo(target);
            drew = true;
            reportRowToEditor();
        } else {
            drew = warmSlice();
        }
    }
    if (!options_.headless && !options_.noAudio) {
        platform::setAudioMuted(playhead_->paused() || playhead_->speed() != 1.0);
        platform::syncAudioDevice();
    }
    if (!options_.headless) {
        handleWindowEvents();
        // The HUD's numbers change while paused too; a few redraws a second are enough.
        if (drew || needsPresent_ || hudOn_) present();
    }
    if (!drew) {
        // Nothing new to draw: give the processor back for about a display frame.
        const auto spent = std::chrono::steady_clock::now() - turnStarted;
        const auto frame = std::chrono::milliseconds(hudOn_ ? 33 : 8);
        if (spent < frame) std::this_thread::sleep_for(frame - spent);
    }
}

void LiveSession::handleWindowEvents() {
    platform::Event event;
    while (platform::pollEvent(event)) {
        if (event.type == platform::EventType::Quit || event.type == platform::EventType::WindowClose) {
            quit_ = true;
            continue;
        }
        if (event.type != platform::EventType::KeyDown) continue;
        const int key = event.keyCode;
        if (key == 27) seeking_ ? cancelSeek() : requestQuit();
        else if (key == ' ') playhead_->paused() ? play() : pause();
        else if (key == platform::keys::left) jumpBeats(event.shift ? -16.0 : -1.0);
        else if (key == platform::keys::right) jumpBeats(event.shift ? 16.0 : 1.0);
        else if (key == platform::keys::pageUp) jumpToEvent(-1);
        else if (key == platform::keys::pageDown) jumpToEvent(1);
        else if (key == platform::keys::home) jumpHome();
        else if (key == '[') setLoopIn();
        else if (key == ']') setLoopOut();
        else if (key == 'l' || key == 'L') toggleLoop();
        else if (key == '-') setSpeed(playhead_->speed() / 2.0);
        else if (key == '=' || key == '+') setSpeed(playhead_->speed() * 2.0);
        else if (key == '.') step();
        else if (key == 'h' || key == 'H') toggleHud();
        else if (key == platform::keys::f5) reload();
        else if (key == 's' || key == 'S') {
            std::string error;
            const std::string path = shotToStartFolder(error);
            if (path.empty()) std::fprintf(stderr, "lamina live: %s\n", error.c_str());
            else std::fprintf(stderr, "lamina live: wrote %s\n", path.c_str());
        }
    }
}

void LiveSession::pause() { playhead_->pause(now()); }
void LiveSession::play() { playhead_->resume(now()); }

void LiveSession::setShowEnd(const Demo::DemoScript& script) {
    endTime_ = showEndSeconds(script);
    playhead_->setEnd(static_cast<double>(playback_->frameNearest(static_cast<float>(endTime_))), now());
}

void LiveSession::seek(double time) {
    const int64_t frame = playback_->frameNearest(static_cast<float>(std::clamp(time, 0.0, endTime_)));
    playhead_->seek(static_cast<double>(frame), now());
    // Drawn at once when it is quick, so a screenshot or status that follows sees the new frame.
    goTo(frame);
}

void LiveSession::step() {
    if (!playhead_->paused()) pause();
    const int64_t from = seeking_ ? seeking_->to : shown_;
    const int64_t next = std::min<int64_t>(from + 1, static_cast<int64_t>(playhead_->end()));
    playhead_->seek(static_cast<double>(next), now());
    goTo(next);
}

void LiveSession::setSpeed(double speed) { playhead_->setSpeed(speed, now()); }

void LiveSession::setLoop(std::optional<std::pair<double, double>> loop) {
    if (!loop) {
        playhead_->setLoop(std::nullopt, now());
        return;
    }
    const double a = static_cast<double>(playback_->frameNearest(static_cast<float>(loop->first)));
    const double b = static_cast<double>(playback_->frameNearest(static_cast<float>(loop->second)));
    loopFrames_ = std::make_pair(a, b);
    playhead_->setLoop(loopFrames_, now());
}

void LiveSession::setLoopIn() {
    const double a = static_cast<double>(shown_);
    double b = loopFrames_ ? loopFrames_->second : a + 4.0 * 60.0 / tempo() * Demo::FramePlayback::liveFramesPerSecond;
    if (b <= a) b = a + Demo::FramePlayback::liveFramesPerSecond;
    loopFrames_ = std::make_pair(a, b);
    playhead_->setLoop(loopFrames_, now());
}

void LiveSession::setLoopOut() {
    const double b = static_cast<double>(shown_);
    const double a = loopFrames_ && loopFrames_->first < b ? loopFrames_->first : 0.0;
    if (b <= a) return;
    loopFrames_ = std::make_pair(a, b);
    playhead_->setLoop(loopFrames_, now());
}

void LiveSession::toggleLoop() {
    if (playhead_->loop()) playhead_->setLoop(std::nullopt, now());
    else if (loopFrames_) playhead_->setLoop(loopFrames_, now());
}

double LiveSession::tempo() const {
    if (names_.tempo > 0.0) return names_.tempo;
    const Demo::System& system = player_->system();
    for (int32_t i = 0; i < system.effectCount; ++i) {
        auto* midi = dynamic_cast<const Demo::MidiFileEffect*>(system.effects[i]);
        if (midi && midi->midi && midi->midi->headerRead && midi->midi->tempo > 0)
            return 60e6 / static_cast<double>(midi->midi->tempo);
    }
    return defaultTempo;
}

// Beats count from the start of the MIDI file's event, when there is one.
double LiveSession::beatOrigin() const {
    const Demo::System& system = player_->system();
    for (int32_t i = 0; i < system.eventCount; ++i) {
        const Demo::TimelineEvent* e = system.events[i];
        if (!e || e->effectIndex < 0 || e->effectIndex >= system.effectCount) continue;
        if (dynamic_cast<const Demo::MidiFileEffect*>(system.effects[e->effectIndex])) return e->start;
    }
    return 0.0;
}

void LiveSession::jumpBeats(double beats) {
    const double beat = 60.0 / tempo();
    const double origin = beatOrigin();
    // From the beat the current time lies on (or just after), so repeated jumps stay on beats.
    const double current = (time() - origin) / beat;
    const double onBeat = beats > 0 ? std::floor(current + 1e-6) : std::ceil(current - 1e-6);
    seek(std::max(0.0, origin + (onBeat + beats) * beat));
}

void LiveSession::jumpToEvent(int direction) {
    const Demo::System& system = player_->system();
    const double t = time();
    const double epsilon = 0.5 / Demo::FramePlayback::liveFramesPerSecond;
    double best = direction < 0 ? 0.0 : t;
    bool found = direction < 0;
    for (int32_t i = 0; i < system.eventCount; ++i) {
        if (!system.events[i]) continue;
        const double start = system.events[i]->start;
        if (direction < 0 && start < t - epsilon && start > best) best = start;
        if (direction > 0 && start > t + epsilon && (!found || start < best)) {
            best = start;
            found = true;
        }
    }
    if (found) seek(best);
}

void LiveSession::jumpHome() {
    if (loopFrames_) seek(playback_->timeOf(static_cast<int64_t>(loopFrames_->first)));
    else seek(0.0);
}

const ReloadOutcome& LiveSession::reload() {
    const auto started = std::chrono::steady_clock::now();
    ReloadOutcome outcome;
    lastMove_ = started;
    std::set<std::string> changed;
    if (watch_) changed.swap(watch_->pending);
    std::string text, error;
    Demo::DemoScript script;
    if (!readToml(tomlPath_, text, error) || !scriptFromToml(text, options_.tomlPath, script, error)) {
        outcome.ok = false;
        outcome.message = error;
        compileError_ = error;
        std::fprintf(stderr, "%s\n", error.c_str());
    } else {
        compileError_.clear();
        loadMessages_.clear();
        for (const std::string& problem : Demo::findIndexProblems(script))
            platform::showMessage(problem.c_str(), options_.tomlPath.c_str());
        names_ = readScriptNames(text);
        const Demo::ScriptSwapper::Result result = swapper_->swap(player_->system(), script, changed);
        playback_->edited(result.firstChange, result.removed, result.added, result.originRandomState);
        // The presentation is now an edited one, not what loading the script gives.
        if (cache_ && result.anyChange) cache_->stopSaving();
        setShowEnd(script);
        if (editor_) {
            // New effects take the editor's keys; tracks the edit added are asked for.
            for (const std::string& name : editorTracks_->declare(player_->system()))
                editor_->send(rocket::encodeGetTrack(name));
            editorTracks_->pushTo(player_->system());
        }
        for (int32_t index : result.recreated)
            outcome.recreated.push_back(index < static_cast<int32_t>(names_.effects.size())
                                            ? names_.effects[index]
                                            : "#" + std::to_string(index));
        // The same frame again, from the latest state the edit left valid (or the new end,
        // when the edit made the show shorter); checkpoints are laid again from the edit on.
        warm_ = false;
        goTo(std::min(std::max<int64_t>(0, seeking_ ? seeking_->to : shown_), static_cast<int64_t>(playhead_->end())));
        outcome.ok = true;
        outcome.message = result.anyChange ? "reloaded" : "no change";
        if (!result.keptLastGood.empty()) {
            std::string kept;
            for (int32_t index : result.keptLastGood)
                kept += (kept.empty() ? "" : ", ") +
                        (index < static_cast<int32_t>(names_.effects.size()) ? names_.effects[index]
                                                                             : "#" + std::to_string(index));
            outcome.message += "; kept the last good build of " + kept + " (its new one failed)";
        }
    }
    outcome.milliseconds = static_cast<long>(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    if (outcome.ok)
        std::fprintf(stderr, "lamina live: %s in %ld ms%s\n", outcome.message.c_str(),
                     outcome.milliseconds,
                     outcome.recreated.empty() ? "" : (", " + std::to_string(outcome.recreated.size()) +
                                                       " effects created anew").c_str());
    lastReload_ = std::move(outcome);
    ++reloadCount_;
    needsPresent_ = true;
    return *lastReload_;
}

void LiveSession::applyFileChanges() {
    if (!watch_ || !watch_->watcher) return;
    std::vector<std::string> paths = platform::takeChangedPaths(watch_->watcher);
    // With an editor the track files are written from the keys already playing.
    if (editor_) {
        const std::string tracks = normalAbsolute((fs::path(dataDir_) / Demo::trackFolder).string());
        paths.erase(std::remove_if(paths.begin(), paths.end(),
                                   [&](const std::string& p) {
                                       const std::string path = normalAbsolute(p);
                                       return path == tracks || path.rfind(tracks + "/", 0) == 0;
                                   }),
                    paths.end());
    }
    if (!paths.empty()) {
        for (const std::string& path : paths) watch_->pending.insert(normalAbsolute(path));
        watch_->lastChange = std::chrono::steady_clock::now();
        return;
    }
    if (watch_->pending.empty()) return;
    const double quiet = std::chrono::duration<double>(std::chrono::steady_clock::now() - watch_->lastChange).count();
    if (quiet >= debounceSeconds) reload();
}

// Keys, rows, pauses and saves from the sync tracker editor, applied before the frame is drawn.
void LiveSession::serviceEditor() {
    if (!editor_) return;
    Demo::System& system = player_->system();
    std::vector<rocket::Message> messages;
    if (editor_->poll(now(), messages)) {
        // The editor sends every key of the tracks asked for: they start empty, as its do.
        editorTracks_->connectionStarted();
        editorTracks_->pushTo(system);
        for (const std::string& name : editorTracks_->names()) editor_->send(rocket::encodeGetTrack(name));
        playback_->changedFrom(0.0f);
        warm_ = false;
        lastRowSent_ = -1;
        if (playhead_->paused()) goTo(std::max<int64_t>(0, seeking_ ? seeking_->to : shown_));
    }
    double changedFrom = 1e30;
    bool dropped = false;
    for (const rocket::Message& message : messages) {
        switch (message.command) {
        case rocket::Command::SetKey:
        case rocket::Command::DeleteKey: {
            double from = 0.0;
            std::string error;
            if (!editorTracks_->applyKey(message, system, from, error)) {
                editor_->drop("malformed message: " + error);
                dropped = true;
                break;
            }
            changedFrom = std::min(changedFrom, from);
            break;
        }
        case rocket::Command::SetRow:
            if (auto clock = EditorTracks::rowClock(system)) {
                seek(clock->start + message.row / clock->rowsPerSecond);
                lastRowSent_ = message.row;
            }
            break;
        case rocket::Command::Pause: message.pause ? pause() : play(); break;
        case rocket::Command::SaveTracks: {
            std::string error;
            if (editorTracks_->save(dataDir_, error))
                std::fprintf(stderr, "lamina live: saved %zu tracks in %s/%s\n", editorTracks_->names().size(),
                             dataDir_.c_str(), Demo::trackFolder);
            else
                std::fprintf(stderr, "lamina live: %s\n", error.c_str());
            break;
        }
        case rocket::Command::GetTrack: break;  // never sent by an editor; the decoder refuses it
        }
        if (dropped) break;  // nothing after a bad message is trusted
    }
    if (changedFrom < 1e30) {
        playback_->changedFrom(static_cast<float>(changedFrom - 1.0 / Demo::FramePlayback::liveFramesPerSecond));
        warm_ = false;
        // The frame on screen shows the keys at once, playing or not.
        goTo(std::max<int64_t>(0, seeking_ ? seeking_->to : shown_));
    }
}

// While playing, the editor's cursor follows the show.
void LiveSession::reportRowToEditor() {
    if (!editor_ || !editor_->connected() || playhead_->paused()) return;
    auto clock = EditorTracks::rowClock(player_->system());
    if (!clock) return;
    const double row = std::floor((time() - clock->start) * clock->rowsPerSecond + 1e-9);
    if (row < 0.0 || row > 2147483647.0) return;
    const int32_t whole = static_cast<int32_t>(row);
    if (whole == lastRowSent_) return;
    editor_->send(rocket::encodeSetRow(whole));
    lastRowSent_ = whole;
}

const Demo::System& LiveSession::system() const { return player_->system(); }
bool LiveSession::editorConnected() const { return editor_ && editor_->connected(); }

bool LiveSession::shot(const std::string& path, std::string& error) {
    std::vector<uint8_t> pixels(size_t(Demo::showWidth) * Demo::showHeight * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameCopy_);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Demo::showWidth, Demo::showHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPopClientAttrib();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    const fs::path target = fs::path(path).is_absolute() ? fs::path(path) : fs::path(startDir_) / path;
    if (!writePngFrame(target.string(), pixels.data(), Demo::showWidth, Demo::showHeight)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::string LiveSession::shotToStartFolder(std::string& error) {
    char name[64];
    std::snprintf(name, sizeof name, "lamina-live-%09.3f.png", time());
    return shot(name, error) ? (fs::path(startDir_) / name).string() : std::string();
}

double LiveSession::time() const { return playback_->timeOf(std::max<int64_t>(0, shown_)); }
bool LiveSession::paused() const { return playhead_->paused(); }
double LiveSession::speed() const { return playhead_->speed(); }

std::optional<std::pair<double, double>> LiveSession::loop() const {
    const auto& frames = playhead_->loop();
    if (!frames) return std::nullopt;
    return std::make_pair(static_cast<double>(playback_->timeOf(static_cast<int64_t>(frames->first))),
                          static_cast<double>(playback_->timeOf(static_cast<int64_t>(frames->second))));
}

std::string LiveSession::banner() const {
    std::string text = compileError_;
    const size_t shown = 4;
    for (size_t i = 0; i < loadMessages_.size() && i < shown; ++i) {
        if (!text.empty()) text += "\n";
        text += loadMessages_[i];
    }
    if (loadMessages_.size() > shown)
        text += "\n... and " + std::to_string(loadMessages_.size() - shown) + " more on stderr";
    return text;
}

void LiveSession::drawHud() {
    HudContent content;
    char line[160];
    const double t = time();
    const double beat = 60.0 / tempo();
    const double beats = std::max(0.0, (t - beatOrigin()) / beat);
    const long bar = static_cast<long>(beats / beatsPerBar) + 1;
    const long beatInBar = static_cast<long>(std::fmod(beats, beatsPerBar)) + 1;
    std::snprintf(line, sizeof line, "%8.3f s   bar %ld.%ld   %.0f bpm", t, bar, beatInBar, tempo());
    content.lines.push_back(line);
    std::snprintf(line, sizeof line, "%5.1f fps   %5.1f ms   %s   speed %gx", measuredFps_,
                  lastFrameMs_, playhead_->paused() ? "paused" : "playing", playhead_->speed());
    std::string state = line;
    if (auto range = loop()) {
        std::snprintf(line, sizeof line, "   loop %.2f..%.2f%s", range->first, range->second,
                      playhead_->loop() ? "" : " (off)");
        state += line;
    }
    content.lines.push_back(state);
    if (auto progress = seeking()) {
        std::snprintf(line, sizeof line, "seeking %.1f s \u2026 %.0f %%", progress->to, progress->done * 100.0);
        content.lines.push_back(line);
    } else if (!warm_ && (playhead_->paused() || shown_ >= static_cast<int64_t>(playhead_->end()))) {
        std::snprintf(line, sizeof line, "laying checkpoints: %.1f of %.0f s", checkpoints().to, endTime_);
        content.lines.push_back(line);
    }
    if (lastReload_) {
        std::snprintf(line, sizeof line, "reload: %s, %ld ms", lastReload_->ok ? "ok" : "failed",
                      lastReload_->milliseconds);
        content.lines.push_back(line);
    }
    if (editor_) {
        std::string state = "editor " + editor_->address() + (editor_->connected() ? ": connected" : ": waiting");
        if (auto clock = EditorTracks::rowClock(player_->system()))
            state += ", row " + std::to_string(static_cast<long>(std::floor((t - clock->start) * clock->rowsPerSecond + 1e-9)));
        content.lines.push_back(state);
    }
    // The active events, by layer, by their TOML names.
    const Demo::System& system = player_->system();
    const float ft = static_cast<float>(t);
    for (int32_t layer = 0; layer < Demo::layerCount; ++layer) {
        std::string names;
        for (int32_t i = 0; i < system.eventCount; ++i) {
            const Demo::TimelineEvent* e = system.events[i];
            if (!e || e->layer != layer || !(e->start < ft && ft < e->start + e->duration)) continue;
            if (!names.empty()) names += ", ";
            names += i < static_cast<int32_t>(names_.events.size()) ? names_.events[i] : "#" + std::to_string(i);
        }
        if (!names.empty()) content.lines.push_back("L" + std::to_string(layer) + "  " + names);
    }
    content.bars = shownBars_;
    content.banner = banner();
    hud_->draw(content, Demo::showWidth, Demo::showHeight);
}

}  // namespace lamina
