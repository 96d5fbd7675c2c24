// A bounded reader over bytes from a file. Every read checks what is left; a read past the end
// yields zero for the whole field, consumes the rest and marks the reader truncated, so a short
// file reads as if its missing fields were zero. Little-endian unless the name says big.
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
    size_t offset() const { return pos; }
    bool atEnd() const { return pos == size; }
    bool truncated() const { return cutShort; }
    // The unread bytes; remaining() of them are valid.
    const uint8_t* current() const { return data + pos; }

    uint8_t readUint8() {
        uint8_t v = 0;
        read(&v, 1);
        return v;
    }
    uint16_t readUint16() {
        uint8_t b[2] = {};
        read(b, 2);
        return static_cast<uint16_t>(b[0] | b[1] << 8);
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
    uint16_t readBigUint16() {
        uint8_t b[2] = {};
        read(b, 2);
        return static_cast<uint16_t>(b[0] << 8 | b[1]);
    }
    uint32_t readBigUint32() {
        uint8_t b[4] = {};
        read(b, 4);
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
    }
    // Up to count bytes, fewer (and truncated) when the data ends first.
    std::string readBytes(size_t count) {
        size_t n = count <= remaining() ? count : remaining();
        if (n < count) cutShort = true;
        std::string s(reinterpret_cast<const char*>(data + pos), n);
        pos += n;
        return s;
    }
    // Moves on count bytes, or to the end (and truncated) when fewer are left.
    void skip(size_t count) {
        if (count > remaining()) {
            pos = size;
            cutShort = true;
            return;
        }
        pos += count;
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
