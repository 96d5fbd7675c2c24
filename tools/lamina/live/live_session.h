// A show played while it is edited: compiled from its TOML in memory, loaded with the data
// folder as working directory, played on the 60 fps frame grid of `lamina capture --fps 60`
// in real time, and swapped for the edited script whenever its files change.
//
// Main thread only. One session per process: it sets up the platform (clock, audio mode,
// message sink) for itself.
#pragma once

#include "live/playhead.h"
#include "live/script_names.h"
#include "live/session_command.h"
#include "script/demo_file.h"
#include "tracks/sync_track.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Demo {
class Effect;
class System;
class FramePlayback;
class ScriptSwapper;
class ShowPlayer;
}  // namespace Demo

namespace lamina {

namespace session {
struct ProblemLine;
}
class BackgroundShaderCheck;
class EditorTracks;
class HudOverlay;
class RocketLink;
class SessionCache;

struct LiveOptions {
    std::string tomlPath;
    std::string dataDir;  // holds data/; empty: the TOML's folder
    double at = 0.0;      // demo seconds to start at
    std::optional<std::pair<double, double>> loop;  // demo seconds
    double speed = 1.0;
    bool fullscreen = false;
    bool headless = false;  // SDL's offscreen driver, offline audio, no HUD
    bool noAudio = false;
    bool paused = false;    // start paused on the first frame
    std::string editor;     // "HOST:PORT" of a sync tracker editor to take keys from; empty: none
    size_t checkpointBudgetBytes = size_t(512) << 20;  // packed checkpoints held in memory
    bool useCache = true;   // checkpoints loaded from and saved to the user's cache folder
};

// A seek that takes longer than a glance: it goes on in slices between the loop's turns while
// the last frame stays on screen.
struct SeekProgress {
    double to = 0.0;    // demo seconds
    double done = 0.0;  // 0 to 1
};

// How far checkpoints are laid ahead (warming): seeks before `to` are quick.
struct CheckpointReport {
    size_t count = 0;
    size_t bytes = 0;   // packed, in memory
    double to = 0.0;    // demo seconds of the furthest; 0 with none
    bool warm = false;  // laid to the show's end
};

// The last reload: what the status command and the HUD report.
struct ReloadOutcome {
    bool ok = false;
    std::string message;                 // the compiler's error, or a summary
    long milliseconds = 0;
    std::vector<std::string> recreated;  // TOML names of the effects created anew
};

// A demo time counted in the show's bars and beats, both from 1.
struct BarBeat {
    long bar = 1;
    long beat = 1;
};

class LiveSession {
public:
    LiveSession();
    ~LiveSession();
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    // Compiles, loads and draws the first frame. False with error set when the show cannot
    // start (no script, no data folder, no GL context). A TOML that does not compile starts
    // an empty show, its error in the banner and in lastReload() as a failed reload.
    bool start(const LiveOptions& options, std::string& error);
    // Whether start refused a time it was given (--at, --loop past the show's end): a usage
    // error rather than a failure.
    bool refusedATime() const { return refusedATime_; }

    // One turn of the loop: the frame the playhead has reached is drawn (or the last one shown
    // again), the HUD over it, presented. Watched files that changed are reloaded once they
    // have been quiet for the debounce time. A long seek goes on by a slice; with nothing else
    // to do while paused, checkpoints are laid ahead by a slice.
    void tick();
    bool quitRequested() const { return quit_; }
    void requestQuit() { quit_ = true; }

    // Controls. Times are demo seconds, held between 0 and endTime().
    void pause();
    void play();
    // Shows the frame at `time`: at once when it can be reached within about 0.2 s, else the
    // seek goes on over the next turns (seeking() tells how far) and the playhead waits.
    // A seek asked for while another still goes on in slices takes over its target and goes
    // on in the same slices.
    void seek(double time);
    // The same, carried out later: before the next command other than a seek, or at the start
    // of the next turn. A later request replaces this one, so a burst of seeks (a sync editor
    // scrubbing, a script, a page) costs one seek, to the last target. The dispatcher seeks
    // this way for every controller.
    void requestSeek(double time);
    void settleSeek();  // carries out the seek requested, if any
    // Seeks carried out (a burst merged by requestSeek counts once); for tests.
    uint64_t seeksRun() const { return seeksRun_; }
    void cancelSeek();  // the seek running or requested ends; the frame shown stays
    // A seek requested and not yet carried out is reported with nothing done.
    std::optional<SeekProgress> seeking() const;
    void step();  // one frame on while paused
    void setSpeed(double speed);
    void setLoop(std::optional<std::pair<double, double>> loop);
    void setLoopIn();   // the loop's start at the current time
    void setLoopOut();  // and its end
    void toggleLoop();
    void toggleHud() { hudOn_ = !hudOn_; }
    void jumpBeats(double beats);
    void jumpToEvent(int direction);  // previous (-1) or next (+1) event start
    // The previous (-1) or next (+1) [[marker]] of the TOML that lies within the show. False
    // with error saying why when there is none that way; the playhead stays.
    bool jumpToMarker(int direction, std::string& error);
    void jumpHome();                  // the loop's start, or 0
    // Recompiles now; the outcome is also kept as lastReload().
    const ReloadOutcome& reload();
    // The same for a script the caller compiled from text, the TOML's bytes as it wrote them.
    const ReloadOutcome& reloadWith(const std::string& text, const Demo::DemoScript& script);
    // The current frame without the HUD as an 800 x 600 PNG. False with error set.
    bool shot(const std::string& path, std::string& error);
    // A screenshot named after the time, in the folder lamina live was started from.
    std::string shotToStartFolder(std::string& error);

    // Handles the window's pending events (keys, close).
    void handleWindowEvents();

    double time() const;  // demo seconds of the frame shown, as the show drew it
    // The nominal time of the frame nearest t on the 60 fps grid: frame / 60 seconds on from
    // the script's time offset, which the stepped clock reaches within a few float ulps.
    double gridTime(double t) const;
    CheckpointReport checkpoints() const;
    // The last moment of the show (show_end.h), as the playhead holds it; follows reloads.
    double endTime() const { return endTime_; }
    bool paused() const;
    double speed() const;
    std::optional<std::pair<double, double>> loop() const;  // demo seconds
    double framesPerSecond() const { return measuredFps_; }
    const std::optional<ReloadOutcome>& lastReload() const { return lastReload_; }
    long reloadCount() const { return reloadCount_; }
    // What files and effects reported since the show last loaded, as the banner lists them.
    std::vector<std::string> loadProblems() const;
    bool headless() const { return options_.headless; }
    const Demo::System& system() const;
    bool hasEditor() const { return editor_ != nullptr; }

    // A key of a sync track set, deleted or moved to another row (with a new value or its
    // own) by a page of the studio: the track's file under data/sync/ is written whole first,
    // then every effect playing the track takes the new keys, and the frame on screen shows
    // them. Refused with `error` while a sync editor is connected (its keys are the truth and
    // it takes none from the demo), for a track no sync-tracks effect declares, a negative
    // row, a value that is not finite, a key to delete or move that is not there, or a file
    // that cannot be written; nothing changes then.
    struct TrackKeyEdit {
        enum class Kind { Set, Delete, Move } kind = Kind::Set;
        std::string track;
        int64_t row = 0;
        int64_t toRow = 0;                 // Move
        std::optional<double> value;       // Set; Move: the moved key's new value, if any
        // Set: none keeps the interpolation of the key already on the row, else step.
        std::optional<Demo::KeyInterpolation> interpolation;
    };
    bool editTrackKey(const TrackKeyEdit& edit, std::string& error);
    // A track's file given back exact bytes (none: the file removed), as an undo of a key edit
    // does, and every effect playing the track takes the keys those bytes hold (none when
    // they do not read as a track), the frame on screen showing them. Refused as key edits
    // are while a sync editor is connected, and when the file cannot be written.
    bool restoreTrackFile(const std::string& track, const std::optional<std::vector<uint8_t>>& bytes,
                          std::string& error);
    // The absolute path of the track's file under data/sync/.
    std::string trackFilePath(const std::string& track) const;
    // Counts the changes to any sync track's keys: the studio's, the editor's, and reloads.
    uint64_t tracksRevision() const { return tracksRevision_; }
    bool editorConnected() const;
    std::string editorAddress() const;  // HOST:PORT; empty without an editor

    // What the HUD shows, for other views of the session.
    int64_t shownFrame() const { return std::max<int64_t>(0, shown_); }
    long showRevision() const { return showRevision_; }  // reloads that compiled
    uint64_t framesShown() const { return framesShown_; }  // counts every frame drawn anew
    double tempo() const;       // beats per minute: the TOML's tempo, the MIDI file's, or 120
    double beatOrigin() const;  // demo time of beat 0: the MIDI event's start, or 0
    BarBeat barBeat() const;    // of time()
    // The loop as set, also while it is off (toggleLoop puts it back).
    std::optional<std::pair<double, double>> loopRange() const;
    bool hudOn() const { return hudOn_; }
    std::vector<int> activeEvents() const;  // event indices playing at time(), by layer order
    static constexpr size_t spectrumBarCount = 32;
    std::vector<float> spectrumBars() const;  // the low spectrum channels, 0 to 1
    std::vector<float> midiBars() const;      // the first MIDI tracks' note-off pulses, 0 to 1
    // The script playing (the last one that compiled), its names and files.
    const Demo::DemoScript& script() const { return script_; }
    const ScriptNames& names() const { return names_; }
    const std::string& tomlPath() const { return tomlPath_; }  // absolute
    // The TOML's bytes that the playing script was compiled from, and their sourceHash().
    const std::string& sourceText() const { return sourceText_; }
    const std::string& sourceHash() const { return sourceHash_; }
    const std::string& dataDir() const { return dataDir_; }    // absolute; holds data/
    // The frame shown, without the HUD, scaled to width x height (at most 800 x 600) as RGB
    // rows from the bottom up. Main thread; leaves the GL state as it found it.
    bool readShownFrame(int width, int height, std::vector<uint8_t>& rgb);

private:
    double now() const;
    void runQueuedCommands();
    void goTo(int64_t frame);  // the frame, reached within a glance or by a seek in slices
    void goOnSeeking();
    int64_t frameOfSeek(double time) const;
    int64_t targetFrame() const;  // the frame a seek requested or going on heads for, else shown_
    bool warmSlice();
    void showFrame(int64_t frame);
    void copyFrame();
    void present();
    void drawHud();
    void applyFileChanges();
    bool startShaderCheck();
    void serviceEditor();
    void reportRowToEditor();
    std::string banner() const;

    void setShowEnd(const Demo::DemoScript& script);
    const ReloadOutcome& install(bool compiled, const std::string& text, const Demo::DemoScript& script,
                                 const std::string& error, std::chrono::steady_clock::time_point started);
    void applyStartAfterCompile();
    void keepProblemsOfKeptEffects(const std::vector<session::ProblemLine>& before,
                                   const std::vector<Demo::Effect*>& added);

    LiveOptions options_;
    double endTime_ = 0.0;
    bool refusedATime_ = false;
    std::string tomlPath_;  // absolute
    std::string dataDir_;   // absolute
    std::string startDir_;
    std::unique_ptr<Demo::ShowPlayer> player_;
    std::unique_ptr<Demo::FramePlayback> playback_;
    std::unique_ptr<Demo::ScriptSwapper> swapper_;
    std::unique_ptr<Playhead> playhead_;
    std::unique_ptr<HudOverlay> hud_;
    int64_t shown_ = -1;            // the frame on screen; the playback may have moved on past it
    std::vector<float> shownBars_;  // the HUD's bars for it
    struct Seek {
        int64_t to = 0;
        std::chrono::steady_clock::time_point started;
    };
    std::optional<Seek> seeking_;
    std::optional<int64_t> requestedSeek_;  // the frame of requestSeek, not yet carried out
    uint64_t seeksRun_ = 0;
    bool warm_ = false;  // checkpoints reach the show's end
    std::chrono::steady_clock::time_point heavyWarmUntil_;  // no warming before, after a heavy frame
    std::unique_ptr<SessionCache> cache_;  // none with --no-cache
    std::chrono::steady_clock::time_point lastMove_;  // the last seek, step, frame played or reload
    ScriptNames names_;
    Demo::DemoScript script_;
    // The next frame reached is one an edit redraws: a checkpoint is laid just before it.
    bool checkpointBeforeTarget_ = false;
    std::string sourceText_;
    std::string sourceHash_;
    long showRevision_ = 0;
    uint64_t framesShown_ = 0;
    std::vector<LiveCommand> queued_;  // from the window's keys and the editor, for the next turn
    uint32_t scaledFrame_ = 0, scaledFrameStore_ = 0;  // readShownFrame's smaller copy
    int scaledWidth_ = 0, scaledHeight_ = 0;
    std::chrono::steady_clock::time_point origin_;
    bool quit_ = false;
    bool hudOn_ = true;
    bool needsPresent_ = true;
    uint32_t frameCopy_ = 0;       // framebuffer holding the last frame drawn, without the HUD
    uint32_t frameCopyStore_ = 0;  // its colour renderbuffer
    std::optional<std::pair<double, double>> loopFrames_;  // kept while the loop is off
    double measuredFps_ = 0.0;
    double lastFrameMs_ = 0.0;
    std::chrono::steady_clock::time_point fpsWindowStart_;
    int fpsWindowFrames_ = 0;
    std::optional<ReloadOutcome> lastReload_;
    long reloadCount_ = 0;
    std::string compileError_;
    std::vector<session::ProblemLine> loadMessages_;
    // --at and --loop of a start whose script did not compile, for the first one that does.
    std::optional<std::pair<double, std::optional<std::pair<double, double>>>> startAfterCompile_;
    struct Watch;
    std::unique_ptr<Watch> watch_;
    // The shaders of a saved edit being checked while the last good build plays on; the
    // reload follows once it is done.
    std::unique_ptr<BackgroundShaderCheck> shaderCheck_;
    std::unique_ptr<RocketLink> editor_;
    std::unique_ptr<EditorTracks> editorTracks_;
    int32_t lastRowSent_ = -1;
    uint64_t tracksRevision_ = 0;
    // The bytes the session last wrote to each track file (absolute path), so the watcher's
    // report of its own write does not reload the show.
    std::map<std::string, std::vector<uint8_t>> writtenTracks_;
    // An empty entry: the session removed the file.
    bool ownTrackWrite(const std::string& absolutePath) const;
    bool editorRefusesKeys(std::string& error) const;
    const Demo::SyncTrack* playingTrack(const std::string& track) const;
    // The keys to every effect that plays the track, the editor's copy and the frame on
    // screen; values change from row firstRow on (-1: from the start; none: they do not).
    void playTrackKeys(const std::string& trackName, const Demo::SyncTrack& track, std::optional<int32_t> firstRow);
};

}  // namespace lamina
