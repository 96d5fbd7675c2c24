#include "timeline/png_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace lamina {
namespace {

struct Sink {
    int fd = -1;
    int error = 0;  // errno of the first failed write
};

cairo_status_t writeAll(void* closure, const unsigned char* data, unsigned int length) {
    Sink& sink = *static_cast<Sink*>(closure);
    while (length > 0) {
        const ssize_t n = ::write(sink.fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            sink.error = n < 0 ? errno : EIO;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool writePngAtomically(cairo_surface_t* surface, const std::string& path, std::string& error) {
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // O_EXCL under a name no one else uses; the mode is the usual one for new files (umask).
    Sink sink;
    std::string temporary;
    for (int attempt = 0; attempt < 100 && sink.fd < 0; ++attempt) {
        temporary = (folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                               std::to_string(attempt) + ".tmp"))
                        .string();
        sink.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (sink.fd < 0 && errno != EEXIST) break;
    }
    if (sink.fd < 0) {
        error = path + ": cannot create a file in " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    cairo_status_t status = cairo_surface_write_to_png_stream(surface, writeAll, &sink);
    bool ok = status == CAIRO_STATUS_SUCCESS;
    if (!ok) error = path + ": " + (sink.error ? std::strerror(sink.error) : cairo_status_to_string(status));
    if (ok && ::fsync(sink.fd) != 0) ok = false, error = path + ": " + std::strerror(errno);
    if (::close(sink.fd) != 0 && ok) ok = false, error = path + ": " + std::strerror(errno);
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = false, error = path + ": " + std::strerror(errno);
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace lamina
