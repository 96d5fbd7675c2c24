// Writing the scores as Standard MIDI Files. Every event carries its status byte and meta
// events are shorter than 128 bytes; the player's reader (audio/midi_file.h) reads them back,
// and the soundtrack is rendered from what it reads.
#pragma once

#include <cstdint>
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

}  // namespace lamina::assets
