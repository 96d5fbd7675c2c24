// A client of the studio's server for tests: blocking HTTP requests and a WebSocket, with
// Beast, run on a thread of the test's own while the test's main thread polls the server.
#pragma once

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace studio_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;

inline std::string text(beast::string_view s) { return std::string(s.data(), s.size()); }

// An HTTP answer as the client saw it; status 0 when none came.
struct Answer {
    unsigned status = 0;
    std::string body;
    http::fields headers;
    std::string header(beast::string_view name) const { return text(headers[name]); }
    std::string header(http::field name) const { return text(headers[name]); }
};

struct RequestParts {
    RequestParts(http::verb method, std::string target,
                 std::vector<std::pair<http::field, std::string>> headers = {}, std::string body = {})
        : method(method), target(std::move(target)), headers(std::move(headers)), body(std::move(body)) {}
    http::verb method;
    std::string target;
    std::vector<std::pair<http::field, std::string>> headers;  // Host among them replaces the default
    std::string body;
};

inline Answer httpRequest(uint16_t port, const RequestParts& parts) {
    asio::io_context io;
    tcp::socket socket(io);
    beast::error_code ec;
    socket.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
    if (ec) return {};
    http::request<http::string_body> request{parts.method, parts.target, 11};
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    for (const auto& [name, value] : parts.headers) request.set(name, value);
    request.body() = parts.body;
    request.prepare_payload();
    http::write(socket, request, ec);
    if (ec) return {};
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response, ec);
    if (ec) return {};
    return {response.result_int(), response.body(), response.base()};
}

// One socket on /ws. Reads block; the fixture's watchdog ends a test that would hang.
class WsClient {
public:
    struct Received {
        bool ok = false;
        bool binary = false;
        std::string data;
        json message;  // a text message, parsed
    };

    bool connect(uint16_t port, const std::string& target, std::string host = "", std::string origin = "",
                 std::string cookie = "") {
        beast::error_code ec;
        ws_.next_layer().connect({asio::ip::make_address("127.0.0.1"), port}, ec);
        if (ec) return false;
        ws_.set_option(websocket::stream_base::decorator([origin, cookie](websocket::request_type& request) {
            if (!origin.empty()) request.set(http::field::origin, origin);
            if (!cookie.empty()) request.set(http::field::cookie, cookie);
        }));
        ws_.handshake(host.empty() ? "127.0.0.1:" + std::to_string(port) : host, target, ec);
        return !ec;
    }

    Received next() {
        Received received;
        beast::flat_buffer buffer;
        beast::error_code ec;
        ws_.read(buffer, ec);
        if (ec) return received;
        received.ok = true;
        received.binary = ws_.got_binary();
        received.data = beast::buffers_to_string(buffer.data());
        if (!received.binary) received.message = json::parse(received.data, nullptr, false);
        return received;
    }

    // The next text message that is not a status.
    json nextReply() {
        for (;;) {
            Received r = next();
            if (!r.ok) return json();
            if (!r.binary && r.message.value("type", "") != "status") return r.message;
        }
    }

    bool send(const std::string& message, bool binary = false) {
        beast::error_code ec;
        ws_.binary(binary);
        ws_.write(asio::buffer(message), ec);
        return !ec;
    }
    json command(const json& message) {
        send(message.dump());
        return nextReply();
    }
    void close() {
        beast::error_code ec;
        ws_.close(websocket::close_code::normal, ec);
    }

private:
    asio::io_context io_;
    websocket::stream<tcp::socket> ws_{io_};
};

}  // namespace studio_test
