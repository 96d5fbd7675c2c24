#include "gfx/image_loading.h"

#include "base/file_problem.h"
#include "base/file_reader.h"
#include "platform/platform.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h: the message codes.
#include <jerror.h>

namespace Demo {
namespace {

constexpr JDIMENSION maxJpegSide = 16384;
constexpr uint64_t maxJpegPixels = uint64_t(1) << 25;
constexpr long maxJpegWorkBytes = 512L << 20;
// Well above what a picture within the pixel limit compresses to at any quality.
constexpr size_t maxJpegFileBytes = size_t(256) << 20;

struct JpegErrors {
    jpeg_error_mgr manager;  // first, so the library's pointer is also ours
    std::jmp_buf jump;
    // Damage the decoder worked around: the data ended early (and how many rows were out by
    // then, while reading rows), or the first other warning's text.
    bool scanning = false;
    bool endOfData = false;
    JDIMENSION rowsAtEnd = 0;
    char firstWarning[JMSG_LENGTH_MAX] = {};
};

// The library's standard handler ends the process; this one unwinds to the decode call.
[[noreturn]] void onJpegError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// Warnings (a truncated scan, for one) leave a partly grey picture; the decoder goes on and
// the loader names the damage afterwards. Trace messages are dropped.
void onJpegEmit(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (errors->manager.msg_code == JWRN_JPEG_EOF) {
        if (!errors->endOfData) {
            errors->endOfData = true;
            errors->rowsAtEnd = reinterpret_cast<j_decompress_ptr>(cinfo)->output_scanline;
        }
    } else if (!errors->firstWarning[0]) {
        errors->manager.format_message(cinfo, errors->firstWarning);
    }
    ++errors->manager.num_warnings;
}

void onJpegMessage(j_common_ptr) {}

// What the warnings say about the file, in one phrase; empty when there were none.
std::string describeDamage(const JpegErrors& errors, JDIMENSION height) {
    if (errors.endOfData) {
        if (!errors.scanning) return "truncated (the file ends before its last scan)";
        if (errors.rowsAtEnd >= height) return "truncated (its end marker is missing)";
        return "truncated (" + std::to_string(errors.rowsAtEnd) + " of " + std::to_string(height) +
               " rows decoded)";
    }
    if (errors.firstWarning[0]) return std::string("corrupt (") + errors.firstWarning + ")";
    return "";
}

// The decode runs under setjmp, so its frame holds only plain data; both exits free it. A
// picture decoded around damage is returned, with damage saying what was wrong.
ImageRecord* decodeJpeg(const uint8_t* data, size_t size, std::string& damage) {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    ImageRecord* volatile image = nullptr;
    JSAMPROW* volatile rows = nullptr;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onJpegError;
    errors.manager.output_message = onJpegMessage;
    errors.manager.emit_message = onJpegEmit;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete[] rows;
        delete image;
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = maxJpegWorkBytes;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));  // no bytes is an error, caught here
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width > maxJpegSide || cinfo.image_height > maxJpegSide ||
        uint64_t(cinfo.image_width) * cinfo.image_height > maxJpegPixels)
        std::longjmp(errors.jump, 1);
    // Greyscale widens to RGB; CMYK has no RGB form here and fails in start.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) std::longjmp(errors.jump, 1);

    image = new ImageRecord;
    image->rowBytes = int32_t(cinfo.output_components * cinfo.output_width);
    image->width = int32_t(cinfo.output_width);
    image->height = int32_t(cinfo.output_height);
    image->pixels = new unsigned char[size_t(image->rowBytes) * image->height];
    rows = new JSAMPROW[image->height];
    for (int32_t i = 0; i < image->height; ++i)
        rows[i] = image->pixels + size_t(i) * image->rowBytes;
    errors.scanning = true;
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, rows + cinfo.output_scanline,
                            cinfo.output_height - cinfo.output_scanline);
    }
    delete[] rows;
    rows = nullptr;
    jpeg_finish_decompress(&cinfo);
    damage = describeDamage(errors, cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

}  // namespace

ImageRecord* decodeJpeg(const uint8_t* data, size_t size) {
    std::string damage;
    return decodeJpeg(data, size, damage);
}

bool isPngPath(const char* path) {
    if (!path) return false;
    const char* dot = std::strchr(path, '.');
    if (!dot) return false;
    const char* extension = dot + 1;
    for (const char* form : {"png", "Png", "PNg", "PNG"})
        if (std::strcmp(extension, form) == 0) return true;
    return false;
}

ImageRecord* loadJpeg(const char* path) {
    std::vector<uint8_t> bytes;
    std::string damage;
    ImageRecord* image = readFileBytes(path, bytes, maxJpegFileBytes) == FileRead::Ok
                             ? decodeJpeg(bytes.data(), bytes.size(), damage)
                             : nullptr;
    if (!image) platform::showMessage("Unable to load JPG File!", path, false);
    else if (!damage.empty()) reportFileProblem(path ? path : "", damage);
    return image;
}

}  // namespace Demo
