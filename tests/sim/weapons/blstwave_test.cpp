// Blast waves: the ring's spread and fade, the dome, the brightened ground
// colour, the switches and kinds that make none, the end of a wave, and its
// snapshot with the values that stop a flight.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/common/user_config.h"
#include "sim/weapons/blstwave.h"
#include "rocket_fixture.h"
#include "support/graphics.h"
#include "support/recording_driver.h"

namespace weapons_test {
namespace {

// Sets up a blast wave class with its two shapes and the switches a wave needs, and offers helpers
// to reach a wave's data and parts. Tests create a wave with new_blstwave, step it by sending
// update and draw, and then look at the parts it moved, scaled and recoloured.
class BlstWaveTest : public RocketFixture {
protected:
    void SetUp() override {
        RocketFixture::SetUp();
        // Both shapes are pyramids of four polygons, which is where the part count of 4 in the
        // tests comes from.
        write("shapes/torus.fsd", shapekit::write_fsd(pyramid(4 * M)));
        write("shapes/sphere.fsd", shapekit::write_fsd(pyramid(2 * M)));
        ASSERT_EQ(init_BlstWave_class(), 1);
        graphics_state.supported_render_flags = BLAST_WAVE_RENDER_FLAG;  // the test-only switch's renderer
        render_switches.blast_waves = 1;
        // Each update then adds one centisecond to elapsed, so run_to stops exactly on the time
        // asked for.
        frame_delta = 1;
    }
    void TearDown() override {
        retired().push_back(class_blstwave);
        class_blstwave = nullptr;
        // These switches are global, so they are put back for whichever test runs next.
        graphics_state.supported_render_flags = 0;
        render_switches.blast_waves = 1;
        RocketFixture::TearDown();
    }
    static BlstWaveData& w(int32_t id) { return *blstwave_data(id); }
    static ViewElement* part(int32_t id, int i) {
        // The list starts with a head node that carries no part, so part 0 is the node after it.
        // The index is not checked and must stay below part_count.
        ListNode* n = w(id).parts->next;
        while (i-- > 0) n = n->next;
        return reinterpret_cast<ViewElement*>(n->item);
    }
    // Runs the wave to `cs` centiseconds, drawing each step.
    static void run_to(int32_t id, int32_t cs) {
        // The wave has to outlive the loop: once it passes its duration the object is gone and
        // w(id) has nothing to refer to, so cs must stay below 50. A frame_delta of 0 would never
        // finish.
        while (w(id).elapsed < cs) {
            send1(id, getsym("update"));
            send1(id, getsym("draw"));
        }
    }
    static constexpr int32_t AT[3] = {10 * M, 2 * M, 30 * M};
};

TEST_F(BlstWaveTest, ARingAtTwentyFiveCentisecondsHasSpreadThreeAndAHalfAndAlphaSixtyFour) {
    const int32_t id = new_blstwave(AT, nullptr, BLAST_WAVE_RING);
    ASSERT_NE(id, 0);
    ASSERT_EQ(w(id).part_count, 4) << "one part per polygon";
    // Height, radius and offset are taken before the run, because the same parts are changed in
    // place as the wave grows.
    const ViewElement* first = part(id, 0);
    const int32_t height = first->bounds_max.y - first->bounds_min.y;
    const int32_t radius = first->radius;
    const int32_t* off = w(id).offsets;
    const Vector offset{off[0], off[1], off[2]};
    run_to(id, 25);
    // The scale starts at 1 and gains 0.1 each centisecond: 1 + 25 * 0.1 = 3.5. The alpha falls in
    // a straight line from 128 to 0, so half of the 50 cs leaves 64.
    EXPECT_FLOAT_EQ(w(id).scale, 3.5f);
    EXPECT_EQ(blast_wave_alpha(25, BLAST_WAVE_DURATION), 64);
    for (int i = 0; i < 4; ++i) {
        const GPolygon* p = part(id, i)->instance->polygons;
        EXPECT_EQ(p->colour.alpha, 64) << "part " << i;
    }
    const ViewElement* now = part(id, 0);
    EXPECT_NEAR(now->radius, radius * 3.5, radius * 0.05) << "the ring widens";
    int32_t low = INT32_MAX, high = INT32_MIN;
    for (int k = 0; k < now->instance->polygons->point_count; ++k) {
        low = std::min(low, now->instance->polygons->points[static_cast<size_t>(k)]->local.y);
        high = std::max(high, now->instance->polygons->points[static_cast<size_t>(k)]->local.y);
    }
    EXPECT_EQ(high - low, height) << "but grows no taller";
    EXPECT_NEAR(now->position.x, AT[0] + offset.x * 3.5, 4);
    EXPECT_EQ(now->position.y, AT[1] + offset.y) << "a ring's parts keep their height";
    EXPECT_NEAR(now->position.z, AT[2] + offset.z * 3.5, 4);
}

TEST_F(BlstWaveTest, ADomeSwellsEveryWay) {
    const int32_t id = new_blstwave(AT, nullptr, BLAST_WAVE_DOME);
    ASSERT_NE(id, 0);
    const int32_t* off = w(id).offsets;
    const Vector offset{off[0], off[1], off[2]};
    // With no height offset the check at the end would hold even if the dome did not grow upwards.
    ASSERT_NE(offset.y, 0);
    run_to(id, 30);
    EXPECT_FLOAT_EQ(w(id).scale, 4.0f);
    const ViewElement* now = part(id, 0);
    EXPECT_NEAR(now->position.y, AT[1] + offset.y * 4.0, 4);
}

TEST_F(BlstWaveTest, TheWaveEndsAfterHalfASecondWithItsAlphaAtZero) {
    const int32_t id = new_blstwave(AT, nullptr, BLAST_WAVE_RING);
    ASSERT_NE(id, 0);
    frame_delta = 7;
    // Seven steps of 7 cs reach 49, still inside the duration; the eighth reaches 56 and ends the
    // wave.
    for (int step = 0; step < 7; ++step) send1(id, getsym("update"));
    EXPECT_EQ(w(id).elapsed, 49);
    EXPECT_FALSE(gone(id));
    send1(id, getsym("update"));
    EXPECT_TRUE(gone(id)) << "past its 50 cs";
    // The alpha stops at 0 however far past the end.
    EXPECT_EQ(blast_wave_alpha(50, 50), 0);
    // The straight-line fade would be below zero here, and a negative value stored in a byte would
    // turn into a large alpha, so the function has to stop at 0.
    EXPECT_EQ(blast_wave_alpha(56, 50), 0);
    EXPECT_EQ(blast_wave_alpha(0, 50), 128);
}

TEST_F(BlstWaveTest, TheGroundColourIsBrightened) {
    struct Case {
        uint32_t ground;
        uint8_t red, green, blue;
    };
    // Each channel gains a quarter, rounded down, as long as it is below 200: 0x40 gives 80 and
    // 0xC7, which is 199, gives 248. From 200 on it goes straight to 255, so 0xC8 gives 255 and
    // not 250.
    for (const Case& c : {Case{0x000000, 0, 0, 0}, Case{0x406080, 80, 120, 160}, Case{0xC7C8FF, 248, 255, 255},
                          Case{0x04100C, 5, 20, 15}}) {
        const sColour out = blast_wave_colour(c.ground, 99);
        EXPECT_EQ(out.red, c.red) << std::hex << c.ground;
        EXPECT_EQ(out.green, c.green) << std::hex << c.ground;
        EXPECT_EQ(out.blue, c.blue) << std::hex << c.ground;
        EXPECT_EQ(out.alpha, 99);
    }
}

TEST_F(BlstWaveTest, NoWaveWithoutTheRendererFlagTheSwitchOrAKnownKind) {
    struct Case {
        int32_t flags, on, kind;
        bool made;
    };
    // The flag, the switch and the kind are each enough to prevent a wave on their own; 0 and 1
    // are the kinds accepted, and a refused wave has id 0.
    for (const Case& c : {Case{BLAST_WAVE_RENDER_FLAG, 1, 0, true}, Case{BLAST_WAVE_RENDER_FLAG, 1, 1, true},
                          Case{0, 1, 0, false}, Case{BLAST_WAVE_RENDER_FLAG, 0, 0, false},
                          Case{BLAST_WAVE_RENDER_FLAG, 1, 2, false}, Case{BLAST_WAVE_RENDER_FLAG, 1, -1, false}}) {
        graphics_state.supported_render_flags = c.flags;
        render_switches.blast_waves = c.on;
        EXPECT_EQ(new_blstwave(AT, nullptr, c.kind) != 0, c.made) << c.flags << " " << c.on << " " << c.kind;
    }
}

// Seen through the view into the recording driver, every part of a wave
// reaches it in translucency mode 1 at the wave's alpha, in the brightened
// ground colour. The parts once went opaque: the colour's own red byte, read
// by the view as a translucency code, drew the wave as solid blocks.
TEST_F(BlstWaveTest, ThePartsReachTheDriverBlendedByTheirAlphaInTheirOwnColour) {
    recording_driver::install();
    graphics_state.near_distance = 256;
    graphics_state.far_distance = 1024000;
    graphics_state.view_background_mode = 0;
    test_graphics::project_640x480();
    const int32_t id = new_blstwave(AT, nullptr, BLAST_WAVE_DOME);
    ASSERT_NE(id, 0);
    const sColour ground = blast_wave_colour(0x806040, 0);  // red 160, green 120, blue 80
    // Gives the polygons a known colour, so that the ratios checked at the driver do not depend on
    // the ground under the wave.
    for (int i = 0; i < w(id).part_count; ++i)
        for (GPolygon* p = part(id, i)->instance->polygons; p != nullptr; p = p->next) p->colour = ground;
    run_to(id, 10);
    // 128 * (50 - 10) / 50 is 102.4, so the driver should see 102.
    const int32_t alpha = blast_wave_alpha(10, BLAST_WAVE_DURATION);
    for (int i = 0; i < w(id).part_count; ++i)
        for (GPolygon* p = part(id, i)->instance->polygons; p != nullptr; p = p->next) p->colour.alpha = static_cast<uint8_t>(alpha);
    Matrix ahead = identity_matrix;
    // Puts the viewer at the wave's x, a little above it and 30 * M short of it in z, with an
    // identity matrix, so that the wave lies straight ahead.
    move_viewer({AT[0], AT[1] + 2 * M, AT[2] - 30 * M}, &ahead);
    // Only calls made by draw_view itself should be counted below.
    recording_driver::calls().clear();
    draw_view(nullptr, nullptr);

    int polygons = 0;
    // The blend mode is driver state: a BLEND call holds for the polygons after it, so the loop
    // carries the latest mode along and starts from opaque.
    int32_t mode = TRANSLUCENCY_OPAQUE;
    for (const recording_driver::Call& call : recording_driver::calls()) {
        if (call.kind == recording_driver::Call::BLEND) mode = call.blend;
        if (call.kind != recording_driver::Call::POLYGON) continue;
        ++polygons;
        EXPECT_EQ(mode, 1) << "blended by alpha";
        for (const DriverVertex& v : call.vertices) {
            EXPECT_EQ(v.colour.alpha, alpha);
            // Lit, the colour keeps the ground's 4 : 3 : 2 (not the code's red).
            EXPECT_GT(v.colour.blue, 0);
            // With red 160, green 120 and blue 80, both sides of each comparison are equal before
            // lighting. Lighting scales the channels and rounds them, hence the slack of 8.
            EXPECT_NEAR(v.colour.red * 3, v.colour.green * 4, 8);
            EXPECT_NEAR(v.colour.green * 2, v.colour.blue * 3, 8);
        }
    }
    // Without this the test would pass when nothing at all was drawn.
    EXPECT_GT(polygons, 0) << "the wave is in sight";
    clear_view();
    install_null_driver();
    view_state.viewer_matrix = identity_matrix;
}

// Adds saving and loading through a text file. round_trip writes a wave and reads it back, while
// load_saved can also be used alone on a file that a test has written by hand.
class BlstWaveStateTest : public BlstWaveTest {
protected:
    // Saves the wave and loads the snapshot into a new one.
    int32_t round_trip(int32_t id) {
        FileHandle* out = sfopen(data_path, "wave.txt", "w");
        EXPECT_NE(send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), 0);
        sfclose(out);
        return load_saved();
    }
    // Loads "wave.txt" into a new wave: its id, 0 when refused.
    int32_t load_saved() {
        const int32_t copy = new_object(class_blstwave);
        loose_.push_back(copy);
        FileHandle* in = sfopen(data_path, "wave.txt", "r");
        char class_name[32];
        // The snapshot opens with the class name, which the caller must read first, since
        // load_state carries on from the token after it.
        EXPECT_EQ(sfread_token(in, class_name, sizeof class_name), 1);
        const intptr_t loaded = send2(copy, getsym("load_state"), reinterpret_cast<intptr_t>(in));
        sfclose(in);
        // load_state answers with the object's own id on success; anything else counts as a
        // refusal.
        return loaded == copy ? copy : 0;
    }
};

TEST_F(BlstWaveStateTest, ASnapshotKeepsTheWaveAndRebuildsItsParts) {
    const int32_t id = new_blstwave(AT, nullptr, BLAST_WAVE_DOME);
    ASSERT_NE(id, 0);
    run_to(id, 12);
    const int32_t copy = round_trip(id);
    ASSERT_NE(copy, 0);
    EXPECT_EQ(w(copy).elapsed, 12);
    EXPECT_FLOAT_EQ(w(copy).rate, BLAST_WAVE_RATE);
    EXPECT_EQ(w(copy).duration, BLAST_WAVE_DURATION);
    EXPECT_EQ(w(copy).kind, BLAST_WAVE_DOME);
    // The scale is not among the saved values. The copy starts at 1 although the original had
    // reached 1 + 12 * 0.1 = 2.2.
    EXPECT_FLOAT_EQ(w(copy).scale, 1.0f);
    EXPECT_EQ(w(copy).part_count, 4);
}

TEST_F(BlstWaveStateTest, ASnapshotWithoutASoundDurationRateOrKindStops) {
    const int32_t id = new_blstwave(AT, nullptr, BLAST_WAVE_RING);
    ASSERT_NE(id, 0);
    FileHandle* out = sfopen(data_path, "wave.txt", "w");
    ASSERT_NE(send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), 0);
    sfclose(out);
    std::ifstream saved(temp_.path() / "data" / "wave.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(saved, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 4u);
    // Keeps the lines written ahead of the wave's own four values, so each case below can supply
    // its own tail after a valid beginning.
    lines.resize(lines.size() - 4);  // elapsed, rate, duration, kind
    std::string parent;
    for (const std::string& line : lines) parent += line + "\n";
    struct Case {
        const char* tail;
        const char* message;
    };
    // Each tail breaks one value and leaves the others valid. The rate 1e40 is beyond the largest
    // float, about 3.4e38, and so becomes infinite.
    for (const Case& c : {Case{"3\n0.1\n0\n0\n", "BlstWave load_state: duration 0 below 1"},
                          Case{"3\n0.1\n-5\n1\n", "BlstWave load_state: duration -5 below 1"},
                          Case{"3\n1e40\n50\n0\n", "BlstWave load_state: growth rate not finite"},
                          Case{"3\n0.1\n50\n2\n", "BlstWave load_state: kind 2"}}) {
        write("data/wave.txt", parent + c.tail);
        EXPECT_DEATH(load_saved(), c.message) << c.tail;
    }
    // The same beginning with four valid values must load, which shows that the refusals above
    // came from the tails.
    write("data/wave.txt", parent + "3\n0.1\n50\n1\n");
    const int32_t copy = load_saved();
    ASSERT_NE(copy, 0) << "the same snapshot with sound values loads";
    EXPECT_EQ(w(copy).kind, BLAST_WAVE_DOME);
}

}  // namespace
}  // namespace weapons_test
