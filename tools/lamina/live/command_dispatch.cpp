#include "live/command_dispatch.h"

#include "number_text.h"

#include "live/live_session.h"
#include "live/resident_memory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lamina {
namespace {

// Problems listed in a status; the rest are on stderr.
constexpr size_t maxStatusProblems = 32;

// "seek: 1e+30 is past the show's end (219 s)" when t is later than the show's end, else "".
std::string pastTheEnd(const LiveSession& session, const char* what, double t) {
    if (t <= session.endTime()) return "";
    char line[160];
    std::snprintf(line, sizeof line, "%s %g is past the show's end (%g s)", what, t, session.endTime());
    return line;
}

CommandResult refused(std::string error) {
    CommandResult result;
    result.ok = false;
    result.message = std::move(error);
    return result;
}

// A frame's time as the status writes it: the place of the frame nearest t on the 60 fps grid
// (frame / 60 seconds on from the script's time offset), as a float would be written. The
// show draws a frame at the float its stepped clock reaches, a few ulps from that.
double onGrid(const LiveSession& session, double t) { return asWrittenFloat(session.gridTime(t)); }

}  // namespace

CommandResult runLiveCommand(LiveSession& session, const LiveCommand& command) {
    CommandResult result;
    // Seeks in a row merge into one to the last; anything else sees the frame they lead to.
    if (command.kind != LiveCommandKind::Seek) session.settleSeek();
    switch (command.kind) {
    case LiveCommandKind::Pause: session.pause(); break;
    case LiveCommandKind::Play: session.play(); break;
    case LiveCommandKind::TogglePlay: session.paused() ? session.play() : session.pause(); break;
    case LiveCommandKind::Seek: {
        const std::string error = pastTheEnd(session, "seek:", command.time);
        if (!error.empty()) return refused(error);
        session.requestSeek(command.time);
        break;
    }
    case LiveCommandKind::Step: session.step(); break;
    case LiveCommandKind::Speed: session.setSpeed(command.speed); break;
    case LiveCommandKind::Slower: session.setSpeed(session.speed() / 2.0); break;
    case LiveCommandKind::Faster: session.setSpeed(session.speed() * 2.0); break;
    case LiveCommandKind::Loop: {
        const std::string error = pastTheEnd(session, "loop: end", command.loopEnd);
        if (!error.empty()) return refused(error);
        session.setLoop(std::make_pair(command.loopStart, command.loopEnd));
        break;
    }
    case LiveCommandKind::LoopOff: session.setLoop(std::nullopt); break;
    case LiveCommandKind::LoopToggle: session.toggleLoop(); break;
    case LiveCommandKind::LoopIn: session.setLoopIn(); break;
    case LiveCommandKind::LoopOut: session.setLoopOut(); break;
    case LiveCommandKind::Beats: session.jumpBeats(command.count); break;
    case LiveCommandKind::Event: session.jumpToEvent(command.direction); break;
    case LiveCommandKind::Marker: {
        std::string error;
        if (!session.jumpToMarker(command.direction, error)) return refused(error);
        break;
    }
    case LiveCommandKind::Home: session.jumpHome(); break;
    case LiveCommandKind::CancelSeek: session.cancelSeek(); break;
    case LiveCommandKind::Escape: session.seeking() ? session.cancelSeek() : session.requestQuit(); break;
    case LiveCommandKind::Hud: session.toggleHud(); break;
    case LiveCommandKind::Quit: session.requestQuit(); break;
    case LiveCommandKind::Reload: {
        const ReloadOutcome& outcome = session.reload();
        result.ok = outcome.ok;
        result.message = outcome.message;
        break;
    }
    case LiveCommandKind::Shot: {
        std::string error;
        if (!session.shot(command.path, error)) return refused(error);
        result.message = command.path;
        break;
    }
    case LiveCommandKind::Screenshot: {
        std::string error;
        const std::string path = session.shotToStartFolder(error);
        if (path.empty()) return refused(error);
        result.message = "wrote " + path;
        break;
    }
    case LiveCommandKind::Status: result.status = statusOf(session); break;
    case LiveCommandKind::WaitReload: return refused("wait-reload: only on standard input");
    }
    return result;
}

LiveStatus statusOf(const LiveSession& session) {
    LiveStatus status;
    status.time = onGrid(session, session.time());
    status.paused = session.paused();
    if (auto seeking = session.seeking())
        status.seeking = std::make_pair(onGrid(session, seeking->to), std::round(seeking->done * 1e3) / 1e3);
    status.speed = session.speed();
    if (auto loop = session.loop())
        status.loop = std::make_pair(onGrid(session, loop->first), onGrid(session, loop->second));
    // A measure, not a setting: a tenth is as fine as it is steady.
    status.fps = std::round(session.framesPerSecond() * 10.0) / 10.0;
    const CheckpointReport checkpoints = session.checkpoints();
    status.checkpoints = checkpoints.count;
    status.checkpointBytes = checkpoints.bytes;
    status.checkpointsTo = checkpoints.count ? onGrid(session, checkpoints.to) : 0.0;
    status.warm = checkpoints.warm;
    if (const auto& last = session.lastReload()) {
        ReloadReport report;
        report.ok = last->ok;
        report.message = last->message;
        report.ms = last->milliseconds;
        report.recreated = last->recreated;
        status.reload = report;
    }
    const std::vector<std::string>& problems = session.loadProblems();
    const size_t listed = std::min(problems.size(), maxStatusProblems);
    status.problems.assign(problems.begin(), problems.begin() + std::ptrdiff_t(listed));
    if (problems.size() > listed)
        status.problems.push_back("... and " + std::to_string(problems.size() - listed) + " more on stderr");
    status.rssKb = residentKb();

    status.frame = session.shownFrame();
    status.end = asWrittenFloat(session.endTime());
    status.revision = session.showRevision();
    status.tempo = asWrittenFloat(session.tempo());
    const BarBeat position = session.barBeat();
    status.bar = position.bar;
    status.beat = position.beat;
    if (auto range = session.loopRange())
        status.loopRange = std::make_pair(onGrid(session, range->first), onGrid(session, range->second));
    status.hud = session.hudOn();
    status.active = session.activeEvents();
    status.spectrumBars = session.spectrumBars();
    status.midiBars = session.midiBars();
    if (session.hasEditor()) status.editor = std::make_pair(session.editorAddress(), session.editorConnected());
    return status;
}

}  // namespace lamina
