// Game sounds: the ambient table, default sounds by type, the helicopter's
// engine sound states and fire, and the terrain ambience.
#include "sim/objects/game_sounds.h"

#include "objects_fixture.h"
#include "dunmoss/runtime/clock.h"
#include "sim/terrain/terrain.h"

namespace {

using namespace objects_test;

// Checks the sound tables read at registration, the default sounds by object type, the
// helicopter's engine, fire and cavitation sounds, and the terrain ambience. One global record
// holds the helicopter's sound state; fields_of_heli hands it out through the vortak_sound_fields
// hook, for heli_id alone. Tests set an engine mode or fire state in that record, call
// update_vortak_sound and read the resulting state and emitters back from it. SetUp registers the
// sounds, which may be done once only until reset_game_sounds.
VortakSoundFields heli_fields{};
int32_t heli_id = 0;
// heli_id starts at 0, so without the second test id 0 would match before a helicopter exists.
VortakSoundFields* fields_of_heli(int32_t id) { return id == heli_id && id != 0 ? &heli_fields : nullptr; }

class GameSoundsTest : public ObjectsFixture {
protected:
    void SetUp() override {
        ObjectsFixture::SetUp();
        register_sounds();
        // The record is global and holds emitter pointers, so those left by the previous test must
        // be cleared.
        heli_fields = VortakSoundFields{};
        heli_fields.rotor_sound_level = 10;
        heli_id = make(mover_);
        vortak_sound_fields = fields_of_heli;
        viewer_ = make(stander_);
        set_viewer_object(viewer_);
    }
    void TearDown() override {
        // Unhooked before the base class tears down, so nothing run there can reach emitter
        // pointers through the record.
        vortak_sound_fields = nullptr;
        ObjectsFixture::TearDown();
    }
    // Accepts null, since the emitter pointers in the record are null until a sound is first
    // needed.
    bool live(const ObjectSound* s) { return s != nullptr && s->instance != 0 && sstage_inst_exists(s->instance); }
    void finish(const ObjectSound* s) {
        // A reference, so the channel tested below is the one the stage has set by the end of its
        // first update. The emitter must have an instance; this is not checked.
        const sSound_instance& inst = *sstage.instances.records[s->instance];
        sstage_update_replay();
        if (inst.channel >= 0) audio_double_finish(sstage.channels[inst.channel].mixer_channel);
        sstage_update_replay();
    }
    int32_t viewer_ = 0;
};

TEST_F(GameSoundsTest, AmbientTableIsReadInMetres) {
    EXPECT_STREQ(ambient_sounds[AMB_COW].sample, "cow.wav");
    // The table stores metres times 1024: 2 becomes 2048 and 100 becomes 102400.
    EXPECT_EQ(ambient_sounds[AMB_COW].start, 2 * 1024);
    EXPECT_EQ(ambient_sounds[AMB_COW].end, 100 * 1024);
    EXPECT_STREQ(ambient_sounds[AMB_DYING_COW].sample, "dyingcow.wav");
    EXPECT_GT(effect_samples.wind_up_interior, 0);
    EXPECT_EQ(effect_samples.hits[0], 0);  // no hit samples in this data
}

TEST_F(GameSoundsTest, RegisteringTwiceAndLabelErrorsAreFatal) {
    EXPECT_EXIT(register_sounds(), fatal_exit, "register_sounds has already been called!");
    // Clears the mark left by SetUp; otherwise the calls below would stop at the repeated
    // registration and not reach the file errors. The exit checks run in a child process, so the
    // failed call leaves no mark here.
    reset_game_sounds();
    std::string text = AMB_SND;
    text.replace(text.find("\"Tank\""), 6, "\"Tonk\"");
    write("data/amb_snd.dat", text);
    EXPECT_EXIT(register_sounds(), fatal_exit, "Found <Tonk> not <Tank> when reading file <amb_snd.dat>");
    std::filesystem::remove(temp_.path() / "data" / "amb_snd.dat");
    EXPECT_EXIT(register_sounds(), fatal_exit, "cannot open file <amb_snd>");
}

TEST_F(GameSoundsTest, DefaultAmbientAndDeadSoundsByType) {
    ClassRecord* plane = derive_class(class_a_mobile, "Plane");
    declare_method(plane, "is_aircraft", 1, answer_yes);
    ClassRecord* car = derive_class(class_a_mobile, "Grall");
    declare_method(car, "is_grall", 1, answer_yes);
    retired().push_back(plane);
    retired().push_back(car);
    struct Case {
        ClassRecord* c;
        const char* type;
        const char* sample;  // none: no ambient sound
        bool dead;
    };
    // The class matters as well as the type: C130 gets its propeller only if is_aircraft answers
    // yes, and TRUCK its engine only with is_grall, while T72 and BOAT sound on a plain mover.
    const Case cases[] = {
        {plane, "C130", "prop.wav", false}, {mover_, "C130", nullptr, false}, {plane, "F15", "jet.wav", false},
        {car, "CAR", "car.wav", false},      {car, "TRUCK", "jeep.wav", false}, {mover_, "TRUCK", nullptr, false},
        {mover_, "T72", "tank.wav", false},  {mover_, "BOAT", "boat.wav", false},
        {stander_, "COW", "cow.wav", true},  {stander_, "CHURCH", "church.wav", false},
        {stander_, "OIL_PUMP", "donkey.wav", false}, {stander_, "TERMINAL", nullptr, false},
    };
    for (const Case& k : cases) {
        const int32_t id = make(k.c);
        read_body(id, (std::string(":Type ") + k.type + " 0").c_str());
        const CommonRecord* common = common_record(id);
        ASSERT_NE(common, nullptr);
        if (k.sample == nullptr) {
            EXPECT_EQ(common->ambient, nullptr) << k.type;
        } else {
            ASSERT_NE(common->ambient, nullptr) << k.type;
            char base[16];
            sound_sample_base_name(common->ambient->sample, base);
            EXPECT_EQ(std::string(base) + ".wav", k.sample) << k.type;
            // The ambient loop is only marked as pending here; it starts no sooner than an emitter
            // update.
            EXPECT_EQ(common->ambient->flags & (EMIT_LOOP | EMIT_START_PENDING), EMIT_LOOP | EMIT_START_PENDING);
        }
        EXPECT_EQ(common->dead_sound != 0, k.dead) << k.type;
    }
    const int32_t cow = make(stander_);
    read_body(cow, ":Type COW 0");
    // The dead sound's range is kept without the factor of 1024 that the ambient table's ranges
    // carry.
    EXPECT_EQ(common_record(cow)->dead_start, 5);
    EXPECT_EQ(common_record(cow)->dead_end, 120);
}

TEST_F(GameSoundsTest, EngineWindsUpRunsAndWindsDown) {
    make_player_helicopter(heli_id);
    set_viewer_object(heli_id);  // the interior leads
    VortakSoundFields& f = heli_fields;
    f.engine_mode = 1;
    frame_ms = 100;
    update_vortak_sound(heli_id);  // no leading emitter yet: state follows the mode
    EXPECT_EQ(f.engine_sound_state, 1);
    ASSERT_TRUE(live(f.interior));
    EXPECT_EQ(f.interior->sample, effect_samples.wind_up_interior);
    EXPECT_EQ(f.exterior->sample, effect_samples.wind_up_exterior);
    EXPECT_EQ(f.interior->stage_flags, SSTAGE_OWNER_ONLY);
    EXPECT_EQ(f.exterior->stage_flags, SSTAGE_NOT_OWNER);
    EXPECT_EQ(f.interior->priority, 10);
    // A wind-up that has not ended by 12.5 s gives way to the running loops.
    frame_ms = 1000;
    // Twelve updates of 1000 ms stay below 12500 even with the first 100 ms added; the thirteenth
    // passes it.
    for (int i = 0; i < 12; ++i) update_vortak_sound(heli_id);
    EXPECT_EQ(f.engine_sound_state, 1);
    update_vortak_sound(heli_id);
    EXPECT_EQ(f.engine_sound_state, 2);
    EXPECT_EQ(f.wind_up_time, 0);
    EXPECT_EQ(f.interior->sample, effect_samples.rotors_interior);
    EXPECT_NE(f.interior->flags & EMIT_LOOP, 0);
    // Stopping: the wind-down plays out after the engine sound state is 0.
    f.engine_mode = 3;
    update_vortak_sound(heli_id);
    EXPECT_EQ(f.engine_sound_state, 3);
    EXPECT_EQ(f.interior->sample, effect_samples.wind_down_interior);
    update_vortak_sound(heli_id);
    EXPECT_EQ(f.engine_sound_state, 3);  // not ended yet
    // Only the interior has to end: it leads for the viewed player helicopter, so the state goes
    // to 0 while the exterior keeps its wind-down sample.
    finish(f.interior);
    update_vortak_sound(heli_id);
    EXPECT_EQ(f.engine_sound_state, 0);
    EXPECT_EQ(f.exterior->sample, effect_samples.wind_down_exterior);  // kept to play out
    stop_vortak_engine_sounds(heli_id);
    EXPECT_EQ(f.exterior->sample, 0);
}

TEST_F(GameSoundsTest, EngineVolumesByViewerAndRotorDamage) {
    VortakSoundFields& f = heli_fields;
    f.engine_mode = 2;
    user_settings[CFG_ENGINE_NOISE] = 1;
    sfx_master_volume = 0.5f;
    update_vortak_sound(heli_id);  // not the player's: exterior only, priority 8
    EXPECT_EQ(f.engine_sound_state, 2);
    EXPECT_EQ(f.interior, nullptr);
    EXPECT_FLOAT_EQ(f.exterior->volume, 0.5f);
    EXPECT_EQ(f.exterior->priority, 8);
    // Damage level 4 takes the rotor sound level to 0, which leaves a volume of 0.001, not zero;
    // level 3 brings the level back to 10.
    set_sound_damage_vortak_main_rotor(heli_id, 4);
    EXPECT_EQ(f.rotor_sound_level, 0);
    update_vortak_sound(heli_id);
    EXPECT_FLOAT_EQ(f.exterior->volume, 0.001f);
    set_sound_damage_vortak_main_rotor(heli_id, 3);
    EXPECT_EQ(f.rotor_sound_level, 10);
    EXPECT_EXIT(set_sound_damage_vortak_main_rotor(heli_id, 5), fatal_exit,
                "Incorrect damage_level <5> parameter passed into set_sound_damage_vortak_main_rotor");
    f.engine_mode = 4;
    // With no leading emitter the engine sound state is taken from the mode, and so the bad mode 4
    // is met.
    f.exterior = nullptr;
    EXPECT_EXIT(update_vortak_sound(heli_id), fatal_exit, "Bad engine mode <4> in update_vortak_sound");
}

TEST_F(GameSoundsTest, FireSoundFadesInItsLastTenSeconds) {
    VortakSoundFields& f = heli_fields;
    f.fire_state = 2;
    // Times are in hundredths of a second: 600 - 100 = 500, and 500 of the last 1000 gives half
    // volume.
    f.fire_time = 600;
    frame_delta = 100;
    update_vortak_sound(heli_id);
    ASSERT_NE(f.fire, nullptr);
    EXPECT_EQ(f.fire_time, 500);
    EXPECT_FLOAT_EQ(f.fire->volume, 0.5f);
    EXPECT_EQ(f.fire->sample, effect_samples.fire);
    // Fire state 0 clears the remaining time and the sample at once, but the emitter itself stays
    // in the record.
    f.fire_state = 0;
    update_vortak_sound(heli_id);
    EXPECT_EQ(f.fire_time, 0);
    EXPECT_EQ(f.fire->sample, 0);
}

TEST_F(GameSoundsTest, CavitationNeedsHelicopterData) {
    cavitation_sound(heli_id);
    ASSERT_NE(heli_fields.cavitation, nullptr);
    EXPECT_FLOAT_EQ(heli_fields.cavitation->volume, 0.8f);
    EXPECT_EQ(heli_fields.cavitation->stage_flags, SSTAGE_OWNER_ONLY);
    // The hook returns null for the viewer, which is fatal here.
    EXPECT_EXIT(cavitation_sound(viewer_), fatal_exit, "error in cavitation_sound");
}

TEST_F(GameSoundsTest, CellCentres) {
    struct Case {
        int32_t value, centre;
    };
    // Cells are 819200 wide, so the first centre is 409600. Negative values mirror the positive
    // ones: -819199 is still in the cell centred on -409600, and -819200 already belongs to the
    // next, where rounding down would have kept it in the first.
    const Case cases[] = {{0, 409600}, {1, 409600}, {819199, 409600}, {819200, 1228800},
                          {-1, -409600}, {-819200, -1228800}, {-819199, -409600}};
    for (const Case& c : cases) EXPECT_EQ(terrain_cell_centre(c.value), c.centre) << c.value;
}

TEST_F(GameSoundsTest, TerrainAmbienceFadesWithDistanceAndHeight) {
    struct Case {
        int32_t x, y, z;
        float volume;
    };
    const int32_t point[3] = {409600, 10240, 409600};
    // Full volume reaches to a level distance of 307200, then falls to 0 over the next 102400: at
    // 358400 it is 0.5. Distance is the longer axis plus a quarter of the shorter, so 300000 and
    // 40000 give 310000 and 1 - 2800 / 102400 = 0.97265625. Height above the point fades from the
    // start, 51200 giving 0.5; being below it costs nothing.
    const Case cases[] = {
        {409600, 10240, 409600, 1.0f},          {409600 + 307199, 10240, 409600, 1.0f},
        {409600 + 358400, 10240, 409600, 0.5f}, {409600, 10240, 409600 - 409599, 1.0f / 102400},
        {409600 + 409600, 10240, 409600, 0.0f}, {409600 + 300000, 10240, 409600 + 40000, 0.97265625f},
        {409600, 10240 + 51200, 409600, 0.5f},  {409600, 10240 + 102399, 409600, 1.0f / 102400},
        {409600, 10240 + 102400, 409600, 0.0f}, {409600, 0, 409600, 1.0f},
    };
    for (const Case& c : cases) {
        const int32_t viewer[3] = {c.x, c.y, c.z};
        // The tolerance is smaller than 1 / 102400, so the last audible step is still told apart
        // from silence.
        EXPECT_NEAR(terrain_ambient_volume(viewer, point), c.volume, 1e-6) << c.x << " " << c.y << " " << c.z;
    }
}

TEST_F(GameSoundsTest, AreaSoundSetSkipsBadTypesAndBorrowsTheLastSample) {
    // Types 40 and -1 lie outside the table and are skipped. The missing file for type 5 borrows
    // wind.wav, not cow.wav, so a skipped line does not count as the last sample.
    write("data/utahsnds.dat", "4\n3 \"wind.wav\"\n40 \"cow.wav\"\n5 \"missing.wav\"\n-1 \"tank.wav\"\n");
    load_area_sound_set(4);
    const int wind = get_sound_sample("wind.wav");
    EXPECT_EQ(area_sounds[3], wind);
    EXPECT_EQ(area_sounds[5], wind);
    int filled = 0;
    for (int s : area_sounds) filled += s != 0;
    EXPECT_EQ(filled, 2);
    // The old entries must go even when there is no file to replace them, or the previous area's
    // sounds would carry over.
    load_area_sound_set(1);  // no colsnds.dat: the table stays empty
    for (int s : area_sounds) EXPECT_EQ(s, 0);
}

}  // namespace
