#include "cache/cache_key.h"

#include "base/file_reader.h"
#include "platform/gl_api.h"

#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace lamina {
namespace {

// Changes whenever what goes into the key changes, so old entries are not found.
constexpr char keyVersion[] = "lamina checkpoint key 2";

// The hash state, fed lengths before variable parts so that no two sequences of inputs feed
// the same bytes.
class KeyHash {
public:
    KeyHash() : state_(XXH3_createState()) { XXH3_128bits_reset(state_); }
    ~KeyHash() { XXH3_freeState(state_); }
    KeyHash(const KeyHash&) = delete;
    KeyHash& operator=(const KeyHash&) = delete;

    void bytes(const void* data, size_t size) { XXH3_128bits_update(state_, data, size); }
    void number(uint64_t value) {
        uint8_t le[8];
        for (int i = 0; i < 8; ++i) le[i] = uint8_t(value >> (8 * i));
        bytes(le, sizeof le);
    }
    void text(const std::string& s) {
        number(s.size());
        bytes(s.data(), s.size());
    }
    // The file's size, then its content; false with `error` when it cannot be read whole
    // (or changes size while it is read).
    bool file(const std::string& path, std::string& error) {
        int fd = -1;
        const Demo::FileRead opened = Demo::openFileForReading(path.c_str(), fd);
        if (opened == Demo::FileRead::NotRegularFile) {
            error = path + ": not a regular file";
            return false;
        }
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0) {
            error = path + ": cannot read (" + std::strerror(errno) + ")";
            if (fd >= 0) ::close(fd);
            return false;
        }
        const uint64_t size = uint64_t(info.st_size);
        number(size);
        std::vector<uint8_t> chunk(size_t(1) << 20);
        uint64_t total = 0;
        std::string problem;
        for (;;) {
            const ssize_t got = ::read(fd, chunk.data(), chunk.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                if (got < 0) problem = path + ": cannot read (" + std::strerror(errno) + ")";
                break;
            }
            bytes(chunk.data(), size_t(got));
            total += uint64_t(got);
        }
        ::close(fd);
        if (problem.empty() && total != size) problem = path + ": changed while it was read";
        if (problem.empty()) return true;
        error = problem;
        return false;
    }
    CacheKey key() const {
        const XXH128_hash_t hash = XXH3_128bits_digest(state_);
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, hash);
        CacheKey key;
        std::copy(std::begin(canonical.digest), std::end(canonical.digest), key.bytes.begin());
        return key;
    }

private:
    XXH3_state_t* state_;
};

const char* glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

std::string CacheKey::hex() const {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string currentGlDriver() {
    return std::string(glText(GL_VENDOR)) + "\n" + glText(GL_RENDERER) + "\n" + glText(GL_VERSION);
}

bool engineBuildOf(const std::string& path, CacheKey& engine, std::string& error) {
    KeyHash hash;
    if (!hash.file(path, error)) return false;
    engine = hash.key();
    return true;
}

bool runningEngine(CacheKey& engine, std::string& error) {
    static CacheKey kept;
    static std::string keptError;
    static const bool found = engineBuildOf("/proc/self/exe", kept, keptError);
    engine = kept;
    error = keptError;
    return found;
}

bool liveRenderSetup(RenderSetup& setup, std::string& error) {
    setup = RenderSetup();
    setup.glDriver = currentGlDriver();
    return runningEngine(setup.engine, error);
}

bool showCacheKey(const Demo::DemoScript& script, const std::string& showFolder,
                  const std::set<std::string>& openedFiles, const RenderSetup& setup,
                  CacheKey& key, std::string& error) {
    KeyHash hash;
    hash.text(keyVersion);
    const std::vector<uint8_t> scriptBytes = Demo::writeDemoFile(script);
    hash.number(scriptBytes.size());
    hash.bytes(scriptBytes.data(), scriptBytes.size());

    // Every regular file under data/, in the order of their relative paths.
    const fs::path data = fs::path(showFolder) / "data";
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            files.push_back(it->path().lexically_relative(data).generic_string());
    }
    if (ec) {
        error = data.string() + ": cannot list (" + ec.message() + ")";
        return false;
    }
    std::sort(files.begin(), files.end());
    hash.number(files.size());
    for (const std::string& file : files) {
        hash.text(file);
        if (!hash.file((data / file).string(), error)) return false;
    }

    // The files opened outside data/, in the order of their paths relative to the show
    // folder; those inside are in the key already. One the loaders asked for but did not find
    // counts too: making it changes what loads.
    const fs::path folder = fs::absolute(showFolder).lexically_normal();
    const fs::path dataFolder = folder / "data";
    std::vector<std::pair<std::string, std::string>> outside;  // relative, absolute
    for (const std::string& path : openedFiles) {
        const fs::path normal = fs::path(path).lexically_normal();
        const fs::path inData = normal.lexically_relative(dataFolder);
        if (!inData.empty() && *inData.begin() != "..") continue;
        outside.emplace_back(normal.lexically_relative(folder).generic_string(), normal.string());
    }
    std::sort(outside.begin(), outside.end());
    hash.number(outside.size());
    for (const auto& file : outside) {
        hash.text(file.first);
        std::error_code statError;
        const fs::file_status status = fs::status(file.second, statError);
        if (!fs::exists(status)) {
            hash.text("absent");
        } else if (!fs::is_regular_file(status)) {
            hash.text("not a regular file");
        } else {
            hash.text("file");
            if (!hash.file(file.second, error)) return false;
        }
    }

    hash.bytes(setup.engine.bytes.data(), setup.engine.bytes.size());
    hash.text(setup.glDriver);
    hash.number(uint64_t(setup.framesPerSecond));
    hash.number(uint64_t(int64_t(setup.width)));
    hash.number(uint64_t(int64_t(setup.height)));
    key = hash.key();
    return true;
}

Demo::LoadResult loadShowRecordingFiles(Demo::ShowPlayer& player, const std::string& folder,
                                        std::set<std::string>& files) {
    files.clear();
    // Before the load, which makes the show folder the working directory.
    const std::string demoFile = (fs::absolute(folder) / "demo.demo").lexically_normal().string();
    // Paths are made absolute when heard: the loaders name them relative to the show folder,
    // which is the working directory while the show loads.
    auto record = [](const char* path, void* user) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(path, ec);
        if (!ec) static_cast<std::set<std::string>*>(user)->insert(absolute.lexically_normal().string());
    };
    Demo::setFileOpenObserver(record, &files);
    const Demo::LoadResult result = player.loadShow(folder);
    Demo::setFileOpenObserver(nullptr, nullptr);
    files.erase(demoFile);
    return result;
}

}  // namespace lamina
