#include "page_files.h"

namespace lamina::studio {

const PageFile* findPageFile(std::string_view path) {
    if (path == "/") path = "/index.html";
    for (const PageFile& file : pageFiles())
        if (path == file.path) return &file;
    return nullptr;
}

}  // namespace lamina::studio
