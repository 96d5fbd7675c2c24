// lamina live SHOW.toml: plays a show while it is edited, driven by keys in its window and by
// commands on stdin (one a line, one reply a line on stdout, starting "ok" or "error").
#include "commands.h"
#include "shader_check.h"
#include "live/command_dispatch.h"
#include "live/live_session.h"
#include "live/session_command.h"
#include "live/status_json.h"
#include "live/stdin_lines.h"
#include "studio/studio_link.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <csignal>

namespace lamina {
namespace {

// Splits "A..B" into two times, checked as the loop command on stdin checks them; error says
// what is wrong otherwise.
bool parseRange(const std::string& text, std::pair<double, double>& range, std::string& error) {
    const size_t dots = text.find("..");
    if (dots == std::string::npos) {
        error = "must be A..B, e.g. 80..96";
        return false;
    }
    const std::string start = text.substr(0, dots), end = text.substr(dots + 2);
    if (start.empty() || end.empty() || start.find_first_of(" \t") != std::string::npos ||
        end.find_first_of(" \t") != std::string::npos) {
        error = "must be A..B, e.g. 80..96";
        return false;
    }
    const LiveCommandLine parsed = parseLiveCommand("loop " + start + " " + end);
    if (!parsed.command) {
        error = parsed.error.rfind("loop: ", 0) == 0 ? parsed.error.substr(6) : parsed.error;
        return false;
    }
    range = {parsed.command->loopStart, parsed.command->loopEnd};
    return true;
}

// Flushes after each line because stdout is block buffered when it is a pipe, and a program
// waiting for its answer would otherwise hang.
void reply(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A wait-reload that has not been answered yet.
struct PendingWait {
    // The reload count when the wait began. Only a higher count answers the wait, so an outcome
    // from before the command cannot.
    long reloadsBefore = 0;
    // On the steady clock, so setting the system time neither shortens nor stretches the wait.
    std::chrono::steady_clock::time_point deadline;
};

// A stdin line's command: carried out by the dispatcher every controller uses, and answered
// with one line; wait-reload is answered later by the loop.
void handle(LiveSession& session, const LiveCommand& command, std::optional<PendingWait>& wait) {
    if (command.kind == LiveCommandKind::WaitReload) {
        PendingWait pending;
        pending.reloadsBefore = session.reloadCount();
        pending.deadline = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(command.waitSeconds));
        wait = pending;
        return;
    }
    const CommandResult result = runLiveCommand(session, command);
    if (!result.ok) return reply(errorReply(result.message));
    if (result.status) return reply("ok " + statusJson(*result.status));
    reply(result.message.empty() ? "ok" : "ok " + result.message);
}

// Commands about the frame itself (a screenshot, a step from it) wait for a seek going on in
// slices to reach its frame; others, status among them, are answered while it runs.
bool waitsForSeek(const LiveCommand& command) {
    return command.kind == LiveCommandKind::Shot || command.kind == LiveCommandKind::Step;
}

// Ctrl-C or a TERM signal ends the session at the next turn of its loop, as quit does, so the
// checkpoints are saved; a second one ends the process at once.
volatile std::sig_atomic_t stopSignal = 0;

void stopAtNextTurn(int) { stopSignal = 1; }

void endOnSignals() {
    struct sigaction action {};
    action.sa_handler = stopAtNextTurn;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int runLive(const LiveOptions& options, const std::optional<studio::StudioOptions>& studioOptions,
            bool openBrowser) {
    LiveSession session;
    std::string error;
    if (!session.start(options, error)) {
        std::fprintf(stderr, "lamina live: %s\n", error.c_str());
        return session.refusedATime() ? 2 : 1;
    }
    std::unique_ptr<studio::StudioLink> studio;
    if (studioOptions) {
        studio = std::make_unique<studio::StudioLink>();
        if (!studio->start(session, *studioOptions, error)) {
            std::fprintf(stderr, "lamina live: --studio: %s\n", error.c_str());
            return 1;
        }
        std::fprintf(stderr, "studio: %s\n", studio->url().c_str());
        if (openBrowser) studio->openInBrowser();
    }
    endOnSignals();
    LineReader input(0);
    std::optional<PendingWait> wait;
    std::optional<LiveCommand> held;  // waiting for a seek
    while (!session.quitRequested() && !stopSignal) {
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
            if (session.quitRequested()) break;
        }
        if (session.quitRequested()) break;
        // End of input ends a headless session, which has no other way to be stopped; a
        // window, or the studio's pages, stay until it is closed.
        if (!wait && !held && session.headless() && !studio && input.ended()) break;
        if (studio) studio->poll();
        if (session.quitRequested()) break;
        session.tick();
        if (studio) studio->afterTurn();
        if (wait) {
            const ReloadOutcome* last = session.lastReload() ? &*session.lastReload() : nullptr;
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
        ->check(finiteRange(0.0, 1e6));
    live->add_option("--loop", *loop, "Loop demo times A..B, e.g. 80..96");
    live->add_option("--speed", options->speed, "Playback speed, 0.25 to 4 (default 1)")
        ->check(finiteRange(0.25, 4.0));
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
    live->add_flag("!--no-cache", options->useCache,
                   "Neither load nor save checkpoints in the cache folder ($XDG_CACHE_HOME/lamina)");
    auto editor = std::make_shared<std::string>();
    CLI::Option* rocket =
        live->add_option("--rocket", *editor,
                         "Take sync track keys from a GNU Rocket editor at HOST:PORT "
                         "(default 127.0.0.1:1338); reconnects every second")
            ->expected(0, 1);
    auto studioAddress = std::make_shared<std::string>();
    auto studioPublic = std::make_shared<bool>(false);
    auto noBrowser = std::make_shared<bool>(false);
    CLI::Option* studioFlag =
        live->add_option("--studio", *studioAddress,
                         "Serve the studio, the session in a browser, at [HOST:]PORT (default "
                         "127.0.0.1:7711, or the next free port); prints its address with the "
                         "token and opens it when there is a display")
            ->expected(0, 1);
    live->add_flag("--studio-public", *studioPublic,
                   "Let --studio listen on an address other than loopback (anyone who reaches it "
                   "and holds the token drives the session)");
    live->add_flag("--no-browser", *noBrowser, "With --studio, do not open a browser");
    auto shaderLimits = std::make_shared<ShaderCheckLimits>();
    addShaderCheckOptions(*live, *shaderLimits);
    live->callback([options, loop, editor, rocket, checkpointMb, studioAddress, studioPublic, noBrowser, studioFlag, shaderLimits] {
        options->checkpointBudgetBytes = *checkpointMb << 20;
        if (rocket->count() > 0) options->editor = editor->empty() ? "127.0.0.1:1338" : *editor;
        if (!loop->empty()) {
            std::pair<double, double> range;
            std::string error;
            if (!parseRange(*loop, range, error)) {
                std::fprintf(stderr, "lamina live: --loop %s: %s\n", loop->c_str(), error.c_str());
                throw CLI::RuntimeError(2);
            }
            options->loop = range;
        }
        std::optional<studio::StudioOptions> studioOptions;
        if (studioFlag->count() > 0) {
            studio::StudioOptions chosen;
            std::string error;
            if (!studio::parseStudioAddress(*studioAddress, chosen, error)) {
                std::fprintf(stderr, "lamina live: --studio %s: %s\n", studioAddress->c_str(), error.c_str());
                throw CLI::RuntimeError(2);
            }
            chosen.publicAddress = *studioPublic;
            studioOptions = chosen;
        } else if (*studioPublic || *noBrowser) {
            std::fprintf(stderr, "lamina live: --studio-public and --no-browser go with --studio\n");
            throw CLI::RuntimeError(2);
        }
        installShaderCheck(*shaderLimits);
        const int code = runLive(*options, studioOptions, !*noBrowser);
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

}  // namespace lamina
