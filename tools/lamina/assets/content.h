// The asset recipes of content/assets, compiled into the tool.
#pragma once

#include <string_view>

namespace lamina::assets {

struct ContentFile {
    const char* name;  // path relative to content/assets
    const char* text;
};

extern const ContentFile contentFiles[];
extern const int contentFileCount;

// The text of one recipe file; throws std::runtime_error when no such file was embedded.
std::string_view contentText(std::string_view name);

}  // namespace lamina::assets
