#pragma once
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "pc/TextVideo.h"
#include "terminal/TerminalOutput.h"

// The byte writers of a frame: CSI sequences, cursor addresses, kept bytes
// and glyphs written straight into a buffer, and the bytes gathered on the
// stack before they go out.
namespace terminal {

// A number's decimal digits at `at` (room for eleven); where they end.
// Moves and counts mostly take one or two, written here at once.
inline char* putDecimal(char* at, int value) {
    if (static_cast<unsigned>(value) < 10) {
        *at = static_cast<char>('0' + value);
        return at + 1;
    }
    if (static_cast<unsigned>(value) < 100) {
        at[0] = static_cast<char>('0' + value / 10);
        at[1] = static_cast<char>('0' + value % 10);
        return at + 2;
    }
    return std::to_chars(at, at + 11, value).ptr;
}

// CSI value final at `at`, the parameter always written, as the entry's
// strings write it; where it ends.
inline char* putCsi(char* at, int value, char final) {
    *at++ = '\x1B';
    *at++ = '[';
    at = putDecimal(at, value);
    *at++ = final;
    return at;
}

// CSI row;column H at `at`, its default parameters (1) left out; where it ends.
inline char* putAddress(char* at, int row, int column) {
    *at++ = '\x1B';
    *at++ = '[';
    if (row > 0 || column > 0) at = putDecimal(at, row + 1);
    if (column > 0) {
        *at++ = ';';
        at = putDecimal(at, column + 1);
    }
    *at++ = 'H';
    return at;
}

// Kept bytes at `at`, copied whole (a fixed size copies fastest), `length`
// of them counted; where they end.
template <std::size_t size>
inline char* putKept(char* at, const std::array<char, size>& data, std::size_t length) {
    std::memcpy(at, data.data(), size);
    return at + length;
}

inline void appendCsi(std::string& out, int value, char final) {
    char sequence[16];
    out.append(sequence, putCsi(sequence, value, final));
}

// Bytes gathered on the stack and appended at once: moves known to be
// short, and the glyphs of the single cells drawn after them, over the runs
// of a frame until something else is written.
class PendingBytes {
  public:
    static constexpr int moveCapacity = 128;
    // Room for a move and a row of single cells after the bytes gathered.
    bool hasRoomForRun() const { return hasRoomForRunAt(end_); }
    bool hasRoomForRunAt(const char* end) const {
        return end + moveCapacity + pc::TextVideo::columns * sizeof(Glyph::bytes) <=
               data_ + sizeof data_;
    }
    void operator+=(const std::string& bytes) {
        for (const char c : bytes) *end_++ = c;
    }
    void append(std::size_t times, char c) {
        for (std::size_t i = 0; i < times; ++i) *end_++ = c;
    }
    void csi(int value, char final) { end_ = putCsi(end_, value, final); }
    // For a loop that appends through a local pointer and hands it back.
    char* end() { return end_; }
    void resumeAt(char* end) { end_ = end; }
    void appendTo(std::string& out) {
        if (end_ != data_) out.append(data_, end_);
        end_ = data_;
    }
    std::string_view gathered() const { return {data_, static_cast<std::size_t>(end_ - data_)}; }
    void clear() { end_ = data_; }

  private:
    char data_[1024];
    char* end_ = data_;
};

// A glyph's bytes at `at`; where they end. Its bytes and length are one
// word: one load and one store where the length is its last byte.
inline char* putGlyph(char* at, const Glyph& glyph) {
    static_assert(offsetof(Glyph, length) == sizeof(Glyph::bytes));
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t word;
        std::memcpy(&word, &glyph, sizeof word);
        std::memcpy(at, &word, sizeof word);
        return at + (word >> 24);
    } else {
        std::memcpy(at, glyph.bytes.data(), glyph.bytes.size());
        return at + glyph.length;
    }
}

inline void appendCsi(PendingBytes& out, int value, char final) {
    out.csi(value, final);
}

// A move of one step `times` over.
template <class Out>
inline void appendTimes(Out& out, const std::string& step, int times) {
    if (step.size() == 1) {
        out.append(static_cast<std::size_t>(times), step[0]);
        return;
    }
    for (int i = 0; i < times; ++i) out += step;
}

// The length of CSI value final: looked up for the values moves and counts take.
constexpr int csiLengthOf(int value) {
    return 3 + (value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 5);
}
constexpr auto csiLengths = [] {
    std::array<uint8_t, 256> lengths{};
    for (int value = 0; value < 256; ++value)
        lengths[value] = static_cast<uint8_t>(csiLengthOf(value));
    return lengths;
}();
inline int csiLength(int value) {
    return static_cast<unsigned>(value) < csiLengths.size() ? csiLengths[value]
                                                            : csiLengthOf(value);
}

}  // namespace terminal
