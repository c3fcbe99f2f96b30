#include "dunmoss/runtime/rt_random.h"

namespace {
uint32_t rt_state = 1;  // the run time's start state before any seed
}

void rt_srand(uint32_t seed) { rt_state = seed; }

int rt_rand() {
    rt_state = rt_state * 214013u + 2531011u;
    return static_cast<int>((rt_state >> 16) & 0x7FFF);
}
