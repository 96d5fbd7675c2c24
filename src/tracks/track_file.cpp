#include "tracks/track_file.h"

#include "base/file_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Demo {
namespace {

constexpr size_t maxTrackFileBytes = 4 + trackKeyBytes * static_cast<size_t>(maxTrackKeys);

template <class T>
void appendRaw(std::vector<uint8_t>& out, const T& value) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

template <class T>
T readRaw(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

std::string trackFileName(const std::string& trackName) {
    static const char hex[] = "0123456789ABCDEF";
    std::string name;
    for (unsigned char c : trackName) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_';
        if (plain) {
            name += static_cast<char>(c);
        } else {
            name += '-';
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    return name + ".track";
}

bool parseTrackBytes(const uint8_t* bytes, size_t size, std::vector<TrackKey>& keys, std::string& problem) {
    keys.clear();
    if (size < 4) {
        problem = size == 0 ? "empty" : "truncated (no key count)";
        return false;
    }
    const int32_t count = readRaw<int32_t>(bytes);
    const size_t held = (size - 4) / trackKeyBytes;
    if (count < 0 || count > maxTrackKeys) {
        problem = "bad key count " + std::to_string(count);
        return false;
    }
    if (static_cast<size_t>(count) > held) {
        problem = "truncated (" + std::to_string(held) + " of " + std::to_string(count) + (count == 1 ? " key)" : " keys)");
        return false;
    }
    const size_t end = 4 + static_cast<size_t>(count) * trackKeyBytes;
    if (end != size) {
        problem = std::to_string(size - end) + (size - end == 1 ? " byte" : " bytes") + " after the last key";
        return false;
    }
    std::vector<TrackKey> read;
    read.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* at = bytes + 4 + static_cast<size_t>(i) * trackKeyBytes;
        TrackKey key;
        key.row = readRaw<int32_t>(at);
        key.value = readRaw<float>(at + 4);
        const uint8_t type = at[8];
        if (type >= keyInterpolationCount) {
            problem = "key " + std::to_string(i) + ": unknown interpolation " + std::to_string(type);
            return false;
        }
        key.interpolation = static_cast<KeyInterpolation>(type);
        if (!std::isfinite(key.value)) {
            problem = "key " + std::to_string(i) + ": value is not a finite number";
            return false;
        }
        if (key.row < 0 || (!read.empty() && key.row <= read.back().row)) {
            problem = "key " + std::to_string(i) + ": row " + std::to_string(key.row) +
                      (key.row < 0 ? " is negative" : " does not follow the previous key's");
            return false;
        }
        read.push_back(key);
    }
    keys = std::move(read);
    return true;
}

bool readTrackFile(const std::string& path, std::vector<TrackKey>& keys, std::string& problem) {
    keys.clear();
    std::vector<uint8_t> bytes;
    errno = 0;
    switch (readFileBytes(path.c_str(), bytes, maxTrackFileBytes)) {
    case FileRead::Ok: return parseTrackBytes(bytes.data(), bytes.size(), keys, problem);
    case FileRead::TooLarge: problem = "larger than a track can be"; return false;
    case FileRead::NotRegularFile: problem = "not a regular file"; return false;
    case FileRead::CannotOpen:
        problem = std::string("cannot open (") + (errno ? std::strerror(errno) : "unknown reason") + ")";
        return false;
    default: problem = "read error"; return false;
    }
}

std::vector<uint8_t> trackFileBytes(const std::vector<TrackKey>& keys) {
    std::vector<uint8_t> out;
    out.reserve(4 + keys.size() * trackKeyBytes);
    appendRaw(out, static_cast<int32_t>(keys.size()));
    for (const TrackKey& key : keys) {
        appendRaw(out, key.row);
        appendRaw(out, key.value);
        appendRaw(out, static_cast<uint8_t>(key.interpolation));
    }
    return out;
}

bool writeTrackFile(const std::string& path, const std::vector<TrackKey>& keys, std::string& problem) {
    const std::vector<uint8_t> bytes = trackFileBytes(keys);
    const std::string temporary = path + ".partial";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        problem = std::string("cannot write (") + std::strerror(errno) + ")";
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int savedErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        problem = std::string("cannot write (") + std::strerror(written ? errno : savedErrno) + ")";
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        problem = std::string("cannot replace (") + std::strerror(errno) + ")";
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace Demo
