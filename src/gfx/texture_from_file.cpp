#include "gfx/texture.h"

#include "base/file_problem.h"
#include "gfx/gl_names.h"
#include "gfx/image_loading.h"
#include "gfx/png_bind.h"
#include "platform/gl_api.h"
#include "platform/platform.h"

#include <string>

namespace Demo {

// A file that cannot be used leaves glName 0 and a size of 0 x 0. A PNG that cannot be
// opened is named in one line on stderr (file_problem.h); one that cannot be decoded is shown
// in a message titled with the path, which is then its one line.
void Texture::loadFromFile(const char* path) {
    deleteGLName(GLNameKind::Texture, glName, glContext_);
    flipOnDraw = true;
    glName = 0;
    width = 0;
    height = 0;
    if (!path) path = "";
    if (isPngPath(path)) {
        PngInfo info;
        PngStatus status = PngStatus::Ok;
        std::string problem;
        glName = pngBind(path, pngNoMipmaps, pngAlpha, &info, GL_REPEAT, GL_LINEAR, GL_LINEAR,
                         &status, &problem);
        glContext_ = currentGLContext();
        width = int32_t(info.width);
        height = int32_t(info.height);
        if (status == PngStatus::CannotOpen) reportFileProblem(path, problem);
        if (status == PngStatus::Corrupt)
            platform::showMessage("Unable to load PNG File!", path, false);
        return;
    }
    ImageRecord* image = loadJpeg(path);
    if (!image) return;
    glGenTextures(1, &glName);
    glContext_ = currentGLContext();
    glBindTexture(GL_TEXTURE_2D, glName);
    // Rows of 3 x width bytes are not always a multiple of 4.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image->width, image->height, GL_RGB, GL_UNSIGNED_BYTE,
                      image->pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    width = image->width;
    height = image->height;
    delete image;
}

}  // namespace Demo
