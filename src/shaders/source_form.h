// Which kind of full-screen fragment source a text is.
#pragma once

#include <cstddef>
#include <string_view>

namespace Demo {

enum class SourceForm {
    Unknown,    // defines neither entry point
    Shadertoy,  // defines void mainImage(out vec4 colour, [in] vec2 coord) and no main
    Plain,      // defines void main(): Bonzomatic's form, compiled as written
};

// What a source's entry points are, as the compiler will see them.
struct SourceEntry {
    SourceForm form = SourceForm::Unknown;
    // The bytes [wrapperBegin, wrapperEnd) of the text are a main() that only calls
    // mainImage(COLOUR, gl_FragCoord.xy), the wrapper Shadertoy's exports add around a
    // mainImage; it is taken out (blanked) and the source treated as Shadertoy's form. Both
    // 0 when there is none.
    size_t wrapperBegin = 0;
    size_t wrapperEnd = 0;
};

// Looks at function definitions at file scope only: prototypes, calls, comments and
// double-quoted text do not count, and spacing does not matter. Object- and function-like
// #define macros are expanded first (every definition in the text, the last of a name
// winning, whatever #if lines surround them), so an entry point written through a macro is
// found. A text that still defines neither but has a macro the expansion cannot follow (one
// that pastes tokens with ##, or macros that expand past the bounds while the text names
// mainImage) is taken as Shadertoy's form, and the compiler has the last word.
SourceEntry examineSource(std::string_view text);
SourceForm detectSourceForm(std::string_view text);

}  // namespace Demo
