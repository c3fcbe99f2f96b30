// Components and crash damage: levels, cascades, parts breaking off, rotor
// strikes, the start of dying and the crew's fate.
#include "sim/heli/hud.h"
#include "sim/heli/ticker.h"
#include "vortak_fixture.h"

namespace {

using namespace vortak_test;

// Adds one search to the shared fixture. The search reads widget_calls without emptying it, so a
// test that cares only about later calls clears the list after making its helicopter.
class VortakDamageTest : public VortakFixture {
protected:
    // The match is on the whole recorded text, message name, then both arguments, each after one
    // space. "drawbits_set_shape 1 0" therefore means that part 1 lost its shape, and a call with
    // any other argument does not count.
    bool widget_called(const std::string& call) {
        return std::find(widget_calls.begin(), widget_calls.end(), call) != widget_calls.end();
    }
};

// The rows add up on one helicopter, so their order matters. The gun runs through 0, 9, 10, 14,
// 15, 20 and 21 points, which puts its steps at 10, 15 and 21. The first row shows that even a
// call with 0 points lifts the level from 0 to 1.
TEST_F(VortakDamageTest, LevelsFromTheThresholds) {
    const int32_t id = make_vortak("Vortak2");
    struct Case {
        int32_t component, points, level;
    };
    // Main rotor: above 8 level 2, above 15 level 3, above 24 level 4.
    const Case cases[] = {{COMP_GUN, 0, 1},   {COMP_GUN, 9, 1},    {COMP_GUN, 1, 2},   {COMP_GUN, 4, 2},
                          {COMP_GUN, 1, 3},   {COMP_GUN, 5, 3},    {COMP_GUN, 1, 4},   {COMP_SIGHT, 11, 3},
                          {COMP_SIGHT, -11, 3}};  // a level never falls by points
    for (const Case& c : cases) {
        add_kp_to_component(id, c.component, c.points);
        EXPECT_EQ(component_level(id, c.component), c.level) << c.component << " " << c.points;
    }
    // Both ends of the component range are tried. Asking for the level of a component outside the
    // table must also answer 0 rather than read past it.
    add_kp_to_component(id, 21, 5);  // outside the table: ignored
    add_kp_to_component(id, -1, 5);
    EXPECT_EQ(component_level(id, 21), 0);
}

TEST_F(VortakDamageTest, AMainRotorPastItsLimitTakesBothRotorsAndStartsDying) {
    const int32_t id = make_vortak("Vortak2");
    const VortakData& v = data(id);
    widget_calls.clear();
    // 25 is the first value above the limit of 24, so this single call reaches level 4 and sets
    // off everything checked below.
    add_kp_to_component(id, COMP_MAIN_ROTOR, 25);
    EXPECT_EQ(v.components[COMP_MAIN_ROTOR].level, 4);
    EXPECT_EQ(v.components[COMP_TAIL_ROTOR].level, 4);
    EXPECT_EQ(v.components[COMP_TAIL_ROTOR].points, 15);  // just past its limit
    EXPECT_EQ(v.state_of_life, VORTAK_DYING);
    // Parts 1, 2 and 3 broke: no shapes, their broken contact points.
    for (int part : {1, 2, 3}) {
        EXPECT_TRUE(widget_called("drawbits_set_shape " + std::to_string(part) + " 0")) << part;
        EXPECT_TRUE(widget_called("set_pos_contact " + std::to_string(part) + " 1")) << part;
    }
    // The bit number is the part number here: parts 1, 2 and 3 give 2, 4 and 8.
    EXPECT_EQ(v.broken_parts, 2 | 4 | 8);
    EXPECT_EQ(v.shadow_variant, 1);
    // Three parts broke, but the shadow is to be changed once for them together. Only the start of
    // the text is compared, because the shadow passed as argument is not known here.
    EXPECT_EQ(std::count_if(widget_calls.begin(), widget_calls.end(),
                            [](const std::string& c) { return c.rfind("set_shadow ", 0) == 0; }),
              1);
}

TEST_F(VortakDamageTest, OverStressRunsOnlyAboveItsThreshold) {
    const int32_t id = make_vortak("Vortak2");
    VortakData& v = data(id);
    add_kp_to_component(id, COMP_MAIN_ROTOR, 12);
    EXPECT_EQ(v.components[COMP_MAIN_ROTOR].level, 2);
    // frame_delta counts hundredths of a second, so each call below stands for one second. The 70
    // calls outlast the 60 second period, which shows that 12 points do not merely wait longer but
    // never start the timer.
    frame_delta = 100;
    for (int i = 0; i < 70; ++i) update_stress_damage(id);
    EXPECT_EQ(v.components[COMP_MAIN_ROTOR].stress_time, 0);
    EXPECT_EQ(v.components[COMP_MAIN_ROTOR].points, 12);
    add_kp_to_component(id, COMP_MAIN_ROTOR, 4);  // 16: above 15
    // 61 calls add up to 6100. One full period of 6000 has paid 2 points, 16 to 18, and 100 is
    // left on the timer.
    for (int i = 0; i < 61; ++i) update_stress_damage(id);
    EXPECT_EQ(v.components[COMP_MAIN_ROTOR].points, 18);
    EXPECT_EQ(v.components[COMP_MAIN_ROTOR].stress_time, 100);
}

TEST_F(VortakDamageTest, ThePlayersCrewMustBothFallForTheHelicopterToDie) {
    const int32_t id = make_vortak();
    const VortakData& v = data(id);
    // 8 points take the pilot to level 4, yet the player's helicopter lives on while the gunner is
    // unhurt. The gunner's 6 points below then complete the pair.
    add_kp_to_component(id, COMP_PILOT, 8);
    EXPECT_EQ(v.components[COMP_PILOT].level, 4);
    EXPECT_EQ(v.state_of_life, VORTAK_ALIVE);
    flush_voice_messages();  // the pilot's own damage call
    add_kp_to_component(id, COMP_GUNNER, 6);
    EXPECT_EQ(v.state_of_life, VORTAK_DYING);
    EXPECT_TRUE(logged("record_crew_downed " + std::to_string(id) + " 1 1"));
    // A wingman dies with its pilot alone.
    const int32_t wingman = make_vortak("Vortak2");
    // The same 6 points that felled the gunner are enough for this pilot, and no gunner damage is
    // needed because the helicopter is not the player's.
    add_kp_to_component(wingman, COMP_PILOT, 6);
    EXPECT_EQ(data(wingman).state_of_life, VORTAK_DYING);
    EXPECT_TRUE(voiced(93, 0, 1));
}

TEST_F(VortakDamageTest, CheckDamageByMaskAndLevel) {
    const int32_t id = make_vortak("Vortak2");
    struct Case {
        intptr_t mask, level, answer;
    };
    // Only bit 0x200 belongs to the damaged component. The mask 0x300 shows that one matching
    // component is enough, and the level is a minimum: 2 answers 1, while 3 answers 0. An empty
    // mask answers 0 even for level 0, whereas an undamaged component does satisfy level 0.
    add_kp_to_component(id, COMP_ROCKETS, 11);  // level 2
    const Case cases[] = {{0x300, 2, 1}, {0x300, 3, 0}, {0x100, 1, 0}, {0, 0, 0}, {1 << 20, 0, 1}, {0x200, 1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(send3(id, getsym("check_damage"), c.mask, c.level), c.answer) << c.mask << " " << c.level;
}

TEST_F(VortakDamageTest, CascadesAndDestroyComponent) {
    const int32_t id = make_vortak("Vortak2");
    const VortakData& v = data(id);
    // The gun is never hit directly. Its 15 points come from the hydraulics reaching level 3, and
    // 15 is just what the gun needs for level 3 itself.
    add_kp_to_component(id, COMP_HYDRAULICS, 15);  // level 3: the gun jams
    EXPECT_EQ(v.components[COMP_GUN].points, 15);
    EXPECT_EQ(v.components[COMP_GUN].level, 3);
    // Destroying the boom must carry the tail rotor with it, as the rotor's level 4 shows.
    destroy_component(id, COMP_TAIL_BOOM);
    EXPECT_EQ(v.components[COMP_TAIL_BOOM].points, 20);
    EXPECT_EQ(v.components[COMP_TAIL_ROTOR].level, 4);
    EXPECT_EQ(v.shadow_variant & 2, 2);  // the boom broke off
    // The boom flies off as debris from 8 m behind the centre.
    int32_t pieces = 0;
    // Object ids can have gaps, so a missing record is passed over. The helicopter stands at z 0,
    // which makes the debris position the bare offset: 8 m at 1024 units each is 8192, negative
    // towards the tail.
    for (int32_t other = 1; other <= highest_object_id(); ++other)
        if (const ObjectRecord* r = object_record(other); r != nullptr && r->object_class == class_debris) {
            ++pieces;
            EXPECT_EQ(base_data(other)->z, -8192);
        }
    EXPECT_EQ(pieces, 1);
    destroy_component(id, COMP_TAIL_BOOM);  // already past: nothing more
    EXPECT_EQ(v.components[COMP_TAIL_BOOM].points, 20);
    add_kp_to_component(id, COMP_LEFT_WING, 20);  // level 3: the wing's stores are hit
    EXPECT_EQ(v.components[COMP_HELLFIRE].points, 7);
    EXPECT_EQ(v.components[COMP_STINGER].points, 7);
}

TEST_F(VortakDamageTest, BreakingAndRepairingTheLeftWing) {
    const int32_t id = make_vortak("Vortak2");
    VortakData& v = data(id);
    widget_calls.clear();
    // The argument 8 must not be taken for the bit number: the loss is kept in bit 4 of
    // broken_parts, while shapes 14, 10, 12 and 8 disappear together.
    send3(id, getsym("breakbit"), 8, 1);
    EXPECT_EQ(v.shadow_variant, 8);
    EXPECT_EQ(v.broken_parts, 1 << 4);
    for (int part : {14, 10, 12, 8}) EXPECT_TRUE(widget_called("drawbits_set_shape " + std::to_string(part) + " 0"));
    // The last recorded call must be the shadow's, so the shadow is chosen after the shapes have
    // been taken away.
    EXPECT_EQ(widget_calls.back().rfind("set_shadow ", 0), 0u);
    send3(id, getsym("breakbit"), -1, 0);  // repair all
    EXPECT_EQ(v.shadow_variant, 0);
    EXPECT_EQ(v.broken_parts, 0);
    EXPECT_EQ(v.state_of_life, VORTAK_ALIVE);
    EXPECT_TRUE(widget_called("drawbits_set_shape 8 1"));
    // -1 is the only negative part with a meaning, repair of all parts. Other numbers outside the
    // range answer 0.
    EXPECT_EQ(send3(id, getsym("breakbit"), 33, 1), 0);  // no such part
    EXPECT_EQ(send3(id, getsym("breakbit"), -2, 1), 0);
}

TEST_F(VortakDamageTest, RotorStrikesDestroyTheMainRotorWhenSwitchedOn) {
    const int32_t id = make_vortak("Vortak2");
    // The fixture switches strikes on, so the test has to switch them off first. The same message
    // then leaves the rotor at level 0, and after switching on gives it 25 points, just above the
    // limit of 24.
    rotor_strikes = 0;
    send1(id, getsym("rotor_strike"));
    EXPECT_EQ(component_level(id, COMP_MAIN_ROTOR), 0);
    rotor_strikes = 1;
    send1(id, getsym("rotor_strike"));
    EXPECT_EQ(component_level(id, COMP_MAIN_ROTOR), 4);
    EXPECT_EQ(data(id).components[COMP_MAIN_ROTOR].points, 25);
}

TEST_F(VortakDamageTest, ARotorlessPlayerNearTheGroundIsDeadAtOnce) {
    clear_message_ticker();
    const int32_t id = make_vortak();
    VortakData& v = data(id);
    set_engines_running(id);
    // 5000 lies above the height limit, so the first frame may only leave the helicopter dying.
    base_data(id)->y = 5000;
    destroy_component(id, COMP_MAIN_ROTOR);
    frames(id, 1);
    EXPECT_EQ(v.state_of_life, VORTAK_DYING);  // above 3072
    // The limit itself counts as near the ground. The height is set by hand, so the test does not
    // depend on how fast the helicopter falls.
    base_data(id)->y = 3072;
    frames(id, 1);
    EXPECT_EQ(v.state_of_life, VORTAK_DEAD);
    EXPECT_EQ(v.engine_state, ENGINES_OFF);
    EXPECT_EQ(v.engine_level, 0);
    // An assertion that ends the test, because the next line reads entry 0 and needs it to exist.
    ASSERT_GE(ticker_count(), 1);
    EXPECT_EQ(ticker_text(0)->rfind(mission_result_text(1), 0), 0u);
    // Counted rather than searched for, since the crew's loss must be recorded once and not again
    // when dying turns into dead.
    EXPECT_EQ(count_logged("record_crew_downed " + std::to_string(id) + " 0 0"), 1);
}

}  // namespace
