// Test helper: writes demo files byte by byte, following the record offsets of the format
// directly, so the engine's reader and writer are checked against an independent encoding.
#pragma once

#include "script/timeline.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace testfile {

// Each writer appends to bytes and returns the object, so a file is built by chaining calls in
// format order: header, then a count and its records for effects, events and animators. The caller
// writes the counts with i32, which lets a test give a count that disagrees with the records that
// follow.
class DemoBytes {
public:
    DemoBytes& i32(int32_t v) { return put(&v, 4); }
    DemoBytes& u32(uint32_t v) { return put(&v, 4); }
    DemoBytes& f32(float v) { return put(&v, 4); }
    DemoBytes& raw(const std::string& s) { return put(s.data(), s.size()); }

    DemoBytes& header(int32_t version = 3, float timeOffset = 0.0f) { return i32(version).f32(timeOffset); }
    // The text goes in as its length and then its characters, without a terminator: "A=1\r\n" has
    // length 5.
    DemoBytes& effect(int32_t typeId, const std::string& text) {
        return i32(typeId).i32(static_cast<int32_t>(text.size())).raw(text);
    }
    DemoBytes& event(const Demo::TimelineEvent& e) {
        f32(e.start).f32(e.duration).i32(e.layer).i32(e.effectIndex);
        for (float p : e.params) f32(p);
        return *this;
    }
    DemoBytes& animator(const Demo::ParamAnimator& a) {
        // One-byte modes leave the fields after them unaligned: the power mode is at 16 and its
        // rate at 17. The fixed part takes 86 bytes and the 100 keys 8 each, 886 in all.
        uint8_t r[886] = {};
        at(r, 0, a.eventIndex), at(r, 4, a.paramIndex), at(r, 8, a.baseValue), at(r, 12, a.outputScale);
        r[16] = a.powerMode, at(r, 17, a.powerRate), at(r, 21, a.powerExponent);
        r[25] = a.sineMode, at(r, 26, a.sineFrequency), at(r, 30, a.sineAmplitude);
        at(r, 34, a.sinePhase), at(r, 38, a.sineOffset);
        r[42] = a.randomMode, at(r, 43, a.randomMin), at(r, 47, a.randomMax);
        r[51] = a.syncMode, at(r, 52, a.syncChannel), at(r, 56, a.syncScale);
        r[60] = a.spareMode, at(r, 61, a.spareA), at(r, 65, a.spareB), at(r, 69, a.spareC);
        at(r, 73, a.spareD), at(r, 77, a.spareE);
        r[81] = a.curveMode, at(r, 82, a.curveEdge);
        for (int k = 0; k < Demo::animatorKeyCount; ++k) {
            // The last key, 99, has its time at 878 and its value at 882, which ends the record
            // exactly.
            at(r, 86 + 8 * k, a.keys[k].time);
            at(r, 90 + 8 * k, a.keys[k].value);
        }
        return put(r, sizeof r);
    }
    DemoBytes& cut(size_t count) {
        // count must not exceed the bytes written so far, because the unsigned subtraction would
        // wrap.
        bytes.resize(bytes.size() - count);
        return *this;
    }

    void save(const std::string& path) const {
        // Binary mode keeps line-ending bytes unchanged, and the temporary stream closes at the
        // end of this statement, so the file is complete on return.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }

    std::vector<uint8_t> bytes;

private:
    // Copies four bytes whatever T is, so T must be a 4-byte type; memcpy also allows the
    // unaligned offsets.
    template <class T>
    static void at(uint8_t* record, size_t offset, T value) {
        std::memcpy(record + offset, &value, 4);
    }
    DemoBytes& put(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);  // the test machines are little-endian
        return *this;
    }
};

// An animator whose every field holds a different value, to catch swapped or shifted fields.
inline Demo::ParamAnimator distinctAnimator() {
    Demo::ParamAnimator a;
    a.eventIndex = 1, a.paramIndex = 2, a.baseValue = 3.5f, a.outputScale = -4.25f;
    a.powerMode = 1, a.powerRate = 5, a.powerExponent = 6;
    a.sineMode = 2, a.sineFrequency = 7, a.sineAmplitude = 8, a.sinePhase = 9, a.sineOffset = 10;
    a.randomMode = 3, a.randomMin = 11, a.randomMax = 12;
    a.syncMode = 255, a.syncChannel = 13, a.syncScale = 14;
    // Read as floats, spareB and spareE would be NaNs, so they are compared as integers.
    a.spareMode = 15, a.spareA = 16, a.spareB = 0xFFFFFFFFu, a.spareC = 18, a.spareD = 19,
    a.spareE = 0x7FC00001u;
    a.curveMode = 4, a.curveEdge = 21;
    for (int k = 0; k < Demo::animatorKeyCount; ++k) a.keys[k] = {100.0f + k, 1000.0f + k};
    return a;
}

}  // namespace testfile
