#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

// The fuzzer's bytes read front to back; past the end every read gives 0 or
// nothing, so any input is a valid one.
class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, std::size_t size)
        : bytes_(reinterpret_cast<const char*>(data), size) {}

    bool empty() const { return bytes_.empty(); }
    std::size_t size() const { return bytes_.size(); }

    uint8_t byte() {
        if (bytes_.empty()) return 0;
        const auto value = static_cast<uint8_t>(bytes_.front());
        bytes_.remove_prefix(1);
        return value;
    }
    int16_t word() { return static_cast<int16_t>(byte() | byte() << 8); }
    std::string text(std::size_t count) {
        const std::string_view taken = bytes_.substr(0, count);
        bytes_.remove_prefix(taken.size());
        return std::string(taken);
    }
    std::string_view rest() const { return bytes_; }

  private:
    std::string_view bytes_;
};

// A broken property: says which, then aborts so that libFuzzer keeps the input.
inline void require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

}  // namespace fuzz
