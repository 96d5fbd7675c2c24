#include "base/file_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh directory of its own under the temporary directory.
fs::path freshDirectory(const std::string& name) {
    // The process id keeps concurrent runs apart.
    const fs::path dir =
        fs::temp_directory_path() / ("lamina_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// size bytes counting up modulo 251, a prime, so bytes misplaced at a chunk seam show.
std::vector<uint8_t> pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i % 251);
    return bytes;
}

std::string writeFile(const fs::path& dir, const std::string& name,
                      const std::vector<uint8_t>& bytes) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

}  // namespace

// A file is read whole up to the limit, inclusive, and refused beyond it, also across the
// reader's 64 KiB chunks; on anything but Ok the bytes are left empty.
TEST(FileReader, ReadsUpToTheLimitAndRefusesMore) {
    const fs::path dir = freshDirectory("file_reader");
    const size_t bigSize = 2 * 65536 + 7;
    const std::string empty = writeFile(dir, "empty", {});
    const std::string ten = writeFile(dir, "ten", pattern(10));
    const std::string big = writeFile(dir, "big", pattern(bigSize));
    const struct {
        const char* what;
        std::string path;
        size_t size;  // bytes in the file
        size_t maxBytes;
        Demo::FileRead result;
    } cases[] = {
        {"empty file", empty, 0, 0, Demo::FileRead::Ok},
        {"exactly the limit", ten, 10, 10, Demo::FileRead::Ok},
        {"one byte over", ten, 10, 9, Demo::FileRead::TooLarge},
        {"several chunks, at the limit", big, bigSize, bigSize, Demo::FileRead::Ok},
        {"several chunks, one over", big, bigSize, bigSize - 1, Demo::FileRead::TooLarge},
        {"over in the first chunk", big, bigSize, 100, Demo::FileRead::TooLarge},
        {"missing file", (dir / "none").string(), 0, 100, Demo::FileRead::CannotOpen},
        {"a directory", dir.string(), 0, 100, Demo::FileRead::NotRegularFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = {1, 2, 3};
        EXPECT_EQ(Demo::readFileBytes(c.path.c_str(), bytes, c.maxBytes), c.result);
        EXPECT_EQ(bytes, c.result == Demo::FileRead::Ok ? pattern(c.size) : std::vector<uint8_t>());
    }
    std::vector<uint8_t> bytes = {1};
    EXPECT_EQ(Demo::readFileBytes(nullptr, bytes, 100), Demo::FileRead::CannotOpen);
    EXPECT_TRUE(bytes.empty());
}

// Text gets a NUL after its last byte that the limit does not count; a refused file gives no
// text at all.
TEST(FileReader, TextEndsInAnUncountedNul) {
    const fs::path dir = freshDirectory("file_reader_text");
    const std::string path = writeFile(dir, "t.txt", {'a', '\r', '\n', 0, 'b'});
    std::vector<char> text;
    ASSERT_EQ(Demo::readFileText(path.c_str(), text, 5), Demo::FileRead::Ok);
    EXPECT_EQ(text, (std::vector<char>{'a', '\r', '\n', 0, 'b', 0}));
    EXPECT_EQ(Demo::readFileText(path.c_str(), text, 4), Demo::FileRead::TooLarge);
    EXPECT_TRUE(text.empty());
}

// The observer hears of every path readFileBytes is asked for, found or not, and of none the
// unobserved read is asked for; both read the same bytes.
TEST(FileReader, OnlyTheObservedReadTellsTheObserver) {
    const fs::path dir = freshDirectory("file_reader_observer");
    const std::string ten = writeFile(dir, "ten", pattern(10));
    const std::string missing = (dir / "none").string();
    std::vector<std::string> heard;
    auto note = [](const char* path, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(path);
    };
    Demo::setFileOpenObserver(note, &heard);
    std::vector<uint8_t> observed, unobserved;
    EXPECT_EQ(Demo::readFileBytes(ten.c_str(), observed, 100), Demo::FileRead::Ok);
    EXPECT_EQ(Demo::readFileBytes(missing.c_str(), observed, 100), Demo::FileRead::CannotOpen);
    EXPECT_EQ(Demo::readFileBytesUnobserved(missing.c_str(), unobserved, 100), Demo::FileRead::CannotOpen);
    EXPECT_EQ(Demo::readFileBytesUnobserved(ten.c_str(), unobserved, 100), Demo::FileRead::Ok);
    Demo::setFileOpenObserver(nullptr, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{ten, missing}));
    EXPECT_EQ(unobserved, pattern(10));
}

// What is not a regular file is refused at once, before any byte is read: a FIFO no one
// writes (whose open would wait for a writer), /dev/stdin while stdin is a pipe that stays
// open and empty (a live session's command stream), a directory. The pipe is still whole
// afterwards: nothing was taken from it.
TEST(FileReader, RefusesWhatIsNotARegularFileWithoutWaiting) {
    const fs::path dir = freshDirectory("file_reader_special");
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_EQ(::write(pipeEnds[1], "quit\n", 5), 5);
    const int savedStdin = ::dup(0);
    ASSERT_GE(savedStdin, 0);
    ASSERT_EQ(::dup2(pipeEnds[0], 0), 0);
    const struct {
        const char* what;
        std::string path;
    } cases[] = {{"a FIFO", fifo}, {"/dev/stdin on a pipe", "/dev/stdin"}, {"a directory", dir.string()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = {1};
        EXPECT_EQ(Demo::readFileBytes(c.path.c_str(), bytes, 100), Demo::FileRead::NotRegularFile);
        EXPECT_TRUE(bytes.empty());
        std::vector<char> text = {'x'};
        EXPECT_EQ(Demo::readFileText(c.path.c_str(), text, 100), Demo::FileRead::NotRegularFile);
        EXPECT_TRUE(text.empty());
        int fd = 7;
        EXPECT_EQ(Demo::openFileForReading(c.path.c_str(), fd), Demo::FileRead::NotRegularFile);
        EXPECT_EQ(fd, -1);
    }
    ASSERT_EQ(::dup2(savedStdin, 0), 0);
    ::close(savedStdin);
    char left[8] = {};
    EXPECT_EQ(::read(pipeEnds[0], left, sizeof left), 5);
    EXPECT_EQ(std::string(left), "quit\n");
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    // A regular file opens, and its descriptor reads it.
    const std::string ten = writeFile(dir, "ten", pattern(10));
    int fd = -1;
    ASSERT_EQ(Demo::openFileForReading(ten.c_str(), fd), Demo::FileRead::Ok);
    uint8_t got[16];
    EXPECT_EQ(::read(fd, got, sizeof got), 10);
    ::close(fd);
}
