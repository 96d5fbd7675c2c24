// The studio's edits of the show's TOML through the real server: a headless live session with
// the studio on it, polled by the test's main thread as `lamina live` polls it, and a client
// thread that sends the edits and reads the file the server wrote.
#include "studio/studio_link.h"

#include "live/live_session.h"
#include "live/script_names.h"

#include "studio_client.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using nlohmann::json;
using studio_test::RequestParts;
using studio_test::WsClient;
using studio_test::httpRequest;
namespace http = studio_test::http;

namespace {

// 120 beats a minute: a beat is 0.5 s.
const std::string fixture = R"(# The fixture show.
tempo = 120

[[effect]]
name = "bg"
type = "clear-colour"

[[effect]]
name = "flash"
type = "fade"

[[effect]]
name = "tracks"
type = "sync-tracks"
text = ["Track=fade"]

# The background, dark blue.
[[event]]
name = "sky"
effect = "bg"
start = 0.0
duration = 20.0
layer = 1
colour = [0.1, 0.20, 0.3, 1.0]   # rgba

[[event]]
effect = "flash"
start = 2.0
duration = 1.5
layer = 12
alpha = 0.5

# The flash fades out.
[[animator]]
event = 1
param = "alpha"
base = 1.0
scale = 1.0
[animator.curve]
mode = 2
edge = 0.0
keys = [[0.0, 1.0], [1.5, 0.0]]

[[marker]]
name = "drop"
time = 2.0
)";

// The fixture with `from` replaced by `to` (once; it must be there).
std::string edited(std::initializer_list<std::pair<const char*, const char*>> changes) {
    std::string text = fixture;
    for (const auto& [from, to] : changes) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, std::strlen(from), to);
    }
    return text;
}

class StudioEdits : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("lamina-studio-edit-" + std::to_string(::getpid()));
        fs::create_directories(folder / "data");
        toml = folder / "show.toml";
        writeBytes(fixture);
        lamina::LiveOptions options;
        options.tomlPath = toml.string();
        options.headless = true;
        options.paused = true;
        options.useCache = false;
        std::string error;
        ASSERT_TRUE(session.start(options, error)) << error;
        lamina::studio::StudioOptions studio;
        std::random_device random;
        studio.port = uint16_t(20000 + random() % 30000);
        link = std::make_unique<lamina::studio::StudioLink>();
        ASSERT_TRUE(link->start(session, studio, error)) << error;
        const std::string url = link->url();
        token = url.substr(url.find("#token=") + 7);
        port = link->server().port();
    }
    void TearDown() override {
        link.reset();
        fs::remove_all(folder);
    }

    // The file replaced whole, as an editor saves it.
    void writeBytes(const std::string& bytes) {
        const fs::path partial = folder / ".show.toml.partial";
        std::ofstream(partial, std::ios::binary) << bytes;
        fs::rename(partial, toml);
    }
    std::string fileBytes() const {
        std::ifstream in(toml, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Back to the fixture, reloaded, with a fresh history.
    void reset() {
        writeBytes(fixture);
        session.reload();
        link = std::make_unique<lamina::studio::StudioLink>();
        lamina::studio::StudioOptions studio;
        studio.port = port;
        std::string error;
        ASSERT_TRUE(link->start(session, studio, error)) << error;
        const std::string url = link->url();
        token = url.substr(url.find("#token=") + 7);
        port = link->server().port();
    }

    // Runs client on its own thread while this one turns the session's loop. A client that
    // hangs fails the test: the server goes, which ends its blocking reads.
    void withClient(const std::function<void(WsClient&)>& client) {
        std::atomic<bool> done{false};
        std::thread thread([&] {
            WsClient ws;
            if (ws.connect(port, "/ws?token=" + token)) {
                ws.nextReply();  // the hello
                client(ws);
                ws.close();
            } else {
                ADD_FAILURE() << "no WebSocket";
            }
            done = true;
        });
        const auto watchdog = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done && std::chrono::steady_clock::now() < watchdog) {
            link->poll();
            session.tick();
            link->afterTurn();
        }
        if (!done) {
            ADD_FAILURE() << "the client hung";
            link.reset();
        }
        thread.join();
    }
    json get(const std::string& path) {
        json body;
        std::atomic<bool> done{false};
        std::thread thread([&] {
            const auto answer = httpRequest(port, RequestParts(http::verb::get, path + "?token=" + token));
            body = answer.status == 200 ? json::parse(answer.body, nullptr, false) : json(answer.status);
            done = true;
        });
        while (!done) {
            link->poll();
            session.tick();
            link->afterTurn();
        }
        thread.join();
        return body;
    }

    fs::path folder, toml;
    lamina::LiveSession session;
    std::unique_ptr<lamina::studio::StudioLink> link;
    std::string token;
    uint16_t port = 0;
};

// Each edit changes the characters of what it changes, or adds or removes whole tables, and
// nothing else; the session plays the new text at once.
TEST_F(StudioEdits, EachEditWritesOnlyWhatItChanges) {
    const struct {
        const char* what;
        json command;
        std::string expected;
    } cases[] = {
        {"one element", {{"cmd", "edit-param"}, {"event", 0}, {"param", "colour[2]"}, {"value", 0.35}},
         edited({{"0.3, 1.0]   # rgba", "0.35, 1.0]   # rgba"}})},
        {"a whole vector: only the element that changes", {{"cmd", "edit-param"}, {"event", 0}, {"param", "colour"},
                                                            {"value", {0.1, 0.2, 0.5, 1}}},
         edited({{"0.3, 1.0]", "0.5, 1.0]"}})},
        {"a parameter not written yet", {{"cmd", "edit-param"}, {"event", 1}, {"param", "length"}, {"value", 4}},
         edited({{"alpha = 0.5\n", "alpha = 0.5\nlength = 4.0\n"}})},
        {"moved by one beat and a layer up", {{"cmd", "move-events"}, {"events", {1}}, {"by", 0.5}, {"layers", 1}},
         edited({{"start = 2.0\nduration = 1.5\nlayer = 12", "start = 2.5\nduration = 1.5\nlayer = 13"}})},
        {"a duration", {{"cmd", "edit-event"}, {"event", 0}, {"duration", 30}},
         edited({{"duration = 20.0", "duration = 30.0"}})},
        {"an event added after the last of its layer and its animator",
         {{"cmd", "add-event"}, {"effect", "flash"}, {"start", 4}, {"duration", 1}, {"layer", 12}},
         edited({{"[1.5, 0.0]]\n", "[1.5, 0.0]]\n\n[[event]]\neffect = \"flash\"\nstart = 4.0\nduration = 1.0\nlayer = 12\n"}})},
        {"an event added before another: the animator's index follows",
         {{"cmd", "add-event"}, {"effect", 0}, {"start", 1}, {"duration", 2}, {"layer", 1}},
         edited({{"# rgba\n", "# rgba\n\n[[event]]\neffect = \"bg\"\nstart = 1.0\nduration = 2.0\nlayer = 1\n"},
                 {"event = 1", "event = 2"}})},
        {"an event copied with its animator", {{"cmd", "duplicate-event"}, {"event", 1}},
         edited({{"[1.5, 0.0]]\n", "[1.5, 0.0]]\n\n[[event]]\neffect = \"flash\"\nstart = 2.0\nduration = 1.5\nlayer = 12\n"
                                   "alpha = 0.5\n\n[[animator]]\nevent = 2\nparam = \"alpha\"\nbase = 1.0\nscale = 1.0\n"
                                   "[animator.curve]\nmode = 2\nedge = 0.0\nkeys = [[0.0, 1.0], [1.5, 0.0]]\n"}})},
        {"a named event copied to another time", {{"cmd", "duplicate-event"}, {"event", 0}, {"start", 5}},
         edited({{"# rgba\n", "# rgba\n\n[[event]]\nname = \"sky-2\"\neffect = \"bg\"\nstart = 5.0\nduration = 20.0\n"
                              "layer = 1\ncolour = [0.1, 0.20, 0.3, 1.0]   # rgba\n"},
                 {"event = 1", "event = 2"}})},
        {"an event removed with its comment: the animator's index follows", {{"cmd", "delete-event"}, {"event", 0}},
         edited({{"# The background, dark blue.\n[[event]]\nname = \"sky\"\neffect = \"bg\"\nstart = 0.0\nduration = 20.0\n"
                  "layer = 1\ncolour = [0.1, 0.20, 0.3, 1.0]   # rgba\n\n",
                  ""},
                 {"event = 1", "event = 0"}})},
        {"an event removed with its animator", {{"cmd", "delete-event"}, {"event", 1}},
         edited({{"[[event]]\neffect = \"flash\"\nstart = 2.0\nduration = 1.5\nlayer = 12\nalpha = 0.5\n\n"
                  "# The flash fades out.\n[[animator]]\nevent = 1\nparam = \"alpha\"\nbase = 1.0\nscale = 1.0\n"
                  "[animator.curve]\nmode = 2\nedge = 0.0\nkeys = [[0.0, 1.0], [1.5, 0.0]]\n\n",
                  ""}})},
        {"a curve key moved", {{"cmd", "edit-curve"}, {"animator", 0}, {"keys", {{0, 1}, {1.5, 0.25}}}},
         edited({{"[1.5, 0.0]]", "[1.5, 0.25]]"}})},
        {"a curve key removed", {{"cmd", "edit-curve"}, {"animator", 0}, {"keys", {{0, 1}}}},
         edited({{"[[0.0, 1.0], [1.5, 0.0]]", "[[0.0, 1.0]]"}})},
        {"a text line added", {{"cmd", "edit-text"}, {"effect", 2}, {"text", {"Track=fade", "Track=glow"}}},
         edited({{"[\"Track=fade\"]", "[\"Track=fade\", \"Track=glow\"]"}})},
        {"a marker added", {{"cmd", "add-marker"}, {"name", "end"}, {"time", 19.5}},
         edited({{"time = 2.0\n", "time = 2.0\n\n[[marker]]\nname = \"end\"\ntime = 19.5\n"}})},
        {"a marker renamed and moved", {{"cmd", "edit-marker"}, {"marker", 0}, {"name", "drop!"}, {"time", 2.5}},
         edited({{"\"drop\"\ntime = 2.0", "\"drop!\"\ntime = 2.5"}})},
        {"a marker removed", {{"cmd", "delete-marker"}, {"marker", 0}},
         edited({{"\n\n[[marker]]\nname = \"drop\"\ntime = 2.0\n", "\n"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        json command = c.command;
        command["hash"] = lamina::sourceHash(fixture);
        json reply;
        withClient([&](WsClient& ws) { reply = ws.command(command); });
        EXPECT_EQ(reply.value("ok", false), true) << reply.dump();
        EXPECT_EQ(fileBytes(), c.expected);
        EXPECT_EQ(reply.value("hash", ""), lamina::sourceHash(c.expected));
        EXPECT_EQ(session.sourceHash(), lamina::sourceHash(c.expected));
    }
}

// The frame after an edit has the new colour, and the show's data the new hash and markers.
TEST_F(StudioEdits, TheNextFrameShowsTheEdit) {
    auto blue = [&] {
        std::vector<uint8_t> rgb;
        EXPECT_TRUE(session.readShownFrame(8, 6, rgb));
        return rgb.size() >= 3 ? int(rgb[2]) : -1;
    };
    // Within the background's event.
    session.seek(1.0);
    session.tick();
    EXPECT_NEAR(blue(), 0.3 * 255, 1.5);
    json show = get("/api/show");
    EXPECT_EQ(show["source_hash"], lamina::sourceHash(fixture));
    EXPECT_EQ(show["markers"].dump(), R"([{"index":0,"name":"drop","time":2}])");
    withClient([&](WsClient& ws) {
        const json reply = ws.command({{"cmd", "edit-param"}, {"event", 0}, {"param", "colour[2]"}, {"value", 0.8},
                                       {"hash", lamina::sourceHash(fixture)}});
        EXPECT_TRUE(reply.value("ok", false)) << reply.dump();
    });
    EXPECT_NEAR(blue(), 0.8 * 255, 1.5);
    show = get("/api/show");
    EXPECT_EQ(show["source_hash"], lamina::sourceHash(fileBytes()));
    const json status = get("/api/status");
    EXPECT_EQ(status["source_hash"], lamina::sourceHash(fileBytes()));
}

// Nothing is written when an edit is refused: a stale hash, a text that would not compile, a
// command that names nothing.
TEST_F(StudioEdits, RefusedEditsWriteNothing) {
    const std::string saved = edited({{"alpha = 0.5", "alpha = 0.75"}});
    const struct {
        const char* what;
        json command;
        const char* error;
        bool stale;
    } cases[] = {
        {"made against another text", {{"cmd", "edit-param"}, {"event", 0}, {"param", "alpha"}, {"value", 1}, {"hash", "0123456789abcdef"}},
         "show.toml changed on disk since the page read it", true},
        {"made before the user saved", {{"cmd", "edit-event"}, {"event", 1}, {"start", 3}, {"hash", lamina::sourceHash(fixture)}},
         "show.toml changed on disk", true},
        {"does not compile", {{"cmd", "edit-text"}, {"effect", 2}, {"text", {"Rows Per Beat=0"}}},
         "show.toml:", false},
        {"no such event", {{"cmd", "edit-param"}, {"event", 9}, {"param", "alpha"}, {"value", 1}},
         "edit-param: there is no event 9", false},
        {"no such parameter", {{"cmd", "edit-param"}, {"event", 1}, {"param", "colour[3]"}, {"value", 1}},
         "edit-param: \"colour\" has 3 elements", false},
        {"no such layer", {{"cmd", "edit-event"}, {"event", 1}, {"layer", 16}}, "edit-event: layers are 0 to 15", false},
        {"a line break in a text line", {{"cmd", "edit-text"}, {"effect", 2}, {"text", {"Track=a\nTrack=b"}}},
         "edit-text: a line of text holds no line break", false},
        {"an absolute path", {{"cmd", "edit-text"}, {"effect", 2}, {"text", {"Track=/etc/passwd"}}},
         "edit-text: \"Track=/etc/passwd\" names a file outside the show's folder", false},
        {"a step out of the folder", {{"cmd", "edit-text"}, {"effect", 2}, {"text", {"Track=fade", "Track=data/../../x"}}},
         "edit-text: \"Track=data/../../x\" names a file outside the show's folder", false},
        {"a home folder", {{"cmd", "edit-text"}, {"effect", 2}, {"text", {"Track=~/x"}}},
         "edit-text: \"Track=~/x\" names a file outside", false},
        {"no hash", {{"cmd", "delete-marker"}, {"marker", 0}, {"hash", nullptr}}, "delete-marker: hash", false},
    };
    writeBytes(saved);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json command = c.command;
        if (!command.contains("hash")) command["hash"] = lamina::sourceHash(saved);
        if (command["hash"].is_null()) command.erase("hash");
        json reply;
        withClient([&](WsClient& ws) { reply = ws.command(command); });
        EXPECT_EQ(reply.value("ok", true), false);
        EXPECT_EQ(reply.value("stale", false), c.stale);
        EXPECT_EQ(reply.value("error", "").rfind(c.error, 0), 0u) << reply.dump();
        EXPECT_EQ(fileBytes(), saved);
    }
    // Saved so that it does not compile: the refusal says so, and the file stays.
    writeBytes("tempo = = 1\n");
    json reply;
    withClient([&](WsClient& ws) {
        reply = ws.command({{"cmd", "edit-event"}, {"event", 1}, {"start", 3}, {"hash", lamina::sourceHash(saved)}});
    });
    EXPECT_EQ(reply.value("stale", false), true);
    EXPECT_EQ(reply.value("error", "").rfind("show.toml changed on disk since the page read it and does not compile: "
                                             "show.toml:1: ",
                                             0),
              0u)
        << reply.dump();
    EXPECT_EQ(fileBytes(), "tempo = = 1\n");
}

// Undo gives back the exact bytes, a gesture's edits are one step, and an undo made after the
// file changed on disk is refused like any edit.
TEST_F(StudioEdits, UndoAndRedoRestoreTheExactBytes) {
    const std::string dragged = edited({{"0.3, 1.0]", "0.5, 1.0]"}});
    const std::string moved = edited({{"0.3, 1.0]", "0.5, 1.0]"}, {"start = 2.0", "start = 2.5"}});
    withClient([&](WsClient& ws) {
        std::string hash = lamina::sourceHash(fixture);
        for (double value : {0.4, 0.45, 0.5}) {
            const json reply = ws.command({{"cmd", "edit-param"}, {"event", 0}, {"param", "colour[2]"},
                                           {"value", value}, {"gesture", "drag-1"}, {"hash", hash}});
            hash = reply.value("hash", "");
        }
        EXPECT_EQ(fileBytes(), dragged);
        json reply = ws.command({{"cmd", "move-events"}, {"events", {1}}, {"by", 0.5}, {"hash", hash}});
        EXPECT_EQ(reply["undo"], 2);
        EXPECT_EQ(fileBytes(), moved);

        const struct {
            const char* cmd;
            const std::string* expected;  // null: refused
        } steps[] = {{"undo", &dragged}, {"undo", &fixture}, {"undo", nullptr}, {"redo", &dragged},
                     {"redo", &moved},   {"redo", nullptr},  {"undo", &dragged}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.cmd);
            const std::string before = fileBytes();
            reply = ws.command({{"cmd", step.cmd}});
            EXPECT_EQ(reply.value("ok", false), step.expected != nullptr) << reply.dump();
            EXPECT_EQ(fileBytes(), step.expected ? *step.expected : before);
            if (step.expected) {
                EXPECT_EQ(reply.value("hash", ""), lamina::sourceHash(*step.expected));
            }
        }
    });
    EXPECT_EQ(session.sourceHash(), lamina::sourceHash(dragged));

    const std::string saved = dragged + "# saved by hand\n";
    writeBytes(saved);
    withClient([&](WsClient& ws) {
        for (const char* cmd : {"undo", "redo"}) {
            const json reply = ws.command({{"cmd", cmd}});
            EXPECT_EQ(reply.value("stale", false), true) << reply.dump();
        }
    });
    EXPECT_EQ(fileBytes(), saved);
}

// The inspector's data: named parameters with kinds, ranges and what animators drive.
TEST_F(StudioEdits, EventDataNamesParametersAndAnimators) {
    const json sky = get("/api/event/0");
    EXPECT_EQ(sky["name"], "sky");
    EXPECT_EQ(sky["source_hash"], lamina::sourceHash(fixture));
    EXPECT_EQ(sky["effect"]["type_name"], "clear-colour");
    EXPECT_EQ(sky["params"].dump(),
              R"([{"animated":[false,false,false,false],"kind":"colour","max":1.0,"min":0.0,"name":"colour","size":4,)"
              R"("step":0.01,"value":[0.1,0.2,0.3,1]}])");
    const json flash = get("/api/event/1");
    ASSERT_EQ(flash["params"].size(), 3u);
    EXPECT_EQ(flash["params"][1]["name"], "alpha");
    EXPECT_EQ(flash["params"][1]["animated"].dump(), "[true]");
    EXPECT_EQ(flash["params"][2]["kind"], "time");
    EXPECT_EQ(flash["animators"].dump(),
              R"([{"element":0,"has_curve":true,"index":0,"param":"alpha","param_name":"alpha"}])");
    EXPECT_EQ(get("/api/event/2"), json(404));
    EXPECT_EQ(get("/api/event/x"), json(404));

    // The text lines as the TOML writes them, not with the tempo the compiler adds.
    writeBytes(fixture + "\n[[event]]\neffect = \"tracks\"\nstart = 0.0\nduration = 20.0\nlayer = 0\n");
    session.reload();
    const json tracks = get("/api/event/2");
    EXPECT_EQ(tracks["effect"]["text"].dump(), R"(["Track=fade"])");
    // The keys its type reads, from the table the compiler checks texts against.
    std::vector<std::string> keys;
    for (const json& key : tracks["effect"]["text_keys"]) keys.push_back(key["key"]);
    EXPECT_NE(std::find(keys.begin(), keys.end(), "Track"), keys.end()) << tracks["effect"]["text_keys"].dump();
    EXPECT_EQ(tracks["effect"]["text_keys"][0].count("file"), 1u);
    EXPECT_EQ(tracks["params"].dump(), "[]");
}

}  // namespace
