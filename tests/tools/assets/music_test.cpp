// The score's MIDI file, read by the player's reader, is at 132 BPM with note-offs on the grid,
// and the rendered audio decodes with libsndfile at 44100 Hz stereo and the right length.
#include "asset_bytes.h"

#include "assets/midi_writer.h"
#include "assets/music.h"
#include "assets/ogg_vorbis.h"
#include "assets/score.h"

#include "audio/midi_file.h"

#include <sndfile.h>

#include <cmath>
#include <cstring>

namespace {

using namespace lamina::assets;

// Read position over a byte vector, passed as the user pointer to the libsndfile callbacks below.
// It doesn't own the bytes, so the vector must outlive the open sound file.
struct MemoryFile {
    const std::vector<uint8_t>* bytes;
    sf_count_t at = 0;
};

sf_count_t vLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes->size()); }
// Clamps the target to 0..size, which keeps the remaining length in vRead from going negative.
// With 100 bytes and at = 40, SEEK_CUR with -50 lands on 0. Any whence other than SEEK_SET and
// SEEK_CUR counts from the end.
sf_count_t vSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(f->bytes->size());
    f->at = std::clamp<sf_count_t>(whence == SEEK_SET ? offset : whence == SEEK_CUR ? f->at + offset : size + offset, 0, size);
    return f->at;
}
sf_count_t vRead(void* out, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    // A read that crosses the end is cut short, and one at the end returns 0, which libsndfile
    // takes as end of file.
    const sf_count_t n = std::min(count, static_cast<sf_count_t>(f->bytes->size()) - f->at);
    std::memcpy(out, f->bytes->data() + f->at, static_cast<size_t>(n));
    f->at += n;
    return n;
}
sf_count_t vWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t vTell(void* user) { return static_cast<MemoryFile*>(user)->at; }

// What decodeOgg measured; all fields stay zero when the file can't be opened. A frame is one
// sample per channel, and peak is the largest absolute sample over all channels.
struct Decoded {
    int rate = 0, channels = 0;
    sf_count_t frames = 0;
    float peak = 0;
};

Demo::MidiFile readMidi(const std::vector<uint8_t>& bytes) {
    Demo::MidiFile midi;
    midi.parse(bytes.data(), bytes.size());
    return midi;
}

Decoded decodeOgg(const std::vector<uint8_t>& bytes) {
    // The callbacks are positional: length, seek, read, write, tell.
    SF_VIRTUAL_IO io{vLength, vSeek, vRead, vWrite, vTell};
    MemoryFile file{&bytes};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    Decoded d;
    if (!sf) {
        ADD_FAILURE() << "libsndfile: " << sf_strerror(nullptr);
        return d;
    }
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_OGG);
    d.rate = info.samplerate;
    d.channels = info.channels;
    // Room for 4096 interleaved frames, so 8192 floats for stereo. The size depends on the channel
    // count, which is known only after opening.
    std::vector<float> buffer(4096 * static_cast<size_t>(info.channels));
    sf_count_t n;
    // The call counts in frames, not samples, hence the multiplication by the channel count in the
    // peak loop.
    while ((n = sf_readf_float(sf, buffer.data(), 4096)) > 0) {
        d.frames += n;
        for (sf_count_t i = 0; i < n * info.channels; ++i) d.peak = std::max(d.peak, std::fabs(buffer[static_cast<size_t>(i)]));
    }
    sf_close(sf);
    return d;
}

TEST(Midi, WritesWhatThePlayerReads) {
    MidiTrackData t;
    // The messages are pushed out of order on purpose: the note-off at tick 960 comes first and
    // the program change follows the note-on at the same tick. The events read back must be in
    // playing order, with the program set before the note starts.
    t.messages.push_back({960, 0x80, 60, 64, {}});
    // Tempo in microseconds per quarter note: 0x07A120 is 500000, or 120 BPM.
    t.messages.push_back({0, 0xFF, 0x51, 0, {0x07, 0xA1, 0x20}});
    t.messages.push_back({0, 0x91, 60, 100, {}});
    t.messages.push_back({0, 0xC1, 5, 0, {}});
    t.messages.push_back({480, 0xB1, 7, 90, {}});
    const std::vector<uint8_t> bytes = writeMidi({t}, 480);
    ASSERT_GE(bytes.size(), 14u);
    EXPECT_EQ(bytes[8] << 8 | bytes[9], 1) << "format 1";
    EXPECT_EQ(bytes[12] << 8 | bytes[13], 480) << "ticks per quarter note";
    const Demo::MidiFile file = readMidi(bytes);
    EXPECT_TRUE(file.standardHeader);
    EXPECT_EQ(file.tempo, 500000u);
    ASSERT_EQ(file.tracks.size(), 1u);
    const auto& e = file.tracks[0].events;
    ASSERT_EQ(e.size(), 6u);  // tempo, program, note-on, control, note-off, end of track
    // kind is the high half of the status byte and channel the low half: 0xFF gives 15, 0x91 gives
    // kind 9 on channel 1.
    EXPECT_EQ(e[0].kind, 15);
    EXPECT_EQ(e[1].kind, 12);
    EXPECT_EQ(e[1].data1, 5);
    EXPECT_EQ(e[2].kind, 9);
    EXPECT_EQ(e[2].channel, 1);
    EXPECT_EQ(e[2].data2, 100);
    EXPECT_EQ(e[3].kind, 11);
    // 480 ticks are one quarter note here, which lasts 0.5 s; the note-off at tick 960 falls at
    // 1.0 s.
    EXPECT_DOUBLE_EQ(e[3].secondsFromStart, 0.5);
    EXPECT_EQ(e[4].kind, 8);
    EXPECT_DOUBLE_EQ(e[4].secondsFromStart, 1.0);
    EXPECT_EQ(e[5].data1, 0x2F);
    ASSERT_EQ(file.noteTimes[0].size(), 1u);
    EXPECT_EQ(file.noteTimes[0][0], 1.0f);
}

TEST(Midi, SoundtrackIsAt132BpmWithItsPartsInOrder) {
    const CompiledScore score = compileScore("soundtrack.toml");
    EXPECT_EQ(score.midi, assettest::assetBytes("data/soundtrack.mid"));
    const Demo::MidiFile file = readMidi(score.midi);
    // The tempo is a whole number of microseconds, so 132 BPM can't be exact: 454545 gives about
    // 132.0001.
    EXPECT_NEAR(60000000.0 / file.tempo, 132.0, 0.001);
    const char* names[] = {"kick", "snare", "hats", "bass", "pads", "lead", "arp"};
    ASSERT_EQ(file.tracks.size(), std::size(names));
    for (size_t t = 0; t < file.tracks.size(); ++t) {
        const auto& events = file.tracks[t].events;
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(std::string(events[0].metaData.begin(), events[0].metaData.end()), names[t]);
        // The player records note-offs from a track's first 4096 events only.
        EXPECT_LE(events.size(), 4096u) << names[t];
    }
    EXPECT_EQ(file.tracks[0].events[1].data1, 0x51) << "the tempo is in the first track";
}

TEST(Midi, NoteOffsLieOnTheSixteenthGridAndCoverTheShow) {
    const Demo::MidiFile file = readMidi(assettest::assetBytes("data/soundtrack.mid"));
    const double sixteenth = file.tempo * 1e-6 / 4;
    for (size_t t = 0; t < file.tracks.size(); ++t) {
        size_t offs = 0;
        double last = 0;
        for (const Demo::MidiEvent& e : file.tracks[t].events) {
            // MIDI also lets a note-on with velocity 0 end a note. Such endings would escape the
            // kind 8 checks below, so they are ruled out here.
            if (e.kind == 9) {
                EXPECT_GT(e.data2, 0) << "note-offs are real note-off messages";
            }
            if (e.kind != 8) continue;
            // The synthesiser's time of the note-off and the sync channels' time of it (a
            // float) agree to within one sample.
            ASSERT_LT(offs, file.noteTimes[t].size()) << "track " << t;
            // offs pairs the track's nth note-off event with the nth entry of noteTimes, so both
            // lists must keep the same order.
            EXPECT_NEAR(file.noteTimes[t][offs], e.secondsFromStart, 1.0 / audioRate) << "track " << t;
            ++offs;
            const double steps = e.secondsFromStart / sixteenth;
            EXPECT_NEAR(steps, std::round(steps), 1e-6) << "track " << t << " at " << e.secondsFromStart;
            EXPECT_GE(e.secondsFromStart, last);
            last = e.secondsFromStart;
        }
        EXPECT_GT(offs, 10u) << "track " << t;
        // Tracks 0 to 2 are kick, snare and hats, which must play on to the end; the others may
        // stop earlier.
        if (t <= 2) {
            EXPECT_GT(last, 218.0) << "track " << t;
        }
    }
    // The kick track has a note-off a sixteenth after every beat of the first 14.5 s.
    size_t firstBeats = 0;
    for (const Demo::MidiEvent& e : file.tracks[0].events)
        if (e.kind == 8 && e.channel == 9 && e.secondsFromStart < 14.5) ++firstBeats;
    // A beat lasts about 0.4545 s. The note-off after beat 31, counting from 0, falls at 31.25
    // beats or 14.20 s, and the next at 14.66 s is past the limit, which leaves 32.
    EXPECT_EQ(firstBeats, 32u);
}

TEST(Music, SoundtrackDecodesAsStereoLongerThanTheShow) {
    const Decoded d = decodeOgg(assettest::assetBytes("data/soundtrack.ogg"));
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, 2);
    EXPECT_GT(static_cast<double>(d.frames) / 44100, 219.0);
    EXPECT_LT(static_cast<double>(d.frames) / 44100, 240.0);
    EXPECT_GT(d.peak, 0.5);
    EXPECT_LE(d.peak, 1.0);
}

TEST(Music, LoadingTuneIsAQuietLoopOfAtLeast35Seconds) {
    const Decoded d = decodeOgg(assettest::assetBytes("data/load.ogg"));
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, 2);
    EXPECT_GE(static_cast<double>(d.frames) / 44100, 35.0);
    EXPECT_GT(d.peak, 0.1);
    EXPECT_LT(d.peak, 0.6);
}

TEST(Music, RenderingAndEncodingRepeatExactly) {
    const CompiledScore score = compileScore("soundtrack.toml");
    const std::vector<float> a = renderScore(score, defaultSoundfont(), 3.0);
    const std::vector<float> b = renderScore(score, defaultSoundfont(), 3.0);
    // Three seconds of interleaved stereo: 264600 floats.
    ASSERT_EQ(a.size(), static_cast<size_t>(3 * 44100 * 2));
    EXPECT_EQ(a, b);
    // An Ogg stream carries a serial number in its pages, so the encoder must not draw a random
    // one if equal input is to give equal bytes.
    EXPECT_EQ(encodeOggVorbis(a, 44100, 0.4), encodeOggVorbis(b, 44100, 0.4));
}

TEST(Music, BadScoreNamesAreReported) {
    EXPECT_THROW(compileScore("no such score"), std::runtime_error);
    EXPECT_EQ(noteNumber("A4"), 69);
    EXPECT_EQ(noteNumber("C#5"), 73);
    // Numbers follow 12 * (octave + 1) + semitone above C: Bb3 is 48 + 10. A9 would be 129, above
    // MIDI's limit of 127, so it yields -1 just like the unknown letter H.
    EXPECT_EQ(noteNumber("Bb3"), 58);
    EXPECT_EQ(noteNumber("C-1"), 0);
    EXPECT_EQ(noteNumber("H2"), -1);
    EXPECT_EQ(noteNumber("G9"), 127);
    EXPECT_EQ(noteNumber("A9"), -1);
}

}  // namespace
