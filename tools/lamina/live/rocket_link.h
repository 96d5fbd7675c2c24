// The demo's side of a connection to a sync tracker editor over TCP. Nothing here waits: each
// poll connects, greets, sends and reads only as far as the socket allows at once, so a
// frame never waits on the network. While the editor is not there, or after it went away, a
// new connection is tried once a second.
//
// Main thread only.
#pragma once

#include "live/rocket_protocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lamina {

class RocketLink {
public:
    // host: a name or an address; resolved here, once.
    RocketLink(std::string host, uint16_t port);
    ~RocketLink();
    RocketLink(const RocketLink&) = delete;
    RocketLink& operator=(const RocketLink&) = delete;

    // One turn at time `now` (seconds on any steady clock). Complete messages from the editor
    // are appended to `messages`. Returns true once for each new connection, right after the
    // editor's greeting, when the demo should ask for its tracks.
    bool poll(double now, std::vector<rocket::Message>& messages);
    // Queued and sent as the socket takes it; dropped when not connected.
    void send(const std::vector<uint8_t>& bytes);
    // Ends the connection with one line on stderr saying why; the next try comes a second later.
    void drop(const std::string& why);
    bool connected() const { return state_ == State::Ready; }
    const std::string& address() const { return address_; }

private:
    enum class State { Down, Connecting, Greeting, Ready };
    void startConnecting(double now);
    void flush();
    void closeSocket();

    std::string host_;
    uint16_t port_;
    std::string address_;  // "host:port", for messages
    std::vector<uint8_t> resolved_;  // a sockaddr, or empty when the host did not resolve
    State state_ = State::Down;
    int fd_ = -1;
    double nextAttempt_ = 0.0;
    double stateSince_ = 0.0;
    double partialSince_ = -1.0;  // when bytes of an incomplete message first waited
    bool announcedDown_ = false;  // the "trying again" line is said once per loss
    std::vector<uint8_t> out_;
    std::string greeting_;  // the editor's greeting as far as it has come
    rocket::Decoder decoder_;
};

// "HOST:PORT", "HOST" (the default port) or ":PORT"; empty host means 127.0.0.1. False for a
// port that is not 1 to 65535.
bool parseEditorAddress(const std::string& text, std::string& host, uint16_t& port);

}  // namespace lamina
