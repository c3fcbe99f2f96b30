// Ropes: the chain's walk (straight down, straight for a taut rope in any
// direction, the sag of a slack level span, the 301-segment limit, ends that
// coincide), and the rope object's rebuild only after its ends were set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "dunmoss/maths/trig.h"
#include "tools/shapetool/rope_shapes.h"
#include "weapons_fixture.h"

namespace weapons_test {
namespace {

constexpr int32_t NO_BEND = 0;

int32_t pitch_of(const RopeLink& link) {
    Angles a{};
    angles_from_matrix(&link.matrix, a);
    return static_cast<int16_t>(a.pitch);
}

// The segment's local z axis in world space, 4096 = 1.0.
Vector axis_of(const RopeLink& link) {
    Vector out{};
    vector_times_matrix({0, 0, 4096}, out, &link.matrix);
    return out;
}

class RopeChainTest : public ::testing::Test {
protected:
    void SetUp() override { setup_trig_tables(); }
};

TEST_F(RopeChainTest, HangsStraightDownAndStopsWithinAMetreOfTheBottom) {
    const int32_t top[3] = {5000, 20 * M, -3000}, bottom[3] = {5000, 0, -3000};
    const std::vector<RopeLink> chain = rope_chain(top, bottom, 0);
    ASSERT_FALSE(chain.empty());
    for (const RopeLink& link : chain) {
        EXPECT_NEAR(link.position[0], 5000, 4);
        EXPECT_NEAR(link.position[2], -3000, 4);
        const Vector z = axis_of(link);
        EXPECT_LT(z.y, -4090) << "points down";
    }
    const int32_t last = chain.back().position[1];
    EXPECT_GE(last, 0);
    EXPECT_LT(last, M) << "the last segment begins less than a metre above the bottom";
}

TEST_F(RopeChainTest, ATautRopeIsStraightInAnyDirection) {
    struct Case {
        const char* label;
        int32_t bottom[3];
    } const cases[] = {
        {"level along +z", {0, 0, 30 * M}},     {"level along -x", {-25 * M, 0, 0}},
        {"down and across", {12 * M, -9 * M, 7 * M}}, {"up steeply", {2 * M, 15 * M, -3 * M}},
    };
    const int32_t top[3] = {0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<RopeLink> chain = rope_chain(top, c.bottom, 100);
        ASSERT_GE(chain.size(), 2u);
        const Vector first = axis_of(chain.front());
        for (const RopeLink& link : chain) {
            const Vector z = axis_of(link);
            EXPECT_EQ(z, first) << "every segment on the one line";
        }
        // The line points at the bottom point, as nearly as the approximate
        // horizontal length lets the rise be found.
        const double len = std::sqrt(double(c.bottom[0]) * c.bottom[0] + double(c.bottom[1]) * c.bottom[1] +
                                     double(c.bottom[2]) * c.bottom[2]);
        EXPECT_NEAR(first.x, c.bottom[0] * 4096.0 / len, 300);
        EXPECT_NEAR(first.y, c.bottom[1] * 4096.0 / len, 300);
        EXPECT_NEAR(first.z, c.bottom[2] * 4096.0 / len, 300);
    }
}

TEST_F(RopeChainTest, ASlackLevelSpanSagsFortyFiveDegreesAtTheEnds) {
    const int32_t top[3] = {0, 10 * M, 0}, bottom[3] = {0, 10 * M, 20 * M};
    const std::vector<RopeLink> chain = rope_chain(top, bottom, 0);
    ASSERT_GE(chain.size(), 10u);
    // The rise is 0: the first segment's pitch is the bend alone, 8192
    // below the line (negative pitch turns z downward here).
    const int32_t first = pitch_of(chain.front());
    EXPECT_NEAR(std::abs(first), 8192, 4);
    EXPECT_LT(axis_of(chain.front()).y, 0) << "the first segment falls";
    // Near half-way (one-metre steps) the bend has nearly gone; toward the
    // bottom it turns up again.
    int32_t smallest = 65536;
    for (const RopeLink& link : chain) smallest = std::min(smallest, std::abs(pitch_of(link)));
    EXPECT_LT(smallest, 2048);
    EXPECT_GT(axis_of(chain.back()).y, 0) << "the last segments climb to the bottom point";
    EXPECT_EQ(rope_bend(0, 5 * M, 0), 8192);
    EXPECT_EQ(rope_bend(5 * M, 5 * M, 0), -NO_BEND);
    EXPECT_EQ(rope_bend(5 * M, 0, 0), -8192);
    EXPECT_EQ(rope_bend(0, 5 * M, 100), NO_BEND);
}

TEST_F(RopeChainTest, EndsFarApartStopAfterThreeHundredAndOneSegments) {
    const int32_t top[3] = {0, 0, 0}, bottom[3] = {400 * M, 0, 0};
    const std::vector<RopeLink> chain = rope_chain(top, bottom, 100);
    EXPECT_EQ(chain.size(), static_cast<size_t>(ROPE_MAX_SEGMENTS));
    EXPECT_LT(chain.back().position[0], 302 * M);
}

TEST_F(RopeChainTest, EndsThatCoincideGiveOneUnbentSegment) {
    // Both distances are 0 at the first step: no division, no bend.
    EXPECT_EQ(rope_bend(0, 0, 0), NO_BEND);
    for (int32_t tautness : {0, 50, 100}) {
        SCOPED_TRACE(tautness);
        const int32_t point[3] = {1234, 5678, -910};
        const std::vector<RopeLink> chain = rope_chain(point, point, tautness);
        ASSERT_EQ(chain.size(), 1u);
        EXPECT_EQ((Vector{chain[0].position[0], chain[0].position[1], chain[0].position[2]}),
                  (Vector{1234, 5678, -910}));
    }
}

class RopeObjectTest : public WeaponsFixture {
protected:
    void SetUp() override {
        WeaponsFixture::SetUp();
        write("shapes/rope.fsd", shapekit::write_fsd(shapekit::rope_shape()));
        ASSERT_EQ(init_Rope_class(), 1);
    }
    void TearDown() override {
        retired().push_back(class_rope);
        WeaponsFixture::TearDown();
    }
};

TEST_F(RopeObjectTest, RebuiltOnceAfterItsEndsAreSet) {
    const int32_t top[3] = {0, 30 * M, 20 * M}, bottom[3] = {0, 20 * M, 20 * M};
    EXPECT_EQ(new_rope(nullptr, bottom, 0), 0);
    const int32_t rope = new_rope(top, bottom, 0);
    ASSERT_NE(rope, 0);
    RopeState* state = rope_state(rope);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->up_to_date, 0);
    send1(rope, getsym("update"));
    EXPECT_EQ(state->up_to_date, 1);
    EXPECT_EQ(static_cast<size_t>(state->used), state->segments.size());
    EXPECT_EQ(world_data(rope)->base.y, 30 * M) << "the rope stands at its top point";
    const size_t straight_down = state->segments.size();

    // Nothing changes while the ends stay: the records are left alone.
    state->segments.front().position[0] = 77;
    send1(rope, getsym("update"));
    EXPECT_EQ(state->segments.front().position[0], 77);

    // The same ends again: one rebuild.
    EXPECT_EQ(set_rope_ends(rope, top, bottom, 0), rope);
    EXPECT_EQ(state->up_to_date, 0);
    send1(rope, getsym("update"));
    EXPECT_EQ(state->segments.front().position[0], 0);
    EXPECT_EQ(state->segments.size(), straight_down);

    // A shorter rope frees the records it no longer needs.
    const int32_t near_bottom[3] = {0, 27 * M, 20 * M};
    set_rope_ends(rope, top, near_bottom, 0);
    send1(rope, getsym("update"));
    EXPECT_LT(state->segments.size(), straight_down);
    EXPECT_EQ(set_rope_ends(0, top, bottom, 0), 0);
    EXPECT_EQ(set_rope_ends(rope, top, nullptr, 50), rope);
    EXPECT_EQ(state->tautness, 0) << "a missing point changes nothing";
}

}  // namespace
}  // namespace weapons_test
