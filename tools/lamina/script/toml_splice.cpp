#include "script/toml_splice.h"

#include "script/script_toml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lamina {

bool applySplices(const std::string& text, std::vector<Splice> splices, std::string& out, std::string& error) {
    // Stable: insertions at one place keep the order they were given in.
    // Insertions before a replacement at the same place.
    std::stable_sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) {
        return a.begin != b.begin ? a.begin < b.begin : (a.end == a.begin && b.end != b.begin);
    });
    out.clear();
    out.reserve(text.size());
    size_t at = 0;
    for (const Splice& s : splices) {
        if (s.begin > s.end || s.end > text.size()) {
            error = "an edit lies outside the text";
            return false;
        }
        if (s.begin < at) {
            error = "two edits overlap";
            return false;
        }
        out.append(text, at, s.begin - at);
        out += s.text;
        at = s.end;
    }
    out.append(text, at, std::string::npos);
    return true;
}

bool TomlText::parse(std::string text, std::string& error, bool compiled) {
    text_ = std::move(text);
    const char* unsafe = nullptr;
    if (compiled) {
        // Checked by the compiler, parsed in its ASCII copy there.
    } else if (const long line = unsafeNonAsciiLine(text_, unsafe)) {
        error = std::to_string(line) + ": " + unsafe;
        return false;
    }
    // As the compiler does: a malformed text is parsed in an ASCII copy first, so the parser
    // never classifies a character it would misread.
    std::string shape = compiled ? std::string() : text_;
    for (size_t i = shape.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; i < shape.size(); ++i)
        if (static_cast<unsigned char>(shape[i]) >= 0x80) shape[i] = 'x';
    try {
        if (!compiled) static_cast<void>(toml::parse(shape));
        root_ = toml::parse(text_);
    } catch (const toml::parse_error& e) {
        error = std::to_string(e.source().begin.line) + ": " + std::string(e.description());
        return false;
    }
    const size_t firstNewline = text_.find('\n');
    newline_ = firstNewline != std::string::npos && firstNewline > 0 && text_[firstNewline - 1] == '\r' ? "\r\n" : "\n";
    lineStarts_.assign(1, 0);
    for (size_t i = 0; i < text_.size(); ++i)
        if (text_[i] == '\n') lineStarts_.push_back(i + 1);
    headerLines_.clear();
    valueLines_.clear();
    insideValue_.assign(lineStarts_.size(), false);
    collect(root_, false);
    std::sort(headerLines_.begin(), headerLines_.end());
    headerLines_.erase(std::unique(headerLines_.begin(), headerLines_.end()), headerLines_.end());
    std::sort(valueLines_.begin(), valueLines_.end());
    for (const auto& [first, last] : valueLines_)
        for (size_t line = first + 1; line <= last && line < insideValue_.size(); ++line) insideValue_[line] = true;
    return true;
}

// Headers are the tables whose region starts at a '['; a table made by dotted keys
// (`a.b = 1`) has none and its values count as its parent's.
void TomlText::collect(const toml::node& node, bool isHeaderTable) {
    if (isHeaderTable) {
        const auto at = range(node);
        if (at && at->first < text_.size() && text_[at->first] == '[')
            headerLines_.push_back(static_cast<size_t>(node.source().begin.line - 1));
    }
    if (const toml::table* t = node.as_table(); t && !t->is_inline()) {
        for (const auto& [key, value] : *t) {
            if (const toml::table* child = value.as_table(); child && !child->is_inline()) {
                collect(value, true);
            } else if (const toml::array* a = value.as_array(); a && a->is_array_of_tables() && !a->empty() &&
                                                                a->get(0)->as_table() &&
                                                                !a->get(0)->as_table()->is_inline()) {
                for (const toml::node& element : *a) collect(element, true);
            } else if (value.source().begin.line > 0) {
                valueLines_.emplace_back(static_cast<size_t>(value.source().begin.line - 1),
                                         static_cast<size_t>(value.source().end.line - 1));
            }
        }
    }
}

size_t TomlText::byteOf(int64_t line, int64_t column) const {
    if (line < 1) return 0;
    const size_t l = static_cast<size_t>(line - 1);
    if (l >= lineStarts_.size()) return text_.size();
    size_t p = lineStarts_[l];
    // toml++ counts no column for a byte order mark.
    if (l == 0 && text_.compare(0, 3, "\xEF\xBB\xBF") == 0) p = 3;
    const size_t end = lineEnd(l);
    for (int64_t c = 1; c < column && p < end; ++c) {
        ++p;
        while (p < end && (static_cast<unsigned char>(text_[p]) & 0xC0) == 0x80) ++p;
    }
    return p;
}

size_t TomlText::lineOfByte(size_t byte) const {
    return static_cast<size_t>(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), byte) - lineStarts_.begin()) - 1;
}

size_t TomlText::lineEnd(size_t line) const {
    return line + 1 < lineStarts_.size() ? lineStarts_[line + 1] : text_.size();
}

bool TomlText::isBlank(size_t line) const {
    if (line >= lineStarts_.size() || insideValue_[line]) return false;
    for (size_t p = lineStarts_[line]; p < lineEnd(line); ++p)
        if (text_[p] != ' ' && text_[p] != '\t' && text_[p] != '\r' && text_[p] != '\n') return false;
    return true;
}

bool TomlText::isComment(size_t line) const {
    if (line >= lineStarts_.size() || insideValue_[line]) return false;
    if (std::binary_search(headerLines_.begin(), headerLines_.end(), line)) return false;
    for (size_t p = lineStarts_[line]; p < lineEnd(line); ++p) {
        if (text_[p] == ' ' || text_[p] == '\t') continue;
        return text_[p] == '#';
    }
    return false;
}

std::optional<std::pair<size_t, size_t>> TomlText::range(const toml::node& node) const {
    const toml::source_region& s = node.source();
    if (s.begin.line < 1 || s.end.line < 1) return std::nullopt;
    const size_t begin = byteOf(s.begin.line, s.begin.column), end = byteOf(s.end.line, s.end.column);
    if (end < begin) return std::nullopt;
    return std::make_pair(begin, end);
}

std::optional<TomlText::Section> TomlText::sectionAt(size_t headerLine) const {
    if (!std::binary_search(headerLines_.begin(), headerLines_.end(), headerLine)) return std::nullopt;
    const auto next = std::upper_bound(headerLines_.begin(), headerLines_.end(), headerLine);
    const size_t limit = next == headerLines_.end() ? lineStarts_.size() : *next;
    Section s;
    s.header = s.lastLine = headerLine;
    for (const auto& [first, last] : valueLines_)
        if (first > headerLine && first < limit) s.lastLine = std::max(s.lastLine, last);
    return s;
}

std::vector<TomlText::Section> TomlText::sectionsOf(const toml::table& t) const {
    std::vector<size_t> lines;
    auto walk = [&](const toml::table& table, auto& self) -> void {
        if (table.is_inline()) return;
        const auto at = range(table);
        if (at && at->first < text_.size() && text_[at->first] == '[')
            lines.push_back(static_cast<size_t>(table.source().begin.line - 1));
        for (const auto& [key, value] : table) {
            if (const toml::table* child = value.as_table()) self(*child, self);
            else if (const toml::array* a = value.as_array(); a && a->is_array_of_tables())
                for (const toml::node& element : *a) self(*element.as_table(), self);
        }
    };
    walk(t, walk);
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::vector<Section> sections;
    for (size_t line : lines)
        if (auto s = sectionAt(line)) sections.push_back(*s);
    return sections;
}

std::optional<Splice> TomlText::replace(const toml::node& node, const std::string& valueText) const {
    const auto at = range(node);
    if (!at) return std::nullopt;
    return Splice{at->first, at->second, valueText};
}

std::optional<Splice> TomlText::setKey(const toml::table& t, const std::string& key, const std::string& valueText) const {
    if (const toml::node* existing = t.get(key)) return replace(*existing, valueText);
    const std::string assignment = tomlKey(key) + " = " + valueText;
    const auto at = range(t);
    if (!at || at->second <= at->first) return std::nullopt;
    if (t.is_inline()) {
        const size_t close = at->second - 1;
        if (text_[close] != '}') return std::nullopt;
        size_t last = close;
        while (last > at->first && (text_[last - 1] == ' ' || text_[last - 1] == '\t')) --last;
        if (text_[last - 1] == '{') return Splice{last, close, " " + assignment + " "};
        return Splice{last, last, ", " + assignment};
    }
    if (text_[at->first] != '[') return std::nullopt;
    const auto section = sectionAt(static_cast<size_t>(t.source().begin.line - 1));
    if (!section) return std::nullopt;
    // The indentation of the line the last value starts on.
    std::string indent;
    if (section->lastLine != section->header) {
        size_t keyLine = section->lastLine;
        for (const auto& [first, last] : valueLines_)
            if (last == section->lastLine && first > section->header) keyLine = first;
        for (size_t p = lineStarts_[keyLine]; p < text_.size() && (text_[p] == ' ' || text_[p] == '\t'); ++p)
            indent += text_[p];
    }
    const size_t pos = lineEnd(section->lastLine);
    const bool needsNewline = pos == text_.size() && (text_.empty() || text_.back() != '\n');
    return Splice{pos, pos, (needsNewline ? newline_ : "") + indent + assignment + newline_};
}

std::vector<Splice> TomlText::removeTable(const toml::table& t) const {
    std::vector<Splice> splices;
    const size_t lines = lineStarts_.size();
    for (const Section& s : sectionsOf(t)) {
        size_t lead = s.header;
        while (lead > 0 && isComment(lead - 1)) --lead;
        size_t end = s.lastLine + 1;
        while (end < lines && isBlank(end)) ++end;
        // The last table of the file takes the blank lines before it, so none is left at the end.
        if (end >= lines)
            while (lead > 0 && isBlank(lead - 1)) --lead;
        const size_t from = lineStarts_[lead], to = end < lines ? lineStarts_[end] : text_.size();
        if (!splices.empty() && splices.back().end == from) splices.back().end = to;
        else splices.push_back({from, to, ""});
    }
    return splices;
}

std::optional<std::string> TomlText::tableText(const toml::table& t, const std::vector<Splice>& inside) const {
    const std::vector<Section> sections = sectionsOf(t);
    if (sections.empty()) return std::nullopt;
    std::string out;
    for (const Section& s : sections) {
        const size_t from = lineStarts_[s.header], to = lineEnd(s.lastLine);
        std::vector<Splice> local;
        for (const Splice& splice : inside)
            if (splice.begin >= from && splice.end <= to) local.push_back({splice.begin - from, splice.end - from, splice.text});
        std::string piece;
        std::string error;
        if (!applySplices(text_.substr(from, to - from), local, piece, error)) return std::nullopt;
        if (piece.empty() || piece.back() != '\n') piece += newline_;
        out += piece;
    }
    return out;
}

Splice TomlText::insertAfter(const toml::table* t, const std::string& tableText) const {
    std::vector<Section> sections;
    if (t) sections = sectionsOf(*t);
    if (sections.empty()) {
        const size_t pos = text_.size();
        if (text_.empty()) return {pos, pos, tableText};
        std::string before;
        bool endsBlank = false;
        if (text_.back() != '\n') before = newline_;
        else endsBlank = lineStarts_.size() >= 2 && isBlank(lineStarts_.size() - 2);
        if (!endsBlank) before += newline_;
        return {pos, pos, before + tableText};
    }
    size_t last = 0;
    for (const Section& s : sections) last = std::max(last, s.lastLine);
    const size_t pos = lineEnd(last);
    std::string text = (pos == text_.size() && !text_.empty() && text_.back() != '\n' ? newline_ : "") + newline_ + tableText;
    // A table that follows at once gets a blank line from the new one too.
    if (pos < text_.size() && !isBlank(lineOfByte(pos))) text += newline_;
    return {pos, pos, text};
}

std::optional<std::string> tomlFloat(float value) {
    if (!std::isfinite(value)) return std::nullopt;
    char buffer[48];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *written.ptr = '\0';
    std::string text = buffer;
    // The compiler reads a double and narrows it; a shortest decimal that lies close to the
    // middle between two floats could narrow to the other, so the long form is used then.
    if (static_cast<float>(std::strtod(text.c_str(), nullptr)) != value) {
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
        text = buffer;
    }
    std::string mantissa = text, exponent;
    if (const size_t e = text.find_first_of("eE"); e != std::string::npos) {
        mantissa = text.substr(0, e);
        std::string digits = text.substr(e + 1);
        std::string sign;
        if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
            if (digits[0] == '-') sign = "-";
            digits.erase(0, 1);
        }
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
        exponent = "e" + sign + digits;
    }
    if (exponent.empty() && mantissa.find('.') == std::string::npos) mantissa += ".0";
    return mantissa + exponent;
}

std::string tomlInteger(int64_t value) { return std::to_string(value); }

std::optional<std::string> tomlFloatArray(const float* values, size_t count) {
    std::string out = "[";
    for (size_t i = 0; i < count; ++i) {
        const auto number = tomlFloat(values[i]);
        if (!number) return std::nullopt;
        out += (i ? ", " : "") + *number;
    }
    return out + "]";
}

std::string tomlString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (u < 0x20 || u == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04X", u);
                out += escape;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string tomlKey(const std::string& name) {
    const bool bare = !name.empty() && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                             "0123456789_-") == std::string::npos;
    return bare ? name : tomlString(name);
}

}  // namespace lamina
