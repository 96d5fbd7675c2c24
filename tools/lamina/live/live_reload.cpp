// Reloads: the TOML read and compiled again, swapped into the running show at the same time
// when it compiles, and the watched files that start one.
#include "live/live_session.h"
#include "number_text.h"
#include "live/session_internal.h"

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
#include "shader_check.h"
#include "shaders/shader_effect_types.h"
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

namespace session {

std::string normalAbsolute(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

namespace {
std::vector<ProblemLine> fileProblems;

// Loaders name files relative to the working directory, the show's folder.
std::string absoluteFile(const std::string& path) {
    if (path.empty()) return std::string();
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return ec ? std::string() : absolute.lexically_normal().string();
}

}  // namespace

void keepFileProblem(const std::string& path, const std::string& what, void*) {
    fileProblems.push_back({path + ": " + what, absoluteFile(path)});
}

void forgetFileProblems() { fileProblems.clear(); }

std::vector<ProblemLine> takeMessages() {
    std::vector<ProblemLine> lines;
    for (const platform::RecordedMessage& m : platform::recordedMessages())
        // A loader's box is titled with the file's path; other titles match no file read.
        lines.push_back({m.title.empty() ? m.text : m.title + ": " + m.text, absoluteFile(m.title)});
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
    case Demo::FileRead::NotRegularFile:
        error = path + ": cannot read (not a regular file)";
        return false;
    default:
        error = path + ": cannot read";
        return false;
    }
}

}  // namespace session

// A save is compiled, and the programs its shader effects would build are checked in children
// while this session plays on: a compiler that hangs or crashes then costs no frames. Checks
// whose texts have a verdict already (those of every unchanged shader) start nothing. False
// when nothing needs checking, or the TOML does not compile (the reload then says why).
bool LiveSession::startShaderCheck() {
    std::string text, error;
    Demo::DemoScript script;
    if (!readToml(tomlPath_, text, error) || !scriptFromToml(text, options_.tomlPath, script, error))
        return false;
    std::vector<Demo::ProgramTexts> programs;
    // Read silently: the reload that follows reports what is wrong with a file.
    const std::vector<ProblemLine> problemsBefore = fileProblems;
    for (const Demo::EffectEntry& effect : script.effects)
        for (Demo::ProgramTexts& texts : Demo::programTextsOfEffect(effect.typeId, effect.text))
            programs.push_back(std::move(texts));
    fileProblems = problemsBefore;
    auto check = std::make_unique<BackgroundShaderCheck>(programs);
    if (!check->started()) return false;
    shaderCheck_ = std::move(check);
    return true;
}

const ReloadOutcome& LiveSession::reload() {
    // A check still running is for the texts this reload reads again: it checks them itself.
    shaderCheck_.reset();
    const auto started = std::chrono::steady_clock::now();
    std::string text, error;
    Demo::DemoScript script;
    const bool compiled = readToml(tomlPath_, text, error) && scriptFromToml(text, options_.tomlPath, script, error);
    return install(compiled, text, script, error, started);
}

const ReloadOutcome& LiveSession::reloadWith(const std::string& text, const Demo::DemoScript& script) {
    return install(true, text, script, std::string(), std::chrono::steady_clock::now());
}

const ReloadOutcome& LiveSession::install(bool compiled, const std::string& text, const Demo::DemoScript& script,
                                          const std::string& error, std::chrono::steady_clock::time_point started) {
    ReloadOutcome outcome;
    lastMove_ = started;
    std::set<std::string> changed;
    if (watch_) changed.swap(watch_->pending);
    if (!compiled) {
        outcome.ok = false;
        outcome.message = error;
        compileError_ = error;
        std::fprintf(stderr, "%s\n", error.c_str());
    } else {
        compileError_.clear();
        std::vector<ProblemLine> before;
        before.swap(loadMessages_);
        for (const std::string& problem : Demo::findIndexProblems(script))
            platform::showMessage(problem.c_str(), options_.tomlPath.c_str());
        names_ = readScriptNames(text);
        script_ = script;
        sourceText_ = text;
        sourceHash_ = lamina::sourceHash(text);
        ++showRevision_;
        const Demo::ScriptSwapper::Result result = swapper_->swap(player_->system(), script, changed);
        playback_->edited(result.firstChange, result.removed, result.added, result.originRandomState);
        keepProblemsOfKeptEffects(before, result.added);
        // The presentation is now an edited one, not what loading the script gives.
        if (cache_ && result.anyChange) cache_->stopSaving();
        setShowEnd(script);
        ++tracksRevision_;  // effects made anew read their track files again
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
        // An edit is often the first of many of what this frame shows (a slider's drag).
        checkpointBeforeTarget_ = true;
        goTo(std::min(targetFrame(), static_cast<int64_t>(playhead_->end())));
        applyStartAfterCompile();
        outcome.ok = true;
        outcome.message = result.anyChange ? "reloaded" : "no change";
        // A new build that failed is a failed reload, though the rest of the edit is in (and
        // the last good build of that effect plays on where there is one): the reply names
        // the effect and its first problem.
        for (const Demo::ScriptSwapper::Result::Unbuilt& failed : result.unbuilt) {
            const std::string name = failed.index < static_cast<int32_t>(names_.effects.size())
                                         ? names_.effects[failed.index]
                                         : "#" + std::to_string(failed.index);
            if (outcome.ok) outcome.message.clear();
            else outcome.message += "; ";
            outcome.ok = false;
            outcome.message += name + (failed.kept ? " did not build, the last good build plays on: "
                                                   : " did not build and draws nothing: ") +
                               (failed.problems.empty() ? std::string("see stderr") : failed.problems.front());
            if (failed.problems.size() > 1)
                outcome.message += " (and " + std::to_string(failed.problems.size() - 1) + " more)";
        }
        if (!outcome.ok) std::fprintf(stderr, "lamina live: reload: %s\n", outcome.message.c_str());
    }
    outcome.milliseconds = static_cast<long>(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    if (outcome.ok)
        std::fprintf(stderr, "lamina live: %s in %ld ms%s\n", outcome.message.c_str(),
                     outcome.milliseconds,
                     outcome.recreated.empty()
                         ? ""
                         : (", " + counted(static_cast<long long>(outcome.recreated.size()), "effect") +
                            " created anew").c_str());
    lastReload_ = std::move(outcome);
    ++reloadCount_;
    needsPresent_ = true;
    return *lastReload_;
}

// An effect the swap kept is not loaded again, so what it reported about its files would not
// come back: those lines stay while it still reads the file. New effects report anew.
void LiveSession::keepProblemsOfKeptEffects(const std::vector<ProblemLine>& before,
                                            const std::vector<Demo::Effect*>& added) {
    std::set<std::string> keptFiles;
    const Demo::System& system = player_->system();
    for (int32_t i = 0; i < system.effectCount; ++i) {
        const Demo::Effect* effect = system.effects[i];
        if (!effect || std::find(added.begin(), added.end(), effect) != added.end()) continue;
        const std::set<std::string>& files = swapper_->filesOf(effect);
        keptFiles.insert(files.begin(), files.end());
    }
    std::vector<ProblemLine> kept;
    for (const ProblemLine& line : before)
        if (!line.file.empty() && keptFiles.count(line.file)) kept.push_back(line);
    kept.insert(kept.end(), loadMessages_.begin(), loadMessages_.end());
    loadMessages_.swap(kept);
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
    // The studio's own writes of track files hold what already plays.
    paths.erase(std::remove_if(paths.begin(), paths.end(),
                               [&](const std::string& p) { return ownTrackWrite(normalAbsolute(p)); }),
                paths.end());
    if (!paths.empty()) {
        for (const std::string& path : paths) watch_->pending.insert(normalAbsolute(path));
        watch_->lastChange = std::chrono::steady_clock::now();
        return;
    }
    if (shaderCheck_) {
        if (!shaderCheck_->done()) return;
        // Saved again while it ran: the newest texts are checked first (those it checked
        // have their verdicts).
        if (watch_->lastChange > shaderCheck_->startedAt()) {
            shaderCheck_.reset();
        } else {
            reload();
            return;
        }
    }
    if (watch_->pending.empty()) return;
    const double quiet = std::chrono::duration<double>(std::chrono::steady_clock::now() - watch_->lastChange).count();
    if (quiet < debounceSeconds) return;
    // A TOML whose bytes are the ones playing (the studio wrote them and reloaded at once)
    // needs no second reload.
    std::string text, error;
    if (compileError_.empty() && watch_->pending.size() == 1 && *watch_->pending.begin() == tomlPath_ &&
        readToml(tomlPath_, text, error) && lamina::sourceHash(text) == sourceHash_) {
        watch_->pending.clear();
        return;
    }
    if (!startShaderCheck()) reload();
}

// Keys, rows, pauses and saves from the sync tracker editor, applied before the frame is drawn.
}  // namespace lamina
