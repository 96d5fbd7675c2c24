#include "audio/midi_file.h"

#include "base/byte_reader.h"
#include "base/file_problem.h"
#include "base/file_reader.h"

#include <algorithm>
#include <cstring>

namespace Demo {
namespace {

constexpr int firstMidiChannel = 512;  // track i writes 512 + 2i and 513 + 2i
constexpr size_t headerBytes = 14;     // "MThd", length, format, track count, division
constexpr size_t chunkHeaderBytes = 8; // chunk id and length

// A variable-length quantity of at most four bytes, 7 bits each, most significant first.
// False when it runs past the end or is longer than four bytes.
bool readVarLen(ByteReader& in, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (in.atEnd()) return false;
        uint8_t byte = in.readUint8();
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

    // Unrounded; the player's deltas are this rounded to float. A division of 0 carries no
    // timing: every delta is 0 seconds.
    double seconds(uint32_t tempo, uint32_t ticks) const {
        if (division & 0x8000) return ticks * secondsPerTimeCodeTick;
        if (division == 0) return 0.0;
        return tempo * 0.000001 * ticks / division;
    }
};

// Data bytes that follow a channel status byte.
int channelDataBytes(uint8_t kind) { return (kind == 12 || kind == 13) ? 1 : 2; }

// Reads the events of one track chunk. Running status, system-exclusive events and meta
// events with long lengths are read as the standard defines them; an event cut off by the end
// of the track ends it.
void parseTrack(ByteReader& in, const TickClock& clock, uint32_t& tempo, MidiTrack& track) {
    uint8_t runningStatus = 0;
    double secondsFromStart = 0.0;
    auto keep = [&](MidiEvent& event, uint32_t ticks) {
        const double delta = clock.seconds(tempo, ticks);
        secondsFromStart += delta;
        event.deltaSeconds = static_cast<float>(delta);
        event.secondsFromStart = secondsFromStart;
        track.events.push_back(std::move(event));
    };
    while (!in.atEnd()) {
        uint32_t ticks = 0;
        if (!readVarLen(in, ticks) || in.atEnd()) break;
        MidiEvent event;
        uint8_t status = *in.current();
        if (status & 0x80) {
            in.skip(1);
        } else if (runningStatus) {
            status = runningStatus;  // this byte is the message's first data byte
        } else {
            // A data byte where a status byte was expected: an event of its own, without data.
            in.skip(1);
            event.kind = status >> 4;
            event.channel = status & 0x0F;
            keep(event, ticks);
            continue;
        }
        event.kind = status >> 4;
        event.channel = status & 0x0F;
        if (status < 0xF0) {
            int count = channelDataBytes(event.kind);
            if (in.remaining() < static_cast<size_t>(count)) break;
            event.data1 = in.readUint8();
            if (count == 2) event.data2 = in.readUint8();
            runningStatus = status;
        } else if (status == 0xFF || status == 0xF0 || status == 0xF7) {
            // Meta events (type, length, data) and system-exclusive events (length, data)
            // cancel running status.
            runningStatus = 0;
            if (status == 0xFF) {
                if (in.atEnd()) break;
                event.data1 = in.readUint8();
            }
            uint32_t length = 0;
            if (!readVarLen(in, length) || length > in.remaining()) break;
            event.data2 = static_cast<uint8_t>(std::min<uint32_t>(length, 255));
            if (status == 0xFF) {
                const uint8_t* data = in.current();
                event.metaData.assign(data, data + length);
                if (event.data1 == 0x51 && length >= 3)
                    tempo = (uint32_t(data[0]) << 16) | (uint32_t(data[1]) << 8) | data[2];
            }
            in.skip(length);
        } else {
            runningStatus = 0;  // other system messages carry no data in a file
        }
        // After the event's bytes: a tempo event's own delta already uses its new tempo.
        keep(event, ticks);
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
    std::vector<uint8_t> bytes;
    const FileRead read = readFileBytes(fileName, bytes, maxMidiFileBytes);
    if (read == FileRead::Ok)
        parse(bytes.data(), bytes.size());
    else
        problem = fileReadProblem(read, bytes.size(), maxMidiFileBytes);
}

void MidiFile::parse(const uint8_t* data, size_t size) {
    tracks.clear();
    noteTimes.clear();
    tempo = defaultMidiTempo;
    trackCount = 0;
    headerRead = false;
    standardHeader = false;
    problem.clear();
    if (!data || size == 0) {
        problem = "empty";
        return;
    }
    if (size >= 4 && std::memcmp(data, "MThd", 4) != 0) problem = "not a MIDI file";
    if (size < headerBytes) {
        if (problem.empty())
            problem = "truncated (" + std::to_string(size) + " of the header's 14 bytes)";
        return;
    }
    headerRead = true;
    ByteReader in(data, size);
    standardHeader = std::memcmp(in.current(), "MThd", 4) == 0;
    in.skip(4);
    // The header's own length says where the first track starts; it is at least 6.
    const uint32_t headerLength = std::max<uint32_t>(in.readBigUint32(), 6);
    in.skip(2);  // the format: every file is read as one list of tracks
    const uint16_t declaredTracks = in.readBigUint16();
    const TickClock clock(in.readBigUint16());
    in.skip(headerLength - 6);  // a length past the end leaves no tracks
    // Track chunk ids are not checked: every chunk counts as a track.
    bool trackCut = false;
    for (int t = 0; t < declaredTracks && in.remaining() >= chunkHeaderBytes; ++t) {
        in.skip(4);
        const uint32_t length = in.readBigUint32();
        ByteReader chunk(in.current(), std::min<size_t>(length, in.remaining()));
        trackCut = chunk.remaining() < length;
        in.skip(chunk.remaining());
        tracks.emplace_back();
        parseTrack(chunk, clock, tempo, tracks.back());
    }
    trackCount = static_cast<int32_t>(tracks.size());
    // Said once: a file that is not MIDI is not also called truncated.
    if (problem.empty() && (trackCut || trackCount < declaredTracks))
        problem = "truncated (" + std::to_string(trackCount - (trackCut ? 1 : 0)) + " of " +
                  std::to_string(declaredTracks) + " tracks whole)";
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
