/*
 * Packs the demo's requests into bytes and unpacks the editor's stream through a buffer with a
 * read offset. feed appends bytes as they come; next looks at the command byte, works out the
 * message's length from it and moves the offset only past a complete, valid message. Callers
 * repeat next until it stops returning messages. A malformed message marks the decoder broken for
 * good, after which feed ignores its input and next keeps reporting the failure.
 */
#include "live/rocket_protocol.h"

#include <cmath>
#include <cstring>

namespace lamina::rocket {
namespace {

// Most significant byte first, whatever the machine's own order: 258 becomes 0, 0, 1, 2.
void appendU32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

uint32_t readU32(const uint8_t* at) {
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}

// Bytes after the command byte, or 0 for a command the editor never sends.
size_t bodySize(uint8_t command) {
    switch (static_cast<Command>(command)) {
    case Command::SetKey: return 4 + 4 + 4 + 1;
    case Command::DeleteKey: return 4 + 4;
    case Command::SetRow: return 4;
    case Command::Pause: return 1;
    // An empty body is a real size here, so commands not accepted from the editor, GetTrack among
    // them, are marked with SIZE_MAX instead.
    case Command::SaveTracks: return 0;
    default: return SIZE_MAX;
    }
}

bool readRow(const uint8_t* at, int32_t& row) {
    const uint32_t raw = readU32(at);
    if (raw > 0x7fffffffu) return false;
    row = static_cast<int32_t>(raw);
    return true;
}

}  // namespace

std::vector<uint8_t> encodeGetTrack(const std::string& name) {
    std::vector<uint8_t> out{static_cast<uint8_t>(Command::GetTrack)};
    appendU32(out, static_cast<uint32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    return out;
}

std::vector<uint8_t> encodeSetRow(int32_t row) {
    std::vector<uint8_t> out{static_cast<uint8_t>(Command::SetRow)};
    appendU32(out, static_cast<uint32_t>(row));
    return out;
}

void Decoder::feed(const uint8_t* data, size_t size) {
    if (broken_ || size == 0) return;
    // A fully read buffer is emptied at no cost. Otherwise the read part is erased only once it
    // exceeds 4096 bytes and half the buffer, so fewer bytes are moved than are freed: with 5000
    // of 9000 read, 4000 move.
    if (read_ > 0 && read_ == buffer_.size()) {
        buffer_.clear();
        read_ = 0;
    } else if (read_ > 4096 && read_ * 2 > buffer_.size()) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(read_));
        read_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + size);
}

Decoder::Result Decoder::next(Message& out, std::string& error) {
    if (broken_) {
        error = "the stream is broken";
        return Result::Malformed;
    }
    if (pending() == 0) return Result::NeedMore;
    const uint8_t* at = buffer_.data() + read_;
    const size_t body = bodySize(at[0]);
    // Messages carry no length of their own, so after an unknown command there is no way to find
    // where the next one starts.
    if (body == SIZE_MAX) {
        broken_ = true;
        error = "unknown command " + std::to_string(at[0]);
        return Result::Malformed;
    }
    // A SetKey needs 14 bytes with its command. With 9 waiting, nothing is consumed, and the next
    // call starts again from the command byte.
    if (pending() < 1 + body) return Result::NeedMore;
    Message m;
    m.command = static_cast<Command>(at[0]);
    const uint8_t* b = at + 1;
    bool ok = true;
    switch (m.command) {
    case Command::SetKey: {
        m.track = readU32(b);
        ok = readRow(b + 4, m.row);
        const uint32_t bits = readU32(b + 8);
        // Copies the bit pattern rather than converting the number: 0x3f800000 becomes 1.0.
        std::memcpy(&m.value, &bits, 4);
        m.interpolation = b[12];
        if (!ok) error = "a key on row " + std::to_string(readU32(b + 4)) + ", past the last row";
        else if (!std::isfinite(m.value)) ok = false, error = "a key whose value is not a finite number";
        else if (m.interpolation >= 4) ok = false, error = "a key with unknown interpolation " + std::to_string(m.interpolation);
        break;
    }
    case Command::DeleteKey:
        m.track = readU32(b);
        ok = readRow(b + 4, m.row);
        if (!ok) error = "a key deleted on row " + std::to_string(readU32(b + 4)) + ", past the last row";
        break;
    case Command::SetRow:
        ok = readRow(b, m.row);
        if (!ok) error = "row " + std::to_string(readU32(b)) + " is past the last row";
        break;
    case Command::Pause: m.pause = b[0] != 0; break;
    default: break;
    }
    // The caller's message is left untouched on failure; only error is filled in.
    if (!ok) {
        broken_ = true;
        return Result::Malformed;
    }
    read_ += 1 + body;
    out = m;
    return Result::Message;
}

}  // namespace lamina::rocket
