// Image files for textures: which decoder a path takes, and the JPEG decoder.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Demo {

// A decoded JPEG: RGB, rows top first with no gap between them.
struct ImageRecord {
    int32_t rowBytes = 0;  // 3 x width
    int32_t width = 0;
    int32_t height = 0;
    unsigned char* pixels = nullptr;  // rowBytes x height bytes, owned by the record

    ImageRecord() = default;
    ImageRecord(const ImageRecord&) = delete;
    ImageRecord& operator=(const ImageRecord&) = delete;
    ~ImageRecord() { delete[] pixels; }
};

// The decoder rule: the extension is everything after the first dot of the whole path, and
// only "png", "Png", "PNg" and "PNG" are PNG; anything else (no dot included) is JPEG.
bool isPngPath(const char* path);

// Decodes a JPEG file to 8-bit RGB; greyscale is widened to RGB. Returns a new record, or
// null after the message "Unable to load JPG File!" titled with the path, when the file cannot
// be read or is larger than 256 MiB, is corrupt or truncated in its headers, has a colour
// space with no RGB form (CMYK) or is larger than 16384 on a side. A file damaged after its
// headers (cut short, corrupt scan data) still gives its picture, the rows the data did not
// reach grey, and is named in one line on stderr (file_problem.h).
ImageRecord* loadJpeg(const char* path);

// The decoder of loadJpeg on bytes in memory, with its limits and no message: a new record, or
// null for bytes that are not a JPEG it accepts. size is trusted to be the length of data.
ImageRecord* decodeJpeg(const uint8_t* data, size_t size);

}  // namespace Demo
