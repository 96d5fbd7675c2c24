#include "cache/checkpoint_entry.h"

#include "atomic_output.h"
#include "base/file_reader.h"
#include "player/effect_types.h"

#include <xxhash.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace lamina {
namespace {

constexpr uint8_t magic[8] = {'L', 'M', 'C', 'K', 'P', 'T', 'S', 0x1a};
constexpr uint64_t headerBytes = 8 + 4 + 16 + 8 + 8;
constexpr uint64_t hashBytes = 16;
constexpr uint64_t checkpointRecordBytes = 8 + 8 + 4;  // without its effects
constexpr uint64_t effectRecordBytes = 4 + 8;
constexpr uint64_t packingRecordBytes = 8 + 8;        // without its bytes
// Frames of a grid at up to 1000 fps for longer than any show (the live grid ends within an hour).
constexpr int64_t maxFrame = int64_t(1) << 40;

void putLe(uint8_t* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = uint8_t(value >> (8 * i));
}

uint64_t getLe(const uint8_t* in, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint64_t(in[i]) << (8 * i);
    return value;
}

std::array<uint8_t, 16> canonical(XXH128_hash_t hash) {
    XXH128_canonical_t c;
    XXH128_canonicalFromHash(&c, hash);
    std::array<uint8_t, 16> out;
    std::memcpy(out.data(), c.digest, out.size());
    return out;
}

// Staged writes to an AtomicOutput, hashed as they go.
class EntryWriter {
public:
    explicit EntryWriter(AtomicOutput& out) : out_(out), hash_(XXH3_createState()) {
        XXH3_128bits_reset(hash_);
    }
    ~EntryWriter() { XXH3_freeState(hash_); }

    void number(uint64_t value, int bytes) {
        uint8_t le[8];
        putLe(le, value, bytes);
        raw(le, size_t(bytes));
    }
    void raw(const void* data, size_t size) {
        XXH3_128bits_update(hash_, data, size);
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        if (staged_.size() + size > stageBytes) flush();
        if (size >= stageBytes) {
            ok_ = ok_ && out_.write(bytes, size);
            return;
        }
        staged_.insert(staged_.end(), bytes, bytes + size);
    }
    // The hash of everything written, then the bytes out.
    bool finish() {
        const std::array<uint8_t, 16> digest = canonical(XXH3_128bits_digest(hash_));
        staged_.insert(staged_.end(), digest.begin(), digest.end());
        flush();
        return ok_;
    }

private:
    static constexpr size_t stageBytes = size_t(1) << 20;
    void flush() {
        if (!staged_.empty()) ok_ = ok_ && out_.write(staged_.data(), staged_.size());
        staged_.clear();
    }
    AtomicOutput& out_;
    XXH3_state_t* hash_;
    std::vector<uint8_t> staged_;
    bool ok_ = true;
};

// Reads an entry front to back, hashing what it takes, and never past the bytes before the
// trailing hash.
class EntryReader {
public:
    // `size` is the file's, at least headerBytes + hashBytes.
    EntryReader(std::FILE* file, uint64_t size)
        : file_(file), left_(size - hashBytes), hash_(XXH3_createState()) {
        XXH3_128bits_reset(hash_);
    }
    ~EntryReader() { XXH3_freeState(hash_); }

    uint64_t left() const { return left_; }
    bool take(void* data, uint64_t size) {
        if (size > left_ || std::fread(data, 1, size_t(size), file_) != size) return false;
        XXH3_128bits_update(hash_, data, size_t(size));
        left_ -= size;
        return true;
    }
    bool number(uint64_t& value, int bytes) {
        uint8_t le[8];
        if (!take(le, uint64_t(bytes))) return false;
        value = getLe(le, bytes);
        return true;
    }
    // Hashes bytes that are not kept.
    bool skip(uint64_t size) {
        uint8_t chunk[64 * 1024];
        while (size > 0) {
            const uint64_t n = std::min<uint64_t>(size, sizeof chunk);
            if (!take(chunk, n)) return false;
            size -= n;
        }
        return true;
    }
    // At the trailer: the hash of everything read equals it.
    bool hashMatches() {
        if (left_ != 0) return false;
        uint8_t stored[16];
        if (std::fread(stored, 1, sizeof stored, file_) != sizeof stored) return false;
        const std::array<uint8_t, 16> digest = canonical(XXH3_128bits_digest(hash_));
        return std::memcmp(stored, digest.data(), sizeof stored) == 0;
    }

private:
    std::FILE* file_;
    uint64_t left_;
    XXH3_state_t* hash_;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

uint64_t maxStateBytes() { return uint64_t(Demo::maxEffectStateBytes()); }

uint64_t entryFileSize(const EntryToWrite& entry) {
    uint64_t size = headerBytes + hashBytes;
    for (const EntryCheckpoint& c : entry.checkpoints)
        size += checkpointRecordBytes + effectRecordBytes * c.effects.size();
    for (const Demo::PackedState* p : entry.packings) size += packingRecordBytes + p->packed.size();
    return size;
}

bool writeEntry(const std::string& path, const CacheKey& key, const EntryToWrite& entry,
                std::string& error) {
    AtomicOutput out(path);
    if (!out.ok()) {
        error = out.error();
        return false;
    }
    EntryWriter writer(out);
    writer.raw(magic, sizeof magic);
    writer.number(entryFormatVersion, 4);
    writer.raw(key.bytes.data(), key.bytes.size());
    writer.number(entry.checkpoints.size(), 8);
    writer.number(entry.packings.size(), 8);
    for (const EntryCheckpoint& c : entry.checkpoints) {
        writer.number(uint64_t(c.frame), 8);
        writer.number(c.common, 8);
        writer.number(c.effects.size(), 4);
        for (const auto& effect : c.effects) {
            writer.number(effect.first, 4);
            writer.number(effect.second, 8);
        }
    }
    for (const Demo::PackedState* p : entry.packings) {
        writer.number(p->size, 8);
        writer.number(p->packed.size(), 8);
        writer.raw(p->packed.data(), p->packed.size());
    }
    if (!writer.finish() || !out.sync() || !out.commit()) {
        error = out.error();
        return false;
    }
    return true;
}

EntryReadResult readEntry(const std::string& path, const CacheKey& key, const EntryShow& show,
                          int64_t before, bool verifyPackings, EntryRead& out, std::string& why) {
    out = EntryRead();
    // Whatever sits at the entry's path is opened without waiting: a FIFO there would hold
    // the session's start for ever.
    int fd = -1;
    const Demo::FileRead opened = Demo::openFileForReading(path.c_str(), fd);
    if (opened == Demo::FileRead::NotRegularFile) {
        why = "not a regular file";
        return EntryReadResult::Damaged;
    }
    std::unique_ptr<std::FILE, FileCloser> file(fd >= 0 ? ::fdopen(fd, "rb") : nullptr);
    if (!file) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        if (error == ENOENT) return EntryReadResult::Missing;
        why = std::string("cannot read (") + std::strerror(error) + ")";
        return EntryReadResult::Damaged;
    }
    auto damaged = [&out, &why](const std::string& what) {
        out = EntryRead();
        why = what;
        return EntryReadResult::Damaged;
    };
    std::setvbuf(file.get(), nullptr, _IOFBF, size_t(1) << 20);
    struct stat info {};
    if (::fstat(::fileno(file.get()), &info) != 0) return damaged("cannot read");
    if (uint64_t(info.st_size) < headerBytes + hashBytes) return damaged("truncated");
    EntryReader in(file.get(), uint64_t(info.st_size));

    // The header's fields are there: the file is longer than the header.
    uint8_t head[8];
    if (!in.take(head, sizeof head) || std::memcmp(head, magic, sizeof magic) != 0)
        return damaged("not a checkpoint cache entry");
    uint64_t version = 0;
    in.number(version, 4);
    if (version != entryFormatVersion)
        return damaged("format version " + std::to_string(version) + " (this lamina reads " +
                       std::to_string(entryFormatVersion) + ")");
    CacheKey stored;
    in.take(stored.bytes.data(), stored.bytes.size());
    if (stored != key) return damaged("made for another show (key " + stored.hex() + ")");
    uint64_t checkpointCount = 0, packingCount = 0;
    in.number(checkpointCount, 8);
    in.number(packingCount, 8);
    if (checkpointCount > in.left() / checkpointRecordBytes ||
        packingCount > in.left() / packingRecordBytes)
        return damaged("counts larger than the file");

    // The table, checked against the show; `keep` marks the packings of kept checkpoints.
    const uint64_t effectCount = show.stateful.size();
    std::vector<bool> keep(packingCount, false);
    std::vector<EntryCheckpoint> checkpoints;
    int64_t previousFrame = -1;
    for (uint64_t i = 0; i < checkpointCount; ++i) {
        EntryCheckpoint c;
        uint64_t frame = 0, effects = 0;
        if (!in.number(frame, 8) || !in.number(c.common, 8) || !in.number(effects, 4))
            return damaged("truncated");
        c.frame = int64_t(frame);
        if (c.frame <= previousFrame || c.frame > maxFrame)
            return damaged("checkpoint frames out of order or range");
        previousFrame = c.frame;
        if (c.common >= packingCount) return damaged("a packing index out of range");
        if (effects > effectCount) return damaged("more effects than the show has");
        int64_t previousIndex = -1;
        for (uint64_t k = 0; k < effects; ++k) {
            uint64_t index = 0, packing = 0;
            if (!in.number(index, 4) || !in.number(packing, 8)) return damaged("truncated");
            if (index >= effectCount)
                return damaged("effect index " + std::to_string(index) + " out of range (the show has " +
                               std::to_string(effectCount) + ")");
            if (!show.stateful[index])
                return damaged("effect " + std::to_string(index) + " has no state in this show");
            if (int64_t(index) <= previousIndex) return damaged("effects out of order");
            previousIndex = int64_t(index);
            if (packing >= packingCount) return damaged("a packing index out of range");
            c.effects.emplace_back(uint32_t(index), packing);
        }
        checkpoints.push_back(std::move(c));
    }
    if (before >= 0) {
        // Only the latest before the frame.
        std::vector<EntryCheckpoint> latest;
        for (EntryCheckpoint& c : checkpoints)
            if (c.frame < before) {
                latest.clear();
                latest.push_back(std::move(c));
            }
        checkpoints.swap(latest);
    }
    for (const EntryCheckpoint& c : checkpoints) {
        keep[c.common] = true;
        for (const auto& effect : c.effects) keep[effect.second] = true;
    }

    std::vector<Demo::PackedState> packings(packingCount);
    Demo::StateBytes unpacked;
    for (uint64_t i = 0; i < packingCount; ++i) {
        uint64_t size = 0, length = 0;
        if (!in.number(size, 8) || !in.number(length, 8)) return damaged("truncated");
        if (size > maxStateBytes()) return damaged("a state larger than any effect saves");
        if (length > in.left()) return damaged("truncated");
        if (length > ZSTD_compressBound(size_t(size))) return damaged("a packing larger than its bound");
        if (!keep[i]) {
            if (!in.skip(length)) return damaged("truncated");
            continue;
        }
        Demo::PackedState& p = packings[i];
        p.size = size_t(size);
        p.packed.resize(size_t(length));
        if (!in.take(p.packed.data(), length)) return damaged("truncated");
        if (ZSTD_getFrameContentSize(p.packed.data(), p.packed.size()) != size)
            return damaged("a packing that is not its state's");
        if (verifyPackings && !Demo::unpackState(p, unpacked))
            return damaged("a packing that does not unpack (its checksum or its data)");
    }
    if (!in.hashMatches()) return damaged(in.left() != 0 ? "bytes past its end" : "its hash does not match its bytes");
    char extra = 0;
    if (std::fread(&extra, 1, 1, file.get()) != 0) return damaged("bytes past its end");
    out.checkpoints = std::move(checkpoints);
    out.packings = std::move(packings);
    return EntryReadResult::Read;
}

}  // namespace lamina
