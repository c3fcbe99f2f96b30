// The run time's random generator: a 32-bit linear congruential generator
// (state = state x 214013 + 2531011, modulo 2^32), each call giving bits 16..30
// of the new state. Seeded once by the framework with the time in seconds;
// the C library's rand is never used, so sequences are the same everywhere.
#pragma once

#include <cstdint>

inline constexpr int RT_RAND_MAX = 32767;

void rt_srand(uint32_t seed);
int rt_rand();  // 0..RT_RAND_MAX
