// What AtomicOutput does with each kind of thing at its path: the bytes end where they should,
// the thing at the path is still what it was, and a refusal says what is there.
#include "atomic_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

fs::path scratchDir() {
    const auto* test = ::testing::UnitTest::GetInstance();
    fs::path dir = fs::temp_directory_path() /
                   ("lamina-output-" + std::to_string(test->random_seed()) + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A socket file at `path`, left behind by a socket that is closed at once.
bool makeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const bool made = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    return made;
}

// Private device nodes: copies of /dev/null (1,3), /dev/full (1,7) and a loop block device.
// Making one needs root; a row whose node cannot be made is skipped.
bool makeNode(const fs::path& path, mode_t type, unsigned major, unsigned minor) {
    return ::mknod(path.c_str(), type | 0666, makedev(major, minor)) == 0;
}

fs::file_type kindAt(const fs::path& path) { return fs::symlink_status(path).type(); }

}  // namespace

TEST(AtomicOutput, EachKindOfTargetEndsWhereItShould) {
    const std::string bytes = "new bytes";
    const char* videoRefusal = "a video needs a regular file";
    const struct Case {
        const char* what;
        const char* name;                          // the path given, inside the scratch folder
        std::function<bool(const fs::path&)> make;  // what is there first; false: skip the row
        const char* streamRefusal;
        const char* error;    // what follows the path in the message; null: the write succeeds
        const char* holder;   // the file that then holds the bytes (null: none, or a stream)
        fs::file_type after;  // what is at the path afterwards
        bool streams;
    } cases[] = {
        {"nothing", "out", [](const fs::path&) { return true; }, nullptr, nullptr, "out",
         fs::file_type::regular, false},
        {"a regular file", "out", [](const fs::path& d) { writeText(d / "out", "old"); return true; }, nullptr,
         nullptr, "out", fs::file_type::regular, false},
        {"a link to a file", "out",
         [](const fs::path& d) {
             writeText(d / "real", "old");
             fs::create_symlink("real", d / "out");
             return true;
         },
         nullptr, nullptr, "real", fs::file_type::symlink, false},
        {"a dangling link", "out",
         [](const fs::path& d) {
             fs::create_directory(d / "elsewhere");
             fs::create_symlink("elsewhere/missing", d / "out");
             return true;
         },
         nullptr, nullptr, "elsewhere/missing", fs::file_type::symlink, false},
        {"a FIFO", "out", [](const fs::path& d) { return ::mkfifo((d / "out").c_str(), 0644) == 0; }, nullptr,
         nullptr, nullptr, fs::file_type::fifo, true},
        {"a FIFO, for a writer that needs a file", "out",
         [](const fs::path& d) { return ::mkfifo((d / "out").c_str(), 0644) == 0; }, videoRefusal,
         ": is a FIFO; a video needs a regular file", nullptr, fs::file_type::fifo, false},
        {"a character device", "out", [](const fs::path& d) { return makeNode(d / "out", S_IFCHR, 1, 3); },
         nullptr, nullptr, nullptr, fs::file_type::character, true},
        {"a character device that is full", "out",
         [](const fs::path& d) { return makeNode(d / "out", S_IFCHR, 1, 7); }, nullptr,
         ": cannot write (No space left on device)", nullptr, fs::file_type::character, true},
        {"a character device, for a writer that needs a file", "out",
         [](const fs::path& d) { return makeNode(d / "out", S_IFCHR, 1, 3); }, videoRefusal,
         ": is a character device; a video needs a regular file", nullptr, fs::file_type::character, false},
        {"a folder", "out", [](const fs::path& d) { return fs::create_directory(d / "out"); }, nullptr,
         ": is a folder; name a file", nullptr, fs::file_type::directory, false},
        {"a block device", "out", [](const fs::path& d) { return makeNode(d / "out", S_IFBLK, 7, 0); }, nullptr,
         ": is a block device; name a file, a FIFO or a character device", nullptr, fs::file_type::block,
         false},
        {"a socket", "out", [](const fs::path& d) { return makeSocket(d / "out"); }, nullptr,
         ": is a socket; name a file, a FIFO or a character device", nullptr, fs::file_type::socket, false},
        {"a missing folder", "none/out", [](const fs::path&) { return true; }, nullptr, nullptr, nullptr,
         fs::file_type::not_found, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = scratchDir();
        if (!c.make(dir)) {
            std::printf("skipped: %s cannot be made here\n", c.what);
            continue;
        }
        const fs::path path = dir / c.name;
        // A FIFO's reader, started first: opening a FIFO to write waits for one.
        std::string streamed;
        std::thread reader;
        if (c.after == fs::file_type::fifo && !c.streamRefusal)
            reader = std::thread([&] { streamed = readAll(path); });

        lamina::AtomicOutput out(path.string(), c.streamRefusal);
        const bool written = out.ok() && out.write(bytes.data(), bytes.size()) && out.sync() && out.commit();
        const std::string error = out.error();
        if (reader.joinable()) {
            if (!out.ok()) {
                // The reader still waits for a writer: give it one that writes nothing.
                const int fd = ::open(path.c_str(), O_WRONLY);
                if (fd >= 0) ::close(fd);
            }
            reader.join();
            EXPECT_EQ(streamed, bytes) << "the FIFO's reader gets the bytes";
        }

        if (std::string(c.name) == "none/out") {
            EXPECT_FALSE(written);
            EXPECT_EQ(error, path.string() + ": no folder " + (dir / "none").string());
        } else if (c.error) {
            EXPECT_FALSE(written);
            EXPECT_EQ(error, path.string() + c.error);
        } else {
            EXPECT_TRUE(written) << error;
        }
        EXPECT_EQ(out.streaming(), c.streams);
        EXPECT_EQ(kindAt(path), c.after) << "what is at the path is still what it was";
        if (c.holder) {
            EXPECT_EQ(readAll(dir / c.holder), bytes);
        }
        if (c.after == fs::file_type::symlink) {
            EXPECT_EQ(fs::read_symlink(path), fs::path(c.holder)) << "the link stays";
        }
        if (c.after == fs::file_type::character) {
            struct stat node {};
            ASSERT_EQ(::stat(path.c_str(), &node), 0);
            EXPECT_EQ(major(node.st_rdev), 1u) << "the node is the one made";
        }
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            EXPECT_NE(entry.path().filename().string().rfind(".", 0), 0u)
                << "a temporary file was left: " << entry.path();
        fs::remove_all(dir);
    }
}

// The check a command makes before a long run opens nothing (a FIFO with no reader does not
// stop it) and says what writing would say.
TEST(AtomicOutput, RefusalIsKnownWithoutOpening) {
    const fs::path dir = scratchDir();
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_directory(dir / "folder");
    EXPECT_EQ(lamina::outputRefusal((dir / "fifo").string()), "");
    EXPECT_EQ(lamina::outputRefusal((dir / "fifo").string(), "a video needs a regular file"),
              (dir / "fifo").string() + ": is a FIFO; a video needs a regular file");
    EXPECT_EQ(lamina::outputRefusal((dir / "folder").string()), (dir / "folder").string() + ": is a folder; name a file");
    EXPECT_EQ(lamina::outputRefusal((dir / "new").string()), "");
    EXPECT_FALSE(fs::exists(dir / "new")) << "the check creates nothing";
    fs::remove_all(dir);
}
