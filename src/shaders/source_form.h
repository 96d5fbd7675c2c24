// Which kind of full-screen fragment source a text is.
#pragma once

#include <string_view>

namespace Demo {

enum class SourceForm {
    Unknown,    // defines neither entry point
    Shadertoy,  // defines void mainImage(out vec4 colour, [in] vec2 coord) and no main
    Plain,      // defines void main(): Bonzomatic's form, compiled as written
};

// Looks at function definitions at file scope only: prototypes, calls, comments,
// double-quoted text and preprocessor lines do not count, and spacing does not matter.
SourceForm detectSourceForm(std::string_view text);

}  // namespace Demo
