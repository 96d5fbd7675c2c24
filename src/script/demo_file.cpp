/*
 * Turns the bytes of a demo file into a DemoScript and back, and checks the indices inside one.
 * Reading runs front to back through a single ByteReader: version, time offset, then effects,
 * events and animators, each section led by its count. Past the version check, bad input does not
 * stop the read; it is recorded in the result as truncation or as problem lines. The writer emits
 * the same fields in the same order, so readEvent and readAnimator must change together with
 * writeDemoFile.
 */
#include "script/demo_file.h"

#include "base/byte_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Demo {
namespace {

constexpr size_t effectHeaderSize = 8;  // type id and text length

// The parameters are long long to match %lld, so callers may pass narrower integers; values the
// format does not use are ignored. snprintf cuts the text at 159 characters.
std::string format(const char* fmt, long long a, long long b = 0, long long c = 0) {
    char line[160];
    std::snprintf(line, sizeof line, fmt, a, b, c);
    return line;
}

// A count read from the file, with room reserved for no more records than the bytes left can
// start, so a huge count on a short file allocates nothing large.
size_t reserveFor(int32_t count, const ByteReader& in, size_t recordSize) {
    // Must come before the cast below, which would turn a negative count into a huge size.
    if (count <= 0) return 0;
    // The extra 1 covers a last record that is cut short: with 1000 bytes left and 416-byte
    // events, 1000 / 416 + 1 = 3, two whole records and a partial one.
    size_t fit = in.remaining() / recordSize + 1;
    return std::min(static_cast<size_t>(count), fit);
}

void readEvent(ByteReader& in, TimelineEvent& e) {
    e.start = in.readFloat();
    e.duration = in.readFloat();
    e.layer = in.readInt32();
    e.effectIndex = in.readInt32();
    for (float& p : e.params) p = in.readFloat();
}

// Goes field by field because the file has no padding after the single mode bytes, so the struct
// cannot be copied over whole. The fields before the keys take 86 bytes and the 100 keys 8 each,
// which gives animatorRecordSize, 886.
void readAnimator(ByteReader& in, ParamAnimator& a) {
    a.eventIndex = in.readInt32();
    a.paramIndex = in.readInt32();
    a.baseValue = in.readFloat();
    a.outputScale = in.readFloat();
    a.powerMode = in.readUint8();
    a.powerRate = in.readFloat();
    a.powerExponent = in.readFloat();
    a.sineMode = in.readUint8();
    a.sineFrequency = in.readFloat();
    a.sineAmplitude = in.readFloat();
    a.sinePhase = in.readFloat();
    a.sineOffset = in.readFloat();
    a.randomMode = in.readUint8();
    a.randomMin = in.readFloat();
    a.randomMax = in.readFloat();
    a.syncMode = in.readUint8();
    a.syncChannel = in.readInt32();
    a.syncScale = in.readFloat();
    a.spareMode = in.readUint8();
    // ParamAnimator::evaluate ignores the spare fields, but they must be consumed to reach the
    // curve fields, and keeping them lets writeDemoFile put them back.
    a.spareA = in.readUint32();
    a.spareB = in.readUint32();
    a.spareC = in.readUint32();
    a.spareD = in.readUint32();
    a.spareE = in.readUint32();
    a.curveMode = in.readUint8();
    a.curveEdge = in.readFloat();
    for (AnimatorKey& k : a.keys) {
        k.time = in.readFloat();
        k.value = in.readFloat();
    }
}

class ByteWriter {
public:
    void u8(uint8_t v) { bytes.push_back(v); }
    void u32(uint32_t v) {
        // Lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        u32(bits);
    }
    void raw(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
    std::vector<uint8_t> bytes;
};

}  // namespace

DemoFileContents readDemoFile(const uint8_t* data, size_t size) {
    DemoFileContents out;
    ByteReader in(data, size);
    // Keeps the first section named: once the data has run out, the later sections report
    // truncation too.
    auto noteTruncation = [&](const char* section) {
        if (!out.truncated) out.truncatedIn = section;
        out.truncated = true;
    };

    out.version = in.readInt32();
    // Input shorter than four bytes reads as version 0 and also leaves here, with truncated still
    // false.
    if (out.version != demoFileVersion) return out;
    out.versionOk = true;
    DemoScript& script = out.script;
    script.timeOffset = in.readFloat();
    if (in.truncated()) noteTruncation("header");

    int32_t n = in.readInt32();
    if (n < 0) out.problems.push_back(format("effect count %lld is negative; no effects read", n));
    script.effects.reserve(reserveFor(n, in, effectHeaderSize));
    // The atEnd test stops a count larger than the data from adding empty records until it is used
    // up.
    for (int32_t i = 0; i < n && !in.atEnd(); ++i) {
        EffectEntry entry;
        entry.typeId = in.readInt32();
        int32_t length = in.readInt32();
        // Cast to size_t, a negative length would swallow the rest of the file as text; instead,
        // reading goes on right after the length field.
        if (length < 0) {
            out.problems.push_back(
                format("effect %lld: text length %lld is negative; its text is empty", i, length));
        } else {
            entry.text = in.readBytes(static_cast<size_t>(length));
        }
        script.effects.push_back(std::move(entry));
    }
    // The size test catches a file that ends exactly between records, where no read fails: a count
    // of 3 with two effects stored. The signed cast keeps a negative count from comparing as a
    // huge one.
    if (in.truncated() || static_cast<int64_t>(script.effects.size()) < n) noteTruncation("effect");

    int32_t m = in.readInt32();
    if (m < 0) out.problems.push_back(format("event count %lld is negative; no events read", m));
    script.events.reserve(reserveFor(m, in, eventRecordSize));
    for (int32_t i = 0; i < m && !in.atEnd(); ++i) {
        // Appended before it is filled, so an event cut short stays in the list with its remaining
        // fields zero.
        script.events.emplace_back();
        readEvent(in, script.events.back());
    }
    if (in.truncated() || static_cast<int64_t>(script.events.size()) < m) noteTruncation("event");

    int32_t k = in.readInt32();
    if (k < 0) out.problems.push_back(format("animator count %lld is negative; no animators read", k));
    script.animators.reserve(reserveFor(k, in, animatorRecordSize));
    for (int32_t i = 0; i < k && !in.atEnd(); ++i) {
        script.animators.emplace_back();
        readAnimator(in, script.animators.back());
    }
    if (in.truncated() || static_cast<int64_t>(script.animators.size()) < k) noteTruncation("animator");

    out.trailingBytes = in.remaining();
    return out;
}

std::vector<uint8_t> writeDemoFile(const DemoScript& script) {
    ByteWriter w;
    w.i32(demoFileVersion);
    w.f32(script.timeOffset);
    w.i32(static_cast<int32_t>(script.effects.size()));
    for (const EffectEntry& e : script.effects) {
        w.i32(e.typeId);
        w.i32(static_cast<int32_t>(e.text.size()));
        w.raw(e.text);
    }
    w.i32(static_cast<int32_t>(script.events.size()));
    for (const TimelineEvent& e : script.events) {
        w.f32(e.start);
        w.f32(e.duration);
        w.i32(e.layer);
        w.i32(e.effectIndex);
        for (float p : e.params) w.f32(p);
    }
    w.i32(static_cast<int32_t>(script.animators.size()));
    for (const ParamAnimator& a : script.animators) {
        w.i32(a.eventIndex);
        w.i32(a.paramIndex);
        w.f32(a.baseValue);
        w.f32(a.outputScale);
        w.u8(a.powerMode);
        w.f32(a.powerRate);
        w.f32(a.powerExponent);
        w.u8(a.sineMode);
        w.f32(a.sineFrequency);
        w.f32(a.sineAmplitude);
        w.f32(a.sinePhase);
        w.f32(a.sineOffset);
        w.u8(a.randomMode);
        w.f32(a.randomMin);
        w.f32(a.randomMax);
        w.u8(a.syncMode);
        w.i32(a.syncChannel);
        w.f32(a.syncScale);
        w.u8(a.spareMode);
        w.u32(a.spareA);
        w.u32(a.spareB);
        w.u32(a.spareC);
        w.u32(a.spareD);
        w.u32(a.spareE);
        w.u8(a.curveMode);
        w.f32(a.curveEdge);
        for (const AnimatorKey& k : a.keys) {
            w.f32(k.time);
            w.f32(k.value);
        }
    }
    // A member is not moved implicitly on return; without std::move the whole buffer would be
    // copied.
    return std::move(w.bytes);
}

// One animator can add up to three lines. With no effects or events the range prints as 0..-1.
std::vector<std::string> findIndexProblems(const DemoScript& script) {
    std::vector<std::string> problems;
    const long long effectCount = static_cast<long long>(script.effects.size());
    const long long eventCount = static_cast<long long>(script.events.size());
    for (size_t i = 0; i < script.events.size(); ++i) {
        const TimelineEvent& e = script.events[i];
        if (e.effectIndex < 0 || e.effectIndex >= effectCount)
            problems.push_back(format("event %lld: effect index %lld is outside 0..%lld; the event is skipped",
                                      static_cast<long long>(i), e.effectIndex, effectCount - 1));
    }
    for (size_t i = 0; i < script.animators.size(); ++i) {
        const ParamAnimator& a = script.animators[i];
        const long long index = static_cast<long long>(i);
        if (a.eventIndex < 0 || a.eventIndex >= eventCount)
            problems.push_back(format("animator %lld: event index %lld is outside 0..%lld; the animator is skipped",
                                      index, a.eventIndex, eventCount - 1));
        if (a.paramIndex < 0 || a.paramIndex >= eventParamCount)
            problems.push_back(format("animator %lld: parameter index %lld is outside 0..%lld; the animator is skipped",
                                      index, a.paramIndex, eventParamCount - 1));
        // The channel matters only when the sync mode is on, since evaluate does not look at it
        // otherwise.
        if (a.syncMode != 0 && (a.syncChannel < 0 || a.syncChannel >= syncChannelCount))
            problems.push_back(format("animator %lld: sync channel %lld is outside 0..%lld and reads 0",
                                      index, a.syncChannel, syncChannelCount - 1));
    }
    return problems;
}

}  // namespace Demo
