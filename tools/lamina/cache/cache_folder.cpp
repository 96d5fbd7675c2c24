#include "cache/cache_folder.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace lamina {
namespace {

constexpr char entryExtension[] = ".lamina-checkpoints";
constexpr size_t keyDigits = 32;

bool isEntryName(const std::string& name) {
    const size_t extension = sizeof entryExtension - 1;
    if (name.size() != keyDigits + extension || name.compare(keyDigits, extension, entryExtension) != 0)
        return false;
    return std::all_of(name.begin(), name.begin() + keyDigits,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// AtomicOutput's temporary file for an entry: ".<entry name>.XXXXXX".
bool isUnfinishedEntryName(const std::string& name) {
    const size_t entry = keyDigits + sizeof entryExtension - 1;
    return name.size() == 1 + entry + 7 && name[0] == '.' && name[1 + entry] == '.' &&
           isEntryName(name.substr(1, entry));
}

}  // namespace

std::string userCacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "lamina").string();
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return (fs::path(home) / ".cache" / "lamina").string();
    return "";
}

std::string entryPath(const std::string& folder, const CacheKey& key) {
    return (fs::path(folder) / (key.hex() + entryExtension)).string();
}

std::vector<EntryFile> listEntries(const std::string& folder) {
    std::vector<EntryFile> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statError;
        if (!isEntryName(it->path().filename().string()) || !it->is_regular_file(statError)) continue;
        EntryFile entry;
        entry.path = it->path();
        entry.bytes = it->file_size(statError);
        entry.lastUsed = it->last_write_time(statError);
        if (!statError) entries.push_back(entry);
    }
    return entries;
}

void touchEntry(const std::string& path) {
    // Both times now; a cache that cannot mark its use still works, only trims less well.
    ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
}

size_t trimEntries(const std::string& folder, uint64_t limitBytes, const std::string& keep) {
    std::vector<EntryFile> entries = listEntries(folder);
    uint64_t total = 0;
    for (const EntryFile& e : entries) total += e.bytes;
    std::sort(entries.begin(), entries.end(),
              [](const EntryFile& a, const EntryFile& b) { return a.lastUsed < b.lastUsed; });
    size_t removed = 0;
    std::error_code ec;
    for (const EntryFile& e : entries) {
        if (total <= limitBytes) break;
        if (e.path == fs::path(keep) || !fs::remove(e.path, ec)) continue;
        total -= e.bytes;
        ++removed;
    }
    return removed;
}

Removed removeAllEntries(const std::string& folder) {
    Removed removed;
    std::vector<fs::path> unfinished;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (isUnfinishedEntryName(it->path().filename().string())) unfinished.push_back(it->path());
    for (const fs::path& p : unfinished) fs::remove(p, ec);
    for (const EntryFile& e : listEntries(folder)) {
        if (fs::remove(e.path, ec)) {
            ++removed.entries;
            removed.bytes += e.bytes;
        } else {
            removed.failures.push_back(e.path.string() + ": cannot remove (" + ec.message() + ")");
        }
    }
    return removed;
}

}  // namespace lamina
