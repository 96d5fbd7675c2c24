/*
 * Turns tracks of timed messages into Standard MIDI File bytes, and parses such bytes back into
 * events stamped with ticks and seconds. Writing sorts a copy of each track, encodes it into a
 * separate body and appends that behind its length. Reading moves one cursor through the chunks
 * and returns nothing at the first length that does not fit. Both directions take the size of a
 * channel message from the same helper, so they agree on where the next event begins.
 */
#include "assets/midi_file.h"

#include <algorithm>
#include <stdexcept>

namespace lamina::assets {

namespace {

// Meta events are tested first because their high nibble, 15, would otherwise rank them 2. A
// note-on with velocity 0 counts as a release: 0x90 with data2 0 ranks 1, with data2 100 it ranks
// 3.
int orderInTick(const MidiMessage& m) {
    if (m.status == 0xFF) return 0;
    const int kind = m.status >> 4;
    if (kind == 8 || (kind == 9 && m.data2 == 0)) return 1;
    if (kind == 9) return 3;
    return 2;
}

// Splits the value into 7-bit groups, lowest first, then emits them in reverse with the top bit
// set on all but the last. 200 gives groups 0x48 and 0x01, written as 0x81 0x48. The do-while
// makes 0 take one byte.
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

// Program change (12) and channel pressure (13) carry one data byte. Kind 15 must be handled
// before calling this, as both callers do.
int dataBytes(int kind) { return (kind == 12 || kind == 13) ? 1 : 2; }

}  // namespace

std::vector<uint8_t> writeMidi(const std::vector<MidiTrackData>& tracks, uint16_t division) {
    std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
    putBigEndian(out, 6, 4);
    putBigEndian(out, 1, 2);
    putBigEndian(out, static_cast<uint32_t>(tracks.size()), 2);
    putBigEndian(out, division, 2);
    for (const MidiTrackData& track : tracks) {
        // Sorting a copy leaves the caller's tracks alone; the stable sort keeps the given order
        // among messages of equal tick and rank.
        std::vector<MidiMessage> messages = track.messages;
        std::stable_sort(messages.begin(), messages.end(), [](const MidiMessage& a, const MidiMessage& b) {
            if (a.tick != b.tick) return a.tick < b.tick;
            return orderInTick(a) < orderInTick(b);
        });
        std::vector<uint8_t> body;
        uint32_t last = 0;
        for (const MidiMessage& m : messages) {
            // The sort guarantees that this unsigned difference cannot wrap. Ticks 0, 96, 96 are
            // written as 0, 96, 0.
            putVarLength(body, m.tick - last);
            last = m.tick;
            body.push_back(m.status);
            if (m.status == 0xFF) {
                // Below 128 a single byte is also the valid variable-length form of the size.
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
        putBigEndian(out, static_cast<uint32_t>(body.size()), 4);
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

std::optional<ReadMidiFile> readMidi(const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    // Compares against what is left instead of computing at + n, which a huge length could
    // overflow. It relies on the cursor not being past the end.
    auto need = [&](size_t n) { return bytes.size() - at >= n; };
    auto big = [&](int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | bytes[at++];
        return v;
    };
    if (!need(14)) return std::nullopt;
    at = 8;
    ReadMidiFile file;
    file.format = static_cast<uint16_t>(big(2));
    const uint32_t trackCount = big(2);
    file.division = static_cast<uint16_t>(big(2));
    // Zero would be a divisor below, and a set top bit means SMPTE time rather than ticks per
    // quarter note.
    if (file.division == 0 || (file.division & 0x8000)) return std::nullopt;
    for (uint32_t t = 0; t < trackCount; ++t) {
        if (!need(8)) return std::nullopt;
        at += 4;
        const uint32_t length = big(4);
        if (!need(length)) return std::nullopt;
        const size_t end = at + length;
        std::vector<ReadMidiEvent> events;
        // Both counters restart for each track, while file.tempo carries over from the track
        // before. At tempo 500000 and division 96, a delta of 48 adds 0.25 seconds.
        double seconds = 0;
        uint32_t tick = 0;
        while (at < end) {
            uint32_t delta = 0;
            int groups = 0;
            uint8_t b;
            do {
                // Four groups hold 28 bits, the longest delta time the standard allows.
                if (at >= end || ++groups > 4) return std::nullopt;
                b = bytes[at++];
                delta = (delta << 7) | (b & 0x7F);
            } while (b & 0x80);
            if (at >= end) return std::nullopt;
            const uint8_t status = bytes[at++];
            ReadMidiEvent e;
            e.kind = status >> 4;
            e.channel = status & 0x0F;
            if (e.kind < 8) return std::nullopt;  // running status is not part of what we write
            if (e.kind == 15) {
                if (end - at < 2) return std::nullopt;
                e.data1 = bytes[at++];
                e.data2 = bytes[at++];
                if (end - at < e.data2) return std::nullopt;
                e.meta.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + e.data2));
                at += e.data2;
                // Three big-endian bytes give microseconds per quarter note: 07 A1 20 is 500000,
                // or 120 beats per minute.
                if (e.data1 == 0x51 && e.meta.size() >= 3)
                    file.tempo = (static_cast<uint32_t>(e.meta[0]) << 16) | (e.meta[1] << 8) | e.meta[2];
            } else {
                const int n = dataBytes(e.kind);
                if (end - at < static_cast<size_t>(n)) return std::nullopt;
                e.data1 = bytes[at++];
                if (n == 2) e.data2 = bytes[at++];
            }
            // Seconds follow the tempo in force after this event, as the player computes them.
            seconds += file.tempo * 0.000001 * delta / file.division;
            tick += delta;
            e.seconds = seconds;
            e.tick = tick;
            events.push_back(std::move(e));
        }
        file.tracks.push_back(std::move(events));
    }
    return file;
}

}  // namespace lamina::assets
