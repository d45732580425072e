#pragma once

namespace testing_support {

// The option for runs of the built program in tests that are not about sound:
// its sounds ring the terminal's bell, as they do by default where there is
// no sound card, and never come out of the speakers of a developer's desktop.
inline constexpr const char* quietSound = "--sound=bell";

}  // namespace testing_support
