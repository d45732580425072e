#pragma once
#include <chrono>

namespace sound {

// What the program asks a tone, pause or busy wait to last, made safe to
// time: negative or not-a-number is none, and nothing lasts beyond a day,
// which is far beyond any tone and keeps the arithmetic in range.
double toneMilliseconds(double milliseconds);
// The same as a length on the program's clock.
std::chrono::steady_clock::duration toneLength(double milliseconds);

}  // namespace sound
