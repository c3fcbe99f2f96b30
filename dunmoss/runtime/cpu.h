// Processor probe.
#pragma once

#include <cstdint>

extern int32_t cpu_has_mmx;  // 1 when the processor reports MMX

void detect_cpu();
