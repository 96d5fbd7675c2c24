/*
 * Serialises tracks as a format 1 Standard MIDI File held in memory. Each track is copied, sorted
 * by tick and then by rank within the tick, encoded as deltas into its own body, closed with an
 * end-of-track event and appended behind its length.
 */
#include "assets/midi_writer.h"

#include <algorithm>
#include <stdexcept>

namespace lamina::assets {

namespace {

// Lower ranks are written first. A note-on with velocity 0 ranks as a release, so it precedes a
// new note-on at the same tick.
int orderInTick(const MidiMessage& m) {
    if (m.status == 0xFF) return 0;
    const int kind = m.status >> 4;
    if (kind == 8 || (kind == 9 && m.data2 == 0)) return 1;
    if (kind == 9) return 3;
    return 2;
}

// 300 splits into 0x2C and 0x02 and is written as 0x82 0x2C, the top bit meaning that more bytes
// follow.
void putVarLength(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

int dataBytes(int kind) { return (kind == 12 || kind == 13) ? 1 : 2; }

}  // namespace

std::vector<uint8_t> writeMidi(const std::vector<MidiTrackData>& tracks, uint16_t division) {
    std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
    putBigEndian(out, 6, 4);
    putBigEndian(out, 1, 2);
    putBigEndian(out, static_cast<uint32_t>(tracks.size()), 2);
    putBigEndian(out, division, 2);
    for (const MidiTrackData& track : tracks) {
        std::vector<MidiMessage> messages = track.messages;
        std::stable_sort(messages.begin(), messages.end(), [](const MidiMessage& a, const MidiMessage& b) {
            if (a.tick != b.tick) return a.tick < b.tick;
            return orderInTick(a) < orderInTick(b);
        });
        std::vector<uint8_t> body;
        uint32_t last = 0;
        for (const MidiMessage& m : messages) {
            // Needs the ascending order made by the sort, or the unsigned difference would wrap.
            putVarLength(body, m.tick - last);
            last = m.tick;
            body.push_back(m.status);
            if (m.status == 0xFF) {
                if (m.meta.size() >= 128) throw std::invalid_argument("meta event longer than 127 bytes");
                body.push_back(m.data1);
                body.push_back(static_cast<uint8_t>(m.meta.size()));
                body.insert(body.end(), m.meta.begin(), m.meta.end());
            } else {
                body.push_back(m.data1);
                if (dataBytes(m.status >> 4) == 2) body.push_back(m.data2);
            }
        }
        // End of track.
        body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        // The length includes the end-of-track event, so the body must be complete before this is
        // written.
        putBigEndian(out, static_cast<uint32_t>(body.size()), 4);
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

}  // namespace lamina::assets
