// The studio joined to a live session: the pages' commands carried out by the session's one
// dispatcher, the show and its media answered from what the session plays, and after every
// turn the status and the frame sent to the pages that want them.
//
// Main thread only: poll() before the session's turn, afterTurn() after it.
#pragma once

#include "studio/show_edits.h"
#include "studio/studio_media.h"
#include "studio/studio_server.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace lamina {
class LiveSession;
}

namespace lamina::studio {

// "[HOST:]PORT", "HOST:PORT" or "[::1]:PORT"; empty keeps the defaults. False with error set
// for a port outside 1 to 65535 or a malformed address.
bool parseStudioAddress(const std::string& text, StudioOptions& options, std::string& error);

class StudioLink {
public:
    StudioLink();
    ~StudioLink();
    StudioLink(const StudioLink&) = delete;
    StudioLink& operator=(const StudioLink&) = delete;

    bool start(LiveSession& session, const StudioOptions& options, std::string& error);
    std::string url() const { return server_.url(); }
    // Opens the page with xdg-open when there is a display to show it on; says so when it
    // cannot.
    void openInBrowser();

    void poll();       // the pages' requests and commands, carried out now
    void afterTurn();  // the status and the frames to the pages

    const StudioServer& server() const { return server_; }

private:
    ApiResponse api(const std::string& name);
    ApiResponse event(const std::string& number) const;  // GET /api/event/N
    // The session's status with the studio's own figures (clients, viewers, its main-thread
    // cost per frame drawn over the last second).
    nlohmann::ordered_json status() const;
    void measure(double seconds);
    void offerFrame();
    nlohmann::json command(const nlohmann::json& message);
    // An edit of the TOML, then the reload that shows it, at once.
    nlohmann::json edit(const nlohmann::json& message);
    void followShow();  // the show JSON and the media, when a reload changed them

    LiveSession* session_ = nullptr;
    StudioServer server_;
    StudioMedia media_;
    std::unique_ptr<ShowEditor> editor_;
    long showRevision_ = -1;
    std::string showBody_;
    bool soundSecondsKnown_ = false;
    std::string lastStatus_;
    std::chrono::steady_clock::time_point lastStatusSent_;
    bool statusDue_ = true;  // a command changed something: send without waiting
    uint64_t lastFrameOffered_ = 0;
    // The cost window: main-thread seconds and frames drawn since it opened, and the last
    // full window's milliseconds per frame.
    std::chrono::steady_clock::time_point windowStart_ = std::chrono::steady_clock::now();
    double windowBusy_ = 0.0;
    uint64_t windowFrames_ = 0;
    double busyMsPerFrame_ = 0.0;
    double busyMsPerSecond_ = 0.0;
    pid_t browser_ = 0;
};

}  // namespace lamina::studio
