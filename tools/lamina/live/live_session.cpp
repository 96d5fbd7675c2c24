// The session's life: start, the turn of the loop, the window's events and what it reports.
#include "live/live_session.h"

#include "shader_check.h"
#include "live/session_internal.h"
#include "live/command_dispatch.h"

#include "audio/midi_file_effect.h"
#include "base/file_problem.h"
#include "base/file_reader.h"
#include "base/random.h"
#include "cache/session_cache.h"
#include "capture/frame_images.h"
#include "live/editor_tracks.h"
#include "live/hud_overlay.h"
#include "live/rocket_link.h"
#include "show_end.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "player/frame_playback.h"
#include "player/script_swap.h"
#include "player/show_player.h"
#include "script/demo_file.h"
#include "script/script_toml.h"
#include "shaders/keyboard_channel.h"
#include "shell/gl_window.h"
#include "tracks/track_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace lamina {

using namespace session;

LiveSession::LiveSession() = default;

LiveSession::~LiveSession() {
    // The checkpoints laid this session, for the next one (with the GL context still here).
    if (cache_ && playback_) {
        const std::string note = cache_->save(*playback_, player_->system());
        if (!note.empty()) std::fprintf(stderr, "lamina live: %s\n", note.c_str());
    }
    Demo::setFileProblemObserver(nullptr, nullptr);
    forgetFileProblems();
    // GL names go before the context does.
    hud_.reset();
    if (frameCopy_ && player_ && player_->hasContext()) {
        glDeleteFramebuffers(1, &frameCopy_);
        glDeleteRenderbuffers(1, &frameCopyStore_);
        if (scaledFrame_) {
            glDeleteFramebuffers(1, &scaledFrame_);
            glDeleteRenderbuffers(1, &scaledFrameStore_);
        }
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
        // A show folder given for its script: name the script inside it.
        if (fs::is_directory(tomlPath_, ec))
            error += " (a folder; live takes the show's TOML, such as " +
                     (fs::path(options.tomlPath) / "show.toml").string() + ")";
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
    // A window needs a display; without one SDL would quietly fall back to its offscreen driver
    // and the show would play where nobody sees it.
    if (!options.headless && (!platform::openVideo() || !platform::videoHasDisplay())) {
        error = "no display to open a window on; run it with --headless (commands on stdin), "
                "and add --studio to watch and drive it from a browser";
        return false;
    }
    std::string text;
    if (!readToml(tomlPath_, text, error)) return false;
    Demo::DemoScript script;
    // A script that does not compile yet starts an empty show with its error on the banner
    // and in status, as a failed reload; the first save that compiles plays.
    std::string compileError;
    if (!scriptFromToml(text, options.tomlPath, script, compileError)) {
        script = Demo::DemoScript();
        std::fprintf(stderr, "%s\nlamina live: the show does not compile; it plays once a save compiles\n",
                     compileError.c_str());
        compileError_ = compileError;
        ReloadOutcome failed;
        failed.message = compileError;
        lastReload_ = failed;
    } else {
        names_ = readScriptNames(text);
    }
    script_ = script;
    sourceText_ = text;
    sourceHash_ = lamina::sourceHash(text);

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
    // Told apart from the players' windows, and from another session's, at a glance.
    platform::setWindowTitle(Demo::windowHandle,
                             ("lamina live \u2014 " + fs::path(tomlPath_).filename().string()).c_str());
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
    // Without an output device the session plays on silently; say so once, in our own words,
    // beside whatever the sound library printed.
    if (deviceAudio) {
        const std::string problem = platform::audioStartProblem();
        if (!problem.empty())
            std::fprintf(stderr, "lamina live: %s: playing without sound (--no-audio does not try)\n",
                         problem.c_str());
    }
    // A sync editor's keys, not the script's, drive the frames of a session linked to one.
    if (options.useCache && options.editor.empty() && compileError.empty()) {
        cache_ = std::make_unique<SessionCache>();
        const std::string note = cache_->start(script, dataDir_, swapper_->installedFiles(), *playback_,
                                                 player_->system());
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
    // Without a show that compiled its end is unknown: --at and --loop wait for the first save
    // that compiles, and are held to that show's end then.
    const bool waitForShow = !compileError.empty() && (options.at > 0.0 || options.loop);
    if (waitForShow) {
        startAfterCompile_ = std::make_pair(options.at, options.loop);
    } else if (options.at > endTime_) {
        error = pastEnd("--at", options.at);
        refusedATime_ = true;
        return false;
    }
    if (!waitForShow && options.loop && options.loop->second > endTime_) {
        error = pastEnd("--loop ends at", options.loop->second);
        refusedATime_ = true;
        return false;
    }
    const double first =
        waitForShow ? 0.0 : static_cast<double>(playback_->frameNearest(static_cast<float>(options.at)));
    playhead_ = std::make_unique<Playhead>(Demo::FramePlayback::liveFramesPerSecond, first, now(),
                                           static_cast<double>(playback_->frameNearest(static_cast<float>(endTime_))));
    playhead_->setSpeed(options.speed, now());
    if (options.loop && !waitForShow) setLoop(options.loop);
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


void LiveSession::tick() {
    const auto turnStarted = std::chrono::steady_clock::now();
    runQueuedCommands();
    if (quit_) return;
    settleSeek();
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
    // Passes on Channel0=keyboard see the keys as they are in the window, and each key that
    // went down since the last turn, though it may be up again already.
    bool down[Demo::keyboardChannelWidth] = {};
    platform::Event event;
    while (platform::pollEvent(event)) {
        if (event.type == platform::EventType::KeyDown && event.browserCode > 0 &&
            event.browserCode < Demo::keyboardChannelWidth)
            down[event.browserCode] = true;
        LiveCommand quit;
        quit.kind = LiveCommandKind::Quit;
        if (event.type == platform::EventType::Quit || event.type == platform::EventType::WindowClose)
            queued_.push_back(quit);
        else if (event.type == platform::EventType::KeyDown)
            if (auto command = commandForKey(event.keyCode, event.shift)) queued_.push_back(*command);
    }
    bool held[Demo::keyboardChannelWidth];
    platform::readKeysByBrowserCode(held);
    for (int k = 0; k < Demo::keyboardChannelWidth; ++k) down[k] = down[k] || held[k];
    Demo::feedKeyboardChannel(down);
}

// Keys and the editor's cursor go through the same door as stdin and the studio; what they
// have to say goes to stderr, as they have no reply channel.
void LiveSession::runQueuedCommands() {
    std::vector<LiveCommand> commands;
    commands.swap(queued_);
    for (const LiveCommand& command : commands) {
        const CommandResult result = runLiveCommand(*this, command);
        if (!result.ok) std::fprintf(stderr, "lamina live: %s\n", result.message.c_str());
        else if (command.kind == LiveCommandKind::Screenshot) std::fprintf(stderr, "lamina live: %s\n", result.message.c_str());
        if (quit_) break;
    }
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


// The --at and --loop of a session that started without a show that compiled, once one does:
// each where it lies within the new show, as a start would have taken it.
void LiveSession::applyStartAfterCompile() {
    if (!startAfterCompile_) return;
    const auto [at, loop] = *startAfterCompile_;
    startAfterCompile_.reset();
    if (at > endTime_ || (loop && loop->second > endTime_)) {
        std::fprintf(stderr, "lamina live: --at or --loop lies past the show's end (%g s); kept where it is\n", endTime_);
        return;
    }
    if (loop) setLoop(loop);
    if (at > 0.0) seek(at);
}

const Demo::System& LiveSession::system() const { return player_->system(); }

std::vector<std::string> LiveSession::loadProblems() const {
    std::vector<std::string> lines;
    for (const ProblemLine& line : loadMessages_) lines.push_back(line.text);
    return lines;
}
double LiveSession::time() const { return playback_->timeOf(std::max<int64_t>(0, shown_)); }

double LiveSession::gridTime(double t) const {
    const int64_t frame = playback_->frameNearest(static_cast<float>(t));
    return static_cast<double>(frame) / Demo::FramePlayback::liveFramesPerSecond +
           static_cast<double>(player_->system().timeOffset);
}
bool LiveSession::paused() const { return playhead_->paused(); }
double LiveSession::speed() const { return playhead_->speed(); }

std::optional<std::pair<double, double>> LiveSession::loop() const {
    const auto& frames = playhead_->loop();
    if (!frames) return std::nullopt;
    return std::make_pair(static_cast<double>(playback_->timeOf(static_cast<int64_t>(frames->first))),
                          static_cast<double>(playback_->timeOf(static_cast<int64_t>(frames->second))));
}

}  // namespace lamina

namespace lamina {

BarBeat LiveSession::barBeat() const {
    // The frame nearest a beat may lie a little before it: within half a frame counts as on it.
    const double halfFrame = 0.5 / Demo::FramePlayback::liveFramesPerSecond;
    const double beats = std::max(0.0, (time() - beatOrigin() + halfFrame) / (60.0 / tempo()));
    return BarBeat{static_cast<long>(beats / beatsPerBar) + 1, static_cast<long>(std::fmod(beats, beatsPerBar)) + 1};
}

std::optional<std::pair<double, double>> LiveSession::loopRange() const {
    if (!loopFrames_) return std::nullopt;
    return std::make_pair(static_cast<double>(playback_->timeOf(static_cast<int64_t>(loopFrames_->first))),
                          static_cast<double>(playback_->timeOf(static_cast<int64_t>(loopFrames_->second))));
}

std::vector<int> LiveSession::activeEvents() const {
    std::vector<int> active;
    const Demo::System& system = player_->system();
    const float t = static_cast<float>(time());
    for (int32_t i = 0; i < system.eventCount; ++i) {
        const Demo::TimelineEvent* e = system.events[i];
        if (e && e->layer >= 0 && e->layer < Demo::layerCount && e->start < t && t < e->start + e->duration)
            active.push_back(i);
    }
    return active;
}

std::vector<float> LiveSession::spectrumBars() const {
    const size_t n = std::min<size_t>(shownBars_.size(), spectrumBarCount);
    return std::vector<float>(shownBars_.begin(), shownBars_.begin() + std::ptrdiff_t(n));
}

std::vector<float> LiveSession::midiBars() const {
    if (shownBars_.size() <= spectrumBarCount) return {};
    return std::vector<float>(shownBars_.begin() + std::ptrdiff_t(spectrumBarCount), shownBars_.end());
}

}  // namespace lamina
