#include "script/find_param.h"

#include "platform/platform.h"

#include <cstring>

namespace Demo {

std::string findParam(const char* text, const char* key) {
    const char* match = (text && key) ? std::strstr(text, key) : nullptr;
    if (!match) {
        platform::showMessage(
            "Error: An effect requested a parameter which was not specified in the demoscript "
            "(spelling misstake?)",
            key ? key : "", false);
        return std::string();
    }
    const char* afterKey = match + std::strlen(key);
    const char* equals = std::strchr(match, '=');  // at or after the match
    const char* value = equals ? equals + 1 : afterKey;
    const char* end = std::strchr(value, '\r');
    if (!end) end = value + std::strlen(value);
    if (!equals) {
        // No equals sign anywhere after the key: take the rest of the key's own line.
        const char* lineEnd = std::strpbrk(afterKey, "\r\n");
        end = lineEnd ? lineEnd : afterKey + std::strlen(afterKey);
    }
    return std::string(value, end);
}

}  // namespace Demo
