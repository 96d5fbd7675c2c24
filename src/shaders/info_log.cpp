#include "shaders/info_log.h"

#include <cctype>

namespace Demo {

namespace {

// Reads up to 12 digits at i, moving past them; false when there are none.
bool readNumber(std::string_view text, size_t& i, long long& value) {
    const size_t start = i;
    value = 0;
    while (i < text.size() && i - start < 12 && std::isdigit(static_cast<unsigned char>(text[i])))
        value = value * 10 + (text[i++] - '0');
    return i > start && (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i])));
}

// "S:L(C): what" gives S, L and what.
bool splitPlaced(std::string_view line, long long& source, long long& number,
                 std::string_view& what) {
    size_t i = 0;
    long long column = 0;
    if (!readNumber(line, i, source) || i >= line.size() || line[i++] != ':') return false;
    if (!readNumber(line, i, number) || i >= line.size() || line[i++] != '(') return false;
    if (!readNumber(line, i, column) || line.substr(i, 3) != "): ") return false;
    what = line.substr(i + 3);
    return true;
}

}  // namespace

std::vector<ShaderProblem> translateInfoLog(std::string_view log, const SourceMap& map,
                                            const std::string& unplacedPath,
                                            size_t maxProblems) {
    std::vector<ShaderProblem> problems;
    size_t more = 0;
    for (size_t start = 0; start < log.size();) {
        size_t end = log.find('\n', start);
        if (end == std::string_view::npos) end = log.size();
        std::string_view line = log.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.remove_suffix(1);
        if (line.empty()) continue;
        if (problems.size() >= maxProblems) {
            ++more;
            continue;
        }
        long long source = 0;
        long long number = 0;
        std::string_view what;
        if (splitPlaced(line, source, number, what)) {
            SourceLocation at = map.locate(source, number);
            if (!at.path.empty()) {
                problems.push_back({std::move(at.path), at.line, std::string(what)});
                continue;
            }
        }
        problems.push_back({unplacedPath, 0, std::string(line)});
    }
    if (more > 0)
        problems.push_back({unplacedPath, 0, "and " + std::to_string(more) + " more messages"});
    return problems;
}

}  // namespace Demo
