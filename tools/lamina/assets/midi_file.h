// Standard MIDI Files: a writer for the scores, and a reader that reads them the way the player
// does (every event carries its status byte; one tempo for the whole file, replaced by each
// tempo event as the file is read; one-byte meta lengths).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lamina::assets {

struct MidiMessage {
    uint32_t tick = 0;
    uint8_t status = 0;  // 0x80..0xEF, or 0xFF for a meta event
    uint8_t data1 = 0;   // meta type for meta events
    uint8_t data2 = 0;
    std::vector<uint8_t> meta;  // meta data bytes (fewer than 128)
};

struct MidiTrackData {
    std::vector<MidiMessage> messages;  // any order; the writer sorts them by tick
};

// Format 1. Within a tick, meta events come first, then note-offs, then other channel messages,
// then note-ons, so a note that ends where the next one starts is released first.
std::vector<uint8_t> writeMidi(const std::vector<MidiTrackData>& tracks, uint16_t division);

struct ReadMidiEvent {
    double seconds = 0;  // from the start of the file
    uint32_t tick = 0;
    uint8_t kind = 0, channel = 0, data1 = 0, data2 = 0;
    std::vector<uint8_t> meta;
};

struct ReadMidiFile {
    uint16_t format = 0, division = 0;
    uint32_t tempo = 500000;  // the last tempo read
    std::vector<std::vector<ReadMidiEvent>> tracks;
};

// Nothing when a chunk runs past the end or a track's events do not end exactly at its length.
std::optional<ReadMidiFile> readMidi(const std::vector<uint8_t>& bytes);

}  // namespace lamina::assets
