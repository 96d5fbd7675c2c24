// Which files changed on disk, from Linux inotify, read without waiting.
//
// inotify watches folders by inode: a file is watched through its folder and picked out by
// name (so a file replaced by a rename is still the watched name), and a tree is one watch
// per folder, added as folders appear. Adding a watch on a folder already watched returns
// the same descriptor, so each descriptor keeps the list of what it was asked for.
#include "platform/platform.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

namespace platform {

namespace {

constexpr uint32_t watchMask = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                               IN_MOVED_TO | IN_ONLYDIR;

// What one watched folder was asked for: a whole folder of a tree (name empty; path is the
// folder's reported path), or one file in it (path is the file's path as given).
struct Interest {
    std::string path;
    std::string name;
    bool operator==(const Interest& other) const {
        return path == other.path && name == other.name;
    }
};

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool startsWithFolder(const std::string& path, const std::string& folder) {
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            (folder.back() == '/' || path[folder.size()] == '/'));
}

}  // namespace

struct FileWatcher {
    int fd = -1;
    std::unordered_map<int, std::vector<Interest>> watches;  // by watch descriptor
    std::vector<std::string> roots;    // reported when the queue overflows
    std::vector<std::string> trees;    // tree folders as given, rescanned after an overflow
    std::vector<std::string> changed;  // gathered by the current takeChangedPaths
};

namespace {

bool addWatch(FileWatcher& watcher, const std::string& folder, const Interest& interest) {
    int wd = inotify_add_watch(watcher.fd, folder.c_str(), watchMask);
    if (wd < 0) return false;
    auto& interests = watcher.watches[wd];
    if (std::find(interests.begin(), interests.end(), interest) == interests.end())
        interests.push_back(interest);
    return true;
}

bool isFolder(const std::string& folder, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_UNKNOWN) return false;
    struct stat info;
    return lstat(joinPath(folder, entry.d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Watches folder and every folder below it; with reportContents every path found below it
// counts as changed (they appeared with a folder that was created or moved in, possibly
// before its watch existed). False when folder itself cannot be watched.
bool addTree(FileWatcher& watcher, const std::string& folder, bool reportContents) {
    if (!addWatch(watcher, folder, Interest{folder, ""})) return false;
    std::vector<std::string> pending{folder};
    while (!pending.empty()) {
        std::string current = std::move(pending.back());
        pending.pop_back();
        DIR* dir = opendir(current.c_str());
        if (!dir) continue;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = joinPath(current, name);
            if (reportContents) watcher.changed.push_back(path);
            if (isFolder(current, *entry) && addWatch(watcher, path, Interest{path, ""}))
                pending.push_back(path);
        }
        closedir(dir);
    }
    return true;
}

// Forgets the trees at and below folder (moved away: its watches would follow it).
void dropTree(FileWatcher& watcher, const std::string& folder) {
    for (auto it = watcher.watches.begin(); it != watcher.watches.end();) {
        auto& interests = it->second;
        interests.erase(std::remove_if(interests.begin(), interests.end(),
                                       [&](const Interest& interest) {
                                           return interest.name.empty() &&
                                                  startsWithFolder(interest.path, folder);
                                       }),
                        interests.end());
        if (interests.empty()) {
            inotify_rm_watch(watcher.fd, it->first);
            it = watcher.watches.erase(it);
        } else {
            ++it;
        }
    }
}

void handleEvent(FileWatcher& watcher, const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {
        watcher.changed.insert(watcher.changed.end(), watcher.roots.begin(), watcher.roots.end());
        // Folders created meanwhile have no watch yet.
        for (const std::string& tree : watcher.trees) addTree(watcher, tree, false);
        return;
    }
    auto found = watcher.watches.find(event.wd);
    if (found == watcher.watches.end()) return;
    if (event.mask & IN_IGNORED) {  // the folder is gone; the kernel dropped its watch
        watcher.watches.erase(found);
        return;
    }
    if (event.len == 0) return;  // about the watched folder itself
    const std::string name = event.name;
    const std::vector<Interest> interests = found->second;  // addTree may rehash the map
    for (const Interest& interest : interests) {
        if (!interest.name.empty()) {
            if (interest.name == name) watcher.changed.push_back(interest.path);
            continue;
        }
        const std::string path = joinPath(interest.path, name);
        watcher.changed.push_back(path);
        if (!(event.mask & IN_ISDIR)) continue;
        if (event.mask & (IN_CREATE | IN_MOVED_TO))
            addTree(watcher, path, true);
        else if (event.mask & IN_MOVED_FROM)
            dropTree(watcher, path);
    }
}

}  // namespace

FileWatcher* openFileWatcher() {
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return nullptr;
    FileWatcher* watcher = new FileWatcher;
    watcher->fd = fd;
    return watcher;
}

void closeFileWatcher(FileWatcher* watcher) {
    if (!watcher) return;
    close(watcher->fd);  // drops every watch
    delete watcher;
}

bool watchFile(FileWatcher* watcher, const std::string& path) {
    if (!watcher || path.empty() || path.back() == '/') return false;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name == "." || name == "..") return false;
    if (!addWatch(*watcher, folder, Interest{path, name})) return false;
    watcher->roots.push_back(path);
    return true;
}

bool watchTree(FileWatcher* watcher, const std::string& folder) {
    if (!watcher || folder.empty() || !addTree(*watcher, folder, false)) return false;
    watcher->roots.push_back(folder);
    watcher->trees.push_back(folder);
    return true;
}

std::vector<std::string> takeChangedPaths(FileWatcher* watcher) {
    if (!watcher) return {};
    watcher->changed.clear();
    // Room for many events; each is a header and a padded name.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = read(watcher->fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // EAGAIN: nothing more queued
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            handleEvent(*watcher, *event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    std::vector<std::string> paths;
    paths.swap(watcher->changed);
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

}  // namespace platform
