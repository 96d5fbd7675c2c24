#include "shaders/shader_source.h"
#include "shader_fixtures.h"
#include "support/image_fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using shadertest::writeShader;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Numbers each line of text as a GLSL compiler of `version` does under its #line directives
// and maps it back. Returns "path:line" for every line that is not a directive, in order,
// after checking that the line is the very line of the file the map names.
std::vector<std::string> compiledLinesMapBack(const Demo::ShaderSource& source,
                                              const std::map<std::string, std::string>& files) {
    std::vector<std::string> visited;
    long long number = 1;
    long long sourceNumber = 0;
    const std::vector<std::string> lines = linesOf(source.text());
    for (size_t i = 0; i < lines.size(); ++i, ++number) {
        const std::string& line = lines[i];
        long long n = 0;
        long long s = 0;
        if (std::sscanf(line.c_str(), "#line %lld %lld", &n, &s) == 2) {
            // The directive's own line counts, then the next one is n (n + 1 before 3.30).
            number = source.version() >= 330 || source.version() == 300 ? n - 1 : n;
            sourceNumber = s;
            continue;
        }
        const Demo::SourceLocation at = source.sources.locate(sourceNumber, number);
        const auto file = files.find(at.path);
        if (file == files.end()) {
            ADD_FAILURE() << "line " << i + 1 << " maps to unknown file '" << at.path << "'";
            continue;
        }
        const std::vector<std::string> fileLines = linesOf(file->second);
        if (at.line < 1 || size_t(at.line) > fileLines.size()) {
            ADD_FAILURE() << "line " << i + 1 << " maps to " << at.path << ":" << at.line;
            continue;
        }
        EXPECT_EQ(line, fileLines[size_t(at.line) - 1]) << "text line " << i + 1;
        visited.push_back(at.path + ":" + std::to_string(at.line));
    }
    return visited;
}

}  // namespace

// Includes nest through relative folders, comments hide them, the version line stays first,
// and every line of the text maps back to the file line that holds it, under both meanings
// of #line.
TEST(ShaderSource, IncludesExpandAndEveryLineMapsBackToItsFile) {
    const std::string dir = testsupport::freshDirectory("shader_source_includes");
    const std::string maths = "float twice(float x) { return 2.0 * x; }\n"
                              "float halve(float x) { return 0.5 * x; }";  // no final newline
    const std::string colour = "#include \"../common/maths.glsl\"\n"
                               "vec3 colour() { return vec3(twice(0.25)); }\n";
    const std::string mathsPath = writeShader(dir, "common/maths.glsl", maths);
    const std::string colourPath = writeShader(dir, "lib/colour.glsl", colour);
    const struct {
        const char* second;  // the top file's line 2
        bool isVersion;
    } cases[] = {
        {"#version 450 core", true},
        {"#version 120", true},
        {"#version 300 es", true},
        {"// no version line", false},
    };
    for (const auto& c : cases) {
        const std::string top = std::string("// a pass\n") + c.second + "\n" +
                                "#include \"lib/colour.glsl\"\n"
                                "// #include \"missing.glsl\"\n"
                                "/* #include \"missing.glsl\"\n"
                                "   #include \"missing2.glsl\" */\n"
                                "float top() { return 1.0; }\n"
                                "  #  include \"lib/colour.glsl\" // again\n"
                                "void main() {}\n";
        const std::string topPath = writeShader(dir, "pass.glsl", top);
        const Demo::ShaderSource source = Demo::loadShaderSource(topPath);
        ASSERT_TRUE(source.ok()) << c.second << ": " << source.problems[0].text();
        EXPECT_EQ(source.versionLine, c.isVersion ? c.second : "");
        EXPECT_EQ(source.versionLineNumber, c.isVersion ? 2 : 0);
        const std::vector<std::string> text = linesOf(source.text());
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text[0], c.isVersion ? c.second : text[0]);
        EXPECT_EQ(text[c.isVersion ? 1 : 0].rfind("#line ", 0), 0u) << c.second;

        const std::map<std::string, std::string> files = {
            {topPath, top}, {colourPath, colour}, {mathsPath, maths}};
        std::vector<std::string> expected;
        auto in = [&](const std::string& path, std::vector<int> lines) {
            for (int line : lines) expected.push_back(path + ":" + std::to_string(line));
        };
        if (c.isVersion) in(topPath, {2});
        else in(topPath, {1, 2});
        in(mathsPath, {1, 2});
        in(colourPath, {2});
        in(topPath, {4, 5, 6, 7});
        in(mathsPath, {1, 2});
        in(colourPath, {2});
        in(topPath, {9});
        EXPECT_EQ(compiledLinesMapBack(source, files), expected) << c.second;
    }
}

// A load that cannot be completed stops with one problem, placed at the #include line that
// caused it, and leaves no text.
TEST(ShaderSource, BadIncludesAreNamedAtTheIncludingLine) {
    const std::string dir = testsupport::freshDirectory("shader_source_errors");
    const std::string missing =
        writeShader(dir, "missing.glsl", "float a;\n\n#include \"nothere.glsl\"\n");
    const std::string cycle = writeShader(dir, "a.glsl", "float a;\n#include \"sub/b.glsl\"\n");
    writeShader(dir, "sub/b.glsl", "#include \"../a.glsl\"\n");
    const std::string self = writeShader(dir, "self.glsl", "#include \"./self.glsl\"\n");
    const std::string versioned = writeShader(dir, "versioned.glsl", "#include \"v.glsl\"\n");
    writeShader(dir, "v.glsl", "// header\n#version 330\n");
    const std::string angled = writeShader(dir, "angled.glsl", "\n#include <x.glsl>\n");
    const std::string big = writeShader(dir, "big.glsl", "#include \"hundred.glsl\"\n");
    writeShader(dir, "hundred.glsl", std::string(99, ' ') + "\n");
    const std::string nul = writeShader(dir, "nul.glsl", std::string("float\0x;\n", 9));
    const std::string twice =
        writeShader(dir, "twice.glsl", "#include \"hundred.glsl\"\n#include \"hundred.glsl\"\n");
    const std::string opens =
        writeShader(dir, "opens.glsl", "#include \"hundred.glsl\" /* a note\n that goes on */\n");
    const std::string open = writeShader(dir, "open.glsl", "float a;\n#include \"unclosed.glsl\"\n");
    // A FIFO no one writes: reading it would wait for ever.
    const std::string piped = writeShader(dir, "piped.glsl", "float a;\n#include \"pipe.glsl\"\n");
    ASSERT_EQ(::mkfifo((dir + "/pipe.glsl").c_str(), 0600), 0);
    const std::string folder = writeShader(dir, "folder.glsl", "#include \"sub\"\n");
    writeShader(dir, "unclosed.glsl", "float b;\n/* left open\n");
    Demo::ShaderSourceLimits small;
    small.maxFileBytes = 64;
    Demo::ShaderSourceLimits total;
    total.maxTotalBytes = 150;
    const struct {
        std::string path;
        Demo::ShaderSourceLimits limits;
        std::string problem;
    } cases[] = {
        {missing, {}, missing + ":3: #include \"nothere.glsl\": cannot open (No such file or directory)"},
        {dir + "/absent.glsl", {}, dir + "/absent.glsl: cannot open (No such file or directory)"},
        {cycle, {}, dir + "/sub/b.glsl:1: #include \"../a.glsl\" makes a cycle: " + cycle + " -> " +
                        dir + "/sub/b.glsl -> " + cycle},
        {self, {}, self + ":1: #include \"./self.glsl\" makes a cycle: " + self + " -> " + self},
        {versioned, {}, dir + "/v.glsl:2: #version belongs in the top file only"},
        {angled, {}, angled + ":2: #include needs a file name in double quotes"},
        {big, small, big + ":1: #include \"hundred.glsl\": larger than 64 bytes"},
        {nul, {}, nul + ": contains a NUL byte"},
        {opens, {}, opens + ":1: an #include line cannot open a /* comment"},
        {open, {}, dir + "/unclosed.glsl:2: ends inside a /* comment"},
        {piped, {}, piped + ":2: #include \"pipe.glsl\": not a regular file"},
        {folder, {}, folder + ":1: #include \"sub\": not a regular file"},
        {dir + "/pipe.glsl", {}, dir + "/pipe.glsl: not a regular file"},
        {twice, total, twice + ":2: #include \"hundred.glsl\": more than 150 bytes of shader text in all"},
    };
    for (const auto& c : cases) {
        const Demo::ShaderSource source = Demo::loadShaderSource(c.path, c.limits);
        ASSERT_EQ(source.problems.size(), 1u) << c.path;
        EXPECT_EQ(source.problems[0].text(), c.problem);
        EXPECT_TRUE(source.pieces.empty());
        EXPECT_TRUE(source.text().empty());
    }
}

// A chain of includes as deep as the limit loads; one file deeper is refused where the
// last #include is.
TEST(ShaderSource, IncludeDepthIsBounded) {
    const std::string dir = testsupport::freshDirectory("shader_source_depth");
    for (const int limit : {1, 4, 16}) {
        for (const int depth : {limit, limit + 1}) {
            const std::string prefix = "d" + std::to_string(limit) + "_" + std::to_string(depth) + "_";
            auto name = [&](int i) { return prefix + std::to_string(i) + ".glsl"; };
            for (int i = 0; i < depth; ++i)
                writeShader(dir, name(i), "float f" + std::to_string(i) + ";\n#include \"" +
                                               name(i + 1) + "\"\n");
            writeShader(dir, name(depth), "float last;\n");
            Demo::ShaderSourceLimits limits;
            limits.maxIncludeDepth = limit;
            const Demo::ShaderSource source = Demo::loadShaderSource(dir + "/" + name(0), limits);
            if (depth <= limit) {
                EXPECT_TRUE(source.ok()) << limit << " " << source.problems[0].text();
                EXPECT_EQ(source.sources.count(), depth + 1);
            } else {
                ASSERT_EQ(source.problems.size(), 1u);
                EXPECT_EQ(source.problems[0].text(),
                          dir + "/" + name(limit) + ":2: #include \"" + name(limit + 1) +
                              "\" nests files more than " + std::to_string(limit) + " deep");
            }
        }
    }
}
