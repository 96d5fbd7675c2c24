#include "studio_server.h"

#include "client_commands.h"
#include "frame_encoder.h"
#include "http_rules.h"
#include "page_files.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>

namespace lamina::studio {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using beast::error_code;

namespace {

constexpr size_t headerLimit = 8 * 1024;
// A request must arrive whole, and an answer leave, within these.
constexpr auto requestTimeout = std::chrono::seconds(10);
constexpr auto answerTimeout = std::chrono::seconds(30);
// After refusing a request whose body is still arriving, the server reads (and drops) this much
// more before closing, so the client sees the answer instead of a reset.
constexpr size_t lingerBytes = 1024 * 1024;
constexpr auto lingerTimeout = std::chrono::seconds(2);
// Text messages waiting for one client; past either bound the client is dropped.
constexpr size_t maxQueuedMessages = 1024;
constexpr size_t maxQueuedBytes = 8 * 1024 * 1024;
// The largest picture sent: the frame the session draws.
constexpr PictureSize largestFrame{800, 600};

const char* const apiNames[] = {"status", "show", "waveform", "spectrogram.png", "sound", "tracks"};
// Names that go on with a part of their own ("event/3", "curves/3").
const char* const apiPrefixes[] = {"event/", "curves/"};

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;
using Message = std::shared_ptr<const std::string>;

std::string_view toStd(beast::string_view s) { return {s.data(), s.size()}; }

// "64" for 64.0, "2.5" for 2.5.
std::string rateText(double rate) {
    std::string text = std::to_string(rate);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// One open connection counted against maxClients, for as long as the object holds it.
class ConnectionSlot {
public:
    explicit ConnectionSlot(size_t& count) : count_(&count) { ++*count_; }
    ~ConnectionSlot() { release(); }
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;
    void release() {
        if (count_) --*count_;
        count_ = nullptr;
    }

private:
    size_t* count_;
};

class WebSocketSession;
class HttpSession;

// Everything the server holds; StudioServer::Impl is this, named for the sessions' sake.
struct ServerState {
    ServerState() = default;
    ServerState(const ServerState&) = delete;
    ServerState& operator=(const ServerState&) = delete;

    StudioOptions options;
    StudioHandlers handlers;
    std::string token;
    std::string sessionId;
    uint16_t port = 0;
    std::vector<std::string> hosts;  // the Host values answered
    bool started = false;
    bool loopback = true;  // the address listened on is a loopback one

    // Reset first in ~Impl, so the sessions its handlers own go while everything below lives.
    std::optional<asio::io_context> io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptPause;  // after a failed accept (out of descriptors)

    size_t connections = 0;                 // HTTP and WebSocket, against maxClients
    // HTTP connections waiting for their next request: a browser keeps several open per
    // tab, and the first of them is closed to make room when the connections are full.
    std::vector<std::weak_ptr<HttpSession>> idleHttp;
    std::vector<WebSocketSession*> clients;  // open sockets; each removes itself
    Message lastStatus;                      // sent to a client after its hello
    std::unique_ptr<FrameEncoder> encoder;
    bool frameInEncoder = false;             // offered, not yet back from the encoder

    double busySeconds = 0;
    int busyDepth = 0;

    ~ServerState();
    void accept();
    bool hasToken(const Request& request, std::string_view query) const;
    void deliverFrame(const EncodedFrame& frame);
    double frameInterval() const {
        return options.maxFramesPerSecond > 0 ? 1.0 / options.maxFramesPerSecond : 0.0;
    }
};

// Main-thread time spent in the server's calls; nested calls count once.
class BusyTimer {
public:
    explicit BusyTimer(ServerState& impl) : impl_(impl), start_(Clock::now()) { ++impl_.busyDepth; }
    ~BusyTimer() {
        if (--impl_.busyDepth == 0)
            impl_.busySeconds += std::chrono::duration<double>(Clock::now() - start_).count();
    }

private:
    ServerState& impl_;
    Clock::time_point start_;
};

// One page tab or script on /ws. Replies and broadcasts queue (bounded); the latest status and
// the latest frame each wait in a slot of one. One write is in flight at a time.
class WebSocketSession : public std::enable_shared_from_this<WebSocketSession> {
public:
    WebSocketSession(ServerState& impl, tcp::socket socket)
        : impl_(impl), slot_(impl.connections), ws_(std::move(socket)),
          commandTokens_(impl.options.maxCommandsPerSecond), tokensAt_(Clock::now()) {}

    ~WebSocketSession() { unregister(); }

    void accept(Request request) {
        // The stream's own timeouts (handshake, idle with pings) replace the TCP stream's.
        beast::get_lowest_layer(ws_).expires_never();
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        // Longer messages are read in pieces and refused whole (see onRead); this bound ends a
        // client that sends one without end.
        ws_.read_message_max(std::max<size_t>(16 * impl_.options.maxMessageBytes, lingerBytes));
        ws_.async_accept(request, [self = shared_from_this()](error_code ec) { self->onAccept(ec); });
    }

    // Whether this client wants the picture `version` encoded now: it views, has another
    // picture (or none) and no frame held for it. It may still be showing the last frame: the
    // new one is held until that is acknowledged and the frame rate allows (sendFrame).
    bool wantsFrame(uint64_t version) const { return takesFrame(version) && !held_; }
    // Whether a frame of `version` encoded for others replaces what it has or holds.
    bool takesFrame(uint64_t version) const {
        return open_ && view_.width > 0 && view_.height > 0 && version != shownVersion_;
    }
    bool viewing() const { return open_ && view_.width > 0 && view_.height > 0; }
    PictureSize view() const { return view_; }

    void sendText(Message message) {
        if (!open_) return;
        queuedBytes_ += message->size();
        texts_.push_back(std::move(message));
        if (texts_.size() > maxQueuedMessages || queuedBytes_ > maxQueuedBytes) {
            drop();
            return;
        }
        write();
    }
    void sendStatus(Message message) {
        if (!open_) return;
        status_ = std::move(message);
        write();
    }
    // Sends the frame now when the last one has been acknowledged and the frame rate allows;
    // otherwise holds it (in place of one held before) for releaseHeld, so one frame at most is
    // in flight and they are at least the frame interval apart.
    void sendFrame(Message message, uint64_t version) {
        if (!open_) return;
        held_ = std::move(message);
        heldVersion_ = version;
        releaseHeld();
    }

    // The held frame, once it may go.
    void releaseHeld() {
        if (!held_ || awaitingAck_ || !open_) return;
        const Clock::time_point now = Clock::now();
        if (std::chrono::duration<double>(now - lastFrame_).count() < impl_.frameInterval()) return;
        frame_ = std::move(held_);
        held_.reset();
        shownVersion_ = std::exchange(heldVersion_, 0);
        awaitingAck_ = true;
        lastFrame_ = now;
        write();
    }

private:
    void onAccept(error_code ec) {
        if (ec) return drop();
        open_ = true;
        impl_.clients.push_back(this);
        sendText(std::make_shared<const std::string>(dumpJson(
            {{"type", "hello"}, {"token_ok", true}, {"session", impl_.sessionId}})));
        if (impl_.lastStatus) sendStatus(impl_.lastStatus);
        read();
    }

    void read() {
        if (!open_) return;
        const size_t limit = impl_.options.maxMessageBytes;
        // Reading one byte past the limit is how a message over it is seen.
        size_t room = tooLarge_ ? 64 * 1024 : limit + 1 - std::min(limit, in_.size());
        ws_.async_read_some(in_, room, [self = shared_from_this()](error_code ec, size_t) { self->onRead(ec); });
    }

    void onRead(error_code ec) {
        if (ec) return drop();
        if (tooLarge_ || in_.size() > impl_.options.maxMessageBytes) {
            tooLarge_ = true;
            in_.consume(in_.size());
        }
        if (!ws_.is_message_done()) return read();
        if (tooLarge_) {
            reply({}, {{"ok", false},
                       {"error", "message over " + std::to_string(impl_.options.maxMessageBytes) + " bytes"}});
        } else if (ws_.got_binary()) {
            reply({}, {{"ok", false}, {"error", "commands are text messages"}});
        } else {
            handle(beast::buffers_to_string(in_.data()));
        }
        in_.consume(in_.size());
        tooLarge_ = false;
        read();
    }

    void handle(const std::string& text) {
        CheckedCommand checked = checkCommand(text);
        if (!checked.error.empty()) return reply(checked.id, {{"ok", false}, {"error", checked.error}});
        const std::string cmd = checked.command["cmd"].get<std::string>();
        if (cmd == "frame-ack") {
            // Not counted against the command rate: the server's own frames pace it. Nor
            // answered: it comes with every frame, and a reply to each would double the traffic.
            awaitingAck_ = false;
            releaseHeld();
            return write();
        }
        if (!takeCommandToken())
            return reply(checked.id, {{"ok", false}, {"error", "too many commands (at most " +
                                                                  rateText(impl_.options.maxCommandsPerSecond) +
                                                                  " a second)"}});
        if (cmd == "view") return setView(checked);

        nlohmann::json fields;
        if (!impl_.handlers.command) {
            fields = {{"ok", false}, {"error", cmd + ": not available"}};
        } else {
            try {
                fields = impl_.handlers.command(checked.command);
            } catch (const std::exception& e) {
                fields = {{"ok", false}, {"error", cmd + ": " + e.what()}};
            }
            if (!fields.is_object()) fields = {{"ok", false}, {"error", cmd + ": no answer"}};
        }
        reply(checked.id, fields);
    }

    void setView(const CheckedCommand& checked) {
        const double w = checked.command["width"].get<double>(), h = checked.command["height"].get<double>();
        if (!(w >= 0 && h >= 0 && w < 1e9 && h < 1e9))
            return reply(checked.id, {{"ok", false}, {"error", "view: width and height are pixels, 0 or more"}});
        view_ = {int(w), int(h)};
        if (view_.width == 0 || view_.height == 0) {
            view_ = {};
            frame_.reset();
        }
        // A new size starts afresh: a frame sent for the old one need not be acknowledged, and
        // the picture shown comes again at the new size.
        awaitingAck_ = false;
        shownVersion_ = 0;
        held_.reset();
        heldVersion_ = 0;
        reply(checked.id, {{"ok", true}});
    }

    // A token bucket holding a second's worth of commands.
    bool takeCommandToken() {
        const double rate = impl_.options.maxCommandsPerSecond;
        const Clock::time_point now = Clock::now();
        commandTokens_ = std::min(rate, commandTokens_ + rate * std::chrono::duration<double>(now - tokensAt_).count());
        tokensAt_ = now;
        if (commandTokens_ < 1) return false;
        commandTokens_ -= 1;
        return true;
    }

    void reply(const nlohmann::json& id, const nlohmann::json& fields) {
        sendText(std::make_shared<const std::string>(dumpJson(replyMessage(id, fields))));
    }

    void write() {
        if (writing_ || !open_) return;
        Message next;
        bool binary = false;
        if (!texts_.empty()) {
            next = std::move(texts_.front());
            texts_.pop_front();
            queuedBytes_ -= next->size();
        } else if (status_) {
            next = std::move(status_);
        } else if (frame_) {
            next = std::move(frame_);
            binary = true;
        }
        if (!next) return;
        writing_ = true;
        ws_.binary(binary);
        ws_.async_write(asio::buffer(*next), [self = shared_from_this(), next](error_code ec, size_t) {
            self->writing_ = false;
            if (ec) return self->drop();
            self->write();
        });
    }

    // Ends the connection at once: pending operations complete with an error and release the
    // session. Safe to call more than once.
    void drop() {
        unregister();
        texts_.clear();
        status_.reset();
        frame_.reset();
        held_.reset();
        error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

    void unregister() {
        if (open_) {
            auto& clients = impl_.clients;
            clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
        }
        open_ = false;
        slot_.release();
    }

    ServerState& impl_;
    ConnectionSlot slot_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer in_;
    bool tooLarge_ = false;  // the message being read is over the limit: its rest is dropped
    bool open_ = false;      // handshake done, not dropped: in impl_.clients

    std::deque<Message> texts_;
    size_t queuedBytes_ = 0;
    Message status_, frame_;
    bool writing_ = false;

    PictureSize view_;
    bool awaitingAck_ = false;
    Clock::time_point lastFrame_{};
    uint64_t shownVersion_ = 0;  // the picture last sent; 0 for none
    Message held_;               // a frame waiting for the last one's acknowledgement
    uint64_t heldVersion_ = 0;
    double commandTokens_;
    Clock::time_point tokensAt_;
};

// One HTTP connection: requests in turn, each answered before the next is read, until the
// client closes, a request is malformed or it upgrades to /ws.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(ServerState& impl, tcp::socket socket)
        : impl_(impl), slot_(impl.connections), stream_(std::move(socket)) {}

    void start() { read(); }

private:
    void read() {
        if (buffer_.size() == 0) {
            auto& idle = impl_.idleHttp;
            const std::shared_ptr<HttpSession> self = shared_from_this();
            idle.erase(std::remove_if(idle.begin(), idle.end(),
                                      [&](const std::weak_ptr<HttpSession>& w) {
                                          return w.expired() || w.lock() == self;
                                      }),
                       idle.end());
            idle.push_back(self);
        }
        parser_.emplace();
        parser_->header_limit(headerLimit);
        parser_->body_limit(impl_.options.maxMessageBytes);
        stream_.expires_after(requestTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](error_code ec, size_t) { self->onRead(ec); });
    }

    void onRead(error_code ec) {
        if (ec == http::error::header_limit)
            return refuseAndClose(http::status::payload_too_large, "request head over 8 KiB");
        if (ec == http::error::body_limit)
            return refuseAndClose(http::status::payload_too_large,
                                  "request body over " + std::to_string(impl_.options.maxMessageBytes) + " bytes");
        if (ec == http::error::end_of_stream || ec == http::error::partial_message) return close();
        if (ec && ec.category() == http::make_error_code(http::error::bad_target).category())
            return refuseAndClose(http::status::bad_request, "malformed request");
        if (ec) return close();
        handle(parser_->release());
    }

    void handle(Request request) {
        const std::string host(toStd(request[http::field::host]));
        if (!hostAllowed(host, impl_.hosts))
            return answer(request, error(http::status::misdirected_request, "foreign Host", ""));
        const Target target = splitTarget(toStd(request.target()));
        const auto method = request.method();
        const std::string origin(toStd(request[http::field::origin]));
        const bool originOk = request.find(http::field::origin) == request.end() || originAllowed(origin, impl_.hosts);

        if (target.path == "/ws") {
            if (!websocket::is_upgrade(request))
                return answer(request, error(http::status::bad_request, "/ws takes a WebSocket upgrade", host));
            if (!originOk) return answer(request, error(http::status::forbidden, "foreign Origin", host));
            if (!impl_.hasToken(request, target.query))
                return answer(request, error(http::status::unauthorized, "no or wrong token", host));
            stream_.expires_never();
            auto session = std::make_shared<WebSocketSession>(impl_, stream_.release_socket());
            slot_.release();
            session->accept(std::move(request));
            return;
        }
        if (target.path == "/session") {
            if (method != http::verb::post) return answer(request, notAllowed("POST", host));
            if (!originOk) return answer(request, error(http::status::forbidden, "foreign Origin", host));
            nlohmann::json body = nlohmann::json::parse(request.body(), nullptr, false);
            auto token = body.is_object() ? body.find("token") : body.end();
            if (!body.is_object() || token == body.end() || !token->is_string())
                return answer(request, error(http::status::bad_request, "expected {\"token\":\"...\"}", host));
            if (!sameSecret(token->get_ref<const std::string&>(), impl_.token))
                return answer(request, error(http::status::forbidden, "wrong token", host));
            Response response{http::status::no_content, request.version()};
            response.set(http::field::set_cookie, setCookieValue(impl_.port, impl_.token));
            return answer(request, finish(std::move(response), host));
        }
        if (target.path.substr(0, 5) == "/api/") {
            if (method != http::verb::get) return answer(request, notAllowed("GET", host));
            if (!impl_.hasToken(request, target.query))
                return answer(request, error(http::status::unauthorized, "no or wrong token", host));
            return answer(request, api(std::string(target.path.substr(5)), host));
        }
        if (const PageFile* file = findPageFile(target.path)) {
            if (method != http::verb::get) return answer(request, notAllowed("GET", host));
            Response response{http::status::ok, request.version()};
            response.set(http::field::content_type, file->contentType);
            response.body().assign(reinterpret_cast<const char*>(file->bytes), file->size);
            return answer(request, finish(std::move(response), host));
        }
        answer(request, error(http::status::not_found, "no such path", host));
    }

    Response api(const std::string& name, const std::string& host) {
        bool known = std::find(std::begin(apiNames), std::end(apiNames), name) != std::end(apiNames);
        for (const char* prefix : apiPrefixes)
            if (name.size() > std::strlen(prefix) && name.compare(0, std::strlen(prefix), prefix) == 0) known = true;
        if (!known || !impl_.handlers.api) return error(http::status::not_found, "no such path", host);
        ApiResponse result;
        try {
            result = impl_.handlers.api(name);
        } catch (const std::exception& e) {
            return error(http::status::internal_server_error, e.what(), host);
        }
        if (result.status < 200 || result.status > 599) result.status = 500;
        if (result.status != 200 && result.body.empty()) {
            Response response = error(http::status::not_found, "/api/" + name + " is not available", host);
            response.result(unsigned(result.status));
            return response;
        }
        Response response{http::status::ok, 11};
        response.result(unsigned(result.status));
        response.set(http::field::content_type, result.contentType);
        response.body() = std::move(result.body);
        return finish(std::move(response), host);
    }

    // The headers every answer carries; host is the request's checked Host, "" if refused.
    static Response finish(Response response, const std::string& host) {
        for (const Header& header : securityHeaders(host)) response.set(header.name, header.value);
        response.prepare_payload();
        return response;
    }

    static Response error(http::status status, const std::string& message, const std::string& host) {
        Response response{status, 11};
        response.set(http::field::content_type, "application/json");
        response.body() = dumpJson({{"error", message}});
        return finish(std::move(response), host);
    }

    static Response notAllowed(const char* allow, const std::string& host) {
        Response response = error(http::status::method_not_allowed, "method not allowed", host);
        response.set(http::field::allow, allow);
        return response;
    }

    void answer(const Request& request, Response response) {
        response.version(request.version());
        response.keep_alive(request.keep_alive());
        write(std::move(response), false);
    }

    // For a request that cannot be read to its end: answers, then closes.
    void refuseAndClose(http::status status, const std::string& message) {
        Response response = error(status, message, "");
        response.keep_alive(false);
        write(std::move(response), true);
    }

    void write(Response response, bool linger) {
        auto held = std::make_shared<Response>(std::move(response));
        stream_.expires_after(answerTimeout);
        http::async_write(stream_, *held, [self = shared_from_this(), held, linger](error_code ec, size_t) {
            if (ec) return self->close();
            if (linger) return self->lingerThenClose();
            if (held->need_eof()) return self->close();
            self->read();
        });
    }

    // Stops sending, then reads what the client still sends, up to a bound, before closing:
    // closing with unread bytes would reset the connection and lose the answer.
    void lingerThenClose() {
        error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(lingerTimeout);
        drain_.resize(16 * 1024);
        drainLeft_ = lingerBytes;
        drain();
    }

    void drain() {
        stream_.async_read_some(asio::buffer(drain_), [self = shared_from_this()](error_code ec, size_t n) {
            if (ec || n >= self->drainLeft_) return self->close();
            self->drainLeft_ -= n;
            self->drain();
        });
    }

    void close() {
        error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

public:
    // Closes the connection when it waits for a request with none of one read yet; its slot
    // is free once its read ends, in this poll or the next. False when it is busy.
    bool closeIfIdle() {
        if (!parser_ || parser_->got_some() || buffer_.size() != 0 || !stream_.socket().is_open()) return false;
        close();
        return true;
    }

private:
    ServerState& impl_;
    ConnectionSlot slot_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::vector<char> drain_;
    size_t drainLeft_ = 0;
};

ServerState::~ServerState() {
    if (encoder) encoder->stop();  // nothing is posted from its thread after this
    work.reset();
    if (acceptor) {
        error_code ignored;
        acceptor->close(ignored);
    }
    acceptor.reset();
    acceptPause.reset();
    // Destroys the handlers still pending, and with them every session, while the members
    // they reach are still here.
    io.reset();
}

void ServerState::accept() {
    acceptor->async_accept([this](error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted) return;
        if (ec) {
            // Accepting again at once would fail again at once, inside the same poll(): the
            // listener waits a moment instead (the pending connections wait in the backlog).
            acceptPause->expires_after(std::chrono::milliseconds(100));
            acceptPause->async_wait([this](error_code waited) {
                if (waited != asio::error::operation_aborted) accept();
            });
            return;
        }
        bool room = connections < options.maxClients;
        // An idle keep-alive connection gives way to a new one; the count may pass the bound
        // by the connections closed here until their reads end.
        while (!room && !idleHttp.empty()) {
            std::shared_ptr<HttpSession> idle = idleHttp.front().lock();
            idleHttp.erase(idleHttp.begin());
            room = idle && idle->closeIfIdle();
        }
        if (!room) {
            error_code ignored;
            socket.close(ignored);
        } else {
            // Small messages (a status, a reply) go out at once, not held back by Nagle's
            // algorithm until the client acknowledges the frame before them.
            error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<HttpSession>(*this, std::move(socket))->start();
        }
        accept();
    });
}

bool ServerState::hasToken(const Request& request, std::string_view query) const {
    if (auto given = queryValue(query, "token"); given && sameSecret(*given, token)) return true;
    const std::string name = cookieName(port);
    for (auto it = request.find(http::field::cookie); it != request.end() && it->name() == http::field::cookie; ++it)
        if (auto given = cookieValue(toStd(it->value()), name); given && sameSecret(*given, token)) return true;
    return false;
}

void ServerState::deliverFrame(const EncodedFrame& frame) {
    frameInEncoder = false;
    if (!frame.message) return;
    for (WebSocketSession* client : std::vector<WebSocketSession*>(clients))
        if (client->takesFrame(frame.version)) client->sendFrame(frame.message, frame.version);
}

}  // namespace

struct StudioServer::Impl : ServerState {};

StudioServer::StudioServer() : impl_(std::make_unique<Impl>()) {}
StudioServer::~StudioServer() = default;

bool StudioServer::start(const StudioOptions& options, StudioHandlers handlers, std::string& error) {
    Impl& impl = *impl_;
    if (impl.started) {
        error = "the server is already listening";
        return false;
    }
    if (options.maxClients == 0 || options.maxMessageBytes == 0 || options.portsToTry < 1 ||
        !(options.maxCommandsPerSecond > 0)) {
        error = "clients, message size, ports to try and commands a second must be above 0";
        return false;
    }
    impl.options = options;
    impl.handlers = std::move(handlers);
    impl.io.emplace(1);
    impl.work.emplace(asio::make_work_guard(*impl.io));

    // The address: a literal, "[v6]", or a name resolved once here.
    std::string host = options.host;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    error_code ec;
    asio::ip::address address = asio::ip::make_address(host, ec);
    if (ec) {
        tcp::resolver resolver(*impl.io);
        auto found = resolver.resolve(host, "", ec);
        if (ec || found.empty()) {
            error = "cannot resolve " + options.host + (ec ? ": " + ec.message() : "");
            return false;
        }
        address = found.begin()->endpoint().address();
    }
    if (!address.is_loopback() && !options.publicAddress) {
        error = options.host + " is not a loopback address (--studio-public allows it)";
        return false;
    }
    impl.loopback = address.is_loopback();

    const int tries = options.port == 0 ? 1 : std::min(options.portsToTry, 65536 - int(options.port));
    std::string lastError;
    for (int i = 0; i < tries; ++i) {
        const uint16_t port = uint16_t(options.port + i);
        tcp::acceptor acceptor(*impl.io);
        const tcp::endpoint endpoint(address, port);
        acceptor.open(endpoint.protocol(), ec);
        if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) acceptor.bind(endpoint, ec);
        if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (!ec) {
            impl.acceptor.emplace(std::move(acceptor));
            break;
        }
        lastError = ec.message();
        if (ec != asio::error::address_in_use && ec != asio::error::access_denied) break;
    }
    if (!impl.acceptor) {
        error = "cannot listen on " + options.host + " from port " + std::to_string(options.port) +
                ": " + lastError;
        return false;
    }
    impl.acceptPause.emplace(*impl.io);
    impl.port = impl.acceptor->local_endpoint(ec).port();
    impl.hosts = allowedHosts(host, impl.port);
    impl.token = options.token.empty() ? newToken() : options.token;
    impl.sessionId = newToken().substr(0, 16);
    Impl* self = &impl;
    impl.encoder = std::make_unique<FrameEncoder>([self](EncodedFrame frame) {
        // Encoder thread: the result is handed to the loop poll() runs.
        asio::post(*self->io, [self, frame]() { self->deliverFrame(frame); });
    });
    impl.started = true;
    impl.accept();
    return true;
}

uint16_t StudioServer::port() const { return impl_->port; }

std::string StudioServer::url() const {
    std::string host = impl_->options.host;
    if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(impl_->port) + "/#token=" + impl_->token;
}

void StudioServer::poll() {
    if (!impl_->started) return;
    BusyTimer busy(*impl_);
    if (impl_->io->stopped()) impl_->io->restart();
    impl_->io->poll();
    // Frames held for the frame rate go once their time has come.
    for (WebSocketSession* client : std::vector<WebSocketSession*>(impl_->clients)) client->releaseHeld();
}

void StudioServer::broadcastStatus(const nlohmann::json& status) {
    BusyTimer busy(*impl_);
    nlohmann::json message = status.is_object() ? status : nlohmann::json::object();
    message["type"] = "status";
    impl_->lastStatus = std::make_shared<const std::string>(dumpJson(message));
    for (WebSocketSession* client : std::vector<WebSocketSession*>(impl_->clients))
        client->sendStatus(impl_->lastStatus);
}

void StudioServer::broadcast(const nlohmann::json& message) {
    BusyTimer busy(*impl_);
    auto text = std::make_shared<const std::string>(dumpJson(message));
    for (WebSocketSession* client : std::vector<WebSocketSession*>(impl_->clients)) client->sendText(text);
}

std::optional<FrameWanted> StudioServer::frameWanted(uint64_t version) const {
    if (impl_->frameInEncoder) return std::nullopt;
    std::optional<FrameWanted> wanted;
    for (const WebSocketSession* client : impl_->clients) {
        if (!client->wantsFrame(version)) continue;
        if (!wanted) wanted.emplace();
        wanted->width = std::max(wanted->width, std::min(client->view().width, largestFrame.width));
        wanted->height = std::max(wanted->height, std::min(client->view().height, largestFrame.height));
    }
    return wanted;
}

void StudioServer::offerFrame(std::vector<uint8_t> rgb, int width, int height, nlohmann::json header,
                              uint64_t version) {
    if (!impl_->started) return;
    BusyTimer busy(*impl_);
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || rgb.size() < size_t(width) * height * 3)
        return;
    // The box: the largest view of the clients ready for it, or of every viewer when none is.
    PictureSize box;
    for (bool readyOnly : {true, false}) {
        for (const WebSocketSession* client : impl_->clients) {
            if (readyOnly ? !client->wantsFrame(version) : !client->viewing()) continue;
            box.width = std::max(box.width, std::min(client->view().width, largestFrame.width));
            box.height = std::max(box.height, std::min(client->view().height, largestFrame.height));
        }
        if (box.width > 0) break;
    }
    if (box.width == 0 || box.height == 0) return;
    impl_->frameInEncoder = true;
    impl_->encoder->offer(RawFrame{std::move(rgb), {width, height}, box, std::move(header), version});
}

bool StudioServer::onLoopback() const { return impl_->loopback; }

size_t StudioServer::clientCount() const { return impl_->clients.size(); }

size_t StudioServer::viewerCount() const {
    return size_t(std::count_if(impl_->clients.begin(), impl_->clients.end(),
                                [](const WebSocketSession* c) { return c->viewing(); }));
}

double StudioServer::takeBusySeconds() {
    double seconds = impl_->busySeconds;
    impl_->busySeconds = 0;
    return seconds;
}

}  // namespace lamina::studio
