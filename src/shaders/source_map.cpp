#include "shaders/source_map.h"

#include <cctype>

namespace Demo {

int SourceMap::add(const std::string& path) {
    for (size_t i = 0; i < paths_.size(); ++i)
        if (paths_[i] == path) return int(i);
    if (int(paths_.size()) >= maxSources) return -1;
    paths_.push_back(path);
    return int(paths_.size()) - 1;
}

const std::string& SourceMap::path(int source) const {
    static const std::string none;
    return source >= 0 && source < count() ? paths_[size_t(source)] : none;
}

void SourceMap::setVersionOrigin(int source, int line) {
    versionSource_ = source;
    versionLine_ = line;
}

SourceLocation SourceMap::locate(long long source, long long line) const {
    if (line >= linesPerSource) {
        const long long encoded = line / linesPerSource - 1;
        if (encoded >= count()) return {};
        return {paths_[size_t(encoded)], int(line % linesPerSource)};
    }
    if (source == 0 && line == 1 && versionSource_ >= 0)
        return {path(versionSource_), versionLine_};
    if (source < 0 || source >= count()) return {};
    return {paths_[size_t(source)], int(line)};
}

int glslVersionOf(const std::string& versionLine) {
    size_t i = versionLine.find("version");
    if (i == std::string::npos) return 110;
    i += 7;
    while (i < versionLine.size() && (versionLine[i] == ' ' || versionLine[i] == '\t')) ++i;
    int version = 0;
    int digits = 0;
    for (; i < versionLine.size() && std::isdigit(static_cast<unsigned char>(versionLine[i])) &&
           digits < 4;
         ++i, ++digits)
        version = version * 10 + (versionLine[i] - '0');
    return digits > 0 ? version : 110;
}

std::string lineDirective(int source, int line, int version) {
    long long number = (source + 1LL) * SourceMap::linesPerSource + line;
    if (version < 300) number -= 1;
    return "#line " + std::to_string(number) + " " + std::to_string(source);
}

}  // namespace Demo
