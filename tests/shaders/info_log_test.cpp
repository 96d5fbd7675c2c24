#include "shaders/info_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The line number the compiler reports for `line` of `source` under our directives.
std::string reported(int source, int line) {
    long long number = 0;
    long long s = 0;
    std::sscanf(Demo::lineDirective(source, line, 450).c_str(), "#line %lld %lld", &number, &s);
    return std::to_string(number);
}

}  // namespace

// Mesa's placed lines map through the directives whatever source number Mesa printed with
// them; lines it does not place, and sources the map lacks, keep their text.
TEST(ShaderLog, LogLinesArePlacedInTheirFiles) {
    Demo::SourceMap map;
    map.add("show/pass.glsl");
    map.add("show/lib/noise.glsl");
    map.setVersionOrigin(0, 3);
    const std::string log =
        "0:" + reported(1, 12) + "(5): error: `foo' undeclared\n"
        "1:" + reported(1, 7) + "(1): preprocessor error: #error stop\n"
        "0:" + reported(0, 40) + "(18): warning: unused\n"
        "\n"
        "0:1(10): error: GLSL 9.99 is not supported\n"
        "1:6(2): error: under the file's own #line\n"
        "7:6(2): error: from an unknown source\n"
        "error: fragment shader lacks `main'\n"
        "0:12: no column\r\n";
    const std::vector<Demo::ShaderProblem> problems =
        Demo::translateInfoLog(log, map, "show/pass.glsl");
    const std::vector<std::string> expected = {
        "show/lib/noise.glsl:12: error: `foo' undeclared",
        "show/lib/noise.glsl:7: preprocessor error: #error stop",
        "show/pass.glsl:40: warning: unused",
        "show/pass.glsl:3: error: GLSL 9.99 is not supported",
        "show/lib/noise.glsl:6: error: under the file's own #line",
        "show/pass.glsl: 7:6(2): error: from an unknown source",
        "show/pass.glsl: error: fragment shader lacks `main'",
        "show/pass.glsl: 0:12: no column",
    };
    ASSERT_EQ(problems.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(problems[i].text(), expected[i]);
}

TEST(ShaderLog, ALongLogIsCutWithACount) {
    Demo::SourceMap map;
    map.add("a.glsl");
    std::string log;
    for (int i = 1; i <= 12; ++i) log += "0:" + reported(0, i) + "(1): error: e\n";
    const auto problems = Demo::translateInfoLog(log, map, "a.glsl", 5);
    ASSERT_EQ(problems.size(), 6u);
    EXPECT_EQ(problems[4].text(), "a.glsl:5: error: e");
    EXPECT_EQ(problems[5].text(), "a.glsl: and 7 more messages");
}
