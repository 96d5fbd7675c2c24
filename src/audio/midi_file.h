// The Standard MIDI File reader: every track's events with their delta times in seconds, and
// per track the times of its note-offs. Needs nothing but the base layer, so tools (the
// soundtrack's synthesiser among them) and the fuzzer use it as it is.
//
// The bytes are untrusted: every read is checked against the bytes left in the file and in
// the track; a damaged file gives fewer events, never a crash. The reader reports nothing
// itself: problem says what was wrong, for the caller to report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Demo {

constexpr int noteSlotCount = 4096;          // note-off times are taken from this many events
constexpr uint32_t defaultMidiTempo = 500000;  // microseconds per quarter note
constexpr int syncedTrackCount = 256;        // tracks whose channel pair fits the sync channels
constexpr size_t maxMidiFileBytes = 4u << 20;  // larger files are not read

struct MidiEvent {
    float deltaSeconds = 0.0f;  // since the previous event of the track
    // Seconds from the start of the file: the track's deltas summed in double before each is
    // rounded to float. Tools that place events on a sample grid use it; the player's
    // note-off times are sums of deltaSeconds instead.
    double secondsFromStart = 0.0;
    uint8_t kind = 0;           // high four bits of the status byte (8 to 15)
    uint8_t channel = 0;        // low four bits of the status byte
    uint8_t data1 = 0;          // first data byte; meta events: the type
    uint8_t data2 = 0;          // second data byte; meta and sysex events: the length, at most 255
    std::vector<uint8_t> metaData;  // meta events: their data bytes
};

struct MidiTrack {
    uint32_t eventCount = 0;
    std::vector<MidiEvent> events;
};

class MidiFile {
public:
    MidiFile() = default;
    // Reads the whole file. A file that cannot be read, is larger than maxMidiFileBytes or is
    // shorter than its 14-byte header gives no tracks.
    explicit MidiFile(const char* fileName);

    // Reads a file image; replaces everything read before.
    void parse(const uint8_t* data, size_t size);

    // The recorded note-off time of track, slot; 0.0 for a slot after the last recorded time.
    float noteTime(int track, int slot) const;

    std::vector<MidiTrack> tracks;
    // Per track, the note-off times in seconds from the start of the file, in the order found
    // among the track's first noteSlotCount events (so at most noteSlotCount of them). The
    // slots after the last recorded time of the 4096 hold 0.0 and are not stored.
    std::vector<std::vector<float>> noteTimes;
    uint32_t tempo = defaultMidiTempo;  // the last tempo event read
    int32_t trackCount = 0;             // tracks read: the header's count, or fewer in a short file
    bool headerRead = false;            // the file was opened and has a full header
    bool standardHeader = false;        // the header chunk id is "MThd"
    // What is wrong with the file in plain words (file_problem.h), or empty when it was read
    // whole: it could not be read, is empty, is not a MIDI file (no "MThd"), or ends before its
    // header, its declared tracks or a track's declared length do.
    std::string problem;
};

// Writes the channel pair of every track i below syncedTrackCount: channels[512 + 2i] = the
// time from localTime to the track's next note-off, channels[513 + 2i] its negative. A track
// with no note-off ahead leaves its pair unchanged, as do pairs that fall outside
// channelCount.
void writeMidiChannels(const MidiFile& midi, float localTime, float* channels, int channelCount);

}  // namespace Demo
