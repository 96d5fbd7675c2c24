// The studio page's static files, compiled into the program from tools/lamina/studio/web/ by
// embed_files.cmake. Nothing is read from disk at run time: a request can only name a path of
// this table, and no path from the network ever reaches the filesystem.
#pragma once

#include <cstddef>
#include <string_view>

namespace lamina::studio {

struct PageFile {
    const char* path;         // from the page's root, with its leading '/': "/js/main.js"
    const char* contentType;  // "text/javascript; charset=utf-8"
    const unsigned char* bytes;
    size_t size;
};

struct PageFileList {
    const PageFile* rows;
    size_t count;
    const PageFile* begin() const { return rows; }
    const PageFile* end() const { return rows + count; }
};

// Every embedded file, sorted by path (generated).
PageFileList pageFiles();

// The file a request's path names ("/" is "/index.html"), or null. The path is compared as
// given, without decoding or normalising, so "/js/../x" and "/%6As/main.js" name nothing.
const PageFile* findPageFile(std::string_view path);

}  // namespace lamina::studio
