// The processor probe against the compiler's own feature detection.
#include "dunmoss/runtime/cpu.h"

#include <gtest/gtest.h>

namespace {

#if defined(__i386__) || defined(__x86_64__)
TEST(Cpu, ProbeAgreesWithTheCompilersFeatureDetection) {
    __builtin_cpu_init();
    detect_cpu();
    EXPECT_EQ(cpu_has_mmx != 0, __builtin_cpu_supports("mmx") != 0);
    EXPECT_EQ(cpu_has_avx2 != 0, __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"));
}
#endif

}  // namespace
