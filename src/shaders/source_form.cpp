#include "shaders/source_form.h"

#include "shaders/glsl_tokens.h"

#include <algorithm>
#include <map>
#include <vector>

namespace Demo {

namespace {

using Tokens = std::vector<std::string_view>;

// Bounds on what the expansion makes of a text: a source whose macros expand further is
// judged by what came out so far.
constexpr size_t maxExpandedTokens = size_t(1) << 20;
constexpr int maxExpansionDepth = 64;

bool holds(const Tokens& tokens, std::string_view word) {
    return std::find(tokens.begin(), tokens.end(), word) != tokens.end();
}

bool isMainImageHeader(const std::vector<Tokens>& params) {
    return params.size() == 2 && holds(params[0], "out") && holds(params[0], "vec4") &&
           holds(params[1], "vec2") && !holds(params[1], "out") && !holds(params[1], "inout");
}

bool isMainHeader(const std::vector<Tokens>& params) {
    return params.empty() || (params.size() == 1 && params[0] == Tokens{"void"});
}

bool isWordStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isWordChar(char c) { return isWordStart(c) || (c >= '0' && c <= '9'); }

struct Macro {
    bool function = false;
    Tokens params;
    Tokens body;
};
using Macros = std::map<std::string_view, Macro>;

// The #define and #undef lines of text, in order, with their backslash continuations.
Macros readMacros(std::string_view text) {
    Macros macros;
    const size_t n = text.size();
    bool inComment = false;  // a /* comment open across lines
    size_t i = 0;
    while (i < n) {
        // At the start of a line.
        size_t j = i;
        while (j < n && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r')) ++j;
        if (!inComment && j < n && text[j] == '#') {
            size_t end = j;
            while (end < n && text[end] != '\n') {
                if (text[end] == '\\' && end + 1 < n && text[end + 1] == '\n') ++end;
                else if (text[end] == '\\' && end + 2 < n && text[end + 1] == '\r' && text[end + 2] == '\n')
                    end += 2;
                ++end;
            }
            const std::string_view line = text.substr(j + 1, end - j - 1);
            i = end;
            size_t k = 0;
            auto blanks = [&] { while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k; };
            auto word = [&] {
                blanks();
                const size_t start = k;
                while (k < line.size() && isWordChar(line[k])) ++k;
                return line.substr(start, k - start);
            };
            const std::string_view directive = word();
            if (directive != "define" && directive != "undef") continue;
            const std::string_view name = word();
            if (name.empty() || !isWordStart(name[0])) continue;
            if (directive == "undef") {
                macros.erase(name);
                continue;
            }
            Macro macro;
            if (k < line.size() && line[k] == '(') {
                macro.function = true;
                const size_t close = line.find(')', k);
                if (close == std::string_view::npos) continue;
                for (std::string_view t : glslTokens(line.substr(k + 1, close - k - 1)))
                    if (t != ",") macro.params.push_back(t);
                k = close + 1;
            }
            for (std::string_view t : glslTokens(line.substr(k)))
                if (t != "\\") macro.body.push_back(t);
            macros[name] = std::move(macro);
            continue;
        }
        // An ordinary line: only its comments and quotes matter here.
        bool inQuotes = false;
        for (; i < n && text[i] != '\n'; ++i) {
            const char next = i + 1 < n ? text[i + 1] : '\0';
            if (inComment) {
                if (text[i] == '*' && next == '/') inComment = false, ++i;
            } else if (inQuotes) {
                if (text[i] == '"') inQuotes = false;
            } else if (text[i] == '"') {
                inQuotes = true;
            } else if (text[i] == '/' && next == '/') {
                while (i < n && text[i] != '\n') ++i;
                break;
            } else if (text[i] == '/' && next == '*') {
                inComment = true;
                ++i;
            }
        }
        if (i < n) ++i;  // the newline
    }
    return macros;
}

class Expander {
public:
    explicit Expander(const Macros& macros) : macros_(macros) {}

    // Appends in, its macros expanded, to out; false once the bounds are reached.
    bool expand(const Tokens& in, Tokens& out, int depth) {
        if (depth > maxExpansionDepth || ++expansions_ > maxExpandedTokens) return false;
        for (size_t i = 0; i < in.size(); ++i) {
            if (out.size() > maxExpandedTokens) return false;
            const auto found = macros_.find(in[i]);
            if (found == macros_.end() || holds(active_, in[i])) {
                out.push_back(in[i]);
                continue;
            }
            const Macro& macro = found->second;
            Tokens replaced;
            if (!macro.function) {
                replaced = macro.body;
            } else {
                // A function-like name not followed by its arguments is no call.
                if (i + 1 >= in.size() || in[i + 1] != "(") {
                    out.push_back(in[i]);
                    continue;
                }
                std::vector<Tokens> args(1);
                size_t j = i + 2;
                for (int parens = 1; j < in.size(); ++j) {
                    if (in[j] == "(") ++parens;
                    if (in[j] == ")" && --parens == 0) break;
                    if (in[j] == "," && parens == 1) args.emplace_back();
                    else args.back().push_back(in[j]);
                }
                i = j;
                for (std::string_view t : macro.body) {
                    if (t == "#") continue;  // pasting (##) and quoting are not followed
                    const auto param = std::find(macro.params.begin(), macro.params.end(), t);
                    const size_t index = size_t(param - macro.params.begin());
                    if (param == macro.params.end()) replaced.push_back(t);
                    else if (index < args.size())
                        replaced.insert(replaced.end(), args[index].begin(), args[index].end());
                }
            }
            active_.push_back(found->first);
            const bool fine = expand(replaced, out, depth + 1);
            active_.pop_back();
            if (!fine) return false;
        }
        return true;
    }

private:
    const Macros& macros_;
    Tokens active_;  // the macros being expanded, which are not expanded again inside
    size_t expansions_ = 0;
};

struct Definition {
    bool main = false;  // main(), or else mainImage(out vec4, in vec2)
    size_t header = 0;  // token index of its "void"
    size_t open = 0;    // of its body's "{"
    size_t close = 0;   // of the matching "}", or the last token
};

// The file-scope definitions of main() and mainImage() with the right parameters.
std::vector<Definition> entryDefinitions(const Tokens& tokens) {
    std::vector<Definition> found;
    int depth = 0;  // of braces
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == "{") ++depth;
        if (tokens[i] == "}") depth = std::max(0, depth - 1);
        const bool header = depth == 0 && tokens[i] == "void" && i + 2 < tokens.size() &&
                            tokens[i + 2] == "(" &&
                            (tokens[i + 1] == "main" || tokens[i + 1] == "mainImage");
        if (!header) continue;
        // The parameters, split at the commas between the parentheses.
        std::vector<Tokens> params;
        Tokens param;
        size_t j = i + 3;
        int parens = 1;
        for (; j < tokens.size(); ++j) {
            if (tokens[j] == "(") ++parens;
            if (tokens[j] == ")" && --parens == 0) break;
            if (tokens[j] == "," && parens == 1) {
                params.push_back(param);
                param.clear();
            } else {
                param.push_back(tokens[j]);
            }
        }
        if (!param.empty()) params.push_back(param);
        const bool definition = j + 1 < tokens.size() && tokens[j + 1] == "{";
        const bool main = tokens[i + 1] == "main";
        if (definition && (main ? isMainHeader(params) : isMainImageHeader(params))) {
            Definition d{main, i, j + 1, j + 1};
            int braces = 0;
            for (size_t k = j + 1; k < tokens.size(); ++k) {
                d.close = k;
                if (tokens[k] == "{") ++braces;
                if (tokens[k] == "}" && --braces == 0) break;
            }
            found.push_back(d);
        }
        i = j;
    }
    return found;
}

// Whether a main's body is only `mainImage(NAME, gl_FragCoord.xy);`.
bool isExportWrapper(const Tokens& tokens, const Definition& d) {
    static const char* const body[] = {"mainImage", "(", nullptr, ",", "gl_FragCoord",
                                       ".",         "xy", ")",    ";"};
    const size_t count = sizeof body / sizeof body[0];
    if (!d.main || d.close != d.open + count + 1 || tokens[d.close] != "}") return false;
    for (size_t k = 0; k < count; ++k) {
        const std::string_view t = tokens[d.open + 1 + k];
        if (body[k] ? t != body[k] : !isWordStart(t[0])) return false;
    }
    return true;
}

}  // namespace

SourceEntry examineSource(std::string_view text) {
    const Tokens raw = glslTokens(text);
    const Macros macros = readMacros(text);
    Tokens expanded;
    const bool complete = Expander(macros).expand(raw, expanded, 0);

    bool hasMain = false, hasMainImage = false;
    size_t mains = 0;
    for (const Definition& d : entryDefinitions(expanded)) {
        hasMain = hasMain || d.main;
        hasMainImage = hasMainImage || !d.main;
        mains += d.main ? 1 : 0;
    }
    SourceEntry entry;
    if (hasMain) {
        entry.form = SourceForm::Plain;
        // The one main, written in the text itself (not by a macro), that only calls the
        // mainImage the text defines.
        if (hasMainImage && mains == 1) {
            const Tokens& tokens = raw;
            for (const Definition& d : entryDefinitions(tokens)) {
                if (!isExportWrapper(tokens, d)) continue;
                entry.form = SourceForm::Shadertoy;
                entry.wrapperBegin = size_t(tokens[d.header].data() - text.data());
                entry.wrapperEnd = size_t(tokens[d.close].data() - text.data()) + 1;
            }
        }
        return entry;
    }
    if (hasMainImage) {
        entry.form = SourceForm::Shadertoy;
        return entry;
    }
    // A macro the expansion cannot follow may still make mainImage: one that pastes tokens,
    // or one cut off by the bounds.
    for (const auto& [name, macro] : macros)
        for (size_t k = 0; k + 1 < macro.body.size(); ++k)
            if (macro.body[k] == "#" && macro.body[k + 1] == "#") entry.form = SourceForm::Shadertoy;
    if (!complete && text.find("mainImage") != std::string_view::npos) entry.form = SourceForm::Shadertoy;
    return entry;
}

SourceForm detectSourceForm(std::string_view text) { return examineSource(text).form; }

}  // namespace Demo
