// The studio's HTTP and WebSocket server (docs/studio.md): the page's static files, the API
// requests and the sockets of the page's tabs, served from inside `lamina live`.
//
// Main thread only, without threads of its own for the network: poll() runs whatever I/O is
// ready and returns at once, so every handler below is called from poll(), between two frames,
// on the thread that draws them. The server never touches GL; frames reach it as pixels, which
// one encoder thread turns into JPEG. Nothing here blocks: a slow or stalled client gets fewer
// frames, never a longer frame.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lamina::studio {

struct StudioOptions {
    std::string host = "127.0.0.1";  // the address listened on
    uint16_t port = 7711;            // the first port tried
    int portsToTry = 100;            // the next ones when it is taken
    bool publicAddress = false;      // a host that is not a loopback address is allowed
    std::string token;               // empty: 256 random bits, as 64 hex digits
    size_t maxClients = 16;          // connections at once, HTTP and WebSocket
    size_t maxMessageBytes = 64 * 1024;
    double maxFramesPerSecond = 30.0;  // per client
    double maxCommandsPerSecond = 64.0;  // per client
};

// An answer to a GET of /api/...: its body and content type, or a status other than 200.
struct ApiResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
};

struct StudioHandlers {
    // A command from a client (the object of a WebSocket text message, already checked to be
    // a JSON object with a "cmd" of docs/studio.md's table whose fields are numbers, and not
    // "view" or "frame-ack", which the server handles itself; ranges are the session's to
    // check). Returns the reply's fields besides type and id: {"ok":true,...} or
    // {"ok":false,"error":"..."}. An exception thrown is answered as an error reply.
    std::function<nlohmann::json(const nlohmann::json& command)> command;
    // The body of GET /api/NAME (NAME without the prefix: "status", "show", "waveform",
    // "spectrogram.png", "sound", or "event/" and more); any other name is a 404 without asking.
    std::function<ApiResponse(const std::string& name)> api;
};

// A frame to send: what the session shows now, for the clients that want it.
struct FrameWanted {
    int width = 0, height = 0;  // the largest size any ready client asked for, within 800 x 600
};

class StudioServer {
public:
    StudioServer();
    ~StudioServer();
    StudioServer(const StudioServer&) = delete;
    StudioServer& operator=(const StudioServer&) = delete;

    // Listens. False with error set when no port can be had or the address is refused.
    bool start(const StudioOptions& options, StudioHandlers handlers, std::string& error);
    uint16_t port() const;
    // "http://127.0.0.1:PORT/#token=..." (the host as given, [::1] for IPv6).
    std::string url() const;
    // False when it listens where other machines may reach it (publicAddress).
    bool onLoopback() const;

    // Runs the I/O that is ready; never waits.
    void poll();

    // Sends a text message to every WebSocket client. A client that has not taken the last
    // status yet gets this one in its place (status messages are replaced, never queued);
    // other messages queue, up to a bound past which the client is dropped. broadcastStatus
    // takes the status object and adds "type":"status"; a client connecting later gets the
    // latest one right after its hello ({"type":"hello","token_ok":true,"session":ID}, ID a
    // random string for this server's run).
    void broadcastStatus(const nlohmann::json& status);
    void broadcast(const nlohmann::json& message);

    // Whether any client wants the picture `version` now (a number the caller changes whenever
    // what it shows changes): it has asked with "view", has not been sent this picture at its
    // present size, and its frame rate allows another. The size is the largest of theirs. It
    // may still be showing its last frame: the new one is encoded meanwhile and sent when that
    // is acknowledged (one frame in flight a client, the newest held in place of an older).
    std::optional<FrameWanted> frameWanted(uint64_t version) const;
    // RGB pixels, rows bottom to top as glReadPixels gives them, width * height * 3 bytes;
    // header is the JSON object sent before the picture. Encoded off the main thread and sent
    // to the clients that were ready for `version`, each scaled no further (the page scales).
    void offerFrame(std::vector<uint8_t> rgb, int width, int height, nlohmann::json header,
                    uint64_t version);

    size_t clientCount() const;   // open WebSocket connections
    size_t viewerCount() const;   // of them, those that asked for frames
    // Main-thread seconds spent in poll(), broadcast*() and offerFrame() since the last call.
    double takeBusySeconds();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lamina::studio
