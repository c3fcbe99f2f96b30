// Explosions: made only within 3000 m and not behind the viewer, their frame
// time, the animation's end and skipped frames, moving and chaff, the large
// kind's extras, the ground burst by the ground's colour, fires too far away,
// Flashobj, and the saved state.
#include <gtest/gtest.h>

#include <algorithm>

#include "dunmoss/graphics/surface.h"
#include "sim/terrain/ground_shapes.h"
#include "tools/imagekit/memory_driver.h"
#include "weapons_fixture.h"

namespace weapons_test {
namespace {

// Creates explosions at chosen points around the viewer, sends them updates by hand and checks
// their position, shape, timing and end. Time passes only through frame_delta, in hundredths of a
// second, so the number of updates until an explosion is gone measures its length. explode() makes
// one with size 2 and returns 0 when it was refused, and updates_to_end() counts updates until the
// object is gone. The ground burst test also supplies its own ground texture through a hook and a
// memory image driver, both of which it has to undo itself.
class ExplosionTest : public WeaponsFixture {
protected:
    static int32_t explode(int32_t x, int32_t y, int32_t z, int32_t kind = 1, int32_t frame = 0,
                           const int32_t* velocity = nullptr) {
        const int32_t at[3] = {x, y, z};
        const float size = 2.0f;
        return new_explosion(at, velocity, &size, kind, frame, 0);
    }
    // Updates until the explosion dies: how many it took.
    static int updates_to_end(int32_t id) {
        // The cap keeps an explosion that never ends from hanging the run. The count then comes
        // back as 10000, which matches no expected value.
        int n = 0;
        while (!gone(id) && n < 10000) {
            send1(id, world_messages.update);
            ++n;
        }
        return n;
    }
};

TEST_F(ExplosionTest, MadeOnlyNearAndInFront) {
    struct Case {
        int32_t x, y, z;
        bool made;
        const char* what;
    };
    // The distance is the larger of the x and z offsets plus a quarter of the smaller. For 2000 m
    // and 2900 m that is 2900 + 500 = 3400 m, beyond the 3000 m limit. The last case shows that
    // the limit is coarser than one unit: a quarter of its 10 units does not push it over, while
    // 128 units too far does.
    const Case cases[] = {
        {0, 0, 3000 * M, true, "3000 m ahead"},
        {0, 0, 3000 * M + 128, false, "one step farther"},
        {2000 * M, 0, 2900 * M, false, "the quarter of the smaller axis counts"},
        {1000 * M, 0, 0, true, "straight beside the viewer"},
        {1000 * M, 5000 * M, -128, false, "just behind, whatever the height"},
        {-3000 * M, 0, 10, true, "3000 m to the side"},
    };
    for (const Case& c : cases) EXPECT_EQ(explode(c.x, c.y, c.z) != 0, c.made) << c.what;
    // The viewer turned round: ahead is now behind.
    view_state.viewer_matrix = heading_matrix(32768);
    EXPECT_EQ(explode(0, 0, 100 * M), 0);
    EXPECT_NE(explode(0, 0, -100 * M), 0);
}

TEST_F(ExplosionTest, FrameTimesAndTheEnd) {
    struct Case {
        int32_t frame_argument, delta, frame_ms, updates;
        const char* what;
    };
    // The frame argument is in hundredths of a second and the stored frame time in milliseconds,
    // so 5 becomes 50. Sixteen frames of 50 ms last 800 ms, or 80 updates of 10 ms. With a delta
    // of 30 each update advances three frames: the fifth reaches frame 15, which still exists, and
    // the sixth reaches 18 and ends it.
    const Case cases[] = {
        {0, 1, 100, 160, "the default: 1.6 s"},
        {-1, 1, 100, 160, "negative: the default"},
        {5, 1, 50, 80, "5 cs a frame: 0.8 s"},
        {0, 30, 100, 6, "300 ms frames skip to 18 and end"},
    };
    for (const Case& c : cases) {
        frame_delta = c.delta;
        const int32_t id = explode(0, 0, 50 * M, 1, c.frame_argument);
        ASSERT_NE(id, 0) << c.what;
        EXPECT_EQ(explode_data(id)->frame_time, c.frame_ms) << c.what;
        EXPECT_EQ(updates_to_end(id), c.updates) << c.what;
    }
}

// Both explosions get the same velocity, but chaff ignores it. With a delta of 2 the moving one
// goes 10 * 2 = 20 along x and -30 * 2 = -60 along z, while the chaff keeps its z.
TEST_F(ExplosionTest, MovingAndChaff) {
    frame_delta = 2;
    const int32_t v[3] = {10, 20, -30};
    const int32_t moving = explode(0, 0, 50 * M, 1, 0, v);
    const int32_t chaff = explode(0, 0, 50 * M, EXPLOSION_CHAFF, 0, v);
    EXPECT_EQ(explode_data(moving)->moving, 1);
    EXPECT_EQ(explode_data(chaff)->moving, 0);
    send1(moving, world_messages.update);
    send1(chaff, world_messages.update);
    EXPECT_EQ(base_data(moving)->x, 20);
    EXPECT_EQ(base_data(moving)->z, 50 * M - 60);
    EXPECT_EQ(base_data(chaff)->z, 50 * M);
    EXPECT_EQ(world_data(chaff)->shape, get_shape("chaff.FSD"));
}

TEST_F(ExplosionTest, LargeKindFlashesAndWarms) {
    ASSERT_EQ(init_Irwhiteout_class(), 1);
    const int32_t id = explode(0, 0, 50 * M, EXPLOSION_LARGE);
    ASSERT_NE(id, 0);
    // The requested size of 2 is multiplied by 4 for the large kind, giving 8. The heat source
    // below is 1.5 times that, giving 12.
    EXPECT_EQ(explode_data(id)->size, 8.0f);
    const ShapeLOD* shape = world_data(id)->shape;
    // The large kind may take either of two shapes, so the test accepts both and then requires the
    // heat source to use the same one.
    EXPECT_TRUE(shape == get_shape("BANG.FSD") || shape == get_shape("BANG2.FSD"));
    ASSERT_NE(ir_sources(), nullptr);
    ASSERT_EQ(ir_sources()->size(), 1u);
    const IrSource& heat = ir_sources()->front();
    EXPECT_EQ((Vector{heat.position[0], heat.position[1], heat.position[2]}), (Vector{0, 0, 50 * M}));
    EXPECT_EQ(heat.shape, shape);
    EXPECT_EQ(heat.scale, 12.0f);
    // This test started the class itself, so it also hands it over for retirement.
    retired().push_back(class_irwhiteout);
    EXPECT_EQ(world_data(explode(0, 0, 50 * M, EXPLOSION_GROUND))->shape, get_shape("plume.FSD"))
        << "no ground colour: a plume";
    // Valid kinds run from 0 to 5, and the value just past each end must stop the program.
    // EXPECT_EXIT runs the call in a child process, so the test itself carries on.
    EXPECT_EXIT(explode(0, 0, 50 * M, 6), fatal_exit, "outside array val<6>, max<6>");
    EXPECT_EXIT(explode(0, 0, 50 * M, -1), fatal_exit, "outside array val<-1>, max<6>");
}

// The ground under every point: one 8 x 8 texture of a single colour.
GroundTextureRecord ground_record{nullptr, 0, 0, 8};
GroundTextureRecord* ground_record_of(int, int, int) { return &ground_record; }

// Fills the 8 x 8 surface with one colour, row by row, between lock and unlock. It returns void
// because ASSERT_TRUE needs that, and a failed assertion leaves this helper, not the calling test.
void paint(sSurface* surface, sColour colour) {
    sSurfaceLock lock{};
    lock.flags = LOCK_WRITE;
    lock.width = lock.height = 8;
    ASSERT_TRUE(lock_surface(surface, &lock));
    const std::vector<sColour> row(8, colour);
    for (int y = 0; y < 8; ++y) lock.rows.put_rgba_row(&lock, 0, y, 8, row.data());
    unlock_surface(&lock);
}

TEST_F(ExplosionTest, AGroundBurstThrowsUpWaterOnlyOverWaterColouredGround) {
    imagekit::install_memory_driver();
    if (surface_list == nullptr) init_surface_list();
    flat_ground(0);
    std::fill_n(terrain.window.types, WINDOW_SAMPLES * WINDOW_SAMPLES / 16, uint16_t{0});
    ground_record.source = create_surface(0, 8, 8, 0, 0, nullptr, nullptr);
    ASSERT_NE(ground_record.source, nullptr);
    ground_texture_record = ground_record_of;
    struct Case {
        sColour colour;  // blue, green, red, alpha
        const char* shape;
        const char* what;
    };
    // The cases close in on each channel's limit. Blue passes at 64 and fails at 50, green passes
    // at 48 and fails at 60, and red passes at 40 and fails at 50. One channel out of range is
    // enough to give a plume.
    for (const Case& c : {Case{{120, 40, 20, 255}, "water.FSD", "blue water"},
                          Case{{64, 48, 40, 255}, "water.FSD", "dark water"},
                          Case{{50, 40, 20, 255}, "plume.FSD", "too little blue"},
                          Case{{120, 60, 20, 255}, "plume.FSD", "too much green"},
                          Case{{120, 40, 50, 255}, "plume.FSD", "too much red"},
                          Case{{60, 90, 120, 255}, "plume.FSD", "sand"}}) {
        // One surface serves all the cases, so it must be repainted before the burst that reads
        // it.
        paint(ground_record.source, c.colour);
        const int32_t id = explode(0, 0, 50 * M, EXPLOSION_GROUND);
        ASSERT_NE(id, 0) << c.what;
        EXPECT_EQ(world_data(id)->shape, get_shape(c.shape)) << c.what;
    }
    // The hook is cleared before the surface is destroyed, so no ground lookup can reach a freed
    // source. The driver is replaced last, once the surface made under it is gone.
    ground_texture_record = nullptr;
    destroy_surface(ground_record.source);
    ground_record.source = nullptr;
    install_null_driver();
}

TEST_F(ExplosionTest, AFireTooFarSendsNothing) {
    // The network game is switched on so that a zero letter count proves something: the refusal at
    // 4000 m has to come before any message is sent.
    network_game_flag = 1;
    const int32_t far[3] = {0, 0, 4000 * M};
    EXPECT_EQ(new_fire(far, nullptr, 4.0f, 1, 3000, 1), 0);
    EXPECT_EQ(net_record.letters, 0);
    EXPECT_TRUE(placeholder_calls().empty()) << "no smoke either";
    network_game_flag = 0;
}

TEST_F(ExplosionTest, FlashMovesThenEnds) {
    const int32_t id = make(class_flashobj, 0, 0, 0);
    attach_object(id);
    // With a delta of 2 the lifetime goes from 3 to 1 to -1. The second update leaves it at -1
    // with the object still there, and the third finds it negative and kills it.
    flash_data(id)->lifetime = 3;
    mobile_data(id)->words[MOBILE_VELOCITY_WORD] = 5;
    frame_delta = 2;
    send1(id, world_messages.update);
    EXPECT_EQ(base_data(id)->x, 10);
    send1(id, world_messages.update);
    EXPECT_FALSE(gone(id));
    send1(id, world_messages.update);
    EXPECT_TRUE(gone(id)) << "killed in the update that finds the lifetime below 0";
}

TEST_F(ExplosionTest, StateRoundTrips) {
    const int32_t v[3] = {1, 2, 3};
    // A frame argument of 7 and a velocity make frame_time 70 and moving 1, neither of them the
    // default, so a copy that lost them would show.
    const int32_t id = explode(0, 0, 50 * M, 1, 7, v);
    explode_data(id)->elapsed = 123;
    const int32_t copy = state_round_trip(id, class_explode);
    EXPECT_EQ(explode_data(copy)->reserved_first, 160);
    EXPECT_EQ(explode_data(copy)->size, 2.0f);
    EXPECT_EQ(explode_data(copy)->moving, 1);
    EXPECT_EQ(explode_data(copy)->elapsed, 123);
    EXPECT_EQ(explode_data(copy)->frame_time, 70);
    loose_.push_back(copy);
}

}  // namespace
}  // namespace weapons_test
