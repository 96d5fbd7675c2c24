#include "audio/midi_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Demo {
namespace {

constexpr int firstMidiChannel = 512;  // track i writes 512 + 2i and 513 + 2i

uint32_t readBig32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint16_t readBig16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// A variable-length quantity of at most four bytes, 7 bits each, most significant first.
// False when it runs past end or is longer than four bytes.
bool readVarLen(const uint8_t* data, size_t& pos, size_t end, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= end) return false;
        uint8_t byte = data[pos++];
        value = (value << 7) | (byte & 0x7Fu);
        if (!(byte & 0x80)) return true;
    }
    return false;
}

// How delta ticks become seconds: by tempo and ticks per quarter note, or, for a division in
// time-code form, by frames per second and ticks per frame alone.
struct TickClock {
    uint16_t division = 0;
    double secondsPerTimeCodeTick = 0.0;

    explicit TickClock(uint16_t value) : division(value) {
        if (!(value & 0x8000)) return;
        int framesPerSecond = -static_cast<int8_t>(value >> 8);
        int ticksPerFrame = value & 0xFF;
        double rate = framesPerSecond == 29 ? 30000.0 / 1001.0 : framesPerSecond;
        bool known = framesPerSecond == 24 || framesPerSecond == 25 || framesPerSecond == 29 ||
                     framesPerSecond == 30;
        if (known && ticksPerFrame > 0) secondsPerTimeCodeTick = 1.0 / (rate * ticksPerFrame);
    }

    // A division of 0 carries no timing: every delta is 0 seconds.
    float seconds(uint32_t tempo, uint32_t ticks) const {
        if (division & 0x8000) return static_cast<float>(ticks * secondsPerTimeCodeTick);
        if (division == 0) return 0.0f;
        return static_cast<float>(tempo * 0.000001 * ticks / division);
    }
};

// Data bytes that follow a channel status byte.
int channelDataBytes(uint8_t kind) { return (kind == 12 || kind == 13) ? 1 : 2; }

// Reads the events in [pos, end). Running status, system-exclusive events and meta events
// with long lengths are read as the standard defines them; an event cut off by the end of the
// track ends it.
void parseTrack(const uint8_t* data, size_t pos, size_t end, const TickClock& clock,
                uint32_t& tempo, MidiTrack& track) {
    uint8_t runningStatus = 0;
    while (pos < end) {
        uint32_t ticks = 0;
        if (!readVarLen(data, pos, end, ticks) || pos >= end) break;
        MidiEvent event;
        uint8_t status = data[pos];
        if (status & 0x80) {
            ++pos;
        } else if (runningStatus) {
            status = runningStatus;  // this byte is the message's first data byte
        } else {
            // A data byte where a status byte was expected: an event of its own, without data.
            ++pos;
            event.kind = status >> 4;
            event.channel = status & 0x0F;
            event.deltaSeconds = clock.seconds(tempo, ticks);
            track.events.push_back(std::move(event));
            continue;
        }
        event.kind = status >> 4;
        event.channel = status & 0x0F;
        if (status < 0xF0) {
            int count = channelDataBytes(event.kind);
            if (end - pos < static_cast<size_t>(count)) break;
            event.data1 = data[pos];
            if (count == 2) event.data2 = data[pos + 1];
            pos += count;
            runningStatus = status;
        } else if (status == 0xFF || status == 0xF0 || status == 0xF7) {
            // Meta events (type, length, data) and system-exclusive events (length, data)
            // cancel running status.
            runningStatus = 0;
            if (status == 0xFF) {
                if (pos >= end) break;
                event.data1 = data[pos++];
            }
            uint32_t length = 0;
            if (!readVarLen(data, pos, end, length) || length > end - pos) break;
            event.data2 = static_cast<uint8_t>(std::min<uint32_t>(length, 255));
            if (status == 0xFF) {
                event.metaData.assign(data + pos, data + pos + length);
                if (event.data1 == 0x51 && length >= 3)
                    tempo = (uint32_t(data[pos]) << 16) | (uint32_t(data[pos + 1]) << 8) |
                            data[pos + 2];
            }
            pos += length;
        } else {
            runningStatus = 0;  // other system messages carry no data in a file
        }
        // After the event's bytes: a tempo event's own delta already uses its new tempo.
        event.deltaSeconds = clock.seconds(tempo, ticks);
        track.events.push_back(std::move(event));
    }
    track.eventCount = static_cast<uint32_t>(track.events.size());
}

std::vector<float> collectNoteOffs(const MidiTrack& track) {
    std::vector<float> times;
    double sum = 0.0;
    size_t count = std::min<size_t>(track.events.size(), noteSlotCount);
    for (size_t i = 0; i < count; ++i) {
        sum += track.events[i].deltaSeconds;
        // Only real note-offs: a note-on with velocity 0 is not one here.
        if (track.events[i].kind == 8) times.push_back(static_cast<float>(sum));
    }
    return times;
}

}  // namespace

MidiFile::MidiFile(const char* fileName) {
    if (!fileName) return;
    std::FILE* file = std::fopen(fileName, "rb");
    if (!file) return;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t got = 0;
    bool tooLarge = false;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (bytes.size() + got > maxMidiFileBytes) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::fclose(file);
    if (!tooLarge) parse(bytes.data(), bytes.size());
}

void MidiFile::parse(const uint8_t* data, size_t size) {
    tracks.clear();
    noteTimes.clear();
    tempo = defaultMidiTempo;
    trackCount = 0;
    headerRead = false;
    standardHeader = false;
    if (!data || size < 14) return;
    headerRead = true;
    standardHeader = std::memcmp(data, "MThd", 4) == 0;
    // The header's own length says where the first track starts; it is at least 6.
    uint64_t headerLength = std::max<uint32_t>(readBig32(data + 4), 6);
    uint16_t declaredTracks = readBig16(data + 10);
    TickClock clock(readBig16(data + 12));
    size_t pos = static_cast<size_t>(std::min<uint64_t>(8 + headerLength, size));
    // Track chunk ids are not checked: every chunk counts as a track.
    for (int t = 0; t < declaredTracks && size - pos >= 8; ++t) {
        uint32_t length = readBig32(data + pos + 4);
        pos += 8;
        size_t end = pos + std::min<size_t>(length, size - pos);
        tracks.emplace_back();
        parseTrack(data, pos, end, clock, tempo, tracks.back());
        pos = end;
    }
    trackCount = static_cast<int32_t>(tracks.size());
    noteTimes.reserve(tracks.size());
    for (const MidiTrack& track : tracks) noteTimes.push_back(collectNoteOffs(track));
}

float MidiFile::noteTime(int track, int slot) const {
    if (track < 0 || track >= static_cast<int>(noteTimes.size()) || slot < 0) return 0.0f;
    const std::vector<float>& times = noteTimes[track];
    return slot < static_cast<int>(times.size()) ? times[slot] : 0.0f;
}

void writeMidiChannels(const MidiFile& midi, float localTime, float* channels, int channelCount) {
    if (!channels) return;
    int tracks = std::min<int>(static_cast<int>(midi.noteTimes.size()), syncedTrackCount);
    for (int i = 0; i < tracks; ++i) {
        int channel = firstMidiChannel + 2 * i;
        if (channel + 1 >= channelCount) break;
        // The list ascends, so the first time ahead is the next note-off.
        for (float time : midi.noteTimes[i]) {
            if (time > localTime) {
                channels[channel] = time - localTime;
                channels[channel + 1] = localTime - time;
                break;
            }
        }
    }
}

}  // namespace Demo
