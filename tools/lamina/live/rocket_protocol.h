// The wire format between a demo and a sync tracker editor (GNU Rocket's protocol): the demo
// connects, greets, asks for its tracks by name and reports its row while playing; the editor
// sends keys, moves the row, pauses and asks for the tracks to be saved. Numbers are
// big-endian; floats travel as their 32 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lamina::rocket {

constexpr const char* clientGreeting = "hello, synctracker!";
constexpr const char* editorGreeting = "hello, demo!";
constexpr uint16_t defaultPort = 1338;

enum class Command : uint8_t {
    SetKey = 0,      // editor: track, row, value, interpolation
    DeleteKey = 1,   // editor: track, row
    GetTrack = 2,    // demo: the name's length and the name
    SetRow = 3,      // both ways: a row
    Pause = 4,       // editor: a flag byte
    SaveTracks = 5,  // editor: nothing
};

struct Message {
    Command command = Command::SaveTracks;
    uint32_t track = 0;
    int32_t row = 0;
    float value = 0.0f;
    uint8_t interpolation = 0;
    bool pause = false;
};

std::vector<uint8_t> encodeGetTrack(const std::string& name);
std::vector<uint8_t> encodeSetRow(int32_t row);

// Cuts the editor's byte stream into messages. Bytes may arrive in any pieces; a message is
// returned only once all its bytes are in. Unknown commands, rows above 2^31 − 1, unknown
// interpolations and values that are not finite are malformed: the stream cannot be trusted
// after one, so the decoder stops there.
class Decoder {
public:
    enum class Result { Message, NeedMore, Malformed };

    void feed(const uint8_t* data, size_t size);
    Result next(Message& out, std::string& error);
    // Bytes received and not yet returned as a message.
    size_t pending() const { return buffer_.size() - read_; }

private:
    std::vector<uint8_t> buffer_;
    size_t read_ = 0;
    bool broken_ = false;
};

}  // namespace lamina::rocket
