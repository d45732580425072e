#pragma once
#include <chrono>

namespace sound {

// The longest a tone, pause or busy wait lasts, and any one sleep of the
// program's: a day is far beyond any tone and keeps the arithmetic in range.
inline constexpr std::chrono::milliseconds longest{24 * 3600 * 1000};

// What the program asks a tone, pause or busy wait to last, made safe to
// time: negative or not-a-number is none, and nothing lasts beyond `longest`.
double toneMilliseconds(double milliseconds);
// The same as a length on the program's clock.
std::chrono::steady_clock::duration toneLength(double milliseconds);

}  // namespace sound
