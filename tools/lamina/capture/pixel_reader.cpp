#include "capture/pixel_reader.h"

#include "platform/gl_api.h"

#include <cstring>

namespace lamina {

PixelReader::PixelReader(int w, int h) : width(w), height(h) {
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(width) * height * 3;
    glGenBuffers(2, buffers);
    for (unsigned int name : buffers) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, name);
        glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

PixelReader::~PixelReader() { glDeleteBuffers(2, buffers); }

void PixelReader::start() {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[next]);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    next = 1 - next;
    ++outstanding;
}

bool PixelReader::collect(uint8_t* out) {
    if (outstanding == 0) return false;
    // With two outstanding the older is the one next points at; with one, the other.
    const int oldest = outstanding == 2 ? next : 1 - next;
    --outstanding;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[oldest]);
    const void* mapped = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
    bool ok = mapped != nullptr;
    if (ok) std::memcpy(out, mapped, static_cast<size_t>(width) * height * 3);
    if (mapped) glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return ok;
}

}  // namespace lamina
