// Any text as a fragment source whose entry point is looked for: the macro expansion stays
// within its bounds, and an export wrapper found lies inside the text, from its "void" to its
// closing brace, in a text then taken as Shadertoy's form.
#include "shaders/source_form.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Demo::SourceEntry entry = Demo::examineSource(text);
    if (entry.wrapperEnd != 0 || entry.wrapperBegin != 0) {
        if (entry.wrapperBegin >= entry.wrapperEnd || entry.wrapperEnd > size) std::abort();
        if (text.substr(entry.wrapperBegin, 4) != "void" || text[entry.wrapperEnd - 1] != '}') std::abort();
        if (entry.form != Demo::SourceForm::Shadertoy) std::abort();
    }
    if (Demo::detectSourceForm(text) != entry.form) std::abort();
    return 0;
}
