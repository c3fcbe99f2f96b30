// Smoke columns: the spawn pacing and puff lives, the refused sizes, a
// vanishing attachment, the follow-on column, ejected fire turned and
// falling, full slots, shape, atlas cell and alpha by view, the puffs as
// the driver receives them (grey and blended by their alpha), the effects'
// colour routine choice, and letter 58 byte for byte with its refusals.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "dunmoss/maths/trig.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/environment/effect_colour.h"
#include "sim/environment/time_of_day.h"
#include "sim/environment/view_detail.h"
#include "sim/environment/wind.h"
#include "sim/weapons/bsmoke.h"
#include "support/graphics.h"
#include "support/recording_driver.h"
#include "tools/shapetool/effect_shapes.h"
#include "rocket_fixture.h"

namespace weapons_test {
namespace {

// Drives smoke columns by hand through update messages. A column keeps its puffs in BSMOKE_PUFFS
// slots, and one slot number indexes active, age, position, velocity and elements alike; the tests
// read and set these arrays directly.
class BSmokeTest : public RocketFixture {
protected:
    void SetUp() override {
        RocketFixture::SetUp();
        // Simple quads are enough for the logic tests; BSmokeDrawTest later writes the shape
        // tool's smoke over the first of them.
        for (const char* name : {"smokenew.fsd", "sm_flame.fsd"})
            write(std::string("shapes/") + name, shapekit::write_fsd(quad(256)));
        ASSERT_EQ(init_BSmoke_class(), 1);
        // No wind, the normal view and no network play are the starting point, so a test that
        // needs one of these sets it itself.
        wind.current = {};
        ir_view = 0;
        network_game_flag = 0;
    }
    void TearDown() override {
        retired().push_back(class_bsmoke);
        class_bsmoke = nullptr;
        ir_view = 0;
        network_game_flag = 0;
        WeaponsFixture::TearDown();
    }
    // The flags are 0 or 1, so their sum is the number of puffs in use.
    static int active(int32_t id) {
        int n = 0;
        for (int32_t a : bsmoke_data(id)->active) n += a;
        return n;
    }
    static void update(int32_t id) { send1(id, getsym("update")); }
    static constexpr int32_t AT[3] = {1000, 2000, 3000};
};

TEST_F(BSmokeTest, SizeSixtyFourSpawnsEveryThirtyTwoOrNinetySixMilliseconds) {
    const int32_t id = new_bsmoke(AT, 64, 100000, 0, nullptr, 0, 0);
    ASSERT_NE(id, 0);
    BSmokeData& s = *bsmoke_data(id);
    // The lifetime is 32 ms for each unit of size: 64 * 32 = 2048.
    EXPECT_EQ(s.lifetime, 2048);
    // With one millisecond per update, a count of updates can be read as a time in milliseconds.
    frame_ms = 1;
    frame_delta = 0;
    update(id);
    EXPECT_EQ(active(id), 1) << "the first puff comes at the first update";
    // A new puff: a slot that was free, or whose age went back.
    int32_t last = 0, spawned = 1, unseen = 0;
    std::array<int64_t, BSMOKE_PUFFS> before{};
    const auto ages = [&] {
        // A free slot reads as -1. The 64-bit type keeps that value below the whole range of an
        // unsigned 32-bit age, so the comparison in the loop stays valid.
        std::array<int64_t, BSMOKE_PUFFS> now{};
        for (int slot = 0; slot < BSMOKE_PUFFS; ++slot) now[slot] = s.active[slot] != 0 ? int64_t{s.age[slot]} : -1;
        return now;
    };
    before = ages();
    for (int32_t t = 1; t < 4000; ++t) {
        update(id);
        const auto now = ages();
        for (int slot = 0; slot < BSMOKE_PUFFS; ++slot)
            if (now[slot] >= 0 && (before[slot] < 0 || now[slot] < before[slot])) {
                // A puff of scale 10 or more is dropped at once and unseen: two intervals then.
                // (The first update's frame counts on top of the starting accumulator.)
                const int32_t gap = t - last + (spawned == 1 ? 1 : 0);
                EXPECT_EQ(gap % 32, 0) << gap;
                // A gap that is neither interval is a sum of intervals around a dropped puff, such
                // as 32 + 32 = 64 or 32 + 96 = 128.
                unseen += gap != 32 && gap != 96;
                last = t;
                ++spawned;
                EXPECT_LT(now[slot], 2048);
            }
        before = now;
    }
    // Even with gaps of 96 throughout, the 3999 updates hold 41 of them, which with the first puff
    // makes 42, just over the bound.
    EXPECT_GT(spawned, 40);
    EXPECT_LE(unseen, spawned / 10);
}

TEST_F(BSmokeTest, LargerPuffsStartYoungerAndFromScaleTenAreDropped) {
    struct Case {
        int32_t lifetime;
        float scale;
        uint32_t age;
    } const cases[] = {
        {2048, 9.0f, 2048 - 1843},  // lives 90 % of the lifetime
        {2048, 4.0f, 2048 - 819},   {2048, 10.0f, 2048}, {2048, 10.1875f, 2048},
        {65536 * 32, 9.5f, 65536 * 32 - 1992294},  // a lifetime past 16 bits
    };
    for (const Case& c : cases) EXPECT_EQ(bsmoke_start_age(c.lifetime, c.scale), c.age) << c.scale;
}

TEST_F(BSmokeTest, SizesNoColumnTakesAreRefused) {
    // A lifetime of 32 * size has to fit a signed 32-bit number: 67108864 * 32 is 2147483648, one
    // too many, while 67108863 * 32 = 2147483616 still fits. Zero and negative sizes are refused
    // as well, and so is a null position.
    for (const int32_t size : {0, -64, 67108864, INT32_MAX}) EXPECT_EQ(new_bsmoke(AT, size, 1000, 0, nullptr, 0, 0), 0) << size;
    EXPECT_NE(new_bsmoke(AT, 67108863, 1000, 0, nullptr, 0, 0), 0) << "the largest size whose lifetime fits";
    EXPECT_EQ(new_bsmoke(nullptr, 64, 1000, 0, nullptr, 0, 0), 0);
}

TEST_F(BSmokeTest, AColumnWhoseObjectVanishesStopsAndDiesWhenItsPuffsHaveFaded) {
    const int32_t target = new_object(class_a_mobile);
    attach_object(target);
    base_data(target)->x = 5000;
    const int32_t id = new_bsmoke(AT, 64, 100000, target, nullptr, 0, 0);
    frame_ms = 10;
    update(id);
    EXPECT_EQ(base_data(id)->x, 5000) << "the column moves with its object";
    kill_object(target);
    flush_world_lists();
    const int before = active(id);
    ASSERT_GT(before, 0);
    update(id);
    // The loss of the object moves elapsed on to the duration, and this frame's 10 ms come on top.
    // The column is thus past its end although hardly any of its 100000 ms had run.
    EXPECT_EQ(bsmoke_data(id)->elapsed, bsmoke_data(id)->duration + 10);
    EXPECT_LE(active(id), before) << "no new puff";
    // 300 updates of 10 ms are 3000 ms, more than the 2048 ms a puff can last. The loop stops as
    // soon as the column is gone, so no update is sent to a removed object.
    for (int i = 0; i < 300 && !gone(id); ++i) update(id);
    EXPECT_TRUE(gone(id));
}

TEST_F(BSmokeTest, TheFollowOnColumnStartsOnce) {
    // At 50 ms a frame the second update uses up the 100 ms and starts a column that lasts the
    // 5000 ms given as the last argument.
    const int32_t id = new_bsmoke(AT, 64, 100, 0, nullptr, 0, 5000);
    frame_ms = 50;
    update(id);
    update(id);
    // The cleared value is what keeps later updates from starting yet another column.
    EXPECT_EQ(bsmoke_data(id)->follow_on, 0);
    const std::vector<int32_t> columns = explosions(class_bsmoke);
    ASSERT_EQ(columns.size(), 2u);
    // No order of the list is relied on: whichever id is not the first column's is the new one.
    const int32_t second = columns[0] == id ? columns[1] : columns[0];
    EXPECT_EQ(bsmoke_data(second)->duration, 5000);
    EXPECT_EQ(bsmoke_data(second)->follow_on, 0);
    EXPECT_EQ(bsmoke_data(second)->size, 64);
    EXPECT_EQ(bsmoke_data(second)->ejection, 0);
    update(id);
    EXPECT_EQ(explosions(class_bsmoke).size(), 2u) << "not a second time";
}

TEST_F(BSmokeTest, EjectedFireIsTurnedByItsObjectAndFalls) {
    const int32_t burning = new_object(class_a_mobile);
    attach_object(burning);
    WorldData* w = world_data(burning);
    matrix_from_angles(&w->matrix, Angles{0, 16384, 0});
    w->orientation = &w->matrix;
    const int32_t out[3] = {100, 0, 0};
    const int32_t id = new_bsmoke(AT, 64, 100000, burning, out, 0, 0);
    BSmokeData& s = *bsmoke_data(id);
    EXPECT_EQ(s.ejection, 1);
    Vector turned{};
    // The expected velocity is worked out with the object's own matrix. The 200 is added to y
    // after the turn, so the upward push does not depend on which way the object faces.
    vector_times_matrix(Vector{100, 0, 0}, turned, &w->matrix);
    const int32_t* base = s.amobile.mobile.words + MOBILE_VELOCITY_WORD;
    EXPECT_EQ((Vector{base[0], base[1], base[2]}), (Vector{turned.x, turned.y + 200, turned.z}));
    // Guards the comparison above, which with a matrix that turned nothing would also hold for an
    // unturned vector.
    EXPECT_NE(turned.z, 0) << "turned a quarter";
    frame_ms = 10;
    frame_delta = 1;
    update(id);
    // Read after the first update, since that is the one that fills slot 0; the second update then
    // shows the fall alone.
    const int32_t vy = s.velocity[0][1];
    update(id);
    EXPECT_EQ(s.velocity[0][1], vy - 2) << "ejected puffs fall";
    EXPECT_STREQ(bsmoke_shape_name(0, s.ejection), "sm_flame.fsd");
    // No vector, or no object: plain smoke rising.
    const int32_t plain = new_bsmoke(AT, 64, 1000, 0, out, 0, 0);
    EXPECT_EQ(bsmoke_data(plain)->ejection, 0);
}

TEST_F(BSmokeTest, FullSlotsSkipThePuffAndEmissionGoesOn) {
    const int32_t id = new_bsmoke(AT, 64, 100000, 0, nullptr, 0, 0);
    BSmokeData& s = *bsmoke_data(id);
    // Every slot is busy with a puff of age 0, so none runs out in the coming 10 ms and a new puff
    // finds no place.
    for (int slot = 0; slot < BSMOKE_PUFFS; ++slot) s.active[slot] = 1, s.age[slot] = 0;
    frame_ms = 10;
    update(id);
    EXPECT_EQ(active(id), BSMOKE_PUFFS);
    // The limit of 96 checks that time does not pile up behind a puff that found no slot.
    EXPECT_LT(s.accumulator, 64 + 32);
    EXPECT_FALSE(gone(id));
}

TEST_F(BSmokeTest, ShapeCellAndAlphaByView) {
    struct Case {
        int32_t ir, ejection;
        const char* shape;
    } const cases[] = {{0, 0, "smokenew.fsd"}, {0, 1, "sm_flame.fsd"}, {1, 0, "trail.fsd"}, {1, 1, "trail.fsd"}};
    // The thermal view decides first: with it on, the ejection flag makes no difference to the
    // shape.
    for (const Case& c : cases) EXPECT_STREQ(bsmoke_shape_name(c.ir, c.ejection), c.shape);

    const int32_t id = new_bsmoke(AT, 64, 100000, 0, nullptr, 0, 0);
    BSmokeData& s = *bsmoke_data(id);
    // This puff has 1948 ms left, more than the 512 ms of the fade, so its alpha is full. The one
    // in slot 1 has 300 ms left and gets 300 / 2 = 150.
    s.active[0] = 1, s.age[0] = 100;
    s.active[1] = 1, s.age[1] = 2048 - 300;  // in the last 512 ms: (lifetime - age) / 2
    s.position[0][2] = s.position[1][2] = 5000;
    draw_world_objects();
    ASSERT_NE(s.elements[0], nullptr);
    ASSERT_NE(s.elements[1], nullptr);
    EXPECT_EQ(s.elements[0]->owner, id);
    EXPECT_EQ(s.elements[0]->flags & 0xFFu, BSMOKE_RENDER_FLAGS | 2u);
    EXPECT_EQ(s.elements[0]->instance->polygons->colour.alpha, 255);
    EXPECT_EQ(s.elements[1]->instance->polygons->colour.alpha, 150);
    EXPECT_GE(s.elements[0]->instance->polygons->colour.red, 252) << "the view's code for a translucent polygon";
    EXPECT_EQ(s.elements[0]->vertex_light, bsmoke_puff_vertex_light) << "normal lighting of the puffs' grey";
    // The same column is drawn again after the switch, so the shape and the light routine have to
    // be chosen at each draw, not kept from the first.
    ir_view = 1;
    draw_world_objects();
    EXPECT_EQ(s.drawn_shape, get_shape("trail.fsd"));
    EXPECT_EQ(s.elements[0]->vertex_light, ir_poly_colour);

    // Fire outside the thermal view steps through the atlas by age.
    ir_view = 0;
    s.ejection = 1;
    // The age is 640 of 2048 ms, and 640 * 16 / 2048 = 5. In an atlas of 4 by 4 cells that is 1 *
    // 4 + 1, and a cell measures 65536 / 4 = 16384 each way.
    s.age[0] = 2048 * 5 / 16;
    draw_world_objects();
    EXPECT_EQ(s.elements[0]->instance->polygons->uv[0].u, 16384);  // cell 5: column 1, row 1
    EXPECT_EQ(s.elements[0]->instance->polygons->uv[0].v, 16384);
}

// The column's puffs (shapetool's "smokenew.fsd") drawn through the view
// into the recording driver, 20 m ahead of the viewer.
class BSmokeDrawTest : public BSmokeTest {
protected:
    void SetUp() override {
        BSmokeTest::SetUp();
        for (const shapekit::DemoFile& f : shapekit::effect_shape_files())
            if (f.name == "smokenew.fsd" || f.name == "trail.fsd") write("shapes/" + f.name, f.bytes);
        // Released only after the files are replaced, so that the next lookup reads the new shapes
        // and not a quad loaded earlier.
        release_shapes();
        recording_driver::install();
        graphics_state.near_distance = 256;
        graphics_state.far_distance = 1024000;
        graphics_state.view_background_mode = 0;
        test_graphics::project_640x480();
        // The viewer stands at the origin without rotation and looks along z, which is where the
        // test places its puff.
        Matrix view = identity_matrix;
        move_viewer({0, 0, 0}, &view);
    }
    void TearDown() override {
        clear_view();
        install_null_driver();
        view_state.viewer_matrix = identity_matrix;
        BSmokeTest::TearDown();
    }
};

// A puff reaches the driver in translucency mode 1 with its alpha (full,
// then fading over its last 512 ms; outside the thermal view 5/8 of it, and
// grey); an opaque or black puff made the column a solid black wall.
TEST_F(BSmokeDrawTest, PuffsReachTheDriverTranslucentWithTheirAlpha) {
    // Outside the thermal view the alpha is scaled by 160 / 255, so 255 arrives as 160 and 150 as
    // 94. In the thermal view the faded 150 arrives unchanged.
    struct Case {
        const char* label;
        int32_t ir, age, alpha;
    } const cases[] = {
        {"young", 0, 100, 160},
        {"fading", 0, 2048 - 300, 150 * 160 / 255},
        {"thermal view, fading", 1, 2048 - 300, 150},
    };
    const int32_t ahead[3] = {0, 0, 20 * M};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ir_view = c.ir;
        // No update is sent, so the puff put into slot 0 by hand is the only one this column has,
        // and its age stays as given.
        const int32_t id = new_bsmoke(ahead, 64, 100000, 0, nullptr, 0, 0);
        BSmokeData& s = *bsmoke_data(id);
        s.active[0] = 1, s.age[0] = c.age;
        for (int i = 0; i < 3; ++i) s.position[0][i] = ahead[i];
        draw_world_objects();
        // Earlier calls are dropped, so that only what draw_view() sends is judged.
        recording_driver::calls().clear();
        draw_view(nullptr, nullptr);
        const auto& calls = recording_driver::calls();
        // A blend call holds for the polygons after it, so the mode is followed in call order. It
        // starts opaque, which makes a polygon without a blend call fail.
        int32_t mode = TRANSLUCENCY_OPAQUE;
        int polygons = 0;
        for (const recording_driver::Call& call : calls) {
            if (call.kind == recording_driver::Call::BLEND) mode = call.blend;
            if (call.kind != recording_driver::Call::POLYGON) continue;
            ++polygons;
            EXPECT_EQ(mode, 1) << "blended by alpha";
            for (const DriverVertex& v : call.vertices) {
                EXPECT_EQ(v.colour.alpha, c.alpha);
                if (c.ir != 0) continue;
                EXPECT_EQ(v.colour.red, v.colour.green);
                EXPECT_EQ(v.colour.green, v.colour.blue);
                EXPECT_GE(v.colour.green, 64) << "grey, not black";
                EXPECT_LE(v.colour.green, 200) << "grey, not white";
            }
        }
        // The exact count also proves that the vertex checks ran; with no polygon at all they
        // would pass unseen.
        EXPECT_EQ(polygons, 1);
        // The objects go before the next case, or its polygon count would include this puff.
        kill_all_objects();
        flush_world_lists();
    }
}

TEST_F(BSmokeTest, EffectRoutineByThermalViewAndCapability) {
    struct Case {
        int32_t ir;
        uint32_t capability;
        VertexLightRoutine routine;
    } const cases[] = {
        {0, 0, nullptr},
        {0, EFFECT_VERTEX_CAPABILITY, white_vertex_colour},
        {1, 0, ir_poly_colour},
        {1, EFFECT_VERTEX_CAPABILITY, sensor_vertex_colour},
    };
    for (const Case& c : cases) EXPECT_EQ(effect_vertex_routine(c.ir, c.capability), c.routine) << c.ir << c.capability;
    DriverVertex v{};
    // The alpha of 99 has to survive both routines, as they replace only the three colours; the
    // second one works on the result of the first.
    v.colour = {10, 20, 30, 99};
    sensor_vertex_colour(nullptr, {}, &v);
    EXPECT_EQ((std::vector<int>{v.colour.red, v.colour.green, v.colour.blue, v.colour.alpha}),
              (std::vector<int>{0, 255, 0, 99}))
        << "green at the polygon's alpha";
    white_vertex_colour(nullptr, {}, &v);
    EXPECT_EQ((std::vector<int>{v.colour.red, v.colour.green, v.colour.blue, v.colour.alpha}),
              (std::vector<int>{255, 255, 255, 99}));
}

// Two lower-case digits for each byte, high half first and in memory order, so a little-endian 58
// in four bytes reads 3a000000.
std::string hex(const uint8_t* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) out += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
    return out;
}

TEST_F(BSmokeTest, LetterFiftyEightByteForByteAndBack) {
    // The letter takes its sender from this global, which is set back to 0 at the end of the test.
    local_player_id = 3;
    const int32_t burning = new_object(class_a_mobile);
    attach_object(burning);
    const int32_t out[3] = {-2, 0, 256};
    const int32_t id = new_bsmoke(AT, 64, 30000, burning, out, 0, 20000);
    uint8_t letter[BSMOKE_LETTER_LENGTH];
    // The vector is passed in again because the letter carries it as given, while the column keeps
    // it already turned and with 200 added to y.
    fill_bsmoke_letter(letter, id, out);
    // Object ids depend on what was made before, so their two bytes, low one first, are worked out
    // at run time.
    char ids[2][8];
    std::snprintf(ids[0], sizeof ids[0], "%02x%02x", id & 0xFF, (id >> 8) & 0xFF);
    std::snprintf(ids[1], sizeof ids[1], "%02x%02x", burning & 0xFF, (burning >> 8) & 0xFF);
    // Numbers are little-endian: 30000 is 0x7530 and reads 3075, 20000 is 0x4e20 and reads 204e.
    // The column, the attached object and the follow-on take two bytes each and the other values
    // four, which makes 50 bytes.
    const std::string want = std::string("3a000000") + "03000000" + ids[0] +  // type, sender, column
                             "e8030000" "d0070000" "b80b0000" +                 // position 1000, 2000, 3000
                             "40000000" + "30750000" +                          // size 64, 30000 ms
                             "feffffff" "00000000" "00010000" +                 // ejection -2, 0, 256
                             ids[1] + "204e" + "01000000";                      // attached, follow-on 20000, flags
    EXPECT_EQ(hex(letter, sizeof letter), want);

    BSmokeLetter in{};
    ASSERT_TRUE(unpack_bsmoke_letter(letter, BSMOKE_LETTER_LENGTH, in));
    EXPECT_EQ(in.sender, 3);
    EXPECT_EQ(in.column, id);
    EXPECT_EQ((Vector{in.position[0], in.position[1], in.position[2]}), (Vector{1000, 2000, 3000}));
    EXPECT_EQ(in.size, 64);
    EXPECT_EQ(in.duration, 30000);
    EXPECT_EQ(in.has_ejection, 1);
    EXPECT_EQ((Vector{in.ejection[0], in.ejection[1], in.ejection[2]}), (Vector{-2, 0, 256}));
    EXPECT_EQ(in.attached, burning);
    EXPECT_EQ(in.follow_on, 20000);
    const int32_t received = receive_bsmoke_letter(letter, BSMOKE_LETTER_LENGTH, burning);
    ASSERT_NE(received, 0);
    EXPECT_EQ(bsmoke_data(received)->ejection, 1);
    EXPECT_EQ(bsmoke_data(received)->follow_on, 20000);

    // Refused: short, another type, a size no column takes.
    EXPECT_FALSE(unpack_bsmoke_letter(letter, BSMOKE_LETTER_LENGTH - 1, in));
    uint8_t other[BSMOKE_LETTER_LENGTH];
    std::memcpy(other, letter, sizeof other);
    other[0] = 57;
    EXPECT_FALSE(unpack_bsmoke_letter(other, BSMOKE_LETTER_LENGTH, in));
    // As signed numbers these are zero, a negative size, and 67108864, the first size whose
    // lifetime overflows. The size begins at byte 22, after type, sender, column and position: 4 +
    // 4 + 2 + 12.
    for (const uint32_t size : {0u, 0x80000000u, 0x04000000u}) {
        std::memcpy(other, letter, sizeof other);
        for (int i = 0; i < 4; ++i) other[22 + i] = static_cast<uint8_t>(size >> (8 * i));
        EXPECT_FALSE(unpack_bsmoke_letter(other, BSMOKE_LETTER_LENGTH, in)) << size;
        EXPECT_EQ(receive_bsmoke_letter(other, BSMOKE_LETTER_LENGTH, 0), 0);
    }
    local_player_id = 0;
}

TEST_F(BSmokeTest, AnnouncedOnlyInNetworkPlay) {
    // The sixth argument asks for the announcement. Of the three calls only the second has both
    // this request and network play, hence the single letter.
    new_bsmoke(AT, 64, 1000, 0, nullptr, 1, 0);
    EXPECT_EQ(net_record.letters, 0);
    network_game_flag = 1;
    new_bsmoke(AT, 64, 1000, 0, nullptr, 1, 0);
    new_bsmoke(AT, 64, 1000, 0, nullptr, 0, 0);
    EXPECT_EQ(net_record.letters, 1);
    EXPECT_EQ(net_record.type, BSMOKE_LETTER);
    EXPECT_EQ(net_record.length, BSMOKE_LETTER_LENGTH);
}

}  // namespace
}  // namespace weapons_test
