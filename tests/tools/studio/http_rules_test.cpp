#include "http_rules.h"

#include <gtest/gtest.h>

#include <set>

using namespace lamina::studio;

TEST(HttpRules, TokensAre256RandomBitsAsHex) {
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        std::string token = newToken();
        ASSERT_EQ(token.size(), 64u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 8u);
}

TEST(HttpRules, SecretsCompareWhole) {
    const std::string secret(64, 'a');
    const struct { std::string given; bool same; } cases[] = {
        {secret, true},
        {std::string(63, 'a'), false},
        {secret + "a", false},
        {std::string(63, 'a') + "b", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(sameSecret(c.given, secret), c.same) << c.given;
}

TEST(HttpRules, HostsAndOrigins) {
    const std::vector<std::string> loopback = allowedHosts("127.0.0.1", 7711);
    const std::vector<std::string> ipv6 = allowedHosts("::1", 7711);
    const std::vector<std::string> lan = allowedHosts("192.168.1.5", 7711);
    const struct { const std::vector<std::string>* allowed; const char* host; bool ok; } hosts[] = {
        {&loopback, "127.0.0.1:7711", true},   {&loopback, "LOCALHOST:7711", true},
        {&loopback, "[::1]:7711", true},       {&loopback, "127.0.0.1:7712", false},
        {&loopback, "127.0.0.1", false},       {&loopback, "evil.example:7711", false},
        {&loopback, "", false},                {&lan, "192.168.1.5:7711", true},
        {&lan, "192.168.1.6:7711", false},     {&ipv6, "[::1]:7711", true},
    };
    for (const auto& c : hosts) EXPECT_EQ(hostAllowed(c.host, *c.allowed), c.ok) << c.host;
    EXPECT_EQ(ipv6.size(), 3u);  // [::1] is listed once

    const struct { const char* origin; bool ok; } origins[] = {
        {"http://127.0.0.1:7711", true},  {"http://localhost:7711", true},
        {"https://127.0.0.1:7711", false}, {"http://127.0.0.1:7711/", false},
        {"null", false},                   {"http://evil.example:7711", false},
        {"http://", false},
    };
    for (const auto& c : origins) EXPECT_EQ(originAllowed(c.origin, loopback), c.ok) << c.origin;
}

TEST(HttpRules, CookiesAndQueries) {
    EXPECT_EQ(setCookieValue(7711, "ab12"), "lamina_studio_7711=ab12; HttpOnly; SameSite=Strict; Path=/");
    const struct { const char* header; std::optional<std::string> value; } cookies[] = {
        {"lamina_studio_7711=ab12", "ab12"},
        {"theme=dark; lamina_studio_7711=ab12; x=1", "ab12"},
        {"lamina_studio_7712=ab12", std::nullopt},
        {"xlamina_studio_7711=ab12", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cookies) {
        auto got = cookieValue(c.header, cookieName(7711));
        EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.value) << c.header;
    }

    const Target target = splitTarget("/api/status?x=1&token=ab12");
    EXPECT_EQ(target.path, "/api/status");
    EXPECT_EQ(queryValue(target.query, "token").value_or("none"), "ab12");
    EXPECT_FALSE(queryValue(target.query, "tok").has_value());
    EXPECT_EQ(splitTarget("/index.html").query, "");
}

TEST(HttpRules, SecurityHeadersLetThePageReachOnlyItsOwnSocket) {
    std::string csp;
    std::set<std::string> names;
    for (const Header& h : securityHeaders("localhost:7711")) {
        names.insert(h.name);
        if (std::string(h.name) == "Content-Security-Policy") csp = h.value;
    }
    EXPECT_EQ(names, (std::set<std::string>{"Content-Security-Policy", "X-Frame-Options", "Referrer-Policy",
                                            "X-Content-Type-Options", "Cache-Control"}));
    EXPECT_NE(csp.find("default-src 'none'"), std::string::npos);
    EXPECT_NE(csp.find("connect-src 'self' ws://localhost:7711;"), std::string::npos) << csp;
    EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos);
}
