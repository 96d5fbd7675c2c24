#include "live/stdin_lines.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

using lamina::LineReader;

namespace {

// Both ends of a pipe; the write end can be closed early to end the input.
struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        closeWrite();
        if (read >= 0) ::close(read);
    }
    void send(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(write, bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0);
            done += static_cast<size_t>(n);
        }
    }
    void closeWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

// The next line, waiting for the reading thread as long as it takes; "<ended>" when the input
// ended first.
std::string nextLine(LineReader& reader) {
    std::string line;
    while (!reader.take(line)) {
        if (reader.ended()) return "<ended>";
        std::this_thread::yield();
    }
    return line;
}

// Every line up to the end of the input. Once ended() is true no line may be left.
std::vector<std::string> allLines(LineReader& reader) {
    std::vector<std::string> lines;
    std::string line;
    for (;;) {
        if (reader.take(line)) {
            lines.push_back(line);
        } else if (reader.ended()) {
            EXPECT_FALSE(reader.take(line)) << "a line after the end";
            return lines;
        } else {
            std::this_thread::yield();
        }
    }
}

}  // namespace

TEST(LineReader, WholeInputsBecomeLines) {
    const struct {
        std::string input;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"pause\n", {"pause"}},
        {"seek 3\nplay\n", {"seek 3", "play"}},
        {"last line without newline", {"last line without newline"}},
        {"a\nb", {"a", "b"}},
        {"\n\n", {"", ""}},
        {"crlf\r\n", {"crlf\r"}},
        {"shot with spaces.png\n", {"shot with spaces.png"}},
    };
    for (const auto& c : cases) {
        Pipe pipe;
        ASSERT_GE(pipe.read, 0);
        LineReader reader(pipe.read);
        pipe.send(c.input);
        pipe.closeWrite();
        EXPECT_EQ(allLines(reader), c.lines) << '"' << c.input << '"';
        EXPECT_TRUE(reader.ended());
    }
}

// Each write after the first is sent once the reader has delivered the line before it, so the
// pieces of "two" and "three" really arrive in separate reads.
TEST(LineReader, LinesSplitAcrossWritesAreJoined) {
    Pipe pipe;
    LineReader reader(pipe.read);
    pipe.send("one\ntw");
    EXPECT_EQ(nextLine(reader), "one");
    pipe.send("o\nthr");
    EXPECT_EQ(nextLine(reader), "two");
    EXPECT_FALSE(reader.ended());
    pipe.send("e");
    pipe.send("e");
    pipe.closeWrite();
    EXPECT_EQ(allLines(reader), std::vector<std::string>{"three"});
}

TEST(LineReader, AnOverlongLineIsCut) {
    Pipe pipe;
    LineReader reader(pipe.read);
    std::thread writer([&] {
        pipe.send(std::string(LineReader::maxLineBytes + 5000, 'x') + "\nnext\n");
        pipe.closeWrite();
    });
    std::vector<std::string> lines = allLines(reader);
    writer.join();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(LineReader::maxLineBytes, 'x'));
    EXPECT_EQ(lines[1], "next");
}

// An input that never ends, like a terminal nobody types into: the destructor must return.
TEST(LineReader, DestroyingWhileTheInputStaysOpenReturns) {
    Pipe pipe;
    auto reader = std::make_unique<LineReader>(pipe.read);
    pipe.send("status\npart");
    EXPECT_EQ(nextLine(*reader), "status");
    std::string line;
    EXPECT_FALSE(reader->take(line));
    EXPECT_FALSE(reader->ended());
    reader.reset();
    EXPECT_GE(pipe.write, 0) << "the input is still open";
}

// A writer faster than the taker fills the queue to its bound and is then held back; every
// line still arrives, in order. A reader stopped with a full queue still returns.
TEST(LineReader, TheQueueIsBoundedAndLosesNoLine) {
    const size_t total = LineReader::maxQueuedLines * 4;
    std::string input;
    for (size_t i = 0; i < total; ++i) input += "seek " + std::to_string(i) + "\n";
    {
        Pipe pipe;
        LineReader reader(pipe.read);
        std::thread writer([&] {
            pipe.send(input);
            pipe.closeWrite();
        });
        while (reader.queued() < LineReader::maxQueuedLines) std::this_thread::yield();
        for (int i = 0; i < 1000; ++i) {
            ASSERT_LE(reader.queued(), LineReader::maxQueuedLines);
            std::this_thread::yield();
        }
        const std::vector<std::string> lines = allLines(reader);
        writer.join();
        ASSERT_EQ(lines.size(), total);
        for (size_t i = 0; i < total; ++i) ASSERT_EQ(lines[i], "seek " + std::to_string(i));
    }
    Pipe pipe;
    auto reader = std::make_unique<LineReader>(pipe.read);
    pipe.send(input.substr(0, 16 * 1024));  // fits in the pipe, more lines than the queue holds
    while (reader->queued() < LineReader::maxQueuedLines) std::this_thread::yield();
    reader.reset();
}

TEST(LineReader, ANegativeDescriptorHasEnded) {
    LineReader reader(-1);
    std::string line;
    EXPECT_FALSE(reader.take(line));
    EXPECT_TRUE(reader.ended());
}
