// lamina live SHOW.toml: plays a show while it is edited, driven by keys in its window and by
// commands on stdin (one a line, one reply a line on stdout, starting "ok" or "error").
#include "commands.h"
#include "live/stdin_command.h"
#include "live/live_session.h"
#include "live/resident_memory.h"
#include "live/status_json.h"
#include "live/stdin_lines.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

namespace lamina {
namespace {

// Problems listed in a status line; the rest are on stderr.
constexpr size_t maxStatusProblems = 32;

// Splits "A..B" into two times.
bool parseRange(const std::string& text, std::pair<double, double>& range) {
    // The first ".." splits the text, so "0...5" reads as 0 and .5. An empty side makes stod
    // throw, which counts as a malformed range.
    const size_t dots = text.find("..");
    if (dots == std::string::npos) return false;
    try {
        size_t used = 0;
        range.first = std::stod(text.substr(0, dots), &used);
        // stod stops quietly at the first character it cannot use; comparing the count rejects
        // "80x..96", where it used 2 of 3 characters.
        if (used != dots) return false;
        const std::string end = text.substr(dots + 2);
        range.second = std::stod(end, &used);
        if (used != end.size()) return false;
    } catch (const std::exception&) {
        return false;
    }
    // A NaN, which stod accepts, fails these comparisons and is refused with the negative and
    // reversed ranges.
    return range.first >= 0.0 && range.first < range.second;
}

// Flushes after each line because stdout is block buffered when it is a pipe, and a program
// waiting for its answer would otherwise hang.
void reply(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Copies the session's state into a plain struct for statusJson, rounding times so that float
// noise stays out of the reply.
LiveStatus statusOf(const LiveSession& session) {
    LiveStatus status;
    // Frame times are floats; a microsecond is finer than any frame.
    status.time = std::round(session.time() * 1e6) / 1e6;
    status.paused = session.paused();
    // Left unset when no seek is running. The target is rounded to a microsecond and the progress
    // to three decimals, so 0.33333 is reported as 0.333.
    if (auto seeking = session.seeking())
        status.seeking = std::make_pair(std::round(seeking->to * 1e6) / 1e6, std::round(seeking->done * 1e3) / 1e3);
    status.speed = session.speed();
    status.loop = session.loop();
    status.fps = session.framesPerSecond();
    const CheckpointReport checkpoints = session.checkpoints();
    status.checkpoints = checkpoints.count;
    status.checkpointBytes = checkpoints.bytes;
    status.checkpointsTo = std::round(checkpoints.to * 1e6) / 1e6;
    status.warm = checkpoints.warm;
    // When the session holds no reload outcome, status.reload keeps its default.
    if (const auto& last = session.lastReload()) {
        ReloadReport report;
        report.ok = last->ok;
        report.message = last->message;
        report.ms = last->milliseconds;
        report.recreated = last->recreated;
        status.reload = report;
    }
    const std::vector<std::string>& problems = session.loadProblems();
    // Keeps the status line bounded: 40 problems give the first 32 and then "... and 8 more on
    // stderr", so the list has at most 33 entries.
    const size_t listed = std::min(problems.size(), maxStatusProblems);
    status.problems.assign(problems.begin(), problems.begin() + std::ptrdiff_t(listed));
    if (problems.size() > listed)
        status.problems.push_back("... and " + std::to_string(problems.size() - listed) +
                                  " more on stderr");
    status.rssKb = residentKb();
    return status;
}

// A wait-reload that has not been answered yet.
struct PendingWait {
    // The reload count when the wait began. Only a higher count answers the wait, so an outcome
    // from before the command cannot.
    long reloadsBefore = 0;
    // On the steady clock, so setting the system time neither shortens nor stretches the wait.
    std::chrono::steady_clock::time_point deadline;
};

// "seek: 1e+30 is past the show's end (219 s)" when t is later than the show's end, else "".
std::string pastTheEnd(const LiveSession& session, const char* what, double t) {
    // The end itself is allowed; only a later time is refused. The empty string means accepted,
    // which is what the callers test.
    if (t <= session.endTime()) return "";
    char line[160];
    std::snprintf(line, sizeof line, "%s %g is past the show's end (%g s)", what, t, session.endTime());
    return line;
}

// Gives each command exactly one reply. Cases that break share the "ok" at the bottom, and cases
// that return have replied themselves, except wait-reload, whose reply comes later from runLive. A
// new case must follow one of these ways or the client's count of replies goes out of step.
void handle(LiveSession& session, const LiveCommand& command, std::optional<PendingWait>& wait) {
    switch (command.kind) {
    case LiveCommandKind::Pause: session.pause(); break;
    case LiveCommandKind::Play: session.play(); break;
    case LiveCommandKind::Seek: {
        const std::string refused = pastTheEnd(session, "seek:", command.time);
        if (!refused.empty()) return reply(errorReply(refused));
        session.seek(command.time);
        break;
    }
    case LiveCommandKind::Step: session.step(); break;
    case LiveCommandKind::Speed: session.setSpeed(command.speed); break;
    case LiveCommandKind::Loop: {
        // Checking the end is enough, because the parser has made sure that the start lies before
        // it.
        const std::string refused = pastTheEnd(session, "loop: end", command.loopEnd);
        if (!refused.empty()) return reply(errorReply(refused));
        session.setLoop(std::make_pair(command.loopStart, command.loopEnd));
        break;
    }
    case LiveCommandKind::LoopOff: session.setLoop(std::nullopt); break;
    case LiveCommandKind::Quit: session.requestQuit(); break;
    case LiveCommandKind::Reload: {
        const ReloadOutcome& outcome = session.reload();
        reply(outcome.ok ? "ok " + outcome.message : errorReply(outcome.message));
        return;
    }
    case LiveCommandKind::Shot: {
        std::string error;
        // The condition runs before either branch, so error is already filled when errorReply
        // reads it.
        reply(session.shot(command.path, error) ? "ok " + command.path : errorReply(error));
        return;
    }
    case LiveCommandKind::Status: reply("ok " + statusJson(statusOf(session))); return;
    case LiveCommandKind::WaitReload: {
        PendingWait pending;
        pending.reloadsBefore = session.reloadCount();
        pending.deadline = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(command.waitSeconds));
        // Cannot overwrite an earlier wait, because runLive takes no line while one is pending.
        wait = pending;
        return;
    }
    }
    reply("ok");
}

// Commands about the frame itself (a screenshot, a step from it) wait for a seek going on in
// slices to reach its frame; others, status among them, are answered while it runs.
bool waitsForSeek(const LiveCommand& command) {
    return command.kind == LiveCommandKind::Shot || command.kind == LiveCommandKind::Step;
}

// Runs the session until it quits and returns the exit status, 1 when it cannot start. Each pass
// carries out a held command, then the queued lines, then one tick, then answers a pending wait.
// Taking lines never blocks, so a silent stdin does not stall the frames.
int runLive(const LiveOptions& options) {
    LiveSession session;
    std::string error;
    if (!session.start(options, error)) {
        std::fprintf(stderr, "lamina live: %s\n", error.c_str());
        return 1;
    }
    // Created only after a successful start, so the failure path above leaves no reading thread to
    // stop.
    LineReader input(0);
    // While set, no further line is taken and the end of input does not stop a headless session,
    // so the promised reply still goes out.
    std::optional<PendingWait> wait;
    std::optional<LiveCommand> held;  // waiting for a seek
    while (!session.quitRequested()) {
        // Comes before new lines are taken, so replies keep the order of the commands. A held
        // command is a shot or a step, so this call never sets wait.
        if (held && !session.seeking()) {
            handle(session, *held, wait);
            held.reset();
        }
        std::string line;
        // Commands queue behind a wait-reload or a held command: those answer first.
        while (!wait && !held && input.take(line)) {
            LiveCommandLine parsed = parseLiveCommand(line);
            if (parsed.blank()) continue;
            if (!parsed.command) reply(errorReply(parsed.error));
            else if (waitsForSeek(*parsed.command) && session.seeking()) held = parsed.command;
            else handle(session, *parsed.command, wait);
            // Lines queued behind "quit" are neither run nor answered.
            if (session.quitRequested()) break;
        }
        // Leaves before another tick, whether the quit came from a held command or from a line
        // just read.
        if (session.quitRequested()) break;
        // End of input ends a headless session, which has no other way to be stopped; a
        // window stays until it is closed.
        if (!wait && !held && session.headless() && input.ended()) break;
        session.tick();
        if (wait) {
            const ReloadOutcome* last = session.lastReload() ? &*session.lastReload() : nullptr;
            // Read after the tick, so a reload counted during it is answered in the same pass. It
            // is tested before the deadline, so a reload that arrives just as time runs out is
            // reported as a reload and not as a timeout.
            if (session.reloadCount() > wait->reloadsBefore && last) {
                reply(last->ok ? "ok " + last->message : errorReply(last->message));
                wait.reset();
            } else if (std::chrono::steady_clock::now() > wait->deadline) {
                reply(errorReply("timeout"));
                wait.reset();
            }
        }
    }
    return 0;
}

}  // namespace

// Only declares the options; the session runs inside the callback, during parsing. The values live
// in shared pointers because CLI11 keeps references to them after this function has returned, and
// the callback's copies keep them alive.
void addLiveCommand(CLI::App& lamina) {
    auto options = std::make_shared<LiveOptions>();
    auto loop = std::make_shared<std::string>();
    CLI::App* live = lamina.add_subcommand(
        "live", "Play a show from its TOML while you edit it: reloads on every save at the same "
                "time, with seeking, looping, speed and a HUD; commands on stdin");
    live->add_option("SHOW", options->tomlPath, "The show's TOML script")->required();
    live->add_option("--data", options->dataDir,
                     "Folder holding the show's data/ (default: the TOML's folder)");
    live->add_option("--at", options->at, "Demo time to start at, up to the show's end (default 0)")
        ->check(CLI::Range(0.0, 1e6));
    // Kept as text and parsed in the callback, where an empty string stands for no loop.
    live->add_option("--loop", *loop, "Loop demo times A..B, e.g. 80..96");
    live->add_option("--speed", options->speed, "Playback speed, 0.25 to 4 (default 1)")
        ->check(CLI::Range(0.25, 4.0));
    live->add_flag("--paused", options->paused, "Start paused");
    live->add_flag("--fullscreen", options->fullscreen, "Switch the display to 800x600");
    live->add_flag("--headless", options->headless,
                   "No window: offscreen GL, offline audio, commands on stdin only");
    live->add_flag("--no-audio", options->noAudio, "Play without sound");
    auto checkpointMb = std::make_shared<size_t>(512);
    live->add_option("--checkpoint-memory", *checkpointMb,
                     "Megabytes of packed checkpoints kept for quick seeks; the least recently "
                     "used go past it (default 512)")
        ->check(CLI::Range(size_t(16), size_t(1) << 20));
    // The leading "!" makes this a negated flag: giving --no-cache stores false in useCache.
    live->add_flag("!--no-cache", options->useCache,
                   "Neither load nor save checkpoints in the cache folder ($XDG_CACHE_HOME/lamina)");
    auto editor = std::make_shared<std::string>();
    // The option's handle is kept because its value may be left out: an empty editor string alone
    // cannot tell a bare --rocket, which takes the default address, from no --rocket at all.
    CLI::Option* rocket =
        live->add_option("--rocket", *editor,
                         "Take sync track keys from a GNU Rocket editor at HOST:PORT "
                         "(default 127.0.0.1:1338); reconnects every second")
            ->expected(0, 1);
    live->callback([options, loop, editor, rocket, checkpointMb] {
        // Megabytes to bytes: 512 becomes 536870912. The range check caps the option at 2^20
        // megabytes, so the result stays within 2^40, which a 64-bit size_t holds.
        options->checkpointBudgetBytes = *checkpointMb << 20;
        if (rocket->count() > 0) options->editor = editor->empty() ? "127.0.0.1:1338" : *editor;
        if (!loop->empty()) {
            std::pair<double, double> range;
            if (!parseRange(*loop, range)) {
                std::fprintf(stderr, "lamina live: --loop must be A..B with 0 <= A < B, e.g. 80..96\n");
                // Status 2 marks a usage error, as main does for CLI11's own parse errors; a
                // session that fails to start ends with 1.
                throw CLI::RuntimeError(2);
            }
            options->loop = range;
        }
        const int code = runLive(*options);
        // Throwing is how a callback hands main an exit status; a plain return means 0.
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

}  // namespace lamina
