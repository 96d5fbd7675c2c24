/*
 * Builds MIDI files in memory, byte by byte, and checks what the parser makes of them: event
 * fields, note-off times in seconds, damaged input and the size limit. Track collects the events
 * of one track, midiFile wraps tracks in their chunks, and parse hands the bytes to Demo::MidiFile
 * without touching the disk. The channel tests go one step further and pass the parsed file to
 * writeMidiChannels, which turns note-off times into pairs of floats from channel 512 on. The last
 * two tests use the constructor that takes a path.
 */
#include "audio/midi_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes a MIDI variable-length quantity: seven bits a byte, highest group first, with the top bit
// set on each byte but the last. The groups are split off lowest first and then written in
// reverse. 480 is 0x1E0, so the groups are 0x60 and 0x83 and the output is 83 60.
void putVarLen(Bytes& out, uint32_t value) {
    // A 32-bit value needs at most five groups of seven bits.
    uint8_t groups[5];
    int count = 0;
    // Stored before the loop, so 0 still gives one byte, and without the top bit because this
    // group is written last.
    groups[count++] = value & 0x7F;
    while (value >>= 7) groups[count++] = static_cast<uint8_t>((value & 0x7F) | 0x80);
    while (count) out.push_back(groups[--count]);
}

// Writes the low width bytes of value, highest first, as MIDI chunk fields need: 480 at width 2
// becomes 01 E0. Higher bytes are dropped.
void putBig(Bytes& out, uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The events of one track: a delta in ticks, then the event's bytes as they stand in the file.
struct Track {
    // Event data without a chunk header; midiFile adds the header and takes the length from the
    // size here.
    Bytes bytes;
    // Returns the track itself so that calls chain. The event is appended unchecked, which lets a
    // test leave out the status byte to get running status, or write a broken event.
    Track& at(uint32_t ticks, std::initializer_list<uint8_t> event) {
        putVarLen(bytes, ticks);
        bytes.insert(bytes.end(), event);
        return *this;
    }
    // Same as above for events built at run time, such as those from longText.
    Track& at(uint32_t ticks, const Bytes& event) {
        putVarLen(bytes, ticks);
        bytes.insert(bytes.end(), event.begin(), event.end());
        return *this;
    }
};

// Lays out a file at fixed offsets that the damaged-file test relies on: header length at 4 to 7,
// format at 8, track count at 10, division at 12, the first track chunk at 14, its length at 18 to
// 21 and its events from 22.
Bytes midiFile(uint16_t division, const std::vector<Track>& tracks) {
    Bytes out = {'M', 'T', 'h', 'd'};
    putBig(out, 6, 4);
    // Format 1: the tracks play side by side, so each one's time starts at 0.
    putBig(out, 1, 2);
    putBig(out, static_cast<uint32_t>(tracks.size()), 2);
    putBig(out, division, 2);
    for (const Track& track : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        putBig(out, static_cast<uint32_t>(track.bytes.size()), 4);
        out.insert(out.end(), track.bytes.begin(), track.bytes.end());
    }
    return out;
}

Demo::MidiFile parse(const Bytes& bytes) {
    Demo::MidiFile midi;
    midi.parse(bytes.data(), bytes.size());
    return midi;
}

// Builds a meta event whose text is length letters long. From 128 on the length takes more than
// one byte: 200 is written as 81 48 and 300 as 82 2C.
Bytes longText(uint8_t type, uint32_t length) {
    Bytes event = {0xFF, type};
    putVarLen(event, length);
    event.insert(event.end(), length, 'a');
    return event;
}

}  // namespace

// Division 480 and, until a tempo event, 500000 microseconds per quarter note (120 BPM):
// 480 ticks are 0.5 seconds.
TEST(MidiFile, TicksBecomeSecondsAndNoteOffsAreRecorded) {
    const struct {
        const char* name;
        uint16_t division;
        Track track;
        // Expected times in seconds for the first track. With 0x03D090, or 250000 microseconds a
        // quarter note, 960 ticks at division 480 give 2 * 0.25 = 0.5.
        std::vector<float> noteOffs;
    } cases[] = {
        {"tempo bytes 07 A1 20, then 480 ticks", 480,
         Track().at(0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20}).at(480, {0x80, 60, 64}), {0.5f}},
        {"a note-off 960 ticks after the start", 480, Track().at(960, {0x80, 60, 64}), {1.0f}},
        {"a note-on with velocity 0 is no note-off", 480,
         Track().at(0, {0x90, 60, 100}).at(480, {0x90, 60, 0}).at(480, {0x8F, 60, 0}), {1.0f}},
        {"240 BPM", 480,
         Track().at(0, {0xFF, 0x51, 3, 0x03, 0xD0, 0x90}).at(960, {0x80, 60, 64}), {0.5f}},
        {"a tempo event's own delta uses its new tempo", 480,
         Track().at(480, {0xFF, 0x51, 3, 0x03, 0xD0, 0x90}).at(0, {0x80, 60, 64}), {0.25f}},
        {"running status", 480,
         Track().at(0, {0x90, 60, 100}).at(480, {62, 100}).at(0, {0x80, 60, 64}).at(480, {62, 64}),
         {0.5f, 1.0f}},
        {"system-exclusive and escape events", 480,
         Track().at(0, {0xF0, 5, 0x7E, 0x7F, 0x09, 0x01, 0xF7}).at(0, {0xF7, 2, 0xF3, 0x01})
             .at(480, {0x80, 60, 64}),
         {0.5f}},
        {"a meta event of 200 bytes", 480,
         Track().at(0, longText(0x01, 200)).at(960, {0x80, 60, 64}), {1.0f}},
        {"control change 2 bytes, channel pressure and program change 1", 480,
         Track().at(0, {0xB0, 7, 100}).at(0, {0xD0, 64}).at(0, {0xC0, 5}).at(0, {0xE0, 0, 64})
             .at(960, {0x80, 60, 64}),
         {1.0f}},
        {"time-code division: 25 frames of 40 ticks per second", 0xE728,
         Track().at(0, {0xFF, 0x51, 3, 0x03, 0xD0, 0x90}).at(1000, {0x80, 60, 64}), {1.0f}},
        {"division 0 carries no time", 0, Track().at(960, {0x80, 60, 64}), {0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The added second track has a single note-off. Its time depends on the tempo the first
        // track leaves behind, so its count is checked and not its time.
        Bytes bytes = midiFile(c.division, {c.track, Track().at(480, {0x80, 1, 1})});
        Demo::MidiFile midi = parse(bytes);
        ASSERT_EQ(midi.trackCount, 2);
        // Must stop the test on a mismatch, because the loop below indexes the parsed list by the
        // expected size.
        ASSERT_EQ(midi.noteTimes[0].size(), c.noteOffs.size());
        for (size_t i = 0; i < c.noteOffs.size(); ++i)
            EXPECT_FLOAT_EQ(midi.noteTimes[0][i], c.noteOffs[i]) << i;
        // Every event was read: the second track starts where the first one's length says.
        EXPECT_EQ(midi.noteTimes[1].size(), 1u);
    }
}

TEST(MidiFile, EventsKeepTheirFields) {
    Demo::MidiFile midi = parse(midiFile(
        480, {Track().at(0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20}).at(480, {0x93, 60, 100})
                  .at(0, {62, 90}).at(0, longText(0x03, 300)).at(0, {0xF0, 1, 0xF7})}));
    EXPECT_EQ(midi.tempo, 500000u);
    ASSERT_EQ(midi.tracks.size(), 1u);
    const Demo::MidiTrack& track = midi.tracks[0];
    ASSERT_EQ(track.eventCount, 5u);
    ASSERT_EQ(track.events.size(), 5u);
    const Demo::MidiEvent& tempo = track.events[0];
    // Kind is the high half of the status byte and channel the low half, so 0xFF gives 15 and 15.
    // For a meta event data1 holds the type and data2 the length.
    EXPECT_EQ(tempo.kind, 15);
    EXPECT_EQ(tempo.channel, 15);
    EXPECT_EQ(tempo.data1, 0x51);
    EXPECT_EQ(tempo.data2, 3);
    EXPECT_EQ(tempo.metaData, (Bytes{0x07, 0xA1, 0x20}));
    EXPECT_FLOAT_EQ(track.events[1].deltaSeconds, 0.5f);
    // This event was written as 62, 90 with no status byte, so it takes kind 9 and channel 3 from
    // the 0x93 before it.
    const Demo::MidiEvent& running = track.events[2];
    EXPECT_EQ(running.kind, 9);
    EXPECT_EQ(running.channel, 3);
    EXPECT_EQ(running.data1, 62);
    EXPECT_EQ(running.data2, 90);
    EXPECT_EQ(track.events[3].metaData.size(), 300u);
    EXPECT_EQ(track.events[3].data2, 255) << "a one-byte length field holds at most 255";
    EXPECT_EQ(track.events[4].kind, 15);
    // The system-exclusive event has one payload byte, 0xF7, which is not kept in metaData.
    EXPECT_TRUE(track.events[4].metaData.empty());
}

// Only the first 4096 events of a track give note-off times.
TEST(MidiFile, NoteOffsComeFromTheFirst4096Events) {
    Track track;
    for (int i = 0; i < 4100; ++i) track.at(1, {0x80, 60, 64});
    // Division 1: one tick is 0.5 seconds.
    Demo::MidiFile midi = parse(midiFile(1, {track}));
    // The limit applies to the note-off list and not to the events: all 4100 are still stored and
    // counted.
    ASSERT_EQ(midi.tracks[0].eventCount, 4100u);
    ASSERT_EQ(midi.noteTimes[0].size(), 4096u);
    EXPECT_FLOAT_EQ(midi.noteTimes[0][0], 0.5f);
    // Entry 4095 is the 4096th tick: 4096 * 0.5 = 2048. Both numbers are exact in float, so the
    // accessor below can be compared with plain equality.
    EXPECT_FLOAT_EQ(midi.noteTimes[0][4095], 2048.0f);
    EXPECT_EQ(midi.noteTime(0, 4095), 2048.0f);
    // Past the end of the list, or for a track the file does not have, noteTime answers 0 instead
    // of reading outside.
    EXPECT_EQ(midi.noteTime(0, 4096), 0.0f);
    EXPECT_EQ(midi.noteTime(1, 0), 0.0f);
}

// Each track's pair holds the time to its next note-off and its negative; a track with none
// ahead keeps its pair.
TEST(MidiChannels, PairsHoldTheTimeToEachTracksNextNoteOff) {
    // Note-offs fall at 1.0 and 2.0 seconds in track 0 and at 0.5 in track 1. At local time 1.0
    // the one at exactly 1.0 no longer counts as ahead, so track 0 shows 2.0 - 1.0 = 1.0.
    Demo::MidiFile midi = parse(midiFile(
        480, {Track().at(960, {0x80, 60, 64}).at(960, {0x80, 60, 64}),
              Track().at(480, {0x80, 60, 64})}));
    // A fill value that no expected pair contains, so an untouched channel can be told from a
    // written one.
    const float same = 7.0f;
    const struct {
        float localTime;
        float pairs[4];  // channels 512 to 515
    } cases[] = {
        {0.25f, {0.75f, -0.75f, 0.25f, -0.25f}},
        {1.0f, {1.0f, -1.0f, same, same}},
        {1.5f, {0.5f, -0.5f, same, same}},
        {3.0f, {same, same, same, same}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.localTime);
        std::vector<float> channels(1024, same);
        Demo::writeMidiChannels(midi, c.localTime, channels.data(), 1024);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(channels[512 + i], c.pairs[i]) << i;
        // The neighbours on both sides of the two pairs must stay as they were.
        EXPECT_EQ(channels[511], same);
        EXPECT_EQ(channels[516], same);
    }
}

// Track 255 writes channels 1022 and 1023; tracks from 256 on would fall outside and write
// nothing.
TEST(MidiChannels, TracksFrom256OnWriteNothing) {
    std::vector<Track> tracks(258);
    for (Track& track : tracks) track.at(960, {0x80, 60, 64});
    Demo::MidiFile midi = parse(midiFile(480, tracks));
    ASSERT_EQ(midi.trackCount, 258);
    // Eight floats more than the size passed on. Tracks 256 and 257 would land on 1024 to 1027,
    // where a stray write stays inside the vector and shows up in the last loop.
    std::vector<float> channels(1024 + 8, 7.0f);
    Demo::writeMidiChannels(midi, 0.5f, channels.data(), 1024);
    EXPECT_FLOAT_EQ(channels[1022], 0.5f);
    EXPECT_FLOAT_EQ(channels[1023], -0.5f);
    for (size_t i = 1024; i < channels.size(); ++i) EXPECT_EQ(channels[i], 7.0f) << i;
}

// Damaged files read what they can, stay within their bytes and report nothing.
TEST(MidiFile, DamagedFilesAreReadWithinTheirBytes) {
    Bytes good = midiFile(480, {Track().at(480, {0x80, 60, 64})});
    // Overwrites bytes of a copy from offset at on, leaving the size alone. Vector's checked
    // access throws if an edit runs past the end.
    auto edited = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes copy = good;
        for (uint8_t byte : bytes) copy.at(at++) = byte;
        return copy;
    };
    // Keeps the first size bytes. 13 is one short of the header, 14 is the header alone, and 20
    // ends inside the track's length field.
    auto cut = [&](size_t size) { return Bytes(good.begin(), good.begin() + static_cast<long>(size)); };
    Bytes longHeader = good;
    longHeader[7] = 10;  // a 10-byte header: the track starts 4 bytes later
    longHeader.insert(longHeader.begin() + 14, {9, 9, 9, 9});
    // The length bytes 81 80 80 80 00 stand for 2^28, far more than the track holds.
    Bytes longVarLen = midiFile(480, {Track().at(0, {0xFF, 0x01, 0x81, 0x80, 0x80, 0x80, 0x00})});
    const struct {
        const char* name;
        Bytes bytes;
        bool headerRead;
        // Tracks found in the bytes, not the number the header declares: 65535 declared with one
        // present gives 1.
        int trackCount;
        size_t noteOffs;
    } cases[] = {
        {"empty", {}, false, 0, 0},
        {"a 13-byte header", cut(13), false, 0, 0},
        {"header only", cut(14), true, 0, 0},
        {"a track chunk header cut short", cut(20), true, 0, 0},
        {"a track longer than the file", edited(18, {0x7F, 0xFF, 0xFF, 0xFF}), true, 1, 1},
        {"an event cut off by the track's end", edited(21, {0, 0, 0, 4}), true, 1, 0},
        {"65535 tracks declared, one present", edited(10, {0xFF, 0xFF}), true, 1, 1},
        {"a header length of 4 GB", edited(4, {0xFF, 0xFF, 0xFF, 0xFF}), true, 0, 0},
        {"a header longer than 6 bytes", longHeader, true, 1, 1},
        {"a 5-byte variable-length quantity", longVarLen, true, 1, 0},
        // The stray byte is an event of its own; the reader goes on with the next delta.
        {"a data byte with no status to run on",
         midiFile(480, {Track().at(0, {0x3C}).at(0, {0x80, 1, 1})}), true, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Demo::MidiFile midi = parse(c.bytes);
        EXPECT_EQ(midi.headerRead, c.headerRead);
        EXPECT_EQ(midi.trackCount, c.trackCount);
        // A track without note-offs still has its own, empty, list.
        ASSERT_EQ(midi.noteTimes.size(), static_cast<size_t>(c.trackCount));
        size_t noteOffs = 0;
        for (const auto& times : midi.noteTimes) noteOffs += times.size();
        EXPECT_EQ(noteOffs, c.noteOffs);
    }
}

// Each event's time from the start of the file, as the synthesiser places it: the deltas are
// summed in double before any rounding to float, each track from 0, with the tempo read so
// far in the file.
TEST(MidiFile, SecondsFromStartSumTheUnroundedDeltas) {
    Track sixths;  // division 3 at 120 BPM: a tick is 1/6 s, which no float holds exactly
    for (int i = 0; i < 6; ++i) sixths.at(1, {0x80, 60, 64});
    const struct {
        const char* name;
        uint16_t division;
        std::vector<Track> tracks;
        // Running totals, not deltas. In the tempo case the last two steps run at 0.25 seconds a
        // quarter note: 1.0 + 0.25 = 1.25, then + 0.5 = 1.75.
        std::vector<std::vector<double>> seconds;  // per track, per event
    } cases[] = {
        {"six ticks of 1/6 s make 1 s", 3, {sixths}, {{1 / 6.0, 2 / 6.0, 3 / 6.0, 4 / 6.0, 5 / 6.0, 1.0}}},
        {"a tempo change, running status and a long meta event", 480,
         {Track().at(480, {0x90, 60, 100}).at(480, {62, 100}).at(0, {0xFF, 0x51, 3, 0x03, 0xD0, 0x90})
              .at(480, longText(0x01, 200)).at(960, {0x80, 60, 64})},
         {{0.5, 1.0, 1.0, 1.25, 1.75}}},
        {"the second track starts at 0 with the first track's last tempo", 480,
         {Track().at(0, {0xFF, 0x51, 3, 0x03, 0xD0, 0x90}), Track().at(480, {0x80, 60, 64}).at(480, {0xC0, 5})},
         {{0.0}, {0.25, 0.5}}},
        {"time-code division: 25 frames of 40 ticks per second", 0xE728,
         {Track().at(500, {0x90, 60, 100}).at(500, {0x80, 60, 64})}, {{0.5, 1.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Demo::MidiFile midi = parse(midiFile(c.division, c.tracks));
        ASSERT_EQ(midi.tracks.size(), c.seconds.size());
        for (size_t t = 0; t < c.seconds.size(); ++t) {
            const std::vector<Demo::MidiEvent>& events = midi.tracks[t].events;
            ASSERT_EQ(events.size(), c.seconds[t].size()) << "track " << t;
            // Summed in double and restarted for each track, so the difference from
            // secondsFromStart comes from rounding the single deltas to float.
            double floatSum = 0.0;
            for (size_t i = 0; i < events.size(); ++i) {
                EXPECT_DOUBLE_EQ(events[i].secondsFromStart, c.seconds[t][i]) << "track " << t << " event " << i;
                floatSum += events[i].deltaSeconds;
                EXPECT_NEAR(floatSum, events[i].secondsFromStart, 1e-6) << "the player's deltas agree";
            }
        }
    }
    // The float deltas miss 1 s by about 3e-8 s; the unrounded ones meet it to double precision.
    Demo::MidiFile midi = parse(midiFile(3, {sixths}));
    double floatSum = 0.0;
    for (const Demo::MidiEvent& e : midi.tracks[0].events) floatSum += e.deltaSeconds;
    // A lower bound on the error: it shows that the float deltas really do drift here, so the
    // tighter check below tells the two ways of summing apart.
    EXPECT_GT(std::fabs(floatSum - 1.0), 1e-8);
    EXPECT_LT(std::fabs(midi.tracks[0].events.back().secondsFromStart - 1.0), 1e-15);
}

// A file reads as its bytes do; a file larger than the limit is not read at all.
TEST(MidiFile, FilesAreReadWholeUpToTheSizeLimit) {
    const Bytes small = midiFile(480, {Track().at(480, {0x80, 60, 64}), Track().at(960, {0x80, 60, 64})});
    Bytes large = small;
    large.resize(Demo::maxMidiFileBytes + 1, 0);  // the same tracks, then padding past the limit
    Bytes atLimit = small;
    // The padding follows the last declared track, so it must not change what is read.
    atLimit.resize(Demo::maxMidiFileBytes, 0);
    const struct {
        const char* name;
        const Bytes* bytes;
        bool read;
    } cases[] = {{"a small file", &small, true}, {"exactly the limit", &atLimit, true}, {"one byte over", &large, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = ::testing::TempDir() + "midi-size-limit.mid";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(c.bytes->data(), 1, c.bytes->size(), file), c.bytes->size());
        // Closing flushes the buffered bytes, so it has to come before the parser opens the same
        // path.
        std::fclose(file);
        Demo::MidiFile midi(path.c_str());
        std::remove(path.c_str());
        EXPECT_EQ(midi.headerRead, c.read);
        if (c.read) {
            EXPECT_EQ(midi.trackCount, 2);
            // Reading from disk, padded or not, must give the same note-off times as parsing the
            // small file's bytes in memory.
            EXPECT_EQ(midi.noteTimes, parse(small).noteTimes);
        } else {
            EXPECT_EQ(midi.trackCount, 0);
        }
    }
}

// A failed open leaves an empty object. headerRead tells it from a file with a header and no
// tracks, where trackCount is 0 as well.
TEST(MidiFile, AFileThatCannotBeOpenedHasNoTracks) {
    Demo::MidiFile midi((::testing::TempDir() + "no-such-file.mid").c_str());
    EXPECT_FALSE(midi.headerRead);
    EXPECT_EQ(midi.trackCount, 0);
}
