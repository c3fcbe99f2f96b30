// Anim2d sprites and their Explode base: definitions, frame steps, looping
// on cultural parents, smoke, the atlas frame and the state text.
#include <cstdlib>

#include "tests/sim/weapons/bsmoke_columns.h"
#include "sim/objects/anim_fixture.h"

namespace {

using namespace anim_test;

// Stands in for a parent class whose objects answer yes to is_cultural, the question that decides
// whether a sprite loops.
intptr_t answer_cultural(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

// Adds to the animation fixture a cultural parent class, the smoke column class and three sprite
// definitions. Tests make a sprite with sprite_on, drive it with update under a chosen frame_ms or
// frame_delta, and read its ExplodeData or texture corners.
class Anim2dTest : public AnimFixture {
protected:
    void SetUp() override {
        // The base fixture comes first: the derived class needs class_a_world, and the definitions
        // need the anim2d directory.
        AnimFixture::SetUp();
        ASSERT_EQ(init_BSmoke_class(), 1);
        cultural_ = derive_class(class_a_world, "Cultural");
        declare_method(cultural_, "is_cultural", 1, answer_cultural);
        // The fields are shape, x, y and z offset, frame time, size and a closing word. Frame
        // times count tens of milliseconds, so the 7 in slow.a2d plays at 70 ms. SMOKER brings
        // further fields for the smoke.
        write("anim2d/flame.a2d", "\"flame.fsd\" 0 1024 0 0 1.5 \"END\"\n");
        write("anim2d/slow.a2d", "\"flame.fsd\" 0 0 0 7 1.0 \"none\"\n");
        write("anim2d/smoker.a2d", "\"NO_ANIM\" 0 0 0 2 1.0 \"SMOKER\" \"grey\" 3 20 0.5 12\n");
    }
    void TearDown() override {
        // Both classes are handed over before the base TearDown runs, and class_bsmoke is cleared
        // so that it does not point at a retired class.
        retired().push_back(cultural_);
        retired().push_back(class_bsmoke);
        class_bsmoke = nullptr;
        AnimFixture::TearDown();
    }
    // A sprite on a parent 20 m ahead, drawn once.
    int32_t sprite_on(ClassRecord* parent_class, const char* file, int32_t* parent = nullptr) {
        const int32_t p = make(parent_class, 0, 0, 20 * METRE);
        attach_object(p);
        if (parent != nullptr) *parent = p;
        const int32_t id = new_anim2d(p, file);
        draw_all();
        return id;
    }
    static intptr_t update(int32_t id) { return send1(id, getsym("update")); }
    static ExplodeData& boom(int32_t id) { return anim2d_data(id)->explode; }
    // first_uv follows the shape instance without testing it, so it needs a sprite that has a
    // shape and was drawn. The first corner alone tells which atlas cell is showing.
    static TexturePair first_uv(int32_t id) { return world_data(id)->instance->instance->polygons->uv[0]; }

    ClassRecord* cultural_ = nullptr;
};

TEST_F(Anim2dTest, DefinitionMadeIntoASprite) {
    int32_t parent = 0;
    const int32_t id = sprite_on(stander_, "flame.a2d", &parent);
    ASSERT_NE(id, 0);
    const Anim2dData* a = anim2d_data(id);
    EXPECT_EQ(a->parent, parent);
    EXPECT_EQ(a->explode.frame_time, ANIM2D_DEFAULT_FRAME_MS) << "frame time 0 plays at 50 ms";
    EXPECT_FLOAT_EQ(a->explode.size, 1.5f);
    EXPECT_EQ(a->smoker, 0);
    EXPECT_EQ(world_data(id)->render_flags, ANIM2D_RENDER_FLAGS);
    // The parent stands at y 0 and z 20 m, so the sprite's place is the parent's plus the 1024
    // offset in y.
    EXPECT_EQ(base_data(id)->y, 1024);
    EXPECT_EQ(base_data(id)->z, 20 * METRE);
    EXPECT_EQ(boom(sprite_on(stander_, "slow.a2d")).frame_time, 70);
    EXPECT_EQ(new_anim2d(0, "flame.a2d"), 0) << "no parent object";

    // The offset turns with the parent: a quarter turn about z puts it on -x.
    matrix_set_angles(&world_data(parent)->matrix, Angles{0, 0, 0x4000});
    world_data(parent)->orientation = &world_data(parent)->matrix;
    send1(id, getsym("recalc_position"));
    // Either side of x is accepted, and the margin of 2 leaves room for rounding in the turn.
    EXPECT_NEAR(std::abs(base_data(id)->x), 1024, 2);
    EXPECT_NEAR(base_data(id)->y, 0, 2);
}

TEST_F(Anim2dTest, DefinitionFaults) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The cases are a negative frame time, a line cut short, a shape name without quotes, and a
    // SMOKER line that stops inside its smoke fields.
    const Case cases[] = {
        {"\"flame.fsd\" 0 0 0 -1 1.0 \"END\"", "Negative frame time in anim2d file <bad.a2d>"},
        {"\"flame.fsd\" 0 0 0", "Wrong format in anim2d file <bad.a2d>"},
        {"flame.fsd 0 0 0 5 1.0", "Wrong format in anim2d file <bad.a2d>"},
        {"\"NO_ANIM\" 0 0 0 5 1.0 \"SMOKER\" \"grey\" 3", "Wrong format in anim2d file <bad.a2d>"},
    };
    const int32_t parent = make(stander_);
    for (const Case& c : cases) {
        write("anim2d/bad.a2d", c.text);
        // The exit is expected in a child process, so parent and fixture stay usable for the next
        // case.
        EXPECT_EXIT(new_anim2d(parent, "bad.a2d"), fatal_exit, c.message) << c.text;
    }
    EXPECT_EXIT(new_anim2d(parent, "none.a2d"), fatal_exit, "Unable to load anim2d file none.a2d");
}

TEST_F(Anim2dTest, SixteenFramesThenGoneUnlessTheParentIsCultural) {
    struct Case {
        bool cultural;
        bool alive_after;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        const int32_t id = sprite_on(c.cultural ? cultural_ : stander_, "flame.a2d");
        // With frame_ms equal to the 50 ms frame time, one update advances the sprite by one
        // frame.
        frame_ms = 50;
        for (int frame = 1; frame <= 15; ++frame) {
            EXPECT_EQ(update(id), 1);
            // The 16 frames lie in a 4 by 4 atlas, row by row: frame 7 is column 3, row 1.
            EXPECT_EQ(first_uv(id).u, (frame % 4) * EXPLODE_CELL) << frame;
            EXPECT_EQ(first_uv(id).v, (frame / 4) * EXPLODE_CELL) << frame;
        }
        // The sixteenth update passes the last frame, 15. A sprite on an ordinary parent dies
        // here, and one on a cultural parent starts over.
        update(id);
        EXPECT_EQ(dying(id), !c.alive_after) << c.cultural;
        if (c.alive_after) {
            EXPECT_EQ(first_uv(id).u, 0) << "back to frame 0";
            // Elapsed time must wrap below 16 * 50 = 800 ms, or the next update would be past the
            // end again.
            EXPECT_LT(boom(id).elapsed, EXPLODE_FRAMES * boom(id).frame_time);
        }
    }
}

TEST_F(Anim2dTest, ParentGoneEndsTheSprite) {
    int32_t parent = 0;
    const int32_t id = sprite_on(stander_, "flame.a2d", &parent);
    delete_object(parent);
    // The sprite holds its parent by id and finds out at its next update that the parent is gone.
    update(id);
    EXPECT_TRUE(dying(id));
}

TEST_F(Anim2dTest, SmokerStartsColumnsEveryInterval) {
    const int32_t id = sprite_on(stander_, "smoker.a2d");
    const Anim2dData* a = anim2d_data(id);
    EXPECT_EQ(a->smoker, 1);
    EXPECT_STREQ(a->smoke_name, "grey");
    EXPECT_EQ(a->smoke_interval, 20);
    EXPECT_EQ(world_data(id)->shape, nullptr) << "NO_ANIM";
    frame_delta = 10;
    placeholder_calls().clear();
    for (int i = 0; i < 5; ++i) update(id);
    const auto columns = bsmoke_test::live_columns();
    // Five updates of 10 cover 50 units, which holds two full intervals of 20. The third column
    // shows that the first one does not wait for an interval to pass.
    ASSERT_EQ(columns.size(), 3u);
    for (const BSmokeData* s : columns) {
        EXPECT_EQ(bsmoke_test::position(s, 2), 20480);
        EXPECT_EQ(s->size, 64);
        EXPECT_EQ(s->duration, 120);
        // The column is attached to the sprite, not to the sprite's parent.
        EXPECT_EQ(s->attached, id);
    }
}

TEST_F(Anim2dTest, ExplodeFrameAndState) {
    const int32_t id = sprite_on(stander_, "flame.a2d");
    // Frame 11 is column 3, row 2. Corner 2 lies opposite corner 0 and stops one short of the next
    // cell, so no texel of the neighbouring frame is included.
    set_explode_frame(id, 11);
    const auto uv = world_data(id)->instance->instance->polygons->uv;
    EXPECT_EQ(uv[0].u, 3 * EXPLODE_CELL);
    EXPECT_EQ(uv[0].v, 2 * EXPLODE_CELL);
    EXPECT_EQ(uv[2].u, 4 * EXPLODE_CELL - 1);
    EXPECT_EQ(uv[2].v, 3 * EXPLODE_CELL - 1);
    set_explode_frame(0, 3);  // no object: nothing

    ExplodeData& e = boom(id);
    // Values a new sprite would hardly have, so a field that is not saved and loaded shows up in
    // the copy.
    e.reserved_first = 160;
    e.moving = 1;
    e.elapsed = 321;
    const int32_t copy = state_round_trip(id, class_anim2d);
    const ExplodeData& c = boom(copy);
    EXPECT_EQ(c.reserved_first, 160);
    EXPECT_FLOAT_EQ(c.size, 1.5f);
    EXPECT_EQ(c.moving, 1);
    EXPECT_EQ(c.elapsed, 321);
    EXPECT_EQ(c.frame_time, ANIM2D_DEFAULT_FRAME_MS);
}

}  // namespace
