// Processor probe through the CPUID instruction.
#include "dunmoss/runtime/cpu.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

int32_t cpu_has_mmx = 0;
int32_t cpu_has_avx2 = 0;

namespace {

#if defined(__i386__) || defined(__x86_64__)
// AVX2 and FMA, and the operating system saving the SSE and AVX register
// state (OSXSAVE, then XCR0 bits 1 and 2); without the last the
// instructions fault even where CPUID lists them.
bool probe_avx2(unsigned int ecx1) {
    constexpr unsigned int FMA = 1u << 12, OSXSAVE = 1u << 27, AVX = 1u << 28;
    if ((ecx1 & (FMA | OSXSAVE | AVX)) != (FMA | OSXSAVE | AVX)) return false;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    unsigned int xcr0_low = 0, xcr0_high = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    if ((xcr0_low & 6u) != 6u) return false;
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & (1u << 5)) != 0;  // leaf 7 EBX bit 5: AVX2
}
#endif

}  // namespace

void detect_cpu() {
    cpu_has_mmx = 0;
    cpu_has_avx2 = 0;
#if defined(__i386__) || defined(__x86_64__)
    // __get_cpuid_max returns 0 when the processor has no CPUID instruction
    // (on 32-bit x86 it tries to toggle bit 21 of EFLAGS first).
    if (__get_cpuid_max(0, nullptr) < 1) return;
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return;
    cpu_has_mmx = static_cast<int32_t>((edx >> 23) & 1u);  // EDX bit 23: MMX
    cpu_has_avx2 = probe_avx2(ecx) ? 1 : 0;
#endif
}
