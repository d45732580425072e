// The sound card where the program is built without ALSA (HOFEDIT_ALSA=OFF,
// for systems that have none): no device ever opens, so the bell sounds.
#include "terminal/AlsaPcm.h"

namespace terminal {

struct AlsaPcm::Handle {};

std::unique_ptr<AlsaPcm> AlsaPcm::open(const char*) {
    return nullptr;
}

AlsaPcm::AlsaPcm(std::unique_ptr<Handle> handle, unsigned rate, unsigned channels)
    : handle_(std::move(handle)), rate_(rate), channels_(channels) {}

AlsaPcm::~AlsaPcm() = default;

bool AlsaPcm::prepare() {
    return false;
}

bool AlsaPcm::write(std::span<const int16_t>) {
    return false;
}

void AlsaPcm::stop() {}

}  // namespace terminal
