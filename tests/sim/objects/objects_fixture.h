// Shared set-up for the game object tests: the world with A_mobile and
// A_world, two test classes on them that record their hits, a data
// directory with small object, threat and ambient sound tables, effect
// samples in "wavs/fx", empty default shatter files, and the sound stage on
// the recording double.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/sound/sstage.h"
#include "dunmoss/sound/sstage_local.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "platform/audio_double.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/common.h"
#include "sim/objects/emitters.h"
#include "sim/objects/game_sounds.h"
#include "sim/weapons/shatter.h"
#include "sim/network/net_record.h"
#include "sim/network/network_placeholder.h"
#include "sim/common/game_settings.h"
#include "sim/common/mode_state.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/user_config.h"
#include "support/files.h"
#include "tools/soundkit/adpcm_encode.h"

namespace objects_test {

// For death tests: the check passes when the child process ends with FATAL_EXIT_CODE.
inline const auto fatal_exit = ::testing::ExitedWithCode(FATAL_EXIT_CODE);

struct Hit {
    int32_t id, weapon, damage, penetrating;
};
// Inline, so that the translation units including this header share one list. Methods have no
// access to the fixture, which is why it is global; SetUp empties it, and a test clears it again
// to count afresh.
inline std::vector<Hit> hits;

// Stands in for vk_hit on both test classes, so a hit is noted and the object itself stays
// unchanged. Arguments arrive as intptr_t and are narrowed to the width of Hit.
inline intptr_t record_hit(int32_t id, intptr_t weapon, intptr_t damage, intptr_t penetrating, intptr_t) {
    hits.push_back({id, static_cast<int32_t>(weapon), static_cast<int32_t>(damage), static_cast<int32_t>(penetrating)});
    return id;
}
// Serves for methods that ask a question, whatever their number of arguments, as it looks at none
// of them.
inline intptr_t answer_yes(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

inline const char* const AMB_SND = R"(# ambient sounds
"Propellor_Engine" "prop.wav" "Attenuation range (start and end) in m:" 10 600
"Jet_Engine" "jet.wav" "Attenuation range (start and end) in m:" 10 900
"Jeep" "jeep.wav" "Attenuation range (start and end) in m:" 5 200
"Tank" "tank.wav" "Attenuation range (start and end) in m:" 5 300
"Boat" "boat.wav" "Attenuation range (start and end) in m:" 5 300
"Cow" "cow.wav" "Attenuation range (start and end) in m:" 2 100
"Car" "car.wav" "Attenuation range (start and end) in m:" 5 200
"Dinosaur" "dino.wav" "Attenuation range (start and end) in m:" 5 400
"Wind_Generator" "windgen.wav" "Attenuation range (start and end) in m:" 5 250
"Nodding_Donkey" "donkey.wav" "Attenuation range (start and end) in m:" 5 150
"Power_Station" "power.wav" "Attenuation range (start and end) in m:" 5 300
"Oil_Rig" "oilrig.wav" "Attenuation range (start and end) in m:" 5 300
"Church" "church.wav" "Attenuation range (start and end) in m:" 10 800
"Football_Stadium" "stadium.wav" "Attenuation range (start and end) in m:" 10 800
"Dying_Man" "dyingman.wav" "Attenuation range (start and end) in m:" 5 150
"Dying_Cow" "dyingcow.wav" "Attenuation range (start and end) in m:" 5 120
)";

class ObjectsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The comma expression runs once per process, on the first pass through this static, and
        // in the order written. Later tests reuse the tables, and the getsym calls of this fixture
        // depend on them.
        static const bool ready = (setup_symbols(), setup_symbol_t(), setup_trig_tables(), block_alloc_setup(), true);
        (void)ready;
        ASSERT_FALSE(temp_.path().empty());
        namespace fs = std::filesystem;
        fs::create_directories(temp_.path() / "data");
        for (const char* folder : {"fx", "allyheli", "tower", "apr", "instructor"})
            fs::create_directories(temp_.path() / "wavs" / folder);
        for (int i = 1; i <= 13; ++i) {
            fs::create_directories(temp_.path() / "wavs" / ("cpg" + std::to_string(i)));
            if (i <= 12) fs::create_directories(temp_.path() / "wavs" / ("pilot" + std::to_string(i)));
        }
        // The number after each list's name is its count of rows: three here, one in the threat
        // table. Change it together with the rows.
        write("data/obj_list.dat",
              "\"OBJECT_LIST\" 3\n\"M1\" 7 60 40 \"HELLFIRE\" \"GUN\"\n"
              "\"no_such\" 99 99 99 \"AA\" \"AA\"\n\"NO_TYPE\" 1 2 3 \"ROCKET\" \"x\"\n");
        write("data/grthreat.dat", "\"GR_THREAT_LIST\" 1\n\"T72\" 100 50 1100 0 7\n");
        write("data/amb_snd.dat", AMB_SND);
        // Each sample is 2000 values of 800 at 22050 Hz, about 0.09 s. Some names in AMB_SND, such
        // as dino.wav and oilrig.wav, get no file here.
        for (const char* name : {"cow.wav", "tank.wav", "prop.wav", "jet.wav", "church.wav", "dyingcow.wav",
                                 "boom.wav", "loop.wav", "wu_int.wav", "wu_ext.wav", "wd_int.wav", "wd_ext.wav",
                                 "rotors_i.wav", "rotors_e.wav", "fire2.wav", "cavit.wav", "wind.wav", "car.wav",
                                 "jeep.wav", "boat.wav", "donkey.wav"})
            write(std::string("wavs/fx/") + name,
                  soundkit::encode_adpcm_wav(std::vector<int16_t>(2000, 800), 22050));
        // The paths below are all made from this root, so a null root ends the set-up at once.
        root_ = test_files::set_up_file_root(temp_.path());
        ASSERT_NE(root_, nullptr);
        fileio_current_root = root_;
        data_path = fileio_new_path("data", root_);
        effects_sample_path = fileio_new_path("wavs\\fx", root_);
        default_sample_path = fileio_new_path("wavs", root_);
        // Every object reads its size class's default shatter file: empty ones here.
        fs::create_directories(temp_.path() / "shatter");
        for (int size = 0; size < SHATTER_SIZE_CLASSES; ++size)
            write("shatter/default" + std::to_string(size) + ".sha", "0\n");
        shatter_path = fileio_new_path("shatter", root_);

        // Objects come first, then the world, then the two game classes. derive_class needs
        // class_a_mobile and class_a_world, so the test classes can be made only after both init
        // calls.
        setup_objects();
        setup_world();
        build_random_table();
        // Draws start at the first entry, however many an earlier test took.
        random_table_index = 0;
        ASSERT_EQ(init_a_world_class(), 1);
        ASSERT_EQ(init_a_mobile_class(), 1);
        mover_ = derive_class(class_a_mobile, "Mover");
        declare_method(mover_, "vk_hit", 4, record_hit);
        stander_ = derive_class(class_a_world, "Stander");
        declare_method(stander_, "vk_hit", 4, record_hit);
        hits.clear();

        // The recording double and the stage are cleared before the stage opens, so calls recorded
        // by an earlier test don't count in this one.
        audio_double_reset();
        sstage_reset();
        ASSERT_EQ(sstage_init(), 1);
        ASSERT_EQ(sstage_open(), 1);
        sstage_set_sample_dir(default_sample_path);
        init_object_sounds();
        sound_effects_level = 2;
        sfx_master_volume = 1.0f;
        game_update = 2;
        // This and the settings after it are globals that outlive a test, so each set-up puts them
        // back to a game without network or helicopter.
        make_player_helicopter(0);
        network_game_flag = 0;
        local_player_id = 0;
        difficulty_level = 2;
        // Assigning a new record drops the captured letters and the drop counters together.
        net_record = NetRecord{};
        user_settings[CFG_WORLD_DETAIL] = 5;
    }
    void TearDown() override {
        // Class records live for the whole run; a new set-up forgets them.
        for (ClassRecord* c : {class_base, class_world, class_mobile, class_a_mobile, class_a_world, class_vidstuff,
                               mover_, stander_})
            retired().push_back(c);
        // Sounds and cached samples are let go while the sound stage is still open; it is closed
        // further down.
        free_all_object_sounds();
        clear_sound_sample_cache();
        reset_game_sounds();
        set_viewer_object(0);
        sstage_close();
        sstage_reset();
        free_shatter_files();
        shatter_path = nullptr;
        // The path pointers came from fileio_new_path, so they are set to null along with the
        // tidy-up and stay so until the next SetUp assigns them.
        fileio_tidyup();
        data_path = nullptr;
        effects_sample_path = default_sample_path = nullptr;
    }
    // Never destroyed, so the records stay reachable to the leak check.
    static std::vector<ClassRecord*>& retired() {
        // A static vector would be destroyed at exit and take the last pointers to the records
        // with it; a static pointer to one is not.
        static auto* list = new std::vector<ClassRecord*>;
        return *list;
    }
    void write(const std::string& name, const std::string& text) { test_files::write_file(temp_.path() / name, text); }

    // The position is written straight into the base record: the object isn't raised to the
    // ground, and its orientation is left as new_object made it.
    int32_t make(ClassRecord* c, int32_t x = 0, int32_t y = 0, int32_t z = 0) {
        const int32_t id = new_object(c);
        BaseData* base = base_data(id);
        base->x = x, base->y = y, base->z = z;
        return id;
    }
    // Reads a record body through the object's fd_read chain.
    int32_t read_body(int32_t id, const char* text) {
        // A new body each time also removes the remains of a longer text read before.
        body_ = RecordBody{};
        // As world files are written: a blank before the closing parenthesis.
        std::snprintf(body_.text, sizeof body_.text, "%s ", text);
        // Measured after formatting, so the size includes the added blank and is right even if
        // snprintf had to cut the text.
        body_.size = static_cast<int32_t>(std::strlen(body_.text));
        return static_cast<int32_t>(send2(id, getsym("fd_read"), reinterpret_cast<intptr_t>(&body_)));
    }
    // The player's helicopter is whatever "Vortak1" names (0: none).
    static void make_player_helicopter(int32_t id) {
        // For id 0 there is no object to refer to, so the symbol gets the integer 0 instead of an
        // object value.
        getsym("Vortak1")->value = id != 0 ? make_object_value(id) : make_int_value(0);
    }
    // A killed object is flagged first and its record stays readable, so tests look for the flag
    // and not for a missing id.
    bool dying(int32_t id) { return (base_data(id)->flags & OBJ_DYING) != 0; }

    test_files::TempDir temp_{"objects"};
    FileRoot* root_ = nullptr;
    RecordBody body_{};
    // SetUp assigns a new class for each test; by then TearDown has put the old record into
    // retired().
    inline static ClassRecord* mover_ = nullptr;
    inline static ClassRecord* stander_ = nullptr;
};

}  // namespace objects_test
