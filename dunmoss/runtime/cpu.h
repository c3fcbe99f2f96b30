// Processor probe.
#pragma once

#include <cstdint>

extern int32_t cpu_has_mmx;   // 1 when the processor reports MMX
extern int32_t cpu_has_avx2;  // 1 when AVX2 and FMA can run: reported, and the system saves the YMM registers

void detect_cpu();
