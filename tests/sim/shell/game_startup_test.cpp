// Start-up pieces that stand on their own: the 640-video choice from the
// machine's figures.
#include <gtest/gtest.h>

#include "dunmoss/runtime/cpu.h"
#include "platform/double.h"
#include "sim/shell/game_startup.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/world.h"
#include "dunmoss/video/movie.h"

namespace {

// Checks the video choice twice: as a plain function of three figures, and through
// measure_processor, which takes the figures from the platform double and stores the results in
// globals. The choice needs MMX, at least 166 MHz and more than 30000000 of memory, all together.
TEST(ProcessorEstimate, VideoChoiceThresholds) {
    const struct {
        int mmx;
        uint32_t mhz;
        uint64_t memory;
        int wide;
    } cases[] = {
        {1, 166, 30000001, 1}, {1, 3000, 8ull << 30, 1}, {0, 3000, 8ull << 30, 0},
        {1, 165, 8ull << 30, 0}, {1, 166, 30000000, 0},  {1, 0, 8ull << 30, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_640_videos(c.mmx, c.mhz, c.memory), c.wide) << c.mmx << " " << c.mhz << " " << c.memory;
    }
}

TEST(ProcessorEstimate, TakesTheSystemsFigures) {
    double_set_machine(150, 8ull << 30);
    measure_processor();
    EXPECT_EQ(cpu_mhz, 150u);
    EXPECT_EQ(use_640_videos, 0);
    double_set_machine(2400, 8ull << 30);
    measure_processor();
    EXPECT_EQ(cpu_mhz, 2400u);
    // Speed and memory both pass here, so the result rests on the host's own MMX flag and the test
    // holds either way.
    EXPECT_EQ(use_640_videos, cpu_has_mmx);
}

}  // namespace
