/*
 * Runs one non-blocking TCP connection as a state machine, from Down through Connecting and
 * Greeting to Ready, advanced by poll. Each poll first flushes queued output, then reads what has
 * arrived, checks the greeting and hands the remaining bytes to the decoder, whose complete
 * messages go to the caller. Failures close the socket and return the machine to Down, and polls
 * from there start new attempts. Flushing, sending and message handling can all end the
 * connection, so the code tests fd_ or state_ again after them.
 */
#include "live/rocket_link.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lamina {
namespace {

constexpr double retrySeconds = 1.0;
constexpr double handshakeSeconds = 3.0;   // to connect, and then to be greeted
constexpr double stalledSeconds = 5.0;     // a message begun and not finished
constexpr size_t maxQueuedBytes = 1 << 20; // an editor that stops reading is dropped
constexpr size_t maxReadPerPoll = 1 << 20; // the rest waits for the next frame

}  // namespace

bool parseEditorAddress(const std::string& text, std::string& host, uint16_t& port) {
    host = "127.0.0.1";
    port = rocket::defaultPort;
    const size_t colon = text.rfind(':');
    const std::string name = colon == std::string::npos ? text : text.substr(0, colon);
    if (!name.empty()) host = name;
    if (colon == std::string::npos) return true;
    const std::string digits = text.substr(colon + 1);
    // At most five digits are let through, so stol can't overflow or throw; "70000" passes here
    // and fails the range check below.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long value = std::stol(digits);
    if (value < 1 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

RocketLink::RocketLink(std::string host, uint16_t port)
    : host_(std::move(host)), port_(port), address_(host_ + ":" + std::to_string(port)) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    // Only the first address found is kept, copied out as raw bytes before the list is freed. If
    // resolving fails, resolved_ stays empty and later attempts give up without opening a socket.
    if (getaddrinfo(host_.c_str(), service.c_str(), &hints, &found) == 0 && found) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(found->ai_addr);
        resolved_.assign(bytes, bytes + found->ai_addrlen);
        freeaddrinfo(found);
    } else {
        std::fprintf(stderr, "lamina live: sync editor %s: cannot resolve the host\n", address_.c_str());
    }
}

RocketLink::~RocketLink() { closeSocket(); }

// Resets everything that belongs to one connection. Unsent bytes, a partial greeting or a
// half-read message left over would corrupt the next connection, and a decoder that has met a
// malformed message stays broken until it is replaced. The state is left for the caller to set.
void RocketLink::closeSocket() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    out_.clear();
    greeting_.clear();
    decoder_ = rocket::Decoder();
    partialSince_ = -1.0;
}

void RocketLink::drop(const std::string& why) {
    const bool wasUp = state_ == State::Ready;
    closeSocket();
    state_ = State::Down;
    // Losing a working connection is always reported. Failed attempts are reported once, then stay
    // quiet until a greeting succeeds and clears announcedDown_.
    if (wasUp || !announcedDown_)
        std::fprintf(stderr, "lamina live: sync editor %s: %s; playing on with the last keys, trying again every second\n",
                     address_.c_str(), why.c_str());
    announcedDown_ = true;
}

void RocketLink::startConnecting(double now) {
    nextAttempt_ = now + retrySeconds;
    if (resolved_.empty()) return;
    const sockaddr* address = reinterpret_cast<const sockaddr*>(resolved_.data());
    fd_ = ::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    const int on = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A non-blocking connect normally reports EINPROGRESS, which means it is under way; poll finds
    // out later how it ended. state_ is still Down here, so an immediate failure needs no state
    // change.
    if (::connect(fd_, address, static_cast<socklen_t>(resolved_.size())) != 0 && errno != EINPROGRESS) {
        const std::string reason = std::strerror(errno);
        closeSocket();
        if (!announcedDown_) drop("not there (" + reason + ")");
        return;
    }
    state_ = State::Connecting;
    stateSince_ = now;
}

void RocketLink::send(const std::vector<uint8_t>& bytes) {
    // Before the connection is up, bytes are discarded rather than kept for later. During Greeting
    // they queue behind the demo's own greeting.
    if (state_ != State::Ready && state_ != State::Greeting) return;
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    if (out_.size() > maxQueuedBytes) drop("the editor stopped reading");
}

void RocketLink::flush() {
    // The socket may take only part of the queue, so just the bytes it accepted are removed. When
    // it is full, the rest stays in order for the next poll.
    while (fd_ >= 0 && !out_.empty()) {
        const ssize_t sent = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            out_.erase(out_.begin(), out_.begin() + sent);
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        drop(std::string("connection lost (") + std::strerror(errno) + ")");
        return;
    }
}

bool RocketLink::poll(double now, std::vector<rocket::Message>& messages) {
    if (state_ == State::Down) {
        if (now >= nextAttempt_) startConnecting(now);
        if (state_ == State::Down) return false;
    }
    if (state_ == State::Connecting) {
        pollfd p{fd_, POLLOUT, 0};
        // A timeout of 0 makes this a check, not a wait. The socket becomes writable when the
        // connect has finished, whether it succeeded or failed, so SO_ERROR must be read to tell
        // which.
        if (::poll(&p, 1, 0) <= 0) {
            if (now - stateSince_ > handshakeSeconds) drop("no answer to connect");
            return false;
        }
        int error = 0;
        socklen_t size = sizeof error;
        getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0) {
            closeSocket();
            state_ = State::Down;
            if (!announcedDown_) drop(std::string("not there (") + std::strerror(error) + ")");
            return false;
        }
        state_ = State::Greeting;
        stateSince_ = now;
        // The greeting has to be the first thing on the wire, so it replaces the queue instead of
        // being appended to it.
        const std::string greeting = rocket::clientGreeting;
        out_.assign(greeting.begin(), greeting.end());
    }
    flush();
    if (fd_ < 0) return false;

    bool greetedNow = false;
    uint8_t buffer[65536];
    size_t taken = 0;
    // The limit is tested before each read, so one poll can pass it by less than one buffer. It
    // keeps a fast sender from holding up the frame.
    while (fd_ >= 0 && taken < maxReadPerPoll) {
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0) {
            drop("the editor closed the connection");
            return false;
        }
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
            drop(std::string("connection lost (") + std::strerror(errno) + ")");
            return false;
        }
        taken += static_cast<size_t>(got);
        size_t used = 0;
        if (state_ == State::Greeting) {
            const std::string expected = rocket::editorGreeting;
            // One read may hold the end of the greeting and the first messages. If 20 bytes arrive
            // at once, the 12 of "hello, demo!" are taken here and the other 8 go to the decoder.
            while (used < static_cast<size_t>(got) && greeting_.size() < expected.size())
                greeting_ += static_cast<char>(buffer[used++]);
            // Compares only as much as has arrived, so a wrong peer is dropped at its first
            // differing byte, without waiting for a full greeting.
            if (greeting_.compare(0, greeting_.size(), expected, 0, greeting_.size()) != 0) {
                drop("not a sync editor (wrong greeting)");
                return false;
            }
            if (greeting_.size() < expected.size()) continue;
            state_ = State::Ready;
            announcedDown_ = false;
            greetedNow = true;
            std::fprintf(stderr, "lamina live: sync editor %s: connected\n", address_.c_str());
        }
        decoder_.feed(buffer + used, static_cast<size_t>(got) - used);
    }
    if (state_ == State::Greeting) {
        if (now - stateSince_ > handshakeSeconds) drop("no greeting from the editor");
        return false;
    }
    if (state_ != State::Ready) return false;

    rocket::Message message;
    std::string error;
    for (;;) {
        const rocket::Decoder::Result result = decoder_.next(message, error);
        if (result == rocket::Decoder::Result::Message) {
            messages.push_back(message);
            continue;
        }
        if (result == rocket::Decoder::Result::Malformed) {
            // Messages decoded before the malformed one have already been appended and stay with
            // the caller.
            drop("malformed message: " + error);
            return greetedNow;
        }
        break;
    }
    // A message begun long ago and never finished: the editor is stuck or hostile.
    if (decoder_.pending() == 0) partialSince_ = -1.0;
    else if (partialSince_ < 0.0) partialSince_ = now;
    else if (now - partialSince_ > stalledSeconds) drop("a message was left half sent");
    return greetedNow;
}

}  // namespace lamina
