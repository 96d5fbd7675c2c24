#include "http_rules.h"

#include <sys/random.h>

#include <cerrno>
#include <random>

namespace lamina::studio {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string newToken() {
    unsigned char bits[32];
    size_t have = 0;
    while (have < sizeof bits) {
        ssize_t got = getrandom(bits + have, sizeof bits - have, 0);
        if (got > 0) {
            have += size_t(got);
        } else if (got < 0 && errno != EINTR) {
            break;
        }
    }
    if (have < sizeof bits) {
        // A kernel without getrandom(2): the library's device reads the same source.
        std::random_device device;
        for (size_t i = have; i < sizeof bits; ++i) bits[i] = static_cast<unsigned char>(device());
    }
    static const char digits[] = "0123456789abcdef";
    std::string token;
    token.reserve(64);
    for (unsigned char b : bits) {
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    return token;
}

bool sameSecret(std::string_view given, std::string_view secret) {
    unsigned diff = given.size() == secret.size() ? 0u : 1u;
    for (size_t i = 0; i < secret.size(); ++i) {
        unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        diff |= g ^ static_cast<unsigned char>(secret[i]);
    }
    return diff == 0;
}

std::vector<std::string> allowedHosts(const std::string& listenHost, uint16_t port) {
    const std::string suffix = ":" + std::to_string(port);
    std::vector<std::string> hosts = {"127.0.0.1" + suffix, "localhost" + suffix, "[::1]" + suffix};
    std::string own = listenHost.find(':') != std::string::npos && listenHost.front() != '['
                          ? "[" + listenHost + "]" + suffix
                          : listenHost + suffix;
    bool known = false;
    for (const std::string& h : hosts) known = known || equalsIgnoringCase(h, own);
    if (!known && !listenHost.empty()) hosts.push_back(own);
    return hosts;
}

bool hostAllowed(std::string_view host, const std::vector<std::string>& allowed) {
    for (const std::string& h : allowed)
        if (equalsIgnoringCase(host, h)) return true;
    return false;
}

bool originAllowed(std::string_view origin, const std::vector<std::string>& allowed) {
    const std::string_view scheme = "http://";
    if (origin.size() <= scheme.size() || !equalsIgnoringCase(origin.substr(0, scheme.size()), scheme))
        return false;
    return hostAllowed(origin.substr(scheme.size()), allowed);
}

std::string cookieName(uint16_t port) { return "lamina_studio_" + std::to_string(port); }

std::string setCookieValue(uint16_t port, std::string_view token) {
    return cookieName(port) + "=" + std::string(token) + "; HttpOnly; SameSite=Strict; Path=/";
}

std::optional<std::string_view> cookieValue(std::string_view cookieHeader, std::string_view name) {
    while (!cookieHeader.empty()) {
        size_t end = cookieHeader.find(';');
        std::string_view pair = trimmed(cookieHeader.substr(0, end));
        cookieHeader = end == std::string_view::npos ? std::string_view() : cookieHeader.substr(end + 1);
        size_t equals = pair.find('=');
        if (equals != std::string_view::npos && trimmed(pair.substr(0, equals)) == name)
            return trimmed(pair.substr(equals + 1));
    }
    return std::nullopt;
}

Target splitTarget(std::string_view target) {
    size_t question = target.find('?');
    if (question == std::string_view::npos) return {target, {}};
    return {target.substr(0, question), target.substr(question + 1)};
}

std::optional<std::string_view> queryValue(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        size_t end = query.find('&');
        std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        size_t equals = pair.find('=');
        if (pair.substr(0, equals) == name)
            return equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    }
    return std::nullopt;
}

std::vector<Header> securityHeaders(std::string_view host) {
    std::string connect = "'self'";
    if (!host.empty()) connect += " ws://" + std::string(host);
    return {
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob: data:; "
         "media-src 'self' blob:; connect-src " + connect +
             "; frame-ancestors 'none'; base-uri 'none'; form-action 'none'"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Content-Type-Options", "nosniff"},
        {"Cache-Control", "no-store"},
    };
}

}  // namespace lamina::studio
