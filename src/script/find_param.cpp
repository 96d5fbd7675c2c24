#include "script/find_param.h"

#include "platform/platform.h"

#include <cstring>

namespace Demo {
namespace {
constexpr size_t valueCapacity = 255;  // 254 characters and the terminating zero
char emptyValue[1] = {0};
}  // namespace

char* findParam(const char* text, const char* key) {
    const char* match = (text && key) ? std::strstr(text, key) : nullptr;
    if (!match) {
        platform::showMessage(
            "Error: An effect requested a parameter which was not specified in the demoscript "
            "(spelling misstake?)",
            key, false);
        return emptyValue;
    }
    char* value = new char[valueCapacity]();
    const char* equals = std::strchr(match, '=');
    if (!equals) return value;
    const char* start = equals + 1;
    size_t length = 0;
    while (start[length] && start[length] != '\r' && length < valueCapacity - 1) ++length;
    std::memcpy(value, start, length);
    return value;
}

}  // namespace Demo
