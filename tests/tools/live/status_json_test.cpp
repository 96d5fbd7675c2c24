#include "live/status_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

using lamina::LiveStatus;
using lamina::ReloadReport;
using lamina::statusJson;

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

ReloadReport report(bool ok, std::string message, long ms, std::vector<std::string> recreated) {
    ReloadReport r;
    r.ok = ok;
    r.message = std::move(message);
    r.ms = ms;
    r.recreated = std::move(recreated);
    return r;
}

// The fields after rss_kb for a status that sets none of them.
const std::string hudFields = R"(,"frame":0,"end":0,"revision":0,"tempo":0,"bar":1,"beat":1,"loop_range":null,)"
                              R"("hud":false,"active":[],"bars":{"spectrum":[],"midi":[]},"editor":null})";

// The value of "time" in a status line written with that time, as text.
std::string timeText(double t) {
    LiveStatus s;
    s.time = t;
    std::string json = statusJson(s);
    size_t start = json.find(':') + 1;
    return json.substr(start, json.find(',') - start);
}

}  // namespace

TEST(StatusJson, WholeLines) {
    LiveStatus full;
    full.time = 12.5;
    full.paused = true;
    full.speed = 0.25;
    full.loop = std::pair{2.0, 4.5};
    full.fps = 59.94;
    full.seeking = std::pair{150.0, 0.63};
    full.checkpoints = 40;
    full.checkpointBytes = 1234567;
    full.checkpointsTo = 80.5;
    full.warm = true;
    full.reload = report(true, "2 effects rebuilt", 31, {"fog", "water ripple"});
    full.rssKb = 81234;

    LiveStatus failed;
    failed.time = 3;
    failed.fps = 60;
    failed.reload = report(false, "show.toml:3: unknown key 'colour'", 4, {});
    failed.rssKb = 1;

    LiveStatus problems;
    problems.reload = report(true, "no change", 9, {});
    problems.problems = {"data/tint.glsl:2: error: `glow' undeclared",
                         "Shader build failed: data/tint.glsl did not compile or link (the lines before say why); the effect draws nothing"};

    LiveStatus hud;
    hud.time = 29.1;
    hud.frame = 1746;
    hud.end = 220;
    hud.revision = 3;
    hud.tempo = 132;
    hud.bar = 17;
    hud.beat = 1;
    hud.loopRange = std::pair{29.0, 43.5};
    hud.hud = true;
    hud.active = {0, 4, 9};
    hud.spectrumBars = {0.12345f, 1.0f};
    hud.midiBars = {0.0f};
    hud.editor = std::pair{std::string("127.0.0.1:1338"), false};

    LiveStatus notFinite;
    notFinite.time = notANumber;
    notFinite.speed = inf;
    notFinite.loop = std::pair{-inf, notANumber};
    notFinite.fps = -inf;

    const struct {
        const char* name;
        LiveStatus status;
        std::string json;
    } cases[] = {
        {"default", LiveStatus{},
         R"({"time":0,"paused":false,"seeking":null,"speed":1,"loop":null,"fps":0,)"
         R"("checkpoints":{"count":0,"bytes":0,"to":0,"warm":false},"reload":null,"problems":[],"rss_kb":0)" + hudFields},
        {"full", full,
         R"({"time":12.5,"paused":true,"seeking":{"to":150,"done":0.63},"speed":0.25,"loop":[2,4.5],"fps":59.94,)"
         R"("checkpoints":{"count":40,"bytes":1234567,"to":80.5,"warm":true},)"
         R"("reload":{"ok":true,"message":"2 effects rebuilt","ms":31,"recreated":["fog","water ripple"]},)"
         R"("problems":[],"rss_kb":81234)" + hudFields},
        {"failed reload", failed,
         R"({"time":3,"paused":false,"seeking":null,"speed":1,"loop":null,"fps":60,)"
         R"("checkpoints":{"count":0,"bytes":0,"to":0,"warm":false},)"
         R"("reload":{"ok":false,"message":"show.toml:3: unknown key 'colour'","ms":4,"recreated":[]},)"
         R"("problems":[],"rss_kb":1)" + hudFields},
        {"load problems", problems,
         R"({"time":0,"paused":false,"seeking":null,"speed":1,"loop":null,"fps":0,)"
         R"("checkpoints":{"count":0,"bytes":0,"to":0,"warm":false},)"
         R"("reload":{"ok":true,"message":"no change","ms":9,"recreated":[]},)"
         R"("problems":["data/tint.glsl:2: error: `glow' undeclared","Shader build failed: data/tint.glsl did not compile or link (the lines before say why); the effect draws nothing"],)"
         R"("rss_kb":0)" + hudFields},
        {"the HUD's facts", hud,
         R"({"time":29.1,"paused":false,"seeking":null,"speed":1,"loop":null,"fps":0,)"
         R"("checkpoints":{"count":0,"bytes":0,"to":0,"warm":false},"reload":null,"problems":[],"rss_kb":0,)"
         R"("frame":1746,"end":220,"revision":3,"tempo":132,"bar":17,"beat":1,"loop_range":[29,43.5],)"
         R"("hud":true,"active":[0,4,9],"bars":{"spectrum":[0.123,1],"midi":[0]},)"
         R"("editor":{"address":"127.0.0.1:1338","connected":false}})"},
        {"not finite", notFinite,
         R"({"time":null,"paused":false,"seeking":null,"speed":null,"loop":[null,null],"fps":null,)"
         R"("checkpoints":{"count":0,"bytes":0,"to":0,"warm":false},"reload":null,"problems":[],"rss_kb":0)" + hudFields},
    };
    for (const auto& c : cases) EXPECT_EQ(statusJson(c.status), c.json) << c.name;
}

TEST(StatusJson, NumbersAreTheShortestTextThatReadsBack) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},  // a zero is written as one, whatever its sign
        {1.0, "1"},
        {0.1, "0.1"},
        {219.0, "219"},
        {1.0 / 3.0, "0.3333333333333333"},
        {12.516666666666667, "12.516666666666667"},
        {1e21, "1e+21"},
        {1e-7, "1e-07"},
        {-2.5, "-2.5"},
        {123456789.125, "123456789.125"},
    };
    for (const auto& c : cases) {
        std::string text = timeText(c.value);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value) << text;
    }
}

TEST(StatusJson, StringsAreEscapedAndStayOnOneLine) {
    const struct {
        std::string message;
        const char* escaped;
    } cases[] = {
        {"plain", R"("plain")"},
        {"\"quoted\"", R"("\"quoted\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"a/b", R"("a/b")"},
        {"line 1\nline 2\n", R"("line 1\nline 2\n")"},
        {"\r\t\b\f", R"("\r\t\b\f")"},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},  // DEL is not a control character to JSON
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
        {"bad \xff byte", "\"bad \xef\xbf\xbd byte\""},
        {"cut \xe2\x82", "\"cut \xef\xbf\xbd\xef\xbf\xbd\""},
    };
    for (const auto& c : cases) {
        LiveStatus s;
        s.reload = report(false, c.message, 0, {c.message});
        std::string json = statusJson(s);
        std::string expected = std::string(R"({"time":0,"paused":false,"seeking":null,"speed":1,"loop":null,"fps":0,)") +
                               R"("checkpoints":{"count":0,"bytes":0,"to":0,"warm":false},)" +
                               R"("reload":{"ok":false,"message":)" + c.escaped + R"(,"ms":0,"recreated":[)" +
                               c.escaped + R"(]},"problems":[],"rss_kb":0)" + hudFields;
        EXPECT_EQ(json, expected);
        for (char ch : json) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << "raw control byte in " << json;
    }
}
