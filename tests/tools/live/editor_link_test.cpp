// `lamina live` with a sync tracker editor: a fake editor on the loopback address drives a
// headless session, and the keys are checked through the sync channels they feed.
#include "live/live_session.h"
#include "live/script_names.h"
#include "live/rocket_link.h"
#include "live/rocket_protocol.h"
#include "studio/show_edits.h"
#include "studio/studio_tracks.h"
#include "gfx/ebr_writer.h"
#include "script/demo_file.h"
#include "script/system.h"
#include "script/script_toml.h"
#include "tracks/sync_track.h"
#include "tracks/track_file.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int firstTrack = 1024;

std::vector<uint8_t> be32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

std::vector<uint8_t> setKey(uint32_t track, uint32_t row, float value, uint8_t type) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    std::vector<uint8_t> m{0};
    for (auto part : {be32(track), be32(row), be32(bits)}) m.insert(m.end(), part.begin(), part.end());
    m.push_back(type);
    return m;
}

std::vector<uint8_t> withCommand(uint8_t command, std::vector<uint8_t> body = {}) {
    body.insert(body.begin(), command);
    return body;
}

std::vector<uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

// The editor's end: listens on 127.0.0.1 at a free port, one demo at a time. Every wait ticks
// the session, which never blocks, and gives up after five seconds.
class FakeEditor {
public:
    FakeEditor() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 4), 0);
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    ~FakeEditor() {
        hangUp();
        ::close(listener_);
    }

    bool accept(lamina::LiveSession& session) {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            session.tick();
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                demo_ = ::accept(listener_, nullptr, nullptr);
                return demo_ >= 0;
            }
        }
        return false;
    }
    // The greeting both ways and the demo's track requests, which come back as names.
    std::vector<std::string> handshake(lamina::LiveSession& session, size_t tracks) {
        EXPECT_EQ(read(session, 19), text("hello, synctracker!"));
        send(text("hello, demo!"));
        std::vector<std::string> names;
        for (size_t i = 0; i < tracks; ++i) {
            std::vector<uint8_t> head = read(session, 5);
            if (head.size() != 5 || head[0] != 2) return names;
            const uint32_t length = (uint32_t(head[1]) << 24) | (uint32_t(head[2]) << 16) | (uint32_t(head[3]) << 8) | head[4];
            std::vector<uint8_t> name = read(session, length);
            names.emplace_back(name.begin(), name.end());
        }
        return names;
    }
    void send(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(::send(demo_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    std::vector<uint8_t> read(lamina::LiveSession& session, size_t count) {
        std::vector<uint8_t> got;
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (got.size() < count && Clock::now() < end) {
            session.tick();
            uint8_t buffer[256];
            const ssize_t n = ::recv(demo_, buffer, std::min(sizeof buffer, count - got.size()), MSG_DONTWAIT);
            if (n == 0) break;
            if (n > 0) got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }
    // True when the demo closes the connection within five seconds; what it sent before is skipped.
    bool closedByDemo(lamina::LiveSession& session) {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            session.tick();
            uint8_t buffer[256];
            if (::recv(demo_, buffer, sizeof buffer, MSG_DONTWAIT) == 0) {
                hangUp();
                return true;
            }
        }
        return false;
    }
    void tickFor(lamina::LiveSession& session, double seconds) {
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (Clock::now() < end) session.tick();
    }
    void hangUp() {
        if (demo_ >= 0) ::close(demo_);
        demo_ = -1;
    }

    uint16_t port = 0;

private:
    int listener_ = -1;
    int demo_ = -1;
};

// A show of one sync-tracks event over 100 s: 120 beats a minute at 4 rows a beat, so 8 rows
// a second and row r at r / 8 s.
class EditorSession : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("lamina-editor-" + std::to_string(::getpid()));
        fs::create_directories(folder / "data");
        std::ofstream(folder / "show.toml") << R"(tempo = 120
[[effect]]
name = "tracks"
type = "sync-tracks"
text = ["Track=camera:zoom", "Track=fade", "Rows Per Beat=4"]
[[event]]
effect = "tracks"
start = 0
duration = 100
layer = 0
)";
    }
    void TearDown() override { fs::remove_all(folder); }

    // port 0: no editor.
    void start(lamina::LiveSession& session, uint16_t port) {
        lamina::LiveOptions options;
        options.tomlPath = (folder / "show.toml").string();
        options.headless = true;
        options.paused = true;
        if (port) options.editor = "127.0.0.1:" + std::to_string(port);
        std::string error;
        ASSERT_TRUE(session.start(options, error)) << error;
    }
    // The track's channel in the frame at demo time t.
    float at(lamina::LiveSession& session, double t, int channel = firstTrack) {
        session.seek(t);
        return session.system().syncChannels[channel];
    }

    fs::path folder;
};

TEST_F(EditorSession, KeysRowsPauseAndSave) {
    FakeEditor editor;
    lamina::LiveSession session;
    start(session, editor.port);
    ASSERT_TRUE(editor.accept(session));
    EXPECT_EQ(editor.handshake(session, 2), (std::vector<std::string>{"camera:zoom", "fade"}));

    // Keys of every interpolation on camera:zoom, one on fade.
    for (auto key : {setKey(0, 4, 1.0f, 1), setKey(0, 8, 5.0f, 2), setKey(0, 16, 2.0f, 3), setKey(0, 24, 3.0f, 0),
                     setKey(0, 32, 7.0f, 0), setKey(1, 0, 0.5f, 0)})
        editor.send(key);
    editor.tickFor(session, 0.2);
    const struct {
        double time;
        float value;
    } frames[] = {
        {0.25, 1.0f},                                   // row 2, before the first key
        {0.75, 1.0f + 4.0f * 0.5f},                     // row 6: linear
        {1.5, 5.0f + (2.0f - 5.0f) * 0.5f},             // row 12: smooth, 3t² − 2t³ = 0.5
        {2.5, 2.0f + 1.0f * 0.25f},                     // row 20: ramp, t² = 0.25
        {3.5, 3.0f},                                    // row 28: step
        {5.0, 7.0f},                                    // row 40, after the last key
    };
    for (const auto& f : frames) EXPECT_FLOAT_EQ(at(session, f.time), f.value) << f.time;
    EXPECT_EQ(at(session, 1.0, firstTrack + 1), 0.5f);

    // The editor moves the cursor: the demo seeks.
    editor.send(withCommand(3, be32(20)));
    editor.tickFor(session, 0.1);
    EXPECT_NEAR(session.time(), 2.5, 1e-6);
    // It plays, and the demo reports the rows it reaches.
    editor.send(withCommand(4, {0}));
    std::vector<uint8_t> report = editor.read(session, 5);
    EXPECT_FALSE(session.paused());
    ASSERT_EQ(report.size(), 5u);
    EXPECT_EQ(report[0], 3);
    EXPECT_GE((uint32_t(report[3]) << 8) | report[4], 20u);
    editor.send(withCommand(4, {1}));
    editor.tickFor(session, 0.1);
    EXPECT_TRUE(session.paused());
    // The last row the protocol allows is far past the show's end: the session seeks to the
    // end, and back from there, rather than play on without end.
    editor.send(withCommand(3, be32(2147483647u)));
    editor.tickFor(session, 0.1);
    EXPECT_NEAR(session.time(), session.endTime(), 1.0 / 60.0);
    editor.send(withCommand(3, be32(20)));
    editor.tickFor(session, 0.1);
    EXPECT_NEAR(session.time(), 2.5, 1e-6);

    // A deleted key: row 28 now ramps from 2 at row 16 to 7 at row 32 (t = 0.75).
    editor.send(withCommand(1, [] { auto m = be32(0); auto r = be32(24); m.insert(m.end(), r.begin(), r.end()); return m; }()));
    editor.tickFor(session, 0.1);
    EXPECT_FLOAT_EQ(at(session, 3.5), 2.0f + 5.0f * 0.5625f);

    editor.send(withCommand(5));
    editor.tickFor(session, 0.2);
    auto fileBytes = [&](const char* name) {
        std::ifstream in(folder / "data/sync" / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    Demo::SyncTrack zoom;
    for (Demo::TrackKey key : {Demo::TrackKey{4, 1.0f, Demo::KeyInterpolation::Linear},
                               Demo::TrackKey{8, 5.0f, Demo::KeyInterpolation::Smooth},
                               Demo::TrackKey{16, 2.0f, Demo::KeyInterpolation::Ramp},
                               Demo::TrackKey{32, 7.0f, Demo::KeyInterpolation::Step}})
        zoom.setKey(key);
    EXPECT_EQ(fileBytes("camera-3Azoom.track"), Demo::trackFileBytes(zoom.keys()));
    EXPECT_EQ(fileBytes("fade.track"), Demo::trackFileBytes({{0, 0.5f, Demo::KeyInterpolation::Step}}));
    EXPECT_FALSE(fs::exists(folder / "data/sync/fade.track.partial"));
}

// The editor scrubbing: every row it sends in one go merges into one seek, to the last row.
TEST_F(EditorSession, ABurstOfRowsIsOneSeekToTheLast) {
    FakeEditor editor;
    lamina::LiveSession session;
    start(session, editor.port);
    ASSERT_TRUE(editor.accept(session));
    editor.handshake(session, 2);
    const struct {
        std::vector<uint32_t> rows;
        double time;  // of the last row; past the show's end, its end
    } bursts[] = {
        {{40, 3, 700, 12, 20}, 2.5},
        {{399, 398, 397, 396, 395, 394, 393, 392, 391, 390, 389, 388}, 388 / 8.0},
        {{20, 5, 2147483647u}, -1.0},
    };
    for (const auto& burst : bursts) {
        std::vector<uint8_t> bytes;
        for (uint32_t row : burst.rows) {
            const std::vector<uint8_t> message = withCommand(3, be32(row));
            bytes.insert(bytes.end(), message.begin(), message.end());
        }
        const uint64_t before = session.seeksRun();
        editor.send(bytes);
        editor.tickFor(session, 0.2);
        const double expected = burst.time < 0.0 ? session.endTime() : burst.time;
        EXPECT_NEAR(session.time(), expected, 0.5 / 60.0) << burst.rows.back();
        EXPECT_FALSE(session.seeking()) << burst.rows.back();
        EXPECT_EQ(session.seeksRun() - before, 1u) << burst.rows.back();
    }
}

TEST_F(EditorSession, KeepsKeysWhileTheEditorIsAwayAndReconnects) {
    FakeEditor editor;
    lamina::LiveSession session;
    start(session, editor.port);
    ASSERT_TRUE(editor.accept(session));
    editor.handshake(session, 2);
    editor.send(setKey(0, 0, 4.0f, 0));
    editor.tickFor(session, 0.1);
    EXPECT_EQ(at(session, 1.0), 4.0f);

    editor.hangUp();
    editor.tickFor(session, 0.2);
    EXPECT_FALSE(session.editorConnected());
    EXPECT_EQ(at(session, 2.0), 4.0f);  // the last keys play on

    // Within about a second the demo is back, asks again in the same order, and takes the
    // editor's keys afresh.
    ASSERT_TRUE(editor.accept(session));
    EXPECT_EQ(editor.handshake(session, 2), (std::vector<std::string>{"camera:zoom", "fade"}));
    EXPECT_TRUE(session.editorConnected());
    editor.send(setKey(0, 0, -2.0f, 0));
    editor.tickFor(session, 0.1);
    EXPECT_EQ(at(session, 1.0), -2.0f);
}

// A malformed or hostile message ends that connection; the show plays on with its keys.
TEST_F(EditorSession, MalformedMessagesCloseTheConnection) {
    FakeEditor editor;
    lamina::LiveSession session;
    start(session, editor.port);
    const std::vector<uint8_t> bad[] = {
        {9},                                    // no such command
        {2, 0, 0, 0, 1, 'x'},                   // a track request, which only demos send
        setKey(7, 0, 1.0f, 0),                  // a track never asked for
        setKey(0, 0, 1.0f, 4),                  // no such interpolation
        setKey(0, 0x80000000u, 1.0f, 0),        // past the last row
        setKey(0, 0, std::numeric_limits<float>::quiet_NaN(), 0),
        withCommand(3, be32(0xffffffffu)),      // a row past the last
    };
    for (const auto& message : bad) {
        ASSERT_TRUE(editor.accept(session));
        editor.handshake(session, 2);
        editor.send(setKey(0, 0, 6.0f, 0));
        editor.send(message);
        EXPECT_TRUE(editor.closedByDemo(session)) << int(message[0]);
        EXPECT_FALSE(session.editorConnected());
        EXPECT_EQ(at(session, 1.0), 6.0f) << int(message[0]);
    }
    // Half a message never blocks a frame: the show keeps drawing while it waits.
    ASSERT_TRUE(editor.accept(session));
    editor.handshake(session, 2);
    editor.send({0, 0, 0});
    const double before = session.time();
    session.seek(before + 1.0);
    EXPECT_NEAR(session.time(), before + 1.0, 1e-5);
}

// A cube seen from a camera whose distance is the track "camera:distance".
const char* cameraShow = R"(tempo = 120
[[effect]]
name = "tracks"
type = "sync-tracks"
text = ["Track=camera:distance", "Rows Per Beat=4"]
[[effect]]
name = "clear"
type = "clear-all"
[[effect]]
name = "lens"
type = "viewport-perspective"
[[effect]]
name = "camera"
type = "look-at"
[[effect]]
name = "depth"
type = "depth-test-on"
[[effect]]
name = "cube"
type = "mesh"
text = ["MeshFile=data/cube.ebr", "Texture0=", "Texture1=", "Texture2=", "VertexProgram=", "FragmentProgram="]
[[event]]
effect = "tracks"
start = 0
duration = 10
layer = 0
[[event]]
effect = "clear"
start = 0
duration = 10
layer = 1
colour = [0.1, 0.1, 0.3, 1.0]
depth = 1.0
[[event]]
effect = "lens"
start = 0
duration = 10
layer = 2
viewport = [0, 0, 800, 600]
fov = 45.0
aspect = [800, 600]
near = 0.1
far = 100.0
[[event]]
name = "camera"
effect = "camera"
start = 0
duration = 10
layer = 3
eye = [1.0, 1.5, 0.0]
up = [0.0, 1.0, 0.0]
[[event]]
effect = "depth"
start = 0
duration = 10
layer = 4
[[event]]
effect = "cube"
start = 0
duration = 10
layer = 5
scale = [1.0, 1.0, 1.0]
factor = 1.0
[[animator]]
event = "camera"
param = "eye[2]"
scale = 1.0
sync = "track:camera:distance"
)";

void writeCube(const fs::path& path) {
    Demo::EbrPartData cube;
    cube.name = "cube";
    for (int i = 0; i < 8; ++i)
        for (int axis = 0; axis < 3; ++axis) cube.positions.push_back((i >> axis) & 1 ? 1.0f : -1.0f);
    const uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces)
        for (uint32_t i : {f[0], f[1], f[2], f[0], f[2], f[3]}) cube.indices.push_back(i);
    ASSERT_TRUE(Demo::writeEbr(path.string().c_str(), {cube}));
}

int run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Keys from the editor while live plays, saved by the editor's command; then the same show
// compiled and captured from the saved files draws the same frames, pixel for pixel.
TEST_F(EditorSession, SavedTracksCaptureAsLivePlayedThem) {
    std::ofstream(folder / "show.toml") << cameraShow;
    writeCube(folder / "data/cube.ebr");
    FakeEditor editor;
    lamina::LiveSession session;
    start(session, editor.port);
    ASSERT_TRUE(editor.accept(session));
    EXPECT_EQ(editor.handshake(session, 1), (std::vector<std::string>{"camera:distance"}));
    editor.send(setKey(0, 0, 9.0f, 2));
    editor.send(setKey(0, 12, 4.0f, 1));
    editor.send(setKey(0, 16, 6.0f, 0));
    editor.send(withCommand(5));
    editor.tickFor(session, 0.2);
    const double times[] = {0.5, 1.0, 1.5, 2.25};
    for (double t : times) {
        session.seek(t);
        std::string error;
        ASSERT_TRUE(session.shot((folder / ("live-" + std::to_string(t) + ".png")).string(), error)) << error;
    }
    ASSERT_TRUE(fs::exists(folder / "data/sync/camera-3Adistance.track"));

    Demo::DemoScript script;
    std::string error;
    ASSERT_TRUE(lamina::scriptFromToml(cameraShow, "show.toml", script, error)) << error;
    std::vector<uint8_t> demo = Demo::writeDemoFile(script);
    std::ofstream(folder / "demo.demo", std::ios::binary).write(reinterpret_cast<const char*>(demo.data()),
                                                                 static_cast<std::streamsize>(demo.size()));
    ASSERT_EQ(run({LAMINA_TOOL, "capture", folder.string(), "--fps", "60", "--to", "2.3", "--png-dir",
                   (folder / "capture").string(), "--no-progress"}),
              0);
    std::vector<uint8_t> previous;
    for (double t : times) {
        char frame[32];
        std::snprintf(frame, sizeof frame, "frame-%06d.png", static_cast<int>(std::lround(t * 60)));
        const std::vector<uint8_t> live = fileBytes(folder / ("live-" + std::to_string(t) + ".png"));
        EXPECT_FALSE(live.empty());
        EXPECT_EQ(live, fileBytes(folder / "capture" / frame)) << "at " << t << " s";
        EXPECT_NE(live, previous) << "the camera moves between " << t << " s and the frame before";
        previous = live;
    }
}

TEST(RocketDecoder, MessagesMayArriveInAnyPieces) {
    std::vector<uint8_t> stream = setKey(1, 300, 2.5f, 2);
    for (auto part : {withCommand(1, {0, 0, 0, 1, 0, 0, 1, 44}), withCommand(3, be32(77)), withCommand(4, {1}),
                      withCommand(5)})
        stream.insert(stream.end(), part.begin(), part.end());
    lamina::rocket::Decoder decoder;
    std::vector<lamina::rocket::Message> messages;
    std::string error;
    for (uint8_t byte : stream) {  // one byte at a time
        decoder.feed(&byte, 1);
        lamina::rocket::Message m;
        while (decoder.next(m, error) == lamina::rocket::Decoder::Result::Message) messages.push_back(m);
    }
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].command, lamina::rocket::Command::SetKey);
    EXPECT_EQ(messages[0].track, 1u);
    EXPECT_EQ(messages[0].row, 300);
    EXPECT_EQ(messages[0].value, 2.5f);
    EXPECT_EQ(messages[0].interpolation, 2);
    EXPECT_EQ(messages[1].command, lamina::rocket::Command::DeleteKey);
    EXPECT_EQ(messages[1].row, 300);
    EXPECT_EQ(messages[2].row, 77);
    EXPECT_TRUE(messages[3].pause);
    EXPECT_EQ(messages[4].command, lamina::rocket::Command::SaveTracks);
    EXPECT_EQ(decoder.pending(), 0u);
    EXPECT_EQ(lamina::rocket::encodeGetTrack("ab"), (std::vector<uint8_t>{2, 0, 0, 0, 2, 'a', 'b'}));
    EXPECT_EQ(lamina::rocket::encodeSetRow(258), (std::vector<uint8_t>{3, 0, 0, 1, 2}));
}

TEST(EditorAddress, HostAndPort) {
    const struct {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"", true, "127.0.0.1", 1338},       {"localhost", true, "localhost", 1338},
        {":4000", true, "127.0.0.1", 4000},  {"10.0.0.2:1339", true, "10.0.0.2", 1339},
        {"h:0", false, "", 0},               {"h:65536", false, "", 0},
        {"h:12x", false, "", 0},             {"h:", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string host;
        uint16_t port = 0;
        EXPECT_EQ(lamina::parseEditorAddress(c.text, host, port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

}  // namespace

// Keys edited from the studio's page: each edit is written to the track's file, which then
// holds exactly the keys that play, and the frame shows them at once. Refused edits change
// neither.
TEST_F(EditorSession, StudioKeyEditsWriteTheTrackFileAndPlayAtOnce) {
    lamina::LiveSession session;
    start(session, 0);
    using Edit = lamina::LiveSession::TrackKeyEdit;
    using Kind = Edit::Kind;
    using I = Demo::KeyInterpolation;
    const fs::path zoomFile = folder / "data/sync/camera-3Azoom.track";
    auto fileKeys = [&] {
        std::vector<Demo::TrackKey> keys;
        std::string problem;
        EXPECT_TRUE(Demo::readTrackFile(zoomFile.string(), keys, problem)) << problem;
        return keys;
    };
    auto edit = [](Kind kind, int64_t row, std::optional<double> value = {}, std::optional<I> interp = {},
                   int64_t to = 0, std::string track = "camera:zoom") {
        Edit e;
        e.kind = kind;
        e.track = std::move(track);
        e.row = row;
        e.toRow = to;
        e.value = value;
        e.interpolation = interp;
        return e;
    };
    const struct {
        const char* what;
        Edit edit;
        std::vector<Demo::TrackKey> keys;  // the file and the effect afterwards
        double time;                       // a frame to check against the keys
    } steps[] = {
        {"a first key", edit(Kind::Set, 8, 2.0, I::Linear), {{8, 2.0f, I::Linear}}, 0.5},
        {"a second", edit(Kind::Set, 16, 6.0), {{8, 2.0f, I::Linear}, {16, 6.0f, I::Step}}, 1.5},
        {"a value typed over a key keeps its interpolation", edit(Kind::Set, 8, 4.0),
         {{8, 4.0f, I::Linear}, {16, 6.0f, I::Step}}, 1.25},
        {"moved with a new value", edit(Kind::Move, 16, 1.0, {}, 24),
         {{8, 4.0f, I::Linear}, {24, 1.0f, I::Step}}, 2.0},
        {"moved onto another key, which it replaces", edit(Kind::Move, 24, {}, {}, 8), {{8, 1.0f, I::Step}}, 1.0},
        {"deleted", edit(Kind::Delete, 8), {}, 1.0},
    };
    // The track has no file yet, and the banner says so until the first key writes one.
    auto bannerNamesTheFile = [&] {
        for (const std::string& line : session.loadProblems())
            if (line.find("camera-3Azoom.track") != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(bannerNamesTheFile());
    session.seek(0.125);  // row 1: at 0 the event, which starts then, is not active yet
    for (const auto& step : steps) {
        std::string error;
        const uint64_t revision = session.tracksRevision();
        ASSERT_TRUE(session.editTrackKey(step.edit, error)) << step.what << ": " << error;
        EXPECT_FALSE(bannerNamesTheFile()) << step.what;
        EXPECT_EQ(session.tracksRevision(), revision + 1) << step.what;
        EXPECT_EQ(fileKeys(), step.keys) << step.what;
        // The frame on screen already shows it; a seek elsewhere and back plays the same.
        Demo::SyncTrack expected;
        expected.setKeys(step.keys);
        const float now = session.system().syncChannels[firstTrack];
        EXPECT_FLOAT_EQ(now, static_cast<float>(expected.valueAt(session.time() * 8))) << step.what;
        EXPECT_FLOAT_EQ(at(session, step.time), static_cast<float>(expected.valueAt(step.time * 8))) << step.what;
        session.seek(0.125);
    }
    std::string problem;
    ASSERT_TRUE(session.editTrackKey(edit(Kind::Set, 4, 3.0, I::Smooth), problem)) << problem;

    const struct {
        Edit edit;
        const char* error;
    } refused[] = {
        {edit(Kind::Set, 4, 1.0, {}, 0, "no:such"), "no sync-tracks effect has a track named \"no:such\""},
        {edit(Kind::Set, -1, 1.0), "row -1 is not a row"},
        {edit(Kind::Set, 1ll << 31, 1.0), "is not a row"},
        {edit(Kind::Set, 2, std::nan("")), "not a finite 32-bit number"},
        {edit(Kind::Set, 2, 1e39), "not a finite 32-bit number"},
        {edit(Kind::Delete, 5), "has no key on row 5"},
        {edit(Kind::Move, 5, {}, {}, 9), "has no key on row 5"},
        {edit(Kind::Move, 4, {}, {}, -3), "to_row -3 is not a row"},
    };
    const std::vector<Demo::TrackKey> before = fileKeys();
    for (const auto& r : refused) {
        std::string error;
        const uint64_t revision = session.tracksRevision();
        EXPECT_FALSE(session.editTrackKey(r.edit, error)) << r.error;
        EXPECT_NE(error.find(r.error), std::string::npos) << error;
        EXPECT_EQ(session.tracksRevision(), revision);
    }
    EXPECT_EQ(fileKeys(), before);
    EXPECT_FLOAT_EQ(at(session, 0.25), 3.0f);

    // The page's messages: fields checked before the session sees them.
    using nlohmann::json;
    const json base = {{"cmd", "track-set-key"}, {"track", "camera:zoom"}, {"row", 6}, {"value", 0.5}};
    auto with = [&](json changes) {
        json m = base;
        for (auto& [k, v] : changes.items()) v.is_null() ? (void)m.erase(k) : (void)(m[k] = v);
        return m;
    };
    const struct {
        json message;
        const char* error;
    } messages[] = {
        {with({{"track", nullptr}}), "track-set-key: track (a name) is missing or not a string"},
        {with({{"row", 1.5}}), "track-set-key: row must be a whole number"},
        {with({{"row", "6"}}), "track-set-key: row (a whole number) is missing or not a number"},
        {with({{"value", nullptr}}), "track-set-key: value (a number) is missing"},
        {with({{"value", "x"}}), "track-set-key: value is not a number"},
        {with({{"interp", "cubic"}}), "track-set-key: interp is one of step, linear, smooth, ramp"},
        {with({{"cmd", "track-move-key"}}), "track-move-key: to_row (a whole number) is missing or not a number"},
    };
    for (const auto& m : messages) {
        const json reply = *lamina::studio::trackCommand(session, m.message);
        EXPECT_EQ(reply, (json{{"ok", false}, {"error", m.error}})) << m.message.dump();
    }
    EXPECT_EQ(fileKeys(), before);
    EXPECT_FALSE(lamina::studio::trackCommand(session, {{"cmd", "seek"}, {"time", 1}}));
    const json reply = *lamina::studio::trackCommand(session, with({{"interp", "ramp"}}));
    EXPECT_EQ(reply, (json{{"ok", true}, {"tracks_revision", session.tracksRevision()}}));
    EXPECT_EQ(fileKeys(), (std::vector<Demo::TrackKey>{{4, 3.0f, I::Smooth}, {6, 0.5f, I::Ramp}}));

    // Its own writes do not reload the show; a reload reads the file back to the same keys.
    const long reloads = session.reloadCount();
    const auto end = Clock::now() + std::chrono::milliseconds(400);
    while (Clock::now() < end) session.tick();
    EXPECT_EQ(session.reloadCount(), reloads);
    session.reload();
    EXPECT_FLOAT_EQ(at(session, 0.25), 3.0f);
    for (const auto& entry : fs::directory_iterator(folder / "data/sync"))
        EXPECT_EQ(entry.path().extension(), ".track") << entry.path();  // no temporary file left
}

// The studio's one history holds the TOML's edits and the track files' key edits in the order
// they were made: each undo and redo gives its own file the exact bytes it had (a file the
// first key made is removed again) and the channels play them at once. An undo of a track
// whose file changed on disk since is refused, and nothing changes.
TEST_F(EditorSession, UndoAndRedoGiveTheTrackFilesTheirBytesBack) {
    using nlohmann::json;
    using Bytes = std::optional<std::string>;
    using I = Demo::KeyInterpolation;
    lamina::LiveSession session;
    start(session, 0);
    const fs::path toml = folder / "show.toml";
    lamina::studio::ShowEditor history(toml.string(), "show.toml");
    lamina::studio::joinTrackHistory(history, session);
    const fs::path zoomFile = folder / "data/sync/camera-3Azoom.track";
    const fs::path fadeFile = folder / "data/sync/fade.track";
    auto bytesOf = [](const fs::path& path) -> Bytes {
        if (!fs::exists(path)) return std::nullopt;
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto trackBytes = [](std::vector<Demo::TrackKey> keys) {
        const std::vector<uint8_t> b = Demo::trackFileBytes(keys);
        return Bytes(std::string(b.begin(), b.end()));
    };
    auto key = [&](const char* track, int row, double value, const char* interp) {
        const json reply = *lamina::studio::trackCommand(
            session, {{"cmd", "track-set-key"}, {"track", track}, {"row", row}, {"value", value}, {"interp", interp}},
            &history);
        EXPECT_EQ(reply["ok"], true) << reply.dump();
    };
    // The TOML's edits as the studio carries them out: written, then reloaded at once.
    auto run = [&](json command) {
        json reply = history.run(command);
        if (history.wrote()) session.reload();
        return reply;
    };

    const Bytes toml0 = bytesOf(toml);
    key("camera:zoom", 8, 2.0, "linear");
    const Bytes zoom1 = bytesOf(zoomFile);
    EXPECT_EQ(zoom1, trackBytes({{8, 2.0f, I::Linear}}));
    ASSERT_EQ(run({{"cmd", "edit-event"}, {"event", 0}, {"duration", 50}, {"hash", lamina::sourceHash(*toml0)}})["ok"],
              true);
    const Bytes toml1 = bytesOf(toml);
    ASSERT_NE(toml1, toml0);
    key("camera:zoom", 16, 6.0, "step");
    const Bytes zoom2 = bytesOf(zoomFile);
    EXPECT_EQ(zoom2, trackBytes({{8, 2.0f, I::Linear}, {16, 6.0f, I::Step}}));
    key("fade", 4, 0.5, "step");
    const Bytes fade1 = bytesOf(fadeFile);
    EXPECT_EQ(fade1, trackBytes({{4, 0.5f, I::Step}}));
    EXPECT_EQ(history.undoSteps(), 4u);

    // Each state: the three files' bytes, and what the two channels play.
    const struct {
        const char* cmd;
        Bytes toml, zoom, fade;
        std::vector<Demo::TrackKey> zoomKeys, fadeKeys;
    } states[] = {
        {"undo", toml1, zoom2, std::nullopt, {{8, 2.0f, I::Linear}, {16, 6.0f, I::Step}}, {}},
        {"undo", toml1, zoom1, std::nullopt, {{8, 2.0f, I::Linear}}, {}},
        {"undo", toml0, zoom1, std::nullopt, {{8, 2.0f, I::Linear}}, {}},
        {"undo", toml0, std::nullopt, std::nullopt, {}, {}},
        {"redo", toml0, zoom1, std::nullopt, {{8, 2.0f, I::Linear}}, {}},
        {"redo", toml1, zoom1, std::nullopt, {{8, 2.0f, I::Linear}}, {}},
        {"redo", toml1, zoom2, std::nullopt, {{8, 2.0f, I::Linear}, {16, 6.0f, I::Step}}, {}},
        {"redo", toml1, zoom2, fade1, {{8, 2.0f, I::Linear}, {16, 6.0f, I::Step}}, {{4, 0.5f, I::Step}}},
    };
    session.seek(2.5);  // row 20: after every key
    for (const auto& state : states) {
        SCOPED_TRACE(std::string(state.cmd) + " to " + std::to_string(&state - states));
        const uint64_t revision = session.tracksRevision();
        const json reply = run({{"cmd", state.cmd}});
        ASSERT_EQ(reply["ok"], true) << reply.dump();
        // A TOML step answers with its hash, a track's with its name, and moves the tracks'
        // revision once.
        const bool trackStep = &state - states != 2 && &state - states != 5;
        EXPECT_EQ(reply.contains("track"), trackStep);
        EXPECT_EQ(reply.contains("hash"), !trackStep);
        if (trackStep) EXPECT_EQ(session.tracksRevision(), revision + 1);
        EXPECT_EQ(bytesOf(toml), state.toml);
        EXPECT_EQ(bytesOf(zoomFile), state.zoom);
        EXPECT_EQ(bytesOf(fadeFile), state.fade);
        Demo::SyncTrack zoom, fade;
        zoom.setKeys(state.zoomKeys);
        fade.setKeys(state.fadeKeys);
        // The frame on screen already plays the keys; so does one sought to.
        EXPECT_FLOAT_EQ(session.system().syncChannels[firstTrack], float(zoom.valueAt(session.time() * 8)));
        EXPECT_FLOAT_EQ(session.system().syncChannels[firstTrack + 1], float(fade.valueAt(session.time() * 8)));
        EXPECT_FLOAT_EQ(at(session, 1.5), float(zoom.valueAt(12)));
        EXPECT_FLOAT_EQ(at(session, 1.5, firstTrack + 1), float(fade.valueAt(12)));
        session.seek(2.5);
    }
    EXPECT_EQ(run({{"cmd", "redo"}}), (json{{"ok", false}, {"error", "redo: nothing to redo"}}));

    // The fade file saved from elsewhere: its undo is refused, naming it, and the saved bytes,
    // the history and what plays stay.
    const Bytes saved = trackBytes({{0, 9.0f, I::Step}});
    std::ofstream(fadeFile, std::ios::binary | std::ios::trunc) << *saved;
    const json refused = run({{"cmd", "undo"}});
    EXPECT_EQ(refused["ok"], false);
    EXPECT_EQ(refused["stale"], true);
    EXPECT_NE(refused["error"].get<std::string>().find("\"fade\""), std::string::npos) << refused.dump();
    EXPECT_NE(refused["error"].get<std::string>().find("changed on disk"), std::string::npos) << refused.dump();
    EXPECT_EQ(bytesOf(fadeFile), saved);
    EXPECT_EQ(bytesOf(zoomFile), zoom2);
    EXPECT_EQ(history.undoSteps(), 4u);
    EXPECT_EQ(history.redoSteps(), 0u);

    // A key edit after undos is a new step: nothing is left to redo.
    std::ofstream(fadeFile, std::ios::binary | std::ios::trunc) << *fade1;
    ASSERT_EQ(run({{"cmd", "undo"}})["ok"], true);
    EXPECT_EQ(history.redoSteps(), 1u);
    key("camera:zoom", 2, 1.0, "step");
    EXPECT_EQ(history.redoSteps(), 0u);
    ASSERT_EQ(run({{"cmd", "undo"}})["ok"], true);
    EXPECT_EQ(bytesOf(zoomFile), zoom2);
}

// A sync editor takes no keys from the demo: while one is connected the studio's key edits
// are refused, saying why, and neither the file nor what plays changes; its own keys move
// the tracks' revision. Once it has gone the studio edits again; an undo of that edit is refused
// once the editor is back.
TEST_F(EditorSession, StudioKeyEditsAreRefusedWhileAnEditorIsConnected) {
    FakeEditor editor;
    lamina::LiveSession session;
    start(session, editor.port);
    ASSERT_TRUE(editor.accept(session));
    editor.handshake(session, 2);
    const uint64_t revision = session.tracksRevision();
    editor.send(setKey(0, 0, 4.0f, 0));
    editor.tickFor(session, 0.1);
    EXPECT_EQ(session.tracksRevision(), revision + 1);

    lamina::LiveSession::TrackKeyEdit edit;
    edit.track = "camera:zoom";
    edit.row = 0;
    edit.value = 9.0;
    std::string error;
    EXPECT_FALSE(session.editTrackKey(edit, error));
    EXPECT_NE(error.find("the sync editor at 127.0.0.1:" + std::to_string(editor.port)), std::string::npos) << error;
    EXPECT_NE(error.find("takes no keys from the demo"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder / "data/sync/camera-3Azoom.track"));
    EXPECT_EQ(at(session, 1.0), 4.0f);
    EXPECT_EQ(session.tracksRevision(), revision + 1);
    // The page sees the editor's keys and is told the same through its command.
    const nlohmann::json tracks = lamina::studio::tracksJson(session);
    EXPECT_EQ(tracks["editor"], true);
    EXPECT_EQ(tracks["tracks"][0]["name"], "camera:zoom");
    EXPECT_EQ(tracks["tracks"][0]["keys"], nlohmann::json::parse(R"([{"row":0,"value":4,"interp":"step"}])"));
    const nlohmann::json reply = *lamina::studio::trackCommand(
        session, {{"cmd", "track-set-key"}, {"track", "camera:zoom"}, {"row", 0}, {"value", 9}});
    EXPECT_EQ(reply["ok"], false);
    EXPECT_EQ(reply["error"], "track-set-key: " + error);
    EXPECT_EQ(at(session, 1.0), 4.0f);

    editor.hangUp();
    editor.tickFor(session, 0.2);
    ASSERT_FALSE(session.editorConnected());
    ASSERT_TRUE(session.editTrackKey(edit, error)) << error;
    EXPECT_EQ(at(session, 1.0), 9.0f);
    std::vector<Demo::TrackKey> keys;
    ASSERT_TRUE(Demo::readTrackFile((folder / "data/sync/camera-3Azoom.track").string(), keys, error)) << error;
    EXPECT_EQ(keys, (std::vector<Demo::TrackKey>{{0, 9.0f, Demo::KeyInterpolation::Step}}));
    // A reload keeps the keys the demo holds for the editor, the studio's among them.
    session.reload();
    EXPECT_EQ(at(session, 1.0), 9.0f);

    // An undo of a key edit is refused as the edit would be while the editor is back.
    lamina::studio::ShowEditor history((folder / "show.toml").string(), "show.toml");
    lamina::studio::joinTrackHistory(history, session);
    const nlohmann::json set = *lamina::studio::trackCommand(
        session, {{"cmd", "track-set-key"}, {"track", "camera:zoom"}, {"row", 0}, {"value", 5}}, &history);
    ASSERT_EQ(set["ok"], true) << set.dump();
    std::vector<Demo::TrackKey> edited;
    ASSERT_TRUE(Demo::readTrackFile((folder / "data/sync/camera-3Azoom.track").string(), edited, error)) << error;
    ASSERT_TRUE(editor.accept(session));
    editor.handshake(session, 2);
    ASSERT_TRUE(session.editorConnected());
    const nlohmann::json undo = history.run({{"cmd", "undo"}});
    EXPECT_EQ(undo["ok"], false);
    EXPECT_NE(undo["error"].get<std::string>().find("takes no keys from the demo"), std::string::npos) << undo.dump();
    EXPECT_EQ(history.undoSteps(), 1u);
    ASSERT_TRUE(Demo::readTrackFile((folder / "data/sync/camera-3Azoom.track").string(), keys, error)) << error;
    EXPECT_EQ(keys, edited);
}
