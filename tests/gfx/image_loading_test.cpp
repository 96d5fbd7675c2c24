/*
 * Tests image loading at three depths: the check of a path's extension, the PNG and JPEG decoders
 * on bytes in memory, and Demo::Texture, which chooses a decoder by the path and uploads the
 * result. Pictures of known colours are written to a fresh directory, and some tests then cut or
 * alter the bytes. A good load is judged by reading texels and parameters back from the texture it
 * leaves bound, a bad one by a zero name and size and by the recorded messages. Tests that expect
 * messages clear the list before each load.
 */
#include "gfx/image_loading.h"
#include "gfx/png_bind.h"
#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "support/headless_gl.h"
#include "support/image_fixtures.h"

#include <zlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class ImageUploads : public testsupport::HeadlessGLTest {};

namespace {

std::vector<unsigned char> level0(const Demo::Texture& texture, GLenum format, int components) {
    std::vector<unsigned char> out(size_t(texture.width) * texture.height * components);
    // Leaves this texture bound, so later parameter queries in the caller refer to it as well.
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    // With the default pack alignment of 4, GL would pad any row whose byte count is not a
    // multiple of 4, and the texels would no longer be contiguous.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// Asks about whichever texture is bound, so callers rely on the Texture constructor leaving its
// new one bound. A level that was never defined reports width 0, which the tests use to find the
// end of a mipmap chain.
GLint levelParameter(int level, GLenum name) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

}  // namespace

TEST(ImageLoading, ExtensionIsEverythingAfterTheFirstDot) {
    const struct {
        const char* path;
        bool png;
    } cases[] = {
        {"a.png", true},          {"a.Png", true},        {"a.PNg", true},
        {"a.PNG", true},          {"a.pnG", false},       {"a.pNG", false},
        {"a.pNg", false},         {"a.jpg", false},       {"a.png.bak", false},
        {"./a.png", false},       {"data/x.y/a.png", false}, {"data/a.png", true},
        {"nodot", false},         {"", false},            {"a.", false},
        {"a.pngx", false},        {"a.pn", false},
    };
    // Since the first dot in the whole path counts, a dot in a directory name hides the real
    // extension: "data/x.y/a.png" yields "y/a.png" and "./a.png" yields "/a.png", neither of which
    // is PNG. Of the mixed spellings, only those listed as true are accepted; "pNG" is not.
    for (const auto& c : cases) EXPECT_EQ(Demo::isPngPath(c.path), c.png) << c.path;
}

// The decoder follows the name, not the bytes: PNG data named .pnG goes to the JPEG decoder.
TEST_F(ImageUploads, TheNamePicksTheDecoder) {
    const std::string dir = testsupport::freshDirectory("names");
    // Width and height differ, so swapping them would fail the size checks.
    const auto picture = testsupport::filled(4, 2, {10, 20, 30});
    const struct {
        const char* name;
        bool loads;
        const char* message;  // empty: none
    } cases[] = {
        {"/a.png", true, ""},
        {"/b.PNG", true, ""},
        {"/c.pnG", false, "Unable to load JPG File!"},
        {"/d.png.bak", false, "Unable to load JPG File!"},
        {"/nodot", false, "Unable to load JPG File!"},
    };
    for (const auto& c : cases) {
        const std::string path = dir + c.name;
        ASSERT_TRUE(testsupport::writePng(path, picture));
        platform::clearRecordedMessages();
        Demo::Texture texture(path.c_str());
        // Name, width and height go together: either all are set or all are zero. flipOnDraw is
        // true in both cases.
        EXPECT_EQ(texture.glName != 0, c.loads) << c.name;
        EXPECT_EQ(texture.width, c.loads ? 4 : 0) << c.name;
        EXPECT_EQ(texture.height, c.loads ? 2 : 0) << c.name;
        EXPECT_TRUE(texture.flipOnDraw);
        if (*c.message) {
            ASSERT_EQ(platform::recordedMessages().size(), 1u) << c.name;
            EXPECT_EQ(platform::recordedMessages()[0].text, c.message);
            EXPECT_EQ(platform::recordedMessages()[0].title, path);
        } else {
            EXPECT_TRUE(platform::recordedMessages().empty()) << c.name;
        }
    }
}

TEST_F(ImageUploads, PngUploadsLevelZeroWithItsAlphaAndTopRowFirst) {
    const std::string dir = testsupport::freshDirectory("png");
    const struct {
        const char* name;
        testsupport::Picture picture;
        // A greyscale PNG is expected as RGB too, so one channel must be widened before the
        // upload.
        GLint internalFormat;
    } cases[] = {
        {"/rgba.png", testsupport::twoBands(3, 4, {255, 0, 0, 100}, {0, 0, 255, 200}), GL_RGBA},
        {"/rgb.png", testsupport::twoBands(3, 4, {255, 0, 0}, {0, 0, 255}), GL_RGB},
        {"/grey.png", testsupport::twoBands(3, 4, {255}, {0}), GL_RGB},
    };
    for (const auto& c : cases) {
        const std::string path = dir + c.name;
        ASSERT_TRUE(testsupport::writePng(path, c.picture));
        Demo::Texture texture(path.c_str());
        ASSERT_NE(texture.glName, 0u) << c.name;
        GLint bound = 0, wrapS = 0, wrapT = 0, minFilter = 0, magFilter = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), texture.glName) << "left bound";
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        EXPECT_EQ(wrapS, GL_REPEAT);
        EXPECT_EQ(wrapT, GL_REPEAT);
        EXPECT_EQ(minFilter, GL_LINEAR);
        EXPECT_EQ(magFilter, GL_LINEAR);
        EXPECT_EQ(levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), c.internalFormat) << c.name;
        // Fits the GL_LINEAR filter checked above: a minifying filter that uses mipmaps would make
        // a texture with only one level incomplete.
        EXPECT_EQ(levelParameter(1, GL_TEXTURE_WIDTH), 0) << "level 0 only";
        // Read as RGBA whatever the stored format, so one set of offsets serves all rows. A 3 x 4
        // picture gives 48 bytes, and last is 44, the start of the final texel.
        const auto texels = level0(texture, GL_RGBA, 4);
        const size_t last = texels.size() - 4;
        // GL returns the row at t = 0 first, so byte 0 is the red of the picture's top left pixel.
        // It is 255 in all three pictures: red in the coloured ones, white in the grey one.
        EXPECT_EQ(texels[0], 255) << c.name << ": top row at t = 0";
        // The blue of the last texel, in the bottom band: 255 for the two pictures with a blue
        // band, 0 for the grey one, whose bottom band is black.
        EXPECT_EQ(texels[last + 2], c.picture.components == 1 ? 0 : 255) << c.name;
        if (c.picture.components == 4) {
            EXPECT_EQ(texels[3], 100);
            EXPECT_EQ(texels[last + 3], 200);
        }
    }
}

// Greyscale widens to RGB; a 5-pixel row (15 bytes) uploads whole.
TEST_F(ImageUploads, JpegUploadsRgbWithAFullMipmapChain) {
    const std::string dir = testsupport::freshDirectory("jpeg");
    const struct {
        const char* name;
        testsupport::Picture picture;
        // Expected colours of the top and bottom bands after decoding. JPEG is lossy, so they are
        // compared with a tolerance of 12 per channel.
        int top[3], bottom[3];
    } cases[] = {
        {"/colour.jpg", testsupport::twoBands(5, 6, {250, 10, 10}, {10, 10, 250}),
         {250, 10, 10}, {10, 10, 250}},
        {"/grey.jpg", testsupport::twoBands(5, 6, {200}, {40}), {200, 200, 200}, {40, 40, 40}},
    };
    for (const auto& c : cases) {
        const std::string path = dir + c.name;
        ASSERT_TRUE(testsupport::writeJpeg(path, c.picture));
        Demo::Texture texture(path.c_str());
        ASSERT_NE(texture.glName, 0u) << c.name;
        EXPECT_EQ(texture.width, 5);
        EXPECT_EQ(texture.height, 6);
        EXPECT_TRUE(platform::recordedMessages().empty());
        GLint minFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
        EXPECT_EQ(levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), 3) << "three components";
        // gluBuild2DMipmaps scales to a power of two, then halves down to 1 x 1.
        const int w0 = levelParameter(0, GL_TEXTURE_WIDTH), h0 = levelParameter(0, GL_TEXTURE_HEIGHT);
        int levels = 0;
        while (levelParameter(levels, GL_TEXTURE_WIDTH) > 0) ++levels;
        int expectedLevels = 1;
        // Counts the halvings of the longer side down to 1. For a longer side of 8, s takes the
        // values 8, 4 and 2, which gives 1 + 3 = 4 levels: 8, 4, 2 and 1.
        for (int s = w0 > h0 ? w0 : h0; s > 1; s /= 2) ++expectedLevels;
        EXPECT_EQ(levels, expectedLevels) << c.name;
        const auto texels = level0(texture, GL_RGB, 3);
        const size_t last = texels.size() - 3;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(texels[k], c.top[k], 12) << c.name << " top " << k;
            EXPECT_NEAR(texels[last + k], c.bottom[k], 12) << c.name << " bottom " << k;
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4) << "unpack alignment restored";
}

// Bad files give a message titled with the path and an empty texture; nothing ends the run.
TEST_F(ImageUploads, BadImagesLeaveAnEmptyTexture) {
    const std::string dir = testsupport::freshDirectory("bad");
    const auto colour = testsupport::twoBands(16, 16, {250, 10, 10}, {10, 10, 250});
    ASSERT_TRUE(testsupport::writeJpeg(dir + "/good.jpg", colour));
    ASSERT_TRUE(testsupport::writePng(dir + "/good.png", colour));
    // The intact files are kept as bytes so that the table can derive damaged versions from them.
    const auto jpeg = testsupport::readBytes(dir + "/good.jpg");
    const auto png = testsupport::readBytes(dir + "/good.png");
    // Four components per pixel: a well-formed JPEG that the loader must still refuse.
    testsupport::Picture cmyk = testsupport::filled(8, 8, {0, 255, 255, 0});
    ASSERT_TRUE(testsupport::writeJpeg(dir + "/cmyk.jpg", cmyk));

    // Takes the bytes by value, so the intact copy stays usable for other rows. Keeping 30 bytes
    // of a PNG cuts into its header chunk, which ends at byte 33; dropping the last 20 removes the
    // 12-byte end chunk and 8 bytes before it.
    auto truncated = [](std::vector<unsigned char> bytes, size_t keep) {
        bytes.resize(keep);
        return bytes;
    };
    // Inverts every bit of one byte. Byte 20 of a PNG is the first byte of the height, inside the
    // header chunk, so that chunk's checksum no longer matches.
    auto flipped = [](std::vector<unsigned char> bytes, size_t at) {
        bytes[at] ^= 0xff;
        return bytes;
    };
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;  // empty: file not written
        // The two missing files differ: a JPEG that cannot be opened is reported, while a missing
        // PNG gives an empty texture in silence.
        const char* message;               // empty: none
    } cases[] = {
        {"/missing.jpg", {}, "Unable to load JPG File!"},
        {"/missing.png", {}, ""},
        {"/header.jpg", truncated(jpeg, 20), "Unable to load JPG File!"},
        {"/empty.jpg", std::vector<unsigned char>{0}, "Unable to load JPG File!"},
        {"/noise.jpg", std::vector<unsigned char>(64, 0x5a), "Unable to load JPG File!"},
        {"/cmyk.jpg", testsupport::readBytes(dir + "/cmyk.jpg"), "Unable to load JPG File!"},
        {"/header.png", truncated(png, 30), "Unable to load PNG File!"},
        {"/body.png", truncated(png, png.size() - 20), "Unable to load PNG File!"},
        {"/crc.png", flipped(png, 20), "Unable to load PNG File!"},
        {"/noise.png", std::vector<unsigned char>(64, 0x5a), "Unable to load PNG File!"},
    };
    for (const auto& c : cases) {
        const std::string path = dir + c.name;
        // Empty bytes mean "do not write", so a file that exists with no content cannot be a row
        // here and is tried separately below. The row named /empty.jpg holds a single zero byte.
        if (!c.bytes.empty()) {
            ASSERT_TRUE(testsupport::writeBytes(path, c.bytes));
        }
        platform::clearRecordedMessages();
        Demo::Texture texture(path.c_str());
        EXPECT_EQ(texture.glName, 0u) << c.name;
        EXPECT_EQ(texture.width, 0) << c.name;
        EXPECT_EQ(texture.height, 0) << c.name;
        if (*c.message) {
            // Exactly one message is required, so a failure reported twice also fails, and the
            // ASSERT guards the indexing that follows.
            ASSERT_EQ(platform::recordedMessages().size(), 1u) << c.name;
            EXPECT_EQ(platform::recordedMessages()[0].text, c.message) << c.name;
            EXPECT_EQ(platform::recordedMessages()[0].title, path);
        } else {
            EXPECT_TRUE(platform::recordedMessages().empty()) << c.name;
        }
    }

    // A file with no bytes at all, and a directory that opens but cannot be read.
    ASSERT_TRUE(testsupport::writeBytes(dir + "/zero.jpg", {}));
    std::filesystem::create_directory(dir + "/folder.jpg");
    for (const char* name : {"/zero.jpg", "/folder.jpg"}) {
        const std::string path = dir + name;
        platform::clearRecordedMessages();
        Demo::Texture texture(path.c_str());
        EXPECT_EQ(texture.glName, 0u) << name;
        EXPECT_EQ(texture.width, 0) << name;
        ASSERT_EQ(platform::recordedMessages().size(), 1u) << name;
        EXPECT_EQ(platform::recordedMessages()[0].text, "Unable to load JPG File!") << name;
        EXPECT_EQ(platform::recordedMessages()[0].title, path);
    }
}

// A truncated scan is only a warning to the decoder: the picture loads, its missing rows grey.
TEST_F(ImageUploads, JpegCutInItsScanStillLoads) {
    const std::string dir = testsupport::freshDirectory("cut");
    ASSERT_TRUE(testsupport::writeJpeg(dir + "/whole.jpg", testsupport::filled(64, 64, {255, 0, 0})));
    auto bytes = testsupport::readBytes(dir + "/whole.jpg");
    // Drops the end of the file, where the closing marker and the last of the scan are. The
    // headers stay whole, unlike in the 20-byte JPEG above that must be refused.
    bytes.resize(bytes.size() - 40);
    ASSERT_TRUE(testsupport::writeBytes(dir + "/cut.jpg", bytes));
    Demo::Texture texture((dir + "/cut.jpg").c_str());
    EXPECT_NE(texture.glName, 0u);
    // The size comes from the header, so it is the full 64 even though part of the picture data is
    // gone.
    EXPECT_EQ(texture.width, 64);
    EXPECT_TRUE(platform::recordedMessages().empty());
}

TEST(PngDecoder, RejectsPicturesTheirDataCannotHold) {
    const std::string dir = testsupport::freshDirectory("claims");
    ASSERT_TRUE(testsupport::writePng(dir + "/one.png", testsupport::filled(1, 1, {1, 2, 3})));
    const auto bytes = testsupport::readBytes(dir + "/one.png");
    Demo::PngImage image;
    std::string error;
    // The unaltered file has to decode first; otherwise the refusals below could have some other
    // cause. It also fills image, which matters for the check that pixels is empty.
    ASSERT_TRUE(Demo::decodePng(bytes.data(), bytes.size(), true, image, error)) << error;
    EXPECT_EQ(image.components, 3);
    EXPECT_EQ(image.pixels, (std::vector<unsigned char>{1, 2, 3}));

    // The same file claiming 16000 x 16000 pixels (header checksum mended) is refused before
    // the picture is allocated.
    auto claims = bytes;
    // In a PNG the width is at byte 16 and the height at byte 20, each as four bytes with the
    // highest first. 16000 is 0x3E80, so the last two bytes become 0x3E and 0x80: 62 * 256 + 128.
    for (size_t at : {16u, 20u}) {
        claims[at] = 0;
        claims[at + 1] = 0;
        claims[at + 2] = 16000 >> 8;
        claims[at + 3] = 16000 & 0xff;
    }
    // A PNG chunk's checksum covers its type and data, here 4 + 13 = 17 bytes from offset 12, and
    // is stored right after them at 29, highest byte first. Left unmended, it would get the file
    // refused for the checksum and the size check would go untested.
    const uLong crc = crc32(0, claims.data() + 12, 17);
    for (int k = 0; k < 4; ++k) claims[29 + k] = (unsigned char)(crc >> (24 - 8 * k));
    EXPECT_FALSE(Demo::decodePng(claims.data(), claims.size(), true, image, error));
    // Looks for a word from the size message, to show that the refusal was for the claimed size
    // and not for some other fault.
    EXPECT_NE(error.find("larger"), std::string::npos) << error;
    // image still held 1, 2, 3 from the successful decode, so a failed decode must also clear what
    // was there.
    EXPECT_TRUE(image.pixels.empty());
    // Seven bytes are fewer than the 8-byte PNG signature, and the next call passes no data at
    // all. Both must return false without reading past the end.
    EXPECT_FALSE(Demo::decodePng(bytes.data(), 7, true, image, error));
    EXPECT_FALSE(Demo::decodePng(nullptr, 0, true, image, error));
}

// The decoder on bytes in memory gives what loading their file gives, and refuses quietly
// what the file loader reports.
TEST(JpegDecoder, BytesInMemoryDecodeAsTheirFile) {
    testsupport::useHeadlessPlatform();
    const std::string dir = testsupport::freshDirectory("jpeg-bytes");
    const struct {
        const char* name;
        // A row 17 pixels wide takes 51 bytes, not a multiple of 4, so the rowBytes check also
        // shows that rows are not padded. The greyscale picture must come out with three bytes per
        // pixel, 24 for its 8 pixels.
        testsupport::Picture picture;
    } good[] = {
        {"/rgb.jpg", testsupport::twoBands(17, 5, {250, 10, 10}, {10, 10, 250})},
        {"/grey.jpg", testsupport::filled(8, 3, {128})},
    };
    for (const auto& c : good) {
        const std::string path = dir + c.name;
        ASSERT_TRUE(testsupport::writeJpeg(path, c.picture, 90));
        const auto bytes = testsupport::readBytes(path);
        // Both functions return a raw pointer that the caller owns, hence the unique_ptr.
        std::unique_ptr<Demo::ImageRecord> fromFile(Demo::loadJpeg(path.c_str()));
        std::unique_ptr<Demo::ImageRecord> fromBytes(Demo::decodeJpeg(bytes.data(), bytes.size()));
        ASSERT_TRUE(fromFile && fromBytes) << c.name;
        EXPECT_EQ(fromBytes->width, c.picture.width) << c.name;
        EXPECT_EQ(fromBytes->height, c.picture.height) << c.name;
        EXPECT_EQ(fromBytes->rowBytes, 3 * c.picture.width) << c.name;
        // The whole picture in bytes, 51 * 5 = 255 for the first row of the table, so the
        // comparison covers every pixel and not just a sample.
        const size_t size = size_t(fromFile->rowBytes) * fromFile->height;
        EXPECT_EQ(std::vector<unsigned char>(fromBytes->pixels, fromBytes->pixels + size),
                  std::vector<unsigned char>(fromFile->pixels, fromFile->pixels + size))
            << c.name;
    }

    ASSERT_TRUE(testsupport::writeJpeg(dir + "/cmyk.jpg", testsupport::filled(8, 8, {0, 255, 255, 0})));
    // Reuses the file written by the loop above, cut to 20 bytes so that it starts like a JPEG but
    // ends before any picture.
    auto header = testsupport::readBytes(dir + "/rgb.jpg");
    header.resize(20);
    const std::vector<unsigned char> bad[] = {
        {}, {0xff}, header, std::vector<unsigned char>(64, 0x5a),
        testsupport::readBytes(dir + "/cmyk.jpg")};
    platform::clearRecordedMessages();
    // The empty vector comes first, so a size of 0 is covered, where data() may be null. Each
    // refusal is a null result, and the message check after the loop covers all of them together.
    for (const auto& bytes : bad)
        EXPECT_EQ(Demo::decodeJpeg(bytes.data(), bytes.size()), nullptr) << bytes.size() << " bytes";
    EXPECT_TRUE(platform::recordedMessages().empty());
}
