// Processor probe through the CPUID instruction.
#include "dunmoss/runtime/cpu.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

int32_t cpu_has_mmx = 0;

void detect_cpu() {
    cpu_has_mmx = 0;
#if defined(__i386__) || defined(__x86_64__)
    // __get_cpuid_max returns 0 when the processor has no CPUID instruction
    // (on 32-bit x86 it tries to toggle bit 21 of EFLAGS first).
    if (__get_cpuid_max(0, nullptr) < 1) return;
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return;
    cpu_has_mmx = static_cast<int32_t>((edx >> 23) & 1u);  // EDX bit 23: MMX
#endif
}
