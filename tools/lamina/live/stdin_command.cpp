/*
 * Turns one line of text into a checked command, an error text or a blank result, keeping no state
 * between calls. The line is trimmed and split into words, and the first word picks a branch. A
 * branch checks the word count before it indexes the words, then the number syntax, then the
 * range. The helpers signal failure by their return value and leave the message in an error string
 * that the branch wraps in the result. The reply helper at the end is separate and puts an error
 * text on one line.
 */
#include "live/stdin_command.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace lamina {
namespace {

// A fixed ASCII set, so splitting does not depend on the locale and a char with a negative value
// is harmless, which it would not be for the C library's isspace.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !isSpace(text[i])) ++i;
        // Equal indices mean only whitespace was left, so no empty word is ever stored.
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

// [+-] digits [. digits] [e [+-] digits], with at least one digit before the exponent. Checked
// by hand because from_chars would also take "inf", "nan" and hex.
bool isDecimal(const std::string& s) {
    size_t i = 0, n = s.size();
    auto digits = [&] {
        size_t start = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        return i - start;
    };
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    // Digits on both sides of the point add up, so "5." and ".5" pass while "." and "+" fail with
    // a count of 0.
    size_t mantissa = digits();
    if (i < n && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == n;
}

// The value of a finite decimal, or the error "<command>: '<word>' is not a number".
std::optional<double> number(const std::string& command, const std::string& word, std::string& error) {
    double value = 0.0;
    if (isDecimal(word)) {
        // from_chars does not accept a leading plus, so it is stepped over. word[0] exists because
        // isDecimal has already found a digit.
        const char* first = word.data() + (word[0] == '+' ? 1 : 0);
        auto [end, status] = std::from_chars(first, word.data() + word.size(), value);
        // Well-formed text can still be out of range: "1e999" passes isDecimal, from_chars reports
        // a range error, and the message says "finite" to tell this case apart.
        if (status == std::errc() && end == word.data() + word.size() && std::isfinite(value))
            return value;
        error = command + ": '" + word + "' is not a finite number";
        return std::nullopt;
    }
    error = command + ": '" + word + "' is not a number";
    return std::nullopt;
}

// The line's words after the command, checked for count: "missing <what>" when short,
// "unexpected argument" when long.
bool argumentCount(const std::vector<std::string>& w, size_t wanted, size_t optional,
                   const std::string& command, const char* missing, std::string& error) {
    // Needs at least the command word in w, or the subtraction wraps; parseLiveCommand returns on
    // an empty list first.
    size_t given = w.size() - 1;
    if (given < wanted) {
        error = command + ": missing " + missing;
        return false;
    }
    if (given > wanted + optional) {
        // Names the first surplus word: for "seek 1 2", with one wanted and none optional, that is
        // w[2], "2".
        error = command + ": unexpected argument '" + w[1 + wanted + optional] + "'";
        return false;
    }
    return true;
}

struct Plain {
    const char* name;
    LiveCommandKind kind;
};
// Commands that take no arguments and differ only in their kind; a new one needs just a row here
// and a case in the code that carries it out.
const Plain plainCommands[] = {
    {"pause", LiveCommandKind::Pause},   {"play", LiveCommandKind::Play},
    {"step", LiveCommandKind::Step},     {"reload", LiveCommandKind::Reload},
    {"quit", LiveCommandKind::Quit},     {"status", LiveCommandKind::Status},
};

LiveCommandLine failure(std::string error) {
    LiveCommandLine line;
    line.error = std::move(error);
    return line;
}

LiveCommandLine success(const LiveCommand& command) {
    LiveCommandLine line;
    line.command = command;
    return line;
}

}  // namespace

LiveCommandLine parseLiveCommand(const std::string& text) {
    const std::string line = trimmed(text);
    const std::vector<std::string> w = words(line);
    if (w.empty()) return {};
    const std::string& name = w[0];
    LiveCommand command;
    std::string error;

    for (const Plain& plain : plainCommands) {
        if (name != plain.name) continue;
        if (!argumentCount(w, 0, 0, name, "", error)) return failure(error);
        command.kind = plain.kind;
        return success(command);
    }

    if (name == "seek") {
        if (!argumentCount(w, 1, 0, name, "time", error)) return failure(error);
        auto t = number(name, w[1], error);
        if (!t) return failure(error);
        if (*t < 0.0) return failure("seek: " + w[1] + " is negative");
        command.kind = LiveCommandKind::Seek;
        // Minus zero gets past the test above because -0.0 < 0.0 is false; adding positive zero
        // clears its sign.
        command.time = *t + 0.0;  // -0 reads as 0
        return success(command);
    }
    if (name == "speed") {
        if (!argumentCount(w, 1, 0, name, "factor", error)) return failure(error);
        auto x = number(name, w[1], error);
        if (!x) return failure(error);
        if (*x < 0.25 || *x > 4.0) return failure("speed: " + w[1] + " is outside 0.25 to 4");
        command.kind = LiveCommandKind::Speed;
        command.speed = *x;
        return success(command);
    }
    if (name == "loop") {
        // Tested before any number is read, since "off" would otherwise be rejected as a malformed
        // start time.
        if (w.size() >= 2 && w[1] == "off") {
            if (w.size() > 2) return failure("loop off: unexpected argument '" + w[2] + "'");
            command.kind = LiveCommandKind::LoopOff;
            return success(command);
        }
        // Two checks give two messages: a bare "loop" is told that both times are missing, while
        // "loop 80" passes this one and is told by the next that only the end is. "loop 1 2 3"
        // stops here on "3".
        if (!argumentCount(w, 1, 1, name, "start and end (or 'off')", error)) return failure(error);
        if (!argumentCount(w, 2, 0, name, "end", error)) return failure(error);
        auto a = number(name, w[1], error);
        if (!a) return failure(error);
        auto b = number(name, w[2], error);
        if (!b) return failure(error);
        if (*a < 0.0) return failure("loop: start " + w[1] + " is negative");
        if (*b < 0.0) return failure("loop: end " + w[2] + " is negative");
        // Equal times are refused as well, so "loop 5 5" is an error and a loop has a length above
        // zero.
        if (!(*a < *b)) return failure("loop: start " + w[1] + " is not before end " + w[2]);
        command.kind = LiveCommandKind::Loop;
        command.loopStart = *a;
        command.loopEnd = *b;
        return success(command);
    }
    if (name == "shot") {
        if (w.size() < 2) return failure("shot: missing path");
        command.kind = LiveCommandKind::Shot;
        // Cut from the line instead of joined from the words, so runs of spaces inside a path
        // survive. The line is already trimmed, so the command word starts at index 0.
        command.path = trimmed(line.substr(name.size()));
        return success(command);
    }
    if (name == "wait-reload") {
        if (!argumentCount(w, 0, 1, name, "", error)) return failure(error);
        command.kind = LiveCommandKind::WaitReload;
        // Without an argument waitSeconds keeps the default from LiveCommand.
        if (w.size() == 2) {
            auto s = number(name, w[1], error);
            if (!s) return failure(error);
            if (!(*s > 0.0)) return failure("wait-reload: " + w[1] + " is not positive");
            command.waitSeconds = *s;
        }
        return success(command);
    }
    return failure("unknown command '" + name + "'");
}

std::string errorReply(const std::string& text) {
    std::string reply = "error " + text;
    for (char& c : reply)
        if (c == '\n' || c == '\r') c = ' ';
    return reply;
}

}  // namespace lamina
