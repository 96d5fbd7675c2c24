// The tokens of GLSL text, for questions about what a source declares without compiling it.
// Comments, double-quoted text and whole preprocessor lines (with their backslash
// continuations) are skipped, so "void main" in any of them is no token. Numbers are cut
// loosely (1e-5 is "1e", "-", "5"); identifiers and punctuation are exact.
#pragma once

#include <string_view>
#include <vector>

namespace Demo {

// Views into text, which must outlive them.
std::vector<std::string_view> glslTokens(std::string_view text);

// Whether a file-scope `uniform ... name ...;` declaration among the tokens names it.
bool declaresUniform(const std::vector<std::string_view>& tokens, std::string_view name);

}  // namespace Demo
