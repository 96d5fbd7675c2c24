#include "timeline/png_output.h"

#include "atomic_output.h"

namespace lamina {
namespace {

cairo_status_t writeToOutput(void* closure, const unsigned char* data, unsigned int length) {
    return static_cast<AtomicOutput*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                    : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool writePngAtomically(cairo_surface_t* surface, const std::string& path, std::string& error) {
    AtomicOutput out(path);
    if (!out.ok()) {
        error = out.error();
        return false;
    }
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, writeToOutput, &out);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = out.error().empty() ? path + ": " + cairo_status_to_string(status) : out.error();
        return false;
    }
    if (!out.commit()) {
        error = out.error();
        return false;
    }
    return true;
}

}  // namespace lamina
