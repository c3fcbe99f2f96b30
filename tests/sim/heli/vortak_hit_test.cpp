// Hits on a Vortak: difficulty, collisions, armour and damage capacity,
// the calls and explosion of a hit, kills of wingmen, over-stress, the
// crew's damage calls and repair.
#include "vortak_fixture.h"

#include "sim/heli/chasecam.h"
#include "sim/weapons/explode.h"

#include "sim/heli/vortak_placeholder.h"

namespace {

using namespace vortak_test;

// The object id that rounds give as their firer. A test sets it before the hit and then looks for
// the same number in the recorded kill.
int32_t weapon_firer = 0;
intptr_t answer_firer(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return weapon_firer; }

// Adds to the helicopter fixture an explosion class whose objects can be counted, and a "Round"
// class that can say who fired it. The settings that scale or block damage start at realistic with
// collisions on.
class VortakHitTest : public VortakFixture {
protected:
    void SetUp() override {
        VortakFixture::SetUp();
        game_settings[GS_DAMAGE_CAPACITY] = GS_REALISTIC;
        game_settings[GS_COLLISIONS] = GS_ON;
        chasecam_active = 0;
        ASSERT_EQ(init_Explode_class(), 1);
        weapon_class_ = derive_class(class_a_mobile, "Round");
        // This lets the kill be credited: the hit is given the round, the round answers with
        // weapon_firer, and that id ends up in record_kill.
        declare_method(weapon_class_, "who_killed_me", 1, answer_firer);
    }
    void TearDown() override {
        // Both classes are retired before the base teardown runs, and class_explode is cleared so
        // that the next SetUp starts from nothing.
        retired().push_back(weapon_class_);
        retired().push_back(class_explode);
        class_explode = nullptr;
        // These settings are globals that outlive the fixture. The tests leave odd values in them,
        // one even an unknown damage capacity, and the next test would inherit those.
        game_settings[GS_DAMAGE_CAPACITY] = GS_REALISTIC;
        game_settings[GS_COLLISIONS] = GS_ON;
        difficulty_level = 2;
        network_game_flag = 0;
        chasecam_active = 0;
        VortakFixture::TearDown();
    }
    // Damage is spread at random, so a test can rely on the sum over the components but not on
    // which of them was hit.
    static int32_t total_points(const VortakData& v) {
        int32_t sum = 0;
        for (const VortakComponentRecord& r : v.components) sum += r.points;
        return sum;
    }
    // The explosions made since the last look (each is then removed).
    int explosions() {
        // Walks the ids by number, so deleting an object on the way does not disturb the walk.
        // Removing what was counted lets the next case start from zero.
        int n = 0;
        for (int32_t id = 1; id < 4096; ++id) {
            const ObjectRecord* r = object_record(id);
            if (r == nullptr || r->object_class != class_explode) continue;
            ++n;
            delete_object(id);
        }
        return n;
    }
    ClassRecord* weapon_class_ = nullptr;
};

// Results are cut to whole points: 10 * 5 / 4 gives 12, 10 * 3 / 4 gives 7 and half of 11 gives 5.
// Armour is subtracted, so 10 against 4 leaves 6, while 3 against 4 leaves nothing and makes no
// explosion. Invulnerability differs from that: the points go but the explosion stays.
TEST_F(VortakHitTest, DamageAfterDifficultyArmourAndCapacity) {
    struct Case {
        const char* what;
        int32_t difficulty, collisions, capacity, armour, penetrating, network_out, damage;
        bool player, chase;
        int32_t points;  // spread over the components
        int exploded;
    } cases[] = {
        {"normal", 2, GS_ON, GS_REALISTIC, 0, 0, 0, 10, false, false, 10, 1},
        {"strong enemies: 5/4", 3, GS_ON, GS_REALISTIC, 0, 0, 0, 10, false, false, 12, 1},
        {"weak enemies: 3/4", 1, GS_ON, GS_REALISTIC, 0, 0, 0, 10, false, false, 7, 1},
        {"armour taken off", 2, GS_ON, GS_REALISTIC, 4, 0, 0, 10, false, false, 6, 1},
        {"a penetrating hit ignores the armour", 2, GS_ON, GS_REALISTIC, 4, 1, 0, 10, false, false, 10, 1},
        {"out of a network game the armour is ignored", 2, GS_ON, GS_REALISTIC, 4, 0, 1, 10, false, false, 10, 1},
        {"smaller than the armour: nothing", 2, GS_ON, GS_REALISTIC, 4, 0, 0, 3, false, false, 0, 0},
        {"collisions off: nothing", 2, GS_OFF, GS_REALISTIC, 0, 0, 0, 10, false, false, 0, 0},
        {"super tough: half", 2, GS_ON, GS_SUPERTOUGH, 0, 0, 0, 11, false, false, 5, 1},
        {"invulnerable: the explosion, no points", 2, GS_ON, GS_INVULNERABLE, 0, 0, 0, 10, false, false, 0, 1},
        {"the player in the cockpit sees no explosion", 2, GS_ON, GS_REALISTIC, 0, 0, 0, 10, true, false, 10, 0},
        {"the player from the chase camera does", 2, GS_ON, GS_REALISTIC, 0, 0, 0, 10, true, true, 10, 1},
    };
    for (const Case& c : cases) {
        // The name decides the role, and with it whether the explosion is shown and which slot the
        // radio call carries.
        const int32_t id = make_vortak(c.player ? "Vortak1" : "Vortak2");
        difficulty_level = c.difficulty;
        game_settings[GS_COLLISIONS] = c.collisions;
        game_settings[GS_DAMAGE_CAPACITY] = c.capacity;
        // Set after the helicopter is made, so the row's armour and not the one from its record
        // applies.
        data_widget(id)->armour = c.armour;
        network_game_flag = c.network_out;
        data(id).amobile.last_hit_time = c.network_out ? -1 : 0;
        chasecam_active = c.chase ? 1 : 0;
        // Clears what building the helicopter logged or queued, so the checks see the hit alone.
        reset_placeholders();
        flush_voice_messages();
        EXPECT_EQ(send4(id, getsym("vk_hit"), 0, c.damage, c.penetrating), 0) << c.what;
        EXPECT_EQ(total_points(data(id)), c.points) << c.what;
        EXPECT_EQ(explosions(), c.exploded) << c.what;
        // A hit is always heard: one call from the hit crew (the radio
        // of a network game is its own), or the call that replaces it when
        // the points the random spread gave killed the gunner or a vital part.
        const bool dying = data(id).state_of_life != VORTAK_ALIVE;
        const bool gunner_killed = data(id).components[COMP_GUNNER].level >= 3;
        bool called = false;
        for (int i = 0; i < voice_queue_length(); ++i) {
            const VoiceRecord* r = voice_queue_entry(i);
            // A hit crew speaks as type 0, from slot 0 for the player and slot 1 for this wingman.
            // Other calls in the queue are passed over.
            if (r->type != 0 || r->slot != (c.player ? 0 : 1)) continue;
            if (c.player)
                called = called || (r->message >= 65 && r->message <= 68) || (dying && r->message == 70) ||
                         (gunner_killed && r->message == 69);
            else called = called || (r->message >= 94 && r->message <= 97) || (dying && r->message == 93);
        }
        // Lists the queue as message/type/slot, only to explain a failed check.
        std::string heard;
        for (int i = 0; i < voice_queue_length(); ++i)
            heard += " " + std::to_string(voice_queue_entry(i)->message) + "/" +
                     std::to_string(voice_queue_entry(i)->type) + "/" + std::to_string(voice_queue_entry(i)->slot);
        if (!c.network_out) {
            EXPECT_TRUE(called) << c.what << ":" << heard << " life " << data(id).state_of_life;
        }
        network_game_flag = 0;
        // The name would otherwise go on referring to an object that is about to be deleted, while
        // the next row uses the same name again.
        getsym(c.player ? "Vortak1" : "Vortak2")->value = make_int_value(0);
        delete_object(id);
    }
    // 9 is none of the known capacities, and the hit must then end the program with a fatal error.
    // EXPECT_EXIT runs the call in a child process, so the test itself goes on, and compares the
    // message the child prints.
    game_settings[GS_DAMAGE_CAPACITY] = 9;
    const int32_t id = make_vortak("Vortak2");
    EXPECT_EXIT(send4(id, getsym("vk_hit"), 0, 10, 0), fatal_exit, "vortak_hit:error in g_flags.damage_capaicty");
}

TEST_F(VortakHitTest, OnlyAWingmanKilledByAHitIsRecorded) {
    const int32_t round = new_object(weapon_class_);
    // An arbitrary id that no test object needs to have; it only has to come back in the record.
    weapon_firer = 77;
    struct Case {
        const char* name;
        bool dying_before, recorded;
    } cases[] = {{"Vortak2", false, true}, {"Vortak1", false, false}, {"Vortak3", true, false}};
    for (const Case& c : cases) {
        const int32_t id = make_vortak(c.name);
        // Vortak3 is already dying when it is hit, so its death is not this round's work and must
        // not be recorded.
        if (c.dying_before) data(id).state_of_life = VORTAK_DYING;
        reset_placeholders();
        // Enough for a rotor or the crew whatever the spread.
        int hits = 0;
        // The spread is random, so hits are repeated until the helicopter is no longer alive, with
        // 20 as the limit. The check comes after the hit, so the one that was dying beforehand is
        // still hit once.
        do send4(id, getsym("vk_hit"), round, 60, 1);
        while (++hits < 20 && data(id).state_of_life == VORTAK_ALIVE);
        EXPECT_NE(data(id).state_of_life, VORTAK_ALIVE) << c.name;
        EXPECT_EQ(logged("record_kill " + std::to_string(id) + " 77"), c.recorded) << c.name;
        // Further damage to a helicopter that is already dying must not record the kill again.
        EXPECT_EQ(count_logged("record_kill " + std::to_string(id) + " 77"), c.recorded ? 1 : 0) << c.name;
    }
}

TEST_F(VortakHitTest, SpreadDamageHandsOutEveryPointToComponentsBelowTwenty) {
    const int32_t id = make_vortak("Vortak2");
    for (const int32_t n : {0, -5})
        spread_damage(id, n);
    EXPECT_EQ(total_points(data(id)), 0) << "nothing, and nothing negative";
    spread_damage(id, 200);
    // The two sides are equal only if the pilot has 0 points, so the spread must pass the pilot
    // by, however large the damage.
    EXPECT_EQ(total_points(data(id)) - data(id).components[COMP_PILOT].points, total_points(data(id)));
    EXPECT_GE(total_points(data(id)), 200) << "cascades may add more";
    // No helicopter has this id, and the call must simply return.
    spread_damage(999, 10);  // no helicopter: nothing
}

TEST_F(VortakHitTest, OverStressAddsPointsOnItsTimers) {
    struct Case {
        const char* what;
        // With frame_delta at 100 the frames column reads as seconds. A period must be exceeded,
        // not just reached: 720 frames change nothing and 721 add the point. In 361 seconds the
        // transmission completes two periods of 180, going from 11 to 13.
        int32_t component, points, frames, expected_points;
    } cases[] = {
        {"tail rotor above 14: 2 each 60 s", COMP_TAIL_ROTOR, 15, 61, 17},
        {"tail rotor 7..14: 1 after 720 s", COMP_TAIL_ROTOR, 7, 721, 8},
        {"tail rotor 7..14: not before", COMP_TAIL_ROTOR, 7, 720, 7},
        {"tail rotor at 6: never", COMP_TAIL_ROTOR, 6, 800, 6},
        {"transmission above 10: 1 each 180 s", COMP_TRANSMISSION, 11, 361, 13},
        {"hydraulics above 20: 2 each 60 s", COMP_HYDRAULICS, 21, 61, 23},
        {"hydraulics 11..20: 1 after 180 s", COMP_HYDRAULICS, 11, 181, 12},
        {"tail boom 12..19: 1 after 720 s", COMP_TAIL_BOOM, 12, 721, 13},
        {"tail boom above 19: 10 a frame past 60 s", COMP_TAIL_BOOM, 20, 62, 40},
    };
    frame_delta = 100;
    for (const Case& c : cases) {
        const int32_t id = make_vortak("Vortak2");
        // The points choose the timer: the same component can have a slow one at moderate damage,
        // a faster one above it, and none below.
        add_kp_to_component(id, c.component, c.points);
        for (int i = 0; i < c.frames; ++i) update_stress_damage(id);
        // The heavily damaged boom is the exception, as its timer does not start again: frames 61
        // and 62 add 10 each, taking 20 to 40.
        EXPECT_EQ(data(id).components[c.component].points, c.expected_points) << c.what;
        // The name is freed before the helicopter is deleted, so that the next row can take it.
        getsym("Vortak2")->value = make_int_value(0);
        delete_object(id);
    }
}

// The rows share one helicopter and build on each other. The gun has 1 point, then 11, then still
// 11, and the last of these calls again although nothing changed.
TEST_F(VortakHitTest, ThePlayersDamageCallsByComponentAndLevel) {
    struct Case {
        const char* what;
        int32_t component, points, call;  // -1 none
    } cases[] = {
        {"main rotor level 2: the lower call", COMP_MAIN_ROTOR, 9, 70},
        {"an engine at level 2: the lower call", COMP_LEFT_ENGINE, 6, 72},
        {"gun level 1: the lower call", COMP_GUN, 1, 58},
        {"gun level 2: the high call", COMP_GUN, 10, 59},
        {"the call repeats with no new level", COMP_GUN, 0, 59},
        {"a wing calls nothing", COMP_LEFT_WING, 5, -1},
    };
    const int32_t id = make_vortak();
    for (const Case& c : cases) {
        // Emptied before each row, so a call can come only from the points that row adds.
        flush_voice_messages();
        add_kp_to_component(id, c.component, c.points);
        bool any = false, found = false;
        for (int i = 0; i < voice_queue_length(); ++i) {
            const VoiceRecord* r = voice_queue_entry(i);
            // Only speaker type 1 is examined, so a call by another speaker neither satisfies nor
            // spoils a row.
            if (r->type != 1) continue;
            any = true;
            found = found || r->message == c.call;
        }
        // A silent component must produce no call of this type at all; otherwise one matching call
        // is enough, and others may stand beside it.
        if (c.call == -1) EXPECT_FALSE(any) << c.what;
        else EXPECT_TRUE(found) << c.what;
    }
}

TEST_F(VortakHitTest, RepairWithPartMinusOneUndoesAHitThatKilled) {
    const int32_t id = make_vortak("Vortak2");
    VortakData& v = data(id);
    add_kp_to_component(id, COMP_MAIN_ROTOR, 25);
    // Lowered by hand, so that the refill to 15 can be seen after the repair.
    v.flares_left = 2, v.chaff_left = 1;
    ASSERT_EQ(v.state_of_life, VORTAK_DYING);
    send3(id, getsym("breakbit"), -1, 0);
    EXPECT_EQ(total_points(v), 0);
    // Levels need their own check: taking points away does not lower a level, so the repair has to
    // reset both.
    for (const VortakComponentRecord& r : v.components) EXPECT_EQ(r.level, 0);
    EXPECT_EQ(v.state_of_life, VORTAK_ALIVE);
    EXPECT_EQ(v.broken_parts, 0);
    EXPECT_EQ(v.shadow_variant, 0);
    EXPECT_EQ(v.flares_left, 15);
    EXPECT_EQ(v.chaff_left, 15);
}

}  // namespace
