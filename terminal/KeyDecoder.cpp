#include "terminal/KeyDecoder.h"

namespace terminal {
KeyDecoder::KeyDecoder(Options options) : options_(options) {}
KeyDecoder::Options KeyDecoder::optionsForTerminal(const char*) { return {}; }
void KeyDecoder::feed(std::string_view bytes) { buffer_ += bytes; }
std::optional<pc::BiosKey> KeyDecoder::next() { return std::nullopt; }
bool KeyDecoder::waiting() const { return false; }
std::optional<pc::BiosKey> KeyDecoder::force() { return std::nullopt; }
void KeyDecoder::clear() { buffer_.clear(); }
}  // namespace terminal
