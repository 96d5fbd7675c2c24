// A bounded little-endian reader over bytes from a file. Every read checks what is left; a
// read past the end yields zero for the whole field, consumes the rest and marks the reader
// truncated, so a short file reads as if its missing fields were zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Demo {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data(data), size(size) {}

    size_t remaining() const { return size - pos; }
    bool atEnd() const { return pos == size; }
    bool truncated() const { return cutShort; }

    uint8_t readUint8() {
        uint8_t v = 0;
        read(&v, 1);
        return v;
    }
    uint32_t readUint32() {
        uint8_t b[4] = {};
        read(b, 4);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    int32_t readInt32() { return static_cast<int32_t>(readUint32()); }
    float readFloat() {
        uint32_t bits = readUint32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // Up to count bytes, fewer (and truncated) when the data ends first.
    std::string readBytes(size_t count) {
        size_t n = count <= remaining() ? count : remaining();
        if (n < count) cutShort = true;
        std::string s(reinterpret_cast<const char*>(data + pos), n);
        pos += n;
        return s;
    }

private:
    void read(uint8_t* out, size_t n) {
        if (n > remaining()) {
            pos = size;
            cutShort = true;
            return;  // out keeps its zeros
        }
        std::memcpy(out, data + pos, n);
        pos += n;
    }

    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool cutShort = false;
};

}  // namespace Demo
