/*
 * Finds an embedded recipe by comparing the exact, case-sensitive name with the table's entries
 * until one matches.
 */
#include "assets/content.h"

#include <stdexcept>
#include <string>

namespace lamina::assets {

std::string_view contentText(std::string_view name) {
    for (int i = 0; i < contentFileCount; ++i)
        if (name == contentFiles[i].name) return contentFiles[i].text;
    throw std::runtime_error("no embedded recipe named " + std::string(name));
}

}  // namespace lamina::assets
