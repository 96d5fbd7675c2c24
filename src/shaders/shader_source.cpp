#include "shaders/shader_source.h"

#include "base/file_problem.h"
#include "base/file_reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace Demo {

namespace fs = std::filesystem;

namespace {

bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The line with its comments taken out (a block comment leaves a space). inComment carries
// an unclosed /* to the next line. Slashes inside double quotes are kept, for an include's
// file name.
std::string codeOf(std::string_view line, bool& inComment) {
    std::string code;
    bool inQuotes = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        if (inComment) {
            if (c == '*' && next == '/') {
                inComment = false;
                code += ' ';
                ++i;
            }
            continue;
        }
        if (!inQuotes && c == '/' && next == '/') break;
        if (!inQuotes && c == '/' && next == '*') {
            inComment = true;
            ++i;
            continue;
        }
        if (c == '"') inQuotes = !inQuotes;
        code += c;
    }
    return code;
}

// The directive's name ("include" for ` # include "a"`), empty when the line is none;
// arguments is what follows the name.
std::string_view directiveOf(std::string_view code, std::string_view& arguments) {
    size_t i = 0;
    while (i < code.size() && (code[i] == ' ' || code[i] == '\t')) ++i;
    if (i == code.size() || code[i] != '#') return {};
    ++i;
    while (i < code.size() && (code[i] == ' ' || code[i] == '\t')) ++i;
    const size_t start = i;
    while (i < code.size() && (std::isalnum(static_cast<unsigned char>(code[i])) || code[i] == '_'))
        ++i;
    arguments = code.substr(i);
    return code.substr(start, i - start);
}

// The file name of `"name"` followed by nothing; empty when the arguments are not that.
std::string_view quotedName(std::string_view arguments) {
    size_t i = 0;
    while (i < arguments.size() && (arguments[i] == ' ' || arguments[i] == '\t')) ++i;
    if (i == arguments.size() || arguments[i] != '"') return {};
    const size_t close = arguments.find('"', i + 1);
    if (close == std::string_view::npos || !isBlank(arguments.substr(close + 1))) return {};
    return arguments.substr(i + 1, close - i - 1);
}

std::string sizeText(size_t bytes) {
    return bytes >= (size_t(1) << 20) ? std::to_string(bytes >> 20) + " MiB"
                                      : std::to_string(bytes) + " bytes";
}

// Where an include line is: the including file and its line. The top file has none.
struct IncludeSite {
    const std::string* path = nullptr;
    int line = 0;
    std::string_view name;  // as written between the quotes
};

class Assembler {
public:
    Assembler(const ShaderSourceLimits& limits, ShaderSource& out) : limits_(limits), out_(out) {}

    // Appends the pieces of the file at path (reached through site) and of its includes.
    // False after recording the problem that stopped it.
    bool addFile(const std::string& path, const IncludeSite& site, int depth);

private:
    bool fail(const std::string& path, int line, const std::string& message) {
        out_.problems.push_back({path, line, message});
        return false;
    }
    // A problem with the file itself, placed at the #include that named it when there is one.
    bool failAt(const IncludeSite& site, const std::string& path, const std::string& what) {
        if (!site.path) return fail(path, 0, what);
        return fail(*site.path, site.line, "#include \"" + std::string(site.name) + "\": " + what);
    }
    void flush(SourcePiece& piece, int nextLine) {
        if (!piece.text.empty()) out_.pieces.push_back(std::move(piece));
        piece.text.clear();
        piece.firstLine = nextLine;
    }
    bool include(const std::string& path, int line, std::string_view arguments, int depth);

    const ShaderSourceLimits& limits_;
    ShaderSource& out_;
    size_t totalBytes_ = 0;
    std::vector<std::string> chain_;       // the files being expanded, top first, as named
    std::vector<std::string> chainKeys_;   // the same, absolute and normalised
};

bool Assembler::addFile(const std::string& path, const IncludeSite& site, int depth) {
    std::vector<char> bytes;
    const FileRead read = readFileText(path.c_str(), bytes, limits_.maxFileBytes);
    if (read != FileRead::Ok)
        return failAt(site, path, fileReadProblem(read, 0, limits_.maxFileBytes));
    std::string_view text(bytes.data(), bytes.size() - 1);  // without the added NUL
    // A UTF-8 byte order mark, which some editors put first, is no GLSL.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);
    if (std::memchr(text.data(), '\0', text.size()))
        return failAt(site, path, "contains a NUL byte");
    totalBytes_ += text.size();
    if (totalBytes_ > limits_.maxTotalBytes)
        return failAt(site, path, "more than " + sizeText(limits_.maxTotalBytes) +
                                      " of shader text in all");
    const int source = out_.sources.add(path);
    if (source < 0)
        return failAt(site, path,
                      "more than " + std::to_string(SourceMap::maxSources) + " files in one shader");

    std::error_code error;
    chain_.push_back(path);
    chainKeys_.push_back(fs::absolute(path, error).lexically_normal().string());

    SourcePiece piece{source, 1, {}};
    bool inComment = false;
    bool seenCode = false;
    int line = 0;
    for (size_t start = 0; start < text.size();) {
        ++line;
        if (line >= SourceMap::linesPerSource)
            return fail(path, 0, "more than " + std::to_string(SourceMap::linesPerSource - 1) +
                                     " lines");
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        std::string_view content = raw;
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);

        const std::string code = codeOf(content, inComment);
        std::string_view arguments;
        const std::string_view directive = directiveOf(code, arguments);
        const bool firstCode = !seenCode && !isBlank(code);
        seenCode = seenCode || firstCode;
        if (directive == "version") {
            if (depth > 0) return fail(path, line, "#version belongs in the top file only");
            if (firstCode) {
                // Only comments came before it; they go, so the version line is first.
                out_.versionLine = std::string(content);
                out_.versionLineNumber = line;
                out_.sources.setVersionOrigin(source, line);
                piece.text.clear();
                piece.firstLine = line + 1;
                continue;
            }
        }
        if (directive == "include") {
            // The line itself is not copied, so a comment it opens would not be open in the text.
            if (inComment) return fail(path, line, "an #include line cannot open a /* comment");
            flush(piece, line + 1);
            if (!include(path, line, arguments, depth)) return false;
            continue;
        }
        piece.text.append(raw.data(), raw.size());
        piece.text += '\n';
    }
    // The includer's next #line directive would be swallowed by the comment.
    if (inComment && depth > 0) return fail(path, line, "ends inside a /* comment");
    flush(piece, line + 1);
    chain_.pop_back();
    chainKeys_.pop_back();
    return true;
}

bool Assembler::include(const std::string& path, int line, std::string_view arguments,
                        int depth) {
    const std::string_view name = quotedName(arguments);
    if (name.empty()) return fail(path, line, "#include needs a file name in double quotes");
    const std::string quoted = "#include \"" + std::string(name) + "\"";
    if (depth + 1 > limits_.maxIncludeDepth)
        return fail(path, line, quoted + " nests files more than " +
                                    std::to_string(limits_.maxIncludeDepth) + " deep");
    const std::string child = (fs::path(path).parent_path() / fs::path(std::string(name)))
                                  .lexically_normal()
                                  .string();
    std::error_code error;
    const std::string key = fs::absolute(child, error).lexically_normal().string();
    const auto again = std::find(chainKeys_.begin(), chainKeys_.end(), key);
    if (again != chainKeys_.end()) {
        std::string cycle;
        for (auto it = chain_.begin() + (again - chainKeys_.begin()); it != chain_.end(); ++it)
            cycle += *it + " -> ";
        return fail(path, line, quoted + " makes a cycle: " + cycle + child);
    }
    return addFile(child, IncludeSite{&path, line, name}, depth + 1);
}

}  // namespace

std::string ShaderSource::body(int glslVersion) const {
    std::string text;
    for (const SourcePiece& piece : pieces) {
        text += lineDirective(piece.source, piece.firstLine, glslVersion);
        text += '\n';
        text += piece.text;
    }
    return text;
}

std::string ShaderSource::text() const {
    return versionLine.empty() ? body(version()) : versionLine + "\n" + body(version());
}

ShaderSource loadShaderSource(const std::string& path, const ShaderSourceLimits& limits) {
    ShaderSource source;
    Assembler assembler(limits, source);
    if (!assembler.addFile(path, IncludeSite{}, 0)) {
        source.pieces.clear();
        source.versionLine.clear();
        source.versionLineNumber = 0;
    }
    return source;
}

}  // namespace Demo
