/*
 * Builds, replaces and tears down a presentation: the window, the effects, and the timeline of
 * events and animators that refer to them by index. Loading reads and checks the whole file first
 * and drops the old presentation only once the version is accepted, then creates effects, copies
 * the timeline and reports what was wrong. Installing takes effects that exist already and may
 * keep some of the old ones. The sync channels belong to the object itself and outlive each
 * replacement.
 */
#include "script/system.h"

#include "base/file_problem.h"
#include "base/file_reader.h"
#include "platform/platform.h"
#include "script/demo_file.h"
#include "script/effect_factory.h"
#include "shell/gl_window.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace Demo {
namespace {

// Far above any real show; a larger file is not read at all.
constexpr size_t maxDemoFileBytes = size_t(256) << 20;

// Arguments are passed as long long, so fmt must use %lld. With one placeholder, b is ignored;
// text beyond 159 characters is cut.
std::string format(const char* fmt, long long a, long long b = 0) {
    char line[160];
    std::snprintf(line, sizeof line, fmt, a, b);
    return line;
}

// One untitled message for a list of faults, so a hostile file cannot flood the user.
void reportProblems(const std::vector<std::string>& problems) {
    if (problems.empty()) return;
    constexpr size_t shown = 20;
    std::string text = "problems in demofile:";
    for (size_t i = 0; i < problems.size() && i < shown; ++i) text += "\n" + problems[i];
    // With 23 problems the message lists the first 20 and ends in "... and 3 more".
    if (problems.size() > shown)
        text += format("\n... and %lld more", static_cast<long long>(problems.size() - shown));
    platform::showMessage(text.c_str(), nullptr, false);
}

// What is wrong with a demo file that loaded, in one phrase for its line on stderr; empty when
// nothing is. Truncation and the problems are also in the messages, which do not name the file.
std::string loadedFileProblem(const DemoFileContents& contents,
                              const std::vector<std::string>& problems) {
    const long long count = static_cast<long long>(problems.size());
    // Truncation outranks the problem list, which outranks trailing bytes, so one line names one
    // main fault. Three problems without truncation give "corrupt (", the first problem, then ";
    // and 2 more)".
    if (contents.truncated) {
        std::string what = std::string("truncated (in its ") + contents.truncatedIn + " section";
        if (count > 0) what += format("; and %lld other problems", count);
        return what + ")";
    }
    if (count > 0)
        return "corrupt (" + problems[0] + (count > 1 ? format("; and %lld more", count - 1) : "") +
               ")";
    if (contents.trailingBytes > 0)
        return format("%lld bytes after its last animator, not read",
                      static_cast<long long>(contents.trailingBytes));
    return "";
}

}  // namespace

System::System(void* instanceHandle, bool preallocate, int width, int height, int bits,
               bool fullscreen)
    : instance(instanceHandle) {
    // The counts stay 0, so no loop visits these null slots; only the arrays themselves are freed
    // later.
    if (preallocate) {
        // Room the loader replaces with arrays of the exact sizes.
        effects = new Effect*[100]();
        events = new TimelineEvent*[200]();
    }
    syncChannels = new float[syncChannelCount]();
    CGLWindow::initWindow(width, height, bits, fullscreen, "QORA", instance);
}

// Effects are deleted before closeWindow, so their destructors run while the window is still open.
System::~System() {
    for (int32_t i = 0; i < effectCount; ++i) delete effects[i];
    for (int32_t i = 0; i < eventCount; ++i) delete events[i];
    closeWindow();
    for (int32_t i = 0; i < animatorCount; ++i) delete animators[i];
    delete[] effects;
    delete[] events;
    delete[] animators;
    delete[] syncChannels;
}

bool System::hasContext() const { return glReady && renderContext != nullptr; }

// Nulling the pointers and zeroing the counts makes a second call harmless and lets the destructor
// run at any point after it.
void System::deletePresentation() {
    for (int32_t i = 0; i < effectCount; ++i) delete effects[i];
    for (int32_t i = 0; i < eventCount; ++i) delete events[i];
    for (int32_t i = 0; i < animatorCount; ++i) delete animators[i];
    delete[] effects;
    delete[] events;
    delete[] animators;
    effects = nullptr;
    events = nullptr;
    animators = nullptr;
    effectCount = eventCount = animatorCount = 0;
}

// Overwrites the array pointers without freeing them, so deletePresentation must have run first.
// An empty list still gets one null slot, which keeps the pointer non-null while the count is 0.
void System::copyTimeline(const DemoScript& script) {
    const int32_t m = static_cast<int32_t>(script.events.size());
    events = new TimelineEvent*[m > 0 ? m : 1]();
    for (int32_t i = 0; i < m; ++i) events[i] = new TimelineEvent(script.events[i]);
    eventCount = m;

    const int32_t k = static_cast<int32_t>(script.animators.size());
    animators = new ParamAnimator*[k > 0 ? k : 1]();
    for (int32_t i = 0; i < k; ++i) animators[i] = new ParamAnimator(script.animators[i]);
    animatorCount = k;
}

void System::install(const DemoScript& script, const std::vector<Effect*>& newEffects) {
    // Spares the effects that carry over: with old effects A, B and new ones B, C, A is deleted
    // and B is only detached from the old array. An effect may stand in newEffects only once,
    // since each slot is later deleted on its own.
    for (int32_t i = 0; i < effectCount; ++i) {
        if (std::find(newEffects.begin(), newEffects.end(), effects[i]) == newEffects.end())
            delete effects[i];
        effects[i] = nullptr;
    }
    // With the count at 0, deletePresentation frees the old array but touches none of the effects,
    // so the kept ones survive.
    effectCount = 0;
    deletePresentation();
    timeOffset = script.timeOffset;

    const int32_t n = static_cast<int32_t>(newEffects.size());
    effects = new Effect*[n > 0 ? n : 1]();
    for (int32_t i = 0; i < n; ++i) {
        effects[i] = newEffects[i];
        // A null entry is allowed and keeps its index; the frame loop skips it.
        if (effects[i]) effects[i]->system = this;
    }
    effectCount = n;

    copyTimeline(script);
}

LoadResult System::load(const char* fileName) {
    // The messages do not name the file; the one line on stderr beside them does. A load
    // without a file name (a show folder that could not be entered) has no line.
    auto reportFile = [fileName](const std::string& what) {
        if (fileName && !what.empty()) reportFileProblem(fileName, what);
    };
    std::vector<uint8_t> bytes;
    const FileRead read = readFileBytes(fileName, bytes, maxDemoFileBytes);
    if (read != FileRead::Ok) {
        reportFile(fileReadProblem(read, bytes.size(), maxDemoFileBytes));
        platform::showMessage("invalid demofile. no script to run", nullptr, false);
        return LoadResult::CannotRead;
    }
    DemoFileContents contents = readDemoFile(bytes.data(), bytes.size());
    const size_t size = bytes.size();
    // Frees the file's memory before the effects are created; its size was saved above for the
    // messages below.
    bytes = std::vector<uint8_t>();
    // Returning here, before deletePresentation, is what keeps the previous presentation playable
    // after a refused file.
    if (!contents.versionOk) {
        if (size == 0)
            reportFile("empty");
        else if (size < 4)
            reportFile(format("truncated (%lld of the 4 version bytes)", static_cast<long long>(size)));
        else
            reportFile(format("not a demo file (version %lld; this player reads version %lld)",
                              contents.version, demoFileVersion));
        platform::showMessage("version conflict in demofile", nullptr, false);
        return LoadResult::WrongVersion;
    }
    DemoScript& script = contents.script;
    // The list is moved out because effect creation and the index check add to it;
    // contents.problems is not to be read after this.
    std::vector<std::string> problems = std::move(contents.problems);

    // A second load replaces the first presentation.
    deletePresentation();
    timeOffset = script.timeOffset;

    // Every effect is created and initialised here, in index order, before any event exists.
    const int32_t n = static_cast<int32_t>(script.effects.size());
    effects = new Effect*[n > 0 ? n : 1]();
    for (int32_t i = 0; i < n; ++i) {
        const EffectEntry& entry = script.effects[i];
        Effect* effect = createEffect(entry.typeId);
        if (!effect) {
            problems.push_back(format("effect %lld: type id %lld names no effect; it does nothing", i,
                                      entry.typeId));
            effect = new Effect;
        }
        effects[i] = effect;
        // Counted before init runs, so an effect that looks at the system from its init finds
        // itself and the effects before it, but no events or animators yet. The destructor also
        // deletes it if init throws.
        effectCount = i + 1;
        effect->system = this;
        effect->init(entry.text.c_str());
    }

    copyTimeline(script);

    // Bad indices are only reported, and the entries stay in the timeline; runFrame skips events
    // and animators whose indices are out of range.
    std::vector<std::string> indexProblems = findIndexProblems(script);
    problems.insert(problems.end(), indexProblems.begin(), indexProblems.end());
    // Written before the message boxes, so the line naming the file is out before the user has to
    // answer one.
    reportFile(loadedFileProblem(contents, problems));
    if (contents.truncated) {
        std::string text = std::string("demofile is truncated in its ") + contents.truncatedIn +
                           " section; what it holds was loaded and the rest left empty";
        platform::showMessage(text.c_str(), nullptr, false);
    }
    reportProblems(problems);
    return LoadResult::Loaded;
}

}  // namespace Demo
