// The demo file: a version, a time offset, then counted sections of effects (type id and
// parameter text), timeline events (416-byte records) and parameter animators (886-byte
// records). Little-endian, IEEE single-precision floats, no padding anywhere.
//
// The pure byte-level reader and writer live here so that tools can read and write the format
// without a window; Demo::System::load builds the running presentation from what they read.
#pragma once

#include "script/timeline.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Demo {

constexpr int32_t demoFileVersion = 3;
constexpr size_t eventRecordSize = 416;
constexpr size_t animatorRecordSize = 886;

struct EffectEntry {
    int32_t typeId = 0;
    std::string text;  // the parameter text, bytes as stored (no terminator)
};

struct DemoScript {
    float timeOffset = 0.0f;
    std::vector<EffectEntry> effects;
    std::vector<TimelineEvent> events;
    std::vector<ParamAnimator> animators;
};

struct DemoFileContents {
    int32_t version = 0;
    bool versionOk = false;   // false: nothing past the version was read
    DemoScript script;
    // The file ended before its counts said it would. Records the file starts are kept, with
    // their unread fields zero; records wholly past the end are not created.
    bool truncated = false;
    const char* truncatedIn = "";  // "header", "effect", "event" or "animator"
    size_t trailingBytes = 0;      // bytes after the animator section (never read)
    // Faults in the structure itself (negative counts or text lengths), one line each.
    std::vector<std::string> problems;
};

// Reads a demo file held in memory. Never reads out of bounds; memory grows only with records
// the bytes actually hold, whatever the counts claim.
DemoFileContents readDemoFile(const uint8_t* data, size_t size);

// The bytes of a version-3 demo file holding script.
std::vector<uint8_t> writeDemoFile(const DemoScript& script);

// Index faults that the player guards against: events naming no effect, animators naming no
// event or parameter, sync channels outside the channel array. One line each.
std::vector<std::string> findIndexProblems(const DemoScript& script);

}  // namespace Demo
