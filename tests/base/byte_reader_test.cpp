#include "base/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Each read as a double, which holds every value of these fields exactly.
double u8(Demo::ByteReader& in) { return in.readUint8(); }
double u16(Demo::ByteReader& in) { return in.readUint16(); }
double u32(Demo::ByteReader& in) { return in.readUint32(); }
double bigU16(Demo::ByteReader& in) { return in.readBigUint16(); }
double bigU32(Demo::ByteReader& in) { return in.readBigUint32(); }
double i32(Demo::ByteReader& in) { return in.readInt32(); }
double f32(Demo::ByteReader& in) { return in.readFloat(); }
double bytes3(Demo::ByteReader& in) { return double(in.readBytes(3).size()); }
double bytes9(Demo::ByteReader& in) { return double(in.readBytes(9).size()); }
double skip5(Demo::ByteReader& in) {
    in.skip(5);
    return 0;
}
double skip6(Demo::ByteReader& in) {
    in.skip(6);
    return 0;
}

}  // namespace

// One field read from the front of the bytes: its value, where the reader stands after it and
// whether it ran short. A field that does not fit reads as zero and consumes the rest.
TEST(ByteReader, FieldsAndTheirBounds) {
    const std::vector<uint8_t> five = {0x01, 0x02, 0x03, 0x04, 0x05};
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        double (*read)(Demo::ByteReader&);
        double value;
        size_t offset;
        bool truncated;
    } cases[] = {
        {"uint8", five, u8, 0x01, 1, false},
        {"uint16 is little-endian", five, u16, 0x0201, 2, false},
        {"uint32 is little-endian", five, u32, 0x04030201, 4, false},
        {"big uint16", five, bigU16, 0x0102, 2, false},
        {"big uint32", five, bigU32, 0x01020304, 4, false},
        {"int32 keeps its sign", {0xFE, 0xFF, 0xFF, 0xFF}, i32, -2, 4, false},
        {"float is IEEE single", {0x00, 0x00, 0x80, 0x3F}, f32, 1.0, 4, false},
        {"uint32 with three left", {0x01, 0x02, 0x03}, u32, 0, 3, true},
        {"big uint32 with three left", {0x01, 0x02, 0x03}, bigU32, 0, 3, true},
        {"uint16 with one left", {0x01}, u16, 0, 1, true},
        {"uint8 with none left", {}, u8, 0, 0, true},
        {"bytes within the data", five, bytes3, 3, 3, false},
        {"bytes past the end give what is left", five, bytes9, 5, 5, true},
        {"skip to the very end", five, skip5, 0, 5, false},
        {"skip past the end", five, skip6, 0, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Demo::ByteReader in(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(c.read(in), c.value);
        EXPECT_EQ(in.offset(), c.offset);
        EXPECT_EQ(in.remaining(), c.bytes.size() - c.offset);
        EXPECT_EQ(in.truncated(), c.truncated);
    }
}

// A short record reads as if its missing fields were zero, and the reader stays at the end.
TEST(ByteReader, ShortDataReadsAsZerosToTheEnd) {
    const uint8_t bytes[] = {0x2A, 0x00, 0x00, 0x00, 0x07, 0x08};
    Demo::ByteReader in(bytes, sizeof bytes);
    EXPECT_EQ(in.readInt32(), 42);
    EXPECT_FALSE(in.truncated());
    EXPECT_EQ(in.current(), bytes + 4);
    Demo::ByteReader rest = in;
    EXPECT_EQ(rest.readBytes(2), std::string("\x07\x08", 2));
    EXPECT_EQ(in.readUint32(), 0u) << "two bytes left do not make a uint32";
    EXPECT_TRUE(in.truncated());
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(in.readUint8(), 0u);
    EXPECT_EQ(in.readFloat(), 0.0f);
    EXPECT_EQ(in.readBytes(1), "");
    EXPECT_EQ(in.offset(), sizeof bytes);
}
