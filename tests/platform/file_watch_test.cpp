/*
 * Changes real files in temporary folders and compares the paths the watcher hands out with the
 * ones expected. A test registers a file or a whole tree, makes its changes, then takes the
 * changed paths, which also empties the list. Registration has to come before the change, since
 * files that are already there are not reported. Expected lists are compared as whole vectors, so
 * a missing, extra, repeated or misplaced path fails. The watcher is opened and closed by the
 * fixture, and its watches last for the whole test.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;

// A fresh folder in the test's temporary folder, unique per test.
std::string freshFolder(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string folder = ::testing::TempDir() + "file_watch_" + info->name() + "_" + name;
    // Clears what an earlier run may have left; a folder that does not exist is no error here.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void writeFile(const std::string& path, const std::string& text) {
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the caller asks for changes.
    std::ofstream(path, std::ios::binary) << text;
}

class FileWatch : public ::testing::Test {
protected:
    void SetUp() override {
        // A null watcher ends the setup and skips the test body, but TearDown still runs and
        // passes the null on; MissingFoldersCannotBeWatched covers closing null.
        watcher = platform::openFileWatcher();
        ASSERT_NE(watcher, nullptr);
    }
    void TearDown() override { platform::closeFileWatcher(watcher); }
    // What changed, and that asking again at once gives nothing (each change is told once).
    Paths takeOnce() {
        Paths paths = platform::takeChangedPaths(watcher);
        EXPECT_EQ(platform::takeChangedPaths(watcher), Paths{});
        return paths;
    }
    platform::FileWatcher* watcher = nullptr;
};

}  // namespace

// The ways editors save one file are all seen as a change of that file, and only of it; a
// file next to it is not reported.
TEST_F(FileWatch, EverySaveOfAWatchedFileIsSeenOnce) {
    const struct {
        const char* name;
        std::function<void(const std::string& folder)> change;
        bool reported;
    } cases[] = {
        {"write in place", [](const std::string& f) { writeFile(f + "/watched.txt", "new"); },
         true},
        {"save by rename",
         [](const std::string& f) {
             // The rename puts a different file under the watched name. A watch tied to the old
             // file rather than to its name would miss this.
             writeFile(f + "/.watched.txt.swp", "new");
             fs::rename(f + "/.watched.txt.swp", f + "/watched.txt");
         },
         true},
        {"backup, write, drop backup",
         [](const std::string& f) {
             // The name is vacated and then filled again, yet the path must come back once, and
             // watched.txt~ must not appear.
             fs::rename(f + "/watched.txt", f + "/watched.txt~");
             writeFile(f + "/watched.txt", "new");
             fs::remove(f + "/watched.txt~");
         },
         true},
        {"delete and create",
         [](const std::string& f) {
             fs::remove(f + "/watched.txt");
             writeFile(f + "/watched.txt", "new");
         },
         true},
        {"delete", [](const std::string& f) { fs::remove(f + "/watched.txt"); }, true},
        {"moved away", [](const std::string& f) { fs::rename(f + "/watched.txt", f + "/x"); },
         true},
        {"neighbour written", [](const std::string& f) { writeFile(f + "/other.txt", "new"); },
         false},
        {"neighbour created and deleted",
         [](const std::string& f) {
             writeFile(f + "/watched.txt.bak", "new");
             fs::remove(f + "/watched.txt.bak");
         },
         false},
        {"read only",
         [](const std::string& f) {
             // Opening and reading must not count as a change, or a program that reloads a file
             // when told of it would set itself off again.
             std::string text;
             std::ifstream(f + "/watched.txt") >> text;
         },
         false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a numbered folder of its own, because the watches of earlier cases are
        // still on the shared watcher.
        const std::string folder = freshFolder(std::to_string(index++));
        writeFile(folder + "/watched.txt", "old");
        writeFile(folder + "/other.txt", "old");
        const std::string watched = folder + "/watched.txt";
        ASSERT_TRUE(platform::watchFile(watcher, watched));
        // Both files were written before the watch began, so those writes must not show up.
        EXPECT_EQ(takeOnce(), Paths{});
        c.change(folder);
        EXPECT_EQ(takeOnce(), c.reported ? Paths{watched} : Paths{});
        fs::remove_all(folder);
        // Deleting the folder may itself be reported; that is taken here so it cannot reach the
        // next case.
        takeOnce();
    }
}

// A watched file need not exist yet; several files of one folder are told apart; a path is
// reported as it was given.
TEST_F(FileWatch, FilesOfOneFolderAreReportedAsGiven) {
    const std::string folder = freshFolder("f");
    const std::string spelled = folder + "/./later.txt";
    ASSERT_TRUE(platform::watchFile(watcher, folder + "/a.txt"));
    ASSERT_TRUE(platform::watchFile(watcher, spelled));
    writeFile(folder + "/later.txt", "1");
    writeFile(folder + "/a.txt", "1");
    writeFile(folder + "/b.txt", "1");
    // The list is in the order of the given spellings: '.' (0x2E) sorts before 'a' (0x61), so the
    // "/./" path comes first. b.txt was written too but never watched.
    EXPECT_EQ(takeOnce(), (Paths{folder + "/./later.txt", folder + "/a.txt"}));
}

TEST_F(FileWatch, MissingFoldersCannotBeWatched) {
    const std::string folder = freshFolder("m");
    EXPECT_FALSE(platform::watchFile(watcher, folder + "/missing/a.txt"));
    // A path that ends in a slash names no file, even though the folder exists.
    EXPECT_FALSE(platform::watchFile(watcher, folder + "/"));
    EXPECT_FALSE(platform::watchTree(watcher, folder + "/missing"));
    // A null watcher is refused, gives no paths and can be closed, without a crash.
    EXPECT_FALSE(platform::watchFile(nullptr, folder + "/a.txt"));
    EXPECT_EQ(platform::takeChangedPaths(nullptr), Paths{});
    platform::closeFileWatcher(nullptr);
}

// A tree is every folder below its root, also folders made later (before or after their
// first file), each path joined to the root as it was given.
TEST_F(FileWatch, TreeReportsChangesAtAnyDepth) {
    // The root is given with and without a trailing slash. The expected paths are the same for
    // both, so joining must not double the slash.
    for (const char* slash : {"", "/"}) {
        SCOPED_TRACE(slash);
        const std::string root = freshFolder(*slash ? "slash" : "plain");
        const std::string outside = freshFolder(*slash ? "slash_out" : "plain_out");
        fs::create_directories(root + "/x/y");
        writeFile(root + "/x/y/old.png", "old");
        writeFile(root + "/x/moved.txt", "old");
        ASSERT_TRUE(platform::watchTree(watcher, root + slash));
        const std::string r = root + "/";

        // The steps run in order on one tree and build on each other. For example n/p/q/z.png,
        // written in the fifth step, leaves with n/p and is expected again as x/p/q/z.png when the
        // folder returns, because a folder moved in is reported with its contents.
        const struct {
            const char* name;
            std::function<void()> change;
            Paths expected;
        } steps[] = {
            {"deep file written", [&] { writeFile(r + "x/y/old.png", "new"); },
             {r + "x/y/old.png"}},
            {"new folder, then a file in it",
             [&] {
                 // Both are made between two takes, so the watcher may learn of n only when
                 // first.png is already in it, and must report the file all the same.
                 fs::create_directory(r + "n");
                 writeFile(r + "n/first.png", "1");
             },
             {r + "n", r + "n/first.png"}},
            {"a file in the folder once it is watched", [&] { writeFile(r + "n/second.png", "2"); },
             {r + "n/second.png"}},
            {"new folders two deep", [&] { fs::create_directories(r + "n/p/q"); },
             {r + "n/p", r + "n/p/q"}},
            {"a file in the deepest", [&] { writeFile(r + "n/p/q/z.png", "z"); },
             {r + "n/p/q/z.png"}},
            {"file moved in", [&] { fs::rename(r + "x/moved.txt", r + "n/p/moved.txt"); },
             {r + "n/p/moved.txt", r + "x/moved.txt"}},
            {"file deleted", [&] { fs::remove(r + "n/first.png"); }, {r + "n/first.png"}},
            {"folder moved out", [&] { fs::rename(r + "n/p", outside + "/p"); }, {r + "n/p"}},
            {"nothing from a folder moved out", [&] { writeFile(outside + "/p/q/z.png", "o"); },
             {}},
            {"folder moved back in", [&] { fs::rename(outside + "/p", r + "x/p"); },
             {r + "x/p", r + "x/p/moved.txt", r + "x/p/q", r + "x/p/q/z.png"}},
            {"a file in the folder moved in", [&] { writeFile(r + "x/p/q/z.png", "b"); },
             {r + "x/p/q/z.png"}},
            {"folder deleted", [&] { fs::remove_all(r + "x/y"); },
             {r + "x/y", r + "x/y/old.png"}},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            step.change();
            EXPECT_EQ(takeOnce(), step.expected);
        }
    }
}

// When the kernel drops events, the caller hears of every watched root instead, and folders
// made while events were dropped are watched all the same.
TEST_F(FileWatch, QueueOverflowReportsTheRoots) {
    long queueLength = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queueLength;
    // The length stays 0 when the file cannot be read, which also skips. The upper limit bounds
    // how many files the loop below creates.
    if (queueLength <= 0 || queueLength > 100000)
        GTEST_SKIP() << "inotify queue length " << queueLength;
    const std::string root = freshFolder("tree");
    const std::string single = freshFolder("single") + "/one.txt";
    ASSERT_TRUE(platform::watchTree(watcher, root));
    ASSERT_TRUE(platform::watchFile(watcher, single));
    // Each new file queues two events (created, written and closed).
    for (long n = 0; n < queueLength; ++n) writeFile(root + "/" + std::to_string(n), "");
    // By now about twice the queue's length has been posted, for example 32768 events against a
    // limit of 16384, so this folder's own event is expected to be lost.
    fs::create_directory(root + "/late");
    Paths paths = platform::takeChangedPaths(watcher);
    EXPECT_TRUE(std::binary_search(paths.begin(), paths.end(), root));
    EXPECT_TRUE(std::binary_search(paths.begin(), paths.end(), single));
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
    // In a sorted list equal paths are neighbours, so finding no equal pair means no root is named
    // twice.
    EXPECT_EQ(std::adjacent_find(paths.begin(), paths.end()), paths.end());
    EXPECT_EQ(platform::takeChangedPaths(watcher), Paths{});
    // The report of this file shows that late is watched although its creation was among the
    // dropped events.
    writeFile(root + "/late/x.png", "x");
    EXPECT_EQ(platform::takeChangedPaths(watcher), Paths{root + "/late/x.png"});
    fs::remove_all(root);
}
