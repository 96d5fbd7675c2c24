// The studio server as a browser or a script meets it: the test thread polls the server, as the
// live loop does, while a client thread talks to it with Beast's blocking HTTP and WebSocket.
#include "studio_server.h"
#include "live/session_command.h"

#include "studio_client.h"
#include "studio_pictures.h"
#include "page_files.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

using namespace lamina::studio;
using nlohmann::json;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using studio_test::DecodedPicture;
using studio_test::decodeJpeg;
using studio_test::gradient;

namespace {

using studio_test::Answer;
using studio_test::RequestParts;
using studio_test::WsClient;
using studio_test::httpRequest;
using studio_test::text;

// A frame message split into its header and its JPEG.
struct FrameParts {
    json header;
    std::string jpeg;
};
FrameParts splitFrame(const std::string& message) {
    if (message.size() < 4) return {};
    const uint32_t n = uint32_t(uint8_t(message[0])) | uint32_t(uint8_t(message[1])) << 8 |
                       uint32_t(uint8_t(message[2])) << 16 | uint32_t(uint8_t(message[3])) << 24;
    if (n > message.size() - 4) return {};
    return {json::parse(message.substr(4, n), nullptr, false), message.substr(4 + n)};
}

class StudioServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        options.port = uint16_t(20000 + random() % 30000);
        options.maxFramesPerSecond = 1e6;  // frames wait for acknowledgements, not for the clock
    }

    void startServer() {
        StudioHandlers handlers;
        handlers.command = [this](const json& command) -> json {
            commands.push_back(command);
            // The session's parser knows the commands; the server only passes them on.
            if (const lamina::LiveCommandLine parsed = lamina::parseStudioCommand(command); !parsed.command)
                return {{"ok", false}, {"error", parsed.error}};
            if (command["cmd"] == "seek" && command["time"].get<double>() > 220)
                return {{"ok", false}, {"error", "seek: past the show's end"}};
            return {{"ok", true}, {"seen", command["cmd"]}};
        };
        handlers.api = [](const std::string& name) -> ApiResponse {
            if (name == "status") return {200, "application/json", "{\"time\":12.5}"};
            if (name == "spectrogram.png") return {200, "image/png", "PNGBYTES"};
            return {404, "application/json", ""};
        };
        server = std::make_unique<StudioServer>();
        std::string error;
        ASSERT_TRUE(server->start(options, handlers, error)) << error;
        port = server->port();
        const std::string url = server->url();
        token = url.substr(url.find("#token=") + 7);
        ownHost = "127.0.0.1:" + std::to_string(port);
    }

    // Runs client on its own thread while this one polls the server and calls onTurn after
    // each poll. A client that hangs is a failure: the server then goes, closing its sockets,
    // which ends the client's blocking calls.
    void withClient(const std::function<void()>& client) {
        std::atomic<bool> done{false};
        std::thread thread([&] {
            client();
            done = true;
        });
        const auto watchdog = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done) {
            server->poll();
            if (onTurn) onTurn();
            clientsOpen = server->clientCount();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (std::chrono::steady_clock::now() > watchdog) {
                ADD_FAILURE() << "the client did not finish";
                server.reset();
                break;
            }
        }
        thread.join();
    }

    void waitForClients(size_t count) {
        while (clientsOpen != count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::string withToken(const std::string& path) const { return path + "?token=" + token; }

    StudioOptions options;
    std::unique_ptr<StudioServer> server;
    uint16_t port = 0;
    std::string token, ownHost;
    std::vector<json> commands;  // as the handler saw them, on the polling thread
    std::function<void()> onTurn;
    std::atomic<size_t> clientsOpen{0};
};

}  // namespace

TEST_F(StudioServerTest, ListensOnLoopbackWithAFreshTokenAndTakesTheNextFreePort) {
    startServer();
    EXPECT_GE(port, options.port);
    EXPECT_EQ(server->url(), "http://127.0.0.1:" + std::to_string(port) + "/#token=" + token);
    EXPECT_EQ(token.size(), 64u);

    StudioServer second;
    std::string error;
    StudioOptions same = options;
    same.port = port;
    ASSERT_TRUE(second.start(same, {}, error)) << error;
    EXPECT_GT(second.port(), port);
    EXPECT_NE(second.url(), server->url());

    StudioServer open;
    StudioOptions everyone = options;
    everyone.host = "0.0.0.0";
    EXPECT_FALSE(open.start(everyone, {}, error));
    EXPECT_NE(error.find("not a loopback address"), std::string::npos) << error;
}

TEST_F(StudioServerTest, PageFilesNeedNoTokenAndEveryAnswerCarriesTheSecurityHeaders) {
    startServer();
    withClient([&] {
        const PageFile* index = findPageFile("/index.html");
        ASSERT_TRUE(index);
        Answer root = httpRequest(port, {http::verb::get, "/"});
        EXPECT_EQ(root.status, 200u);
        EXPECT_EQ(root.body, std::string(reinterpret_cast<const char*>(index->bytes), index->size));
        for (const PageFile& file : pageFiles()) {
            Answer answer = httpRequest(port, {http::verb::get, file.path});
            EXPECT_EQ(answer.status, 200u) << file.path;
            EXPECT_EQ(answer.header(http::field::content_type), file.contentType) << file.path;
            EXPECT_EQ(answer.body.size(), file.size) << file.path;
        }
        const std::string localhost = "localhost:" + std::to_string(port);
        const struct { RequestParts request; std::string socketHost; } cases[] = {
            {{http::verb::get, "/"}, ownHost},
            {{http::verb::get, "/studio.css", {{http::field::host, localhost}}}, localhost},
            {{http::verb::get, withToken("/api/status")}, ownHost},
            {{http::verb::get, "/api/status"}, ownHost},  // refused, with the same headers
        };
        for (const auto& c : cases) {
            Answer answer = httpRequest(port, c.request);
            const std::string csp = answer.header("Content-Security-Policy");
            EXPECT_NE(csp.find("default-src 'none'; script-src 'self'"), std::string::npos) << csp;
            EXPECT_NE(csp.find("connect-src 'self' ws://" + c.socketHost + ";"), std::string::npos) << csp;
            EXPECT_EQ(answer.header("X-Frame-Options"), "DENY");
            EXPECT_EQ(answer.header("Referrer-Policy"), "no-referrer");
            EXPECT_EQ(answer.header("X-Content-Type-Options"), "nosniff");
            EXPECT_EQ(answer.header("Cache-Control"), "no-store");
            EXPECT_EQ(answer.headers.find("Access-Control-Allow-Origin"), answer.headers.end());
        }
    });
}

TEST_F(StudioServerTest, RefusalsGetTheirStatusAndTheServerAnswersOnAfterEach) {
    options.maxMessageBytes = 4096;
    startServer();
    const std::string foreignHost = "evil.example:" + std::to_string(port);
    const std::string ownOrigin = "http://" + ownHost;
    const std::string tokenBody = json{{"token", token}}.dump();
    const std::string wrongToken(64, '0');
    const std::string ownCookie = "lamina_studio_" + std::to_string(port) + "=";

    // A WebSocket upgrade as a browser sends it (Beast's client keeps a refusal's answer to
    // itself), with the Host and Origin given.
    auto upgrade = [&](std::string target, std::string host, std::string origin) {
        RequestParts parts{http::verb::get, target,
                           {{http::field::upgrade, "websocket"},
                            {http::field::connection, "Upgrade"},
                            {http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ=="},
                            {http::field::sec_websocket_version, "13"}}};
        if (!host.empty()) parts.headers.push_back({http::field::host, host});
        if (!origin.empty()) parts.headers.push_back({http::field::origin, origin});
        return [=]() { return httpRequest(port, parts); };
    };
    auto plain = [&](RequestParts parts) { return [=]() { return httpRequest(port, parts); }; };
    using V = http::verb;
    const struct { const char* what; std::function<Answer()> attempt; unsigned status; } cases[] = {
        {"no token", plain({V::get, "/api/status"}), 401},
        {"a wrong token", plain({V::get, "/api/status?token=" + wrongToken}), 401},
        {"a wrong cookie", plain({V::get, "/api/status", {{http::field::cookie, ownCookie + wrongToken}}}), 401},
        {"a foreign Host on the API", plain({V::get, withToken("/api/status"), {{http::field::host, foreignHost}}}), 421},
        {"a foreign Host on a page file", plain({V::get, "/index.html", {{http::field::host, foreignHost}}}), 421},
        {"a foreign Host on POST /session",
         plain({V::post, "/session", {{http::field::host, foreignHost}}, tokenBody}), 421},
        {"a foreign Origin on POST /session",
         plain({V::post, "/session", {{http::field::origin, "http://evil.example"}}, tokenBody}), 403},
        {"a foreign Origin by port on POST /session",
         plain({V::post, "/session", {{http::field::origin, "http://127.0.0.1:1"}}, tokenBody}), 403},
        {"a wrong token for the cookie", plain({V::post, "/session", {}, json{{"token", wrongToken}}.dump()}), 403},
        {"the cookie asked for by GET", plain({V::get, "/session?token=" + token}), 405},
        {"another method on the API", plain({V::put, withToken("/api/status"), {}, "{}"}), 405},
        {"POST to a page file", plain({V::post, "/index.html", {{http::field::origin, ownOrigin}}, "x"}), 405},
        {"a body over the limit", plain({V::post, "/session", {}, std::string(5000, ' ') + tokenBody}), 413},
        {"a request head over 8 KiB", plain({V::get, "/", {{http::field::user_agent, std::string(9000, 'a')}}}), 413},
        {"a body that is not JSON", plain({V::post, "/session", {}, "{\"token\":"}), 400},
        {"a path outside the page", plain({V::get, "/js/../index.html"}), 404},
        {"a file that is not the page's", plain({V::get, "/etc/passwd"}), 404},
        {"an API name not served", plain({V::get, withToken("/api/shot")}), 404},
        {"/api/sound without a soundtrack", plain({V::get, withToken("/api/sound")}), 404},
        {"the socket without a token", upgrade("/ws", "", ""), 401},
        {"the socket with a wrong token", upgrade("/ws?token=" + wrongToken, "", ""), 401},
        {"the socket from a foreign Origin", upgrade("/ws?token=" + token, "", "http://evil.example"), 403},
        {"the socket on a foreign Host", upgrade("/ws?token=" + token, foreignHost, ""), 421},
    };
    withClient([&] {
        // The same upgrade with the token and the page's own Origin is taken.
        EXPECT_EQ(upgrade("/ws?token=" + token, "", ownOrigin)().status, 101u);
        for (const auto& c : cases) {
            Answer refused = c.attempt();
            EXPECT_EQ(refused.status, c.status) << c.what;
            EXPECT_EQ(refused.headers.find(http::field::set_cookie), refused.headers.end()) << c.what;
            EXPECT_TRUE(json::parse(refused.body, nullptr, false).contains("error")) << c.what << ": " << refused.body;
            Answer after = httpRequest(port, {V::get, withToken("/api/status")});
            EXPECT_EQ(after.status, 200u) << "after " << c.what;
        }
    });
}

TEST_F(StudioServerTest, ThePageTradesTheTokenForACookie) {
    startServer();
    withClient([&] {
        const std::string body = json{{"token", token}}.dump();
        for (const std::string& origin : {"http://" + ownHost, std::string()}) {
            RequestParts post{http::verb::post, "/session", {}, body};
            if (!origin.empty()) post.headers.push_back({http::field::origin, origin});
            Answer traded = httpRequest(port, post);
            EXPECT_EQ(traded.status, 204u) << origin;
            EXPECT_EQ(traded.header(http::field::set_cookie),
                      "lamina_studio_" + std::to_string(port) + "=" + token + "; HttpOnly; SameSite=Strict; Path=/");
        }
        const std::string cookie = "theme=dark; lamina_studio_" + std::to_string(port) + "=" + token;
        Answer status = httpRequest(port, {http::verb::get, "/api/status", {{http::field::cookie, cookie}}});
        EXPECT_EQ(status.status, 200u);
        EXPECT_EQ(status.body, "{\"time\":12.5}");
        EXPECT_EQ(status.header(http::field::content_type), "application/json");
        Answer picture = httpRequest(port, {http::verb::get, "/api/spectrogram.png", {{http::field::cookie, cookie}}});
        EXPECT_EQ(picture.header(http::field::content_type), "image/png");
        EXPECT_EQ(picture.body, "PNGBYTES");

        WsClient socket;
        ASSERT_TRUE(socket.connect(port, "/ws", "", "http://localhost:" + std::to_string(port), cookie));
        json hello = socket.nextReply();
        EXPECT_EQ(hello["type"], "hello");
        EXPECT_EQ(hello["token_ok"], true);
        EXPECT_TRUE(hello["session"].is_string());
    });
}

TEST_F(StudioServerTest, CommandsReachTheHandlerAndRepliesCarryTheirIds) {
    startServer();
    withClient([&] {
        WsClient socket;
        ASSERT_TRUE(socket.connect(port, withToken("/ws")));
        ASSERT_EQ(socket.nextReply()["type"], "hello");
        // Sent together, answered in order.
        socket.send(R"({"id":7,"cmd":"seek","time":95.5})");
        socket.send(R"({"id":"b","cmd":"seek","time":1e30})");
        socket.send(R"({"cmd":"pause"})");
        socket.send(R"({"id":9,"cmd":"view","width":320,"height":240})");
        EXPECT_EQ(socket.nextReply(), json::parse(R"({"type":"reply","id":7,"ok":true,"seen":"seek"})"));
        EXPECT_EQ(socket.nextReply(),
                  json::parse(R"({"type":"reply","id":"b","ok":false,"error":"seek: past the show's end"})"));
        EXPECT_EQ(socket.nextReply(), json::parse(R"({"type":"reply","ok":true,"seen":"pause"})"));
        EXPECT_EQ(socket.nextReply(), json::parse(R"({"type":"reply","id":9,"ok":true})"));
    });
    ASSERT_EQ(commands.size(), 3u);  // view is the server's own
    EXPECT_EQ(commands[0], json::parse(R"({"id":7,"cmd":"seek","time":95.5})"));
    EXPECT_EQ(commands[2]["cmd"], "pause");
}

TEST_F(StudioServerTest, BadMessagesGetAnErrorReplyAndTheSocketStaysOpen) {
    options.maxMessageBytes = 4096;
    startServer();
    const struct { std::string message; bool binary; const char* error; } cases[] = {
        {"{\"id\":1,\"cmd\":", false, "not JSON"},
        {"[\"seek\"]", false, "a command is a JSON object"},
        {R"({"id":2})", false, "no cmd (a string)"},
        {R"({"id":3,"cmd":"quit"})", false, "quit: not available from the studio"},
        {R"({"id":4,"cmd":"shot","path":"/etc/passwd"})", false, "shot: not available from the studio"},
        {R"({"id":5,"cmd":"seek","time":"soon"})", false, "seek: \"time\" must be a number"},
        {R"({"id":6,"cmd":"view","width":-4,"height":3})", false, "view: width and height are pixels, 0 or more"},
        {"\"" + std::string(5000, 'x') + "\"", false, "message over 4096 bytes"},
        {R"({"cmd":"pause"})", true, "commands are text messages"},
    };
    withClient([&] {
        WsClient socket;
        ASSERT_TRUE(socket.connect(port, withToken("/ws")));
        ASSERT_EQ(socket.nextReply()["type"], "hello");
        for (const auto& c : cases) {
            ASSERT_TRUE(socket.send(c.message, c.binary)) << c.error;
            json reply = socket.nextReply();
            EXPECT_EQ(reply["ok"], false) << c.error;
            EXPECT_EQ(reply.value("error", ""), c.error);
            json after = socket.command({{"id", "after"}, {"cmd", "step"}});
            EXPECT_EQ(after["id"], "after") << "after " << c.error;
            EXPECT_EQ(after["ok"], true) << "after " << c.error;
        }
    });
    // The session's parser refused the commands it does not take; the server kept the rest
    // (malformed JSON, the wrong kind of message, the server's own view) from it.
    size_t steps = 0;
    for (const json& command : commands) steps += command["cmd"] == "step";
    EXPECT_EQ(steps, std::size(cases));
    EXPECT_EQ(commands.size(), std::size(cases) + 3);
}

// Two viewers: A acknowledges every frame, B none. B gets one frame and no other until it
// acknowledges it, while A's frames go on.
TEST_F(StudioServerTest, AViewerGetsTheNextFrameOnlyAfterAcknowledgingTheLast) {
    startServer();
    int offered = 0;
    size_t viewers = 0;
    onTurn = [&] {
        viewers = std::max(viewers, server->viewerCount());
        // Every turn shows a new picture.
        if (auto wanted = server->frameWanted(uint64_t(offered) + 1)) {
            EXPECT_EQ(wanted->width, 400);
            EXPECT_EQ(wanted->height, 400);
            ++offered;
            server->offerFrame(gradient(800, 600), 800, 600, {{"frame", offered}, {"time", offered / 60.0}},
                               uint64_t(offered));
        }
    };
    withClient([&] {
        WsClient a, b;
        ASSERT_TRUE(a.connect(port, withToken("/ws")));
        ASSERT_TRUE(b.connect(port, withToken("/ws")));
        for (WsClient* c : {&a, &b}) {
            ASSERT_EQ(c->nextReply()["type"], "hello");
            ASSERT_EQ(c->command({{"id", "v"}, {"cmd", "view"}, {"width", 400}, {"height", 400}})["ok"], true);
        }
        // B's first frame, whole.
        WsClient::Received first;
        do first = b.next(); while (first.ok && !first.binary);
        ASSERT_TRUE(first.ok);
        FrameParts frame = splitFrame(first.data);
        ASSERT_TRUE(frame.header.is_object());
        const int firstNumber = frame.header["frame"].get<int>();
        EXPECT_EQ(frame.header["width"], 400);
        EXPECT_EQ(frame.header["height"], 300);
        EXPECT_DOUBLE_EQ(frame.header["time"].get<double>(), firstNumber / 60.0);
        DecodedPicture picture = decodeJpeg(frame.jpeg);
        ASSERT_TRUE(picture.ok);
        EXPECT_EQ(picture.width, 400);
        EXPECT_EQ(picture.height, 300);
        EXPECT_GT(picture.rgb[1], 200);  // the top left is the top row's: green

        // A's frames go on; each was sent to every ready viewer when A got it.
        int lastOfA = 0;
        while (lastOfA < firstNumber + 3) {
            WsClient::Received r = a.next();
            ASSERT_TRUE(r.ok);
            if (!r.binary) continue;
            const int number = splitFrame(r.data).header["frame"].get<int>();
            EXPECT_GT(number, lastOfA);
            lastOfA = number;
            a.send(R"({"cmd":"frame-ack"})");
        }
        // Nothing reached B meanwhile: its next message is the reply to this.
        b.send(R"({"id":"probe","cmd":"status"})");
        WsClient::Received probe = b.next();
        ASSERT_TRUE(probe.ok);
        EXPECT_FALSE(probe.binary) << "a frame reached B before it acknowledged the last";
        EXPECT_EQ(probe.message.value("id", ""), "probe");

        // The acknowledgement brings the newest frame, held for B meanwhile.
        b.send(R"({"id":"ack","cmd":"frame-ack"})");
        WsClient::Received next;
        do next = b.next(); while (next.ok && !next.binary);
        ASSERT_TRUE(next.ok);
        EXPECT_GE(splitFrame(next.data).header["frame"].get<int>(), lastOfA);
    });
    EXPECT_EQ(viewers, 2u);
}

TEST_F(StudioServerTest, AClientThatDoesNotReadSeesOnlyTheLatestStatus) {
    startServer();
    std::atomic<bool> listening{false}, sent{false};
    const int statuses = 2000;
    onTurn = [&] {
        if (!listening || sent) return;
        // All in one turn: the first goes out, the others replace one another in the slot.
        for (int n = 1; n <= statuses; ++n) server->broadcastStatus({{"n", n}, {"pad", std::string(10000, '.')}});
        sent = true;
    };
    withClient([&] {
        WsClient socket;
        ASSERT_TRUE(socket.connect(port, withToken("/ws")));
        ASSERT_EQ(socket.nextReply()["type"], "hello");
        listening = true;
        while (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<int> seen;
        while (seen.empty() || seen.back() != statuses) {
            WsClient::Received r = socket.next();
            ASSERT_TRUE(r.ok);
            ASSERT_EQ(r.message["type"], "status");
            seen.push_back(r.message["n"].get<int>());
        }
        EXPECT_LE(seen.size(), 2u);

        // A client that connects later gets the latest status after its hello.
        WsClient late;
        ASSERT_TRUE(late.connect(port, withToken("/ws")));
        ASSERT_EQ(late.nextReply()["type"], "hello");
        WsClient::Received status = late.next();
        EXPECT_EQ(status.message["n"], statuses);
    });
}

TEST_F(StudioServerTest, AClientThatDoesNotReadIsDroppedPastTheQueueBound) {
    startServer();
    std::atomic<bool> listening{false}, sent{false};
    size_t clientsAfter = 1;
    onTurn = [&] {
        if (!listening || sent) return;
        for (int n = 0; n < 2000; ++n) server->broadcast({{"type", "problems"}, {"pad", std::string(10000, '.')}});
        clientsAfter = server->clientCount();
        sent = true;
    };
    withClient([&] {
        WsClient socket;
        ASSERT_TRUE(socket.connect(port, withToken("/ws")));
        ASSERT_EQ(socket.nextReply()["type"], "hello");
        listening = true;
        while (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int received = 0;
        while (socket.next().ok) ++received;
        EXPECT_LT(received, 2000);
    });
    EXPECT_EQ(clientsAfter, 0u);
}

TEST_F(StudioServerTest, ConnectionsPastTheLimitAreClosedAtOnce) {
    options.maxClients = 2;
    startServer();
    withClient([&] {
        WsClient a, b, c;
        ASSERT_TRUE(a.connect(port, withToken("/ws")));
        ASSERT_TRUE(b.connect(port, withToken("/ws")));
        ASSERT_EQ(a.nextReply()["type"], "hello");
        ASSERT_EQ(b.nextReply()["type"], "hello");
        EXPECT_FALSE(c.connect(port, withToken("/ws")));
        EXPECT_EQ(httpRequest(port, {http::verb::get, "/"}).status, 0u);

        a.close();
        waitForClients(1);
        WsClient d;
        ASSERT_TRUE(d.connect(port, withToken("/ws")));
        EXPECT_EQ(d.nextReply()["type"], "hello");
        EXPECT_EQ(b.command({{"id", 1}, {"cmd", "hud"}})["ok"], true);
    });
}

// A picture that does not change is sent once: a viewer that has it is not sent it again when
// it acknowledges, only the next one, or the same one again after asking for another size.
TEST_F(StudioServerTest, APictureIsSentOnceUntilItChanges) {
    startServer();
    std::atomic<uint64_t> showing{1};
    std::atomic<int> offers{0};
    onTurn = [&] {
        const uint64_t version = showing.load();
        if (server->frameWanted(version)) {
            ++offers;
            server->offerFrame(gradient(800, 600), 800, 600, {{"frame", int(version)}}, version);
        }
    };
    withClient([&] {
        WsClient client;
        ASSERT_TRUE(client.connect(port, withToken("/ws")));
        ASSERT_EQ(client.nextReply()["type"], "hello");
        auto nextFrame = [&] {
            WsClient::Received r;
            do r = client.next(); while (r.ok && !r.binary);
            return r.ok ? splitFrame(r.data).header["frame"].get<int>() : -1;
        };
        ASSERT_EQ(client.command({{"id", "v"}, {"cmd", "view"}, {"width", 400}, {"height", 300}})["ok"], true);
        EXPECT_EQ(nextFrame(), 1);
        client.send(R"({"cmd":"frame-ack"})");
        // Many turns later the same picture has not been offered again.
        EXPECT_EQ(client.command({{"id", "s"}, {"cmd", "status"}})["id"], "s");
        EXPECT_EQ(client.command({{"id", "s"}, {"cmd", "status"}})["id"], "s");
        EXPECT_EQ(offers.load(), 1);
        showing = 2;
        EXPECT_EQ(nextFrame(), 2);
        client.send(R"({"cmd":"frame-ack"})");
        ASSERT_EQ(client.command({{"id", "v2"}, {"cmd", "view"}, {"width", 200}, {"height", 150}})["ok"], true);
        EXPECT_EQ(nextFrame(), 2);
        EXPECT_EQ(offers.load(), 3);
    });
}
