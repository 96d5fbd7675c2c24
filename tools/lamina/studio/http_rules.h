// Who may talk to the studio: the session's token, the Host and Origin a request may carry, the
// session cookie, and the headers every answer carries. Plain strings in, plain answers out, so
// the rules read (and are tested) apart from the sockets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lamina::studio {

// 256 random bits from the kernel, as 64 lowercase hex digits.
std::string newToken();

// Whether given equals secret, in a time that depends on secret's length only.
bool sameSecret(std::string_view given, std::string_view secret);

// The Host values the server answers to: 127.0.0.1:PORT, localhost:PORT, [::1]:PORT and the
// address listened on with its port ([...] around an IPv6 one).
std::vector<std::string> allowedHosts(const std::string& listenHost, uint16_t port);
// Case-insensitive, whole value.
bool hostAllowed(std::string_view host, const std::vector<std::string>& allowed);
// "http://" and one of the allowed hosts; "null" and every other scheme are foreign.
bool originAllowed(std::string_view origin, const std::vector<std::string>& allowed);

// The session cookie: its name for a port, and the Set-Cookie value that carries the token.
std::string cookieName(uint16_t port);
std::string setCookieValue(uint16_t port, std::string_view token);
// The value of one cookie in a Cookie header ("a=1; b=2"), or nothing.
std::optional<std::string_view> cookieValue(std::string_view cookieHeader, std::string_view name);

// A request target split at '?': "/api/status?token=ab" gives "/api/status" and "token=ab".
struct Target {
    std::string_view path;
    std::string_view query;
};
Target splitTarget(std::string_view target);
// The raw (undecoded) value of one query parameter, or nothing.
std::optional<std::string_view> queryValue(std::string_view query, std::string_view name);

// The headers every answer carries. host is the request's Host once it has been checked (the
// page's socket may connect to it), empty when it was refused.
struct Header {
    const char* name;
    std::string value;
};
std::vector<Header> securityHeaders(std::string_view host);

}  // namespace lamina::studio
