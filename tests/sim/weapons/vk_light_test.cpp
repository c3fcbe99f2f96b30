// The dynamic light manager: merged requests, the limit shared with
// flashes, lights leaving and re-entering the view, colours over a light's
// life, the cockpit flash, self-lit objects, full daylight, the saved state
// and a manager destroyed with its lights bound.
#include <gtest/gtest.h>

#include "light_fixture.h"
#include "tools/skymake/sky_text.h"
#include "sim/environment/sky_data.h"

namespace {

using namespace light_test;

using LightTest = LightFixture;

// Requests near one another merge as they are made, before a frame runs: lives of 1000, 3000 and
// 2000 within 40 m leave one request. The longest life is kept, not the last one given.
TEST_F(LightTest, FiresOnOneSpotMergeAndTheLongerLifeWins) {
    ASSERT_NE(add_light_source(ahead(0), 10, 1000, 0), nullptr);
    ASSERT_NE(add_light_source(Vector{20 * M, 0, 500 * M}, 10, 3000, 0), nullptr);
    ASSERT_NE(add_light_source(Vector{-20 * M, 0, 500 * M}, 10, 2000, 0), nullptr);
    EXPECT_EQ(lists().requests.size(), 1u);
    frame();
    ASSERT_EQ(lists().active.size(), 1u);
    // The frame that turns a request into an active light takes no time off it, so the full 3000
    // is still left.
    EXPECT_EQ(lists().active[0].left, 3000);
    EXPECT_EQ(light_count(), 1);
    // A later fire on the active light's spot refreshes it through the waiting list.
    frame();
    // One more frame has brought the light down to 2995. The new fire 10 m away raises it to 5000
    // instead of taking a second slot.
    add_light_source(Vector{10 * M, 0, 500 * M}, 10, 5000, 0);
    frame();
    EXPECT_EQ(lists().active.size(), 1u);
    EXPECT_EQ(lists().active[0].left, 5000);
    EXPECT_TRUE(lists().waiting.empty());
    EXPECT_EQ(light_count(), 1);
}

// Fires outrank flashes when the limit of five is reached. A new fire pushes out the oldest flash
// if there is one, and otherwise waits, since a burning fire is not displaced by another.
TEST_F(LightTest, TheLimitIsSharedWithFlashes) {
    struct Case {
        const char* name;
        int fires, flashes;        // made active first
        size_t active, waiting, flashes_after;  // after one more fire
    };
    const Case cases[] = {
        {"five fires: a sixth waits", 5, 0, 5, 1, 0},
        {"four fires and a flash: the flash goes", 4, 1, 5, 0, 0},
        {"five flashes: the first goes", 0, 5, 1, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sizes checked below are absolute, so a case must not inherit lights from the one
        // before it, neither in the manager's lists nor among the view's lights.
        send1(manager_, getsym("reset"));
        clear_lights();
        for (int k = 0; k < c.fires; ++k) add_light_source(ahead(k), 10, 3000, 0);
        for (int k = 0; k < c.flashes; ++k) add_flash_light(ahead(10 + k), 9);
        frame();
        ASSERT_EQ(lists().active.size(), static_cast<size_t>(c.fires));
        ASSERT_EQ(lists().flashes.size(), static_cast<size_t>(c.flashes));
        // Copied before the next frame, because that frame may drop this flash from the list. The
        // blank record used without flashes is never compared, as the loop at the end then has
        // nothing to run over.
        const VkLightRecord first_flash = c.flashes > 0 ? lists().flashes[0] : VkLightRecord{};
        add_light_source(ahead(20), 10, 3000, 0);
        frame();
        EXPECT_EQ(lists().active.size(), c.active);
        EXPECT_EQ(lists().waiting.size(), c.waiting);
        EXPECT_EQ(lists().flashes.size(), c.flashes_after);
        // Waiting fires take no place in the view: the first case has six fires but a count of 5.
        EXPECT_EQ(light_count(), static_cast<int>(c.active + c.flashes_after));
        // The size alone would not show which flash went, so the survivors are compared by
        // position with the first one.
        for (const VkLightRecord& f : lists().flashes) EXPECT_FALSE(f.x == first_flash.x && f.z == first_flash.z);
    }
}

// A light out of view gives up its place in the view but keeps its record on the waiting list,
// where its life goes on running down by 5 a frame.
TEST_F(LightTest, ALightLeavingTheViewWaitsAndComesBackWithItsTime) {
    add_light_source(ahead(0), 10, 3000, 0);
    frame();
    ASSERT_EQ(light_count(), 1);
    // Turned about: the light now lies 500 m behind the eye.
    matrix_rotate_y(&view_state.viewer_matrix, 0x8000);
    frame();
    EXPECT_TRUE(lists().active.empty());
    ASSERT_EQ(lists().waiting.size(), 1u);
    EXPECT_EQ(light_count(), 0);
    frame();
    const int32_t left = lists().waiting[0].left;
    // Two frames have passed since the light became active, the one that moved it to the waiting
    // list and one spent there, and both took 5.
    EXPECT_EQ(left, 3000 - 10);
    view_state.viewer_matrix = identity_matrix;
    frame();
    ASSERT_EQ(lists().active.size(), 1u);
    // Coming back costs the usual 5 and no more: 2990 becomes 2985, so the life is not started
    // afresh.
    EXPECT_EQ(lists().active[0].left, left - 5);
    EXPECT_EQ(light_count(), 1);
    // A new handle must be bound on return, since the light had left the view and the count had
    // dropped to 0.
    EXPECT_NE(lists().active[0].handle, 0);
}

// Flashes are tested against the view when they are requested, and a rejected one is dropped at
// once rather than put on a waiting list as a fire is. No frame is needed to see it.
TEST_F(LightTest, FlashesOutOfViewAreNeverMade) {
    add_flash_light(Vector{0, 0, -1000 * M}, 9);  // behind the camera
    add_flash_light(Vector{0, 0, 20000 * M}, 9);  // past the far clip
    EXPECT_TRUE(lists().flash_requests.empty());
    add_flash_light(Vector{0, 0, 100 * M}, 9);
    add_flash_light(Vector{5 * M, 0, 100 * M}, 9);  // merged with the first
    EXPECT_EQ(lists().flash_requests.size(), 1u);
}

// The light has size 8, life 200 and a fade over its last 100. With 50 left it is halfway through
// the fade, so its reach is 8 * 50 / 100 = 4.
TEST_F(LightTest, ColourAndReachOverALife) {
    graphics_state.capability_flags |= GFX_CAP_COLOURED_LIGHTING;
    add_light_source(ahead(0), 8, 200, 100);
    struct Step {
        int frames;
        uint32_t colour;
        int32_t shift;
    };
    // Left after each step: 200 (white), 150 (warm), 50 (half faded).
    const Step steps[] = {{1, LIGHT_WHITE, 8}, {10, LIGHT_WARM, 8}, {20, 0xC864647Fu, 4}};
    for (const Step& s : steps) {
        for (int k = 0; k < s.frames; ++k) frame();
        ASSERT_EQ(light_count(), 1);
        const LightRecord& light = *light_at(0);
        uint32_t colour = 0;
        // The four colour bytes are packed with byte 0 lowest, so 0xC864647F stands for the bytes
        // 7F, 64, 64, C8 in that order.
        for (int b = 0; b < 4; ++b) colour |= uint32_t{light.colour[b]} << (8 * b);
        EXPECT_EQ(colour, s.colour) << lists().active[0].left;
        EXPECT_EQ(light.range_shift, s.shift);
    }
    // Ten more frames use up the last 50, and at 0 the light is removed from the list and from the
    // view together.
    for (int k = 0; k < 10; ++k) frame();
    EXPECT_TRUE(lists().active.empty());
    EXPECT_EQ(light_count(), 0);
    graphics_state.capability_flags = 0;
}

// One frame shows the flash and three more end it, four frames of 5 in all. It sits 1 m below the
// helicopter's own position, hence 49 and not 50.
TEST_F(LightTest, CockpitFlashFollowsTheHelicopterFor20cs) {
    const int32_t heli = make(stander_, 100 * M, 50 * M, 0);
    make_player_helicopter(heli);
    start_light_flash();
    frame();
    ASSERT_NE(light_manager_flash_handle(), 0);
    const LightRecord& light = *light_at(0);
    EXPECT_EQ(light.position.x, 100 * M);
    EXPECT_EQ(light.position.y, 49 * M);
    EXPECT_EQ(light.range_shift, COCKPIT_FLASH_SHIFT);
    for (int k = 0; k < 3; ++k) frame();
    EXPECT_EQ(light_manager_flash_timer(), 0);
    EXPECT_EQ(light_manager_flash_handle(), 0);
    EXPECT_EQ(light_count(), 0);
    // The player is unset before the object is deleted, so nothing goes on naming a deleted
    // helicopter.
    make_player_helicopter(0);
    delete_object(heli);
}

// The mark outlasts a remaining time of exactly 0 and goes only below it. After the marking frame,
// 10 runs through 5 and 0 with the mark still on, and the fourth frame takes it to -5 and clears
// it.
TEST_F(LightTest, SelfLitObjectsCarryTheMarkForTheirTime) {
    const int32_t id = make(stander_);
    // The return value tells whether the object was accepted, not whether something was queued: 1
    // comes back here although the request list stays empty, while object 0 gives 0.
    EXPECT_EQ(register_lit_object(id, 10), 1) << "no view instance: nothing";
    EXPECT_TRUE(lists().lit_requests.empty());
    ViewElement fake{};
    world_data(id)->instance = &fake;
    EXPECT_EQ(register_lit_object(id, 10), 1);
    frame();
    EXPECT_NE(world_data(id)->render_flags & RENDER_SELF_LIT, 0u);
    frame();
    frame();
    EXPECT_NE(world_data(id)->render_flags & RENDER_SELF_LIT, 0u);
    frame();  // 10 - 15 < 0
    EXPECT_EQ(world_data(id)->render_flags & RENDER_SELF_LIT, 0u);
    EXPECT_TRUE(lists().lit_objects.empty());
    // The view element is a local of this test, so the object must let go of it before the test
    // ends.
    world_data(id)->instance = nullptr;
    EXPECT_EQ(register_lit_object(0, 10), 0);
}

// In full daylight add_light_source answers null straight away, and flashes and the cockpit flash
// are refused too. Hour 9 lies inside the day and hour 19 after it.
TEST_F(LightTest, NoLightsAreMadeInFullDaylight) {
    // The first sky set: full day from 08:00 to 18:00.
    write("data/skytex.dat", skytext::sky_params_text());
    write("data/gamecol.dat", skytext::sky_colours_text());
    read_sky_params("skytex.dat", data_path);
    read_sky_colours("gamecol.dat", data_path);
    sky.sky_set = 0;
    struct Case {
        int32_t hour;
        bool lit;
    };
    for (const Case c : {Case{9, false}, Case{19, true}}) {
        SCOPED_TRACE(c.hour);
        send1(manager_, getsym("reset"));
        clear_lights();
        // No real minute equals INT32_MIN, so the update below cannot mistake the new time for one
        // already handled.
        tod.last_sky_minute = INT32_MIN;
        // Time of day is in centiseconds, 360000 to the hour, so 9 becomes 3240000.
        update_sky_time_of_day(c.hour * 360000, 0);
        EXPECT_EQ(add_light_source(ahead(0), 10, 1000, 0) != nullptr, c.lit);
        add_flash_light(ahead(1), 9);
        start_light_flash();
        frame();
        // The fire and the flash make two. No player helicopter is set in this test and the
        // cockpit flash adds no third light, so its timer is checked separately.
        EXPECT_EQ(light_count(), c.lit ? 2 : 0);
        EXPECT_EQ(light_manager_flash_timer(), c.lit ? COCKPIT_FLASH_TIME : 0);
    }
}

// Deleting the manager must also release the lights it has bound in the view, or they would stay
// there with no owner to remove them.
TEST_F(LightTest, ADestroyedManagerTakesItsLightsOutOfTheView) {
    const int32_t heli = make(stander_);
    make_player_helicopter(heli);
    for (int k = 0; k < 5; ++k) add_light_source(ahead(k), 10, 3000, 0);
    start_light_flash();
    frame();
    // Five fires fill the shared limit, and the cockpit flash still gets its light: it is not
    // counted against that limit.
    ASSERT_EQ(light_count(), 6);
    delete_object(manager_);
    EXPECT_EQ(dynamic_light_manager(), 0);
    EXPECT_EQ(light_count(), 0);
    manager_ = create_light_manager();
    ASSERT_NE(manager_, 0);
    EXPECT_EQ(create_light_manager(), 0) << "one manager at a time";
    frame();
    EXPECT_EQ(light_count(), 0);
    // Ten slots free again for the new mission.
    for (int k = 0; k < 10; ++k) add_light_source(ahead(k), 10, 3000, 0);
    // The limit is raised after the requests but before the frame, which is when it is applied.
    // Slots still held by the old manager would keep the count below ten.
    render_switches.dynamic_lights = 10;
    frame();
    EXPECT_EQ(light_count(), 10);
    make_player_helicopter(0);
}

// The save is taken with two active lights, one fire request and one flash request, so three of
// the lists have something to lose on the way.
TEST_F(LightTest, StateRoundTripAndBadCounts) {
    add_light_source(ahead(0), 10, 3000, 500);
    add_light_source(ahead(1), 7, 900, 0);
    frame();
    add_light_source(ahead(3), 9, 700, 10);
    add_flash_light(ahead(2), 9);
    FileHandle* out = sfopen(data_path, "lights.txt", "w");
    ASSERT_EQ(send2(manager_, getsym("save_state"), reinterpret_cast<intptr_t>(out)), manager_);
    sfclose(out);
    const VkLightLists saved = lists();
    send1(manager_, getsym("reset"));
    FileHandle* in = sfopen(data_path, "lights.txt", "r");
    char class_name[32];
    // The class name comes first in the saved text and must be read off before load_state, which
    // expects the fields after it.
    ASSERT_EQ(sfread_token(in, class_name, sizeof class_name), 1);
    EXPECT_EQ(send2(manager_, getsym("load_state"), reinterpret_cast<intptr_t>(in)), manager_);
    sfclose(in);
    // Loaded records must have handle 0, whatever the saved ones held: a handle belongs to a light
    // bound in the view and means nothing after a load. The next frame binds new ones.
    auto same = [](const std::vector<VkLightRecord>& a, const std::vector<VkLightRecord>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].size != b[i].size || a[i].life != b[i].life || a[i].left != b[i].left ||
                a[i].fade != b[i].fade || b[i].handle != 0)
                return false;
        return true;
    };
    EXPECT_TRUE(same(saved.requests, lists().requests));
    EXPECT_TRUE(same(saved.active, lists().active));
    EXPECT_TRUE(same(saved.flash_requests, lists().flash_requests));
    // Bound again at the next update.
    frame();
    EXPECT_EQ(light_count(), 4);

    struct Bad {
        const char* text;
        const char* message;
    };
    const Bad bad[] = {
        {"-1\n", "vk_light_load_state: record count <-1> out of range"},
        {"1\n1 2 3\n4\n", "vk_light_load_state: unreadable light record"},
        {"x", "vk_light_load_state: unreadable record count"},
    };
    for (const Bad& b : bad) {
        // The text before the bad part is a well-formed object state, so the reader gets as far as
        // the light lists and the failure comes from the record count or the record itself.
        write("data/bad.txt", std::string("Vk_Light nil\n0 0 0\n0\n4096 0 0 0 4096 0 0 0 4096\n0\n0\n0\n\"\"\n0 0 0\n") + b.text);
        // EXPECT_EXIT runs the block in a child process, so the manager here is untouched by the
        // failed load and serves the next case.
        EXPECT_EXIT(
            {
                FileHandle* f = sfopen(data_path, "bad.txt", "r");
                char name[32];
                sfread_token(f, name, sizeof name);
                send2(manager_, getsym("load_state"), reinterpret_cast<intptr_t>(f));
            },
            fatal_exit, b.message);
    }
}

}  // namespace
