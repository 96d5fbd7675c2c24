// The state an object keeps between frames, flattened to bytes so a player can keep it aside
// and put it back (checkpoints for seeking). Only trivially copyable values go in; the reader
// takes them back in the order they were written. A struct goes in whole only when it has no
// padding: padding bytes are whatever the memory held, so two equal states would differ.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace Demo {

using StateBytes = std::vector<uint8_t>;

class StateWriter {
public:
    explicit StateWriter(StateBytes& out) : out_(out) {}

    template <class T>
    void write(const T& value) {
        static_assert(std::is_trivially_copyable<T>::value, "state is plain data");
        append(&value, sizeof value);
    }
    // The element count, then the elements.
    template <class T>
    void write(const std::vector<T>& values) {
        static_assert(std::is_trivially_copyable<T>::value, "state is plain data");
        write(static_cast<uint64_t>(values.size()));
        append(values.data(), values.size() * sizeof(T));
    }
    void append(const void* data, size_t size) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), bytes, bytes + size);
    }

private:
    StateBytes& out_;
};

// Reads what a StateWriter wrote. A read past the end, or a vector whose stored size differs
// from the one it is read into, fails: the value is left as it was and ok() turns false.
class StateReader {
public:
    explicit StateReader(const StateBytes& in) : in_(in) {}

    template <class T>
    void read(T& value) {
        static_assert(std::is_trivially_copyable<T>::value, "state is plain data");
        take(&value, sizeof value);
    }
    // The vector keeps its size: state never resizes what init allocated.
    template <class T>
    void read(std::vector<T>& values) {
        static_assert(std::is_trivially_copyable<T>::value, "state is plain data");
        uint64_t count = 0;
        read(count);
        if (!ok_ || count != values.size()) {
            ok_ = false;
            return;
        }
        take(values.data(), values.size() * sizeof(T));
    }
    void take(void* data, size_t size) {
        if (!ok_ || size > in_.size() - at_) {
            ok_ = false;
            return;
        }
        if (size) std::memcpy(data, in_.data() + at_, size);
        at_ += size;
    }
    bool ok() const { return ok_; }

private:
    const StateBytes& in_;
    size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace Demo
