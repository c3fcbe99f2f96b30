// COMMON: the world-file keys, the type and group tables, the object list
// and ground threat tables with their lazy copies.
#include "sim/objects/common.h"

#include "dunmoss/files/tokens.h"
#include "objects_fixture.h"

namespace {

using namespace objects_test;

// Most tests here feed a world-file body to a new object with read_body and then ask the query
// functions. The lookup tables are shared by the tests' objects, while each object has its own
// common record, which is why a changed table row may or may not show in an answer.
class CommonTest : public ObjectsFixture {};

TEST_F(CommonTest, TypeKeyTakesTheNameInEitherCaseAndTestsTheSide) {
    struct Case {
        const char* body;
        int32_t type, side;
    };
    // An unknown type name gives type 0 but its side is still read. Without a :Type key both stay
    // 0.
    const Case cases[] = {{":Type VORTAK 2", 27, 2},
                          {":Type vortak 2", 27, 2},
                          {":Type NOT_A_TYPE 1", 0, 1},
                          {":Strength 5", 0, 0}};
    for (const Case& c : cases) {
        const int32_t id = make(mover_);
        read_body(id, c.body);
        EXPECT_EQ(get_obtype(id), c.type) << c.body;
        EXPECT_EQ(get_side(id), c.side) << c.body;
    }
}

TEST_F(CommonTest, SideOutsideTheThreeIsFatal) {
    const int32_t id = make(mover_);
    // Sides 0 to 2 are legal, so 3 and -1 are the nearest values outside. The message also names
    // the object by number and class.
    EXPECT_EXIT(read_body(id, ":Type VORTAK 3"), fatal_exit, "illegal side read in <3> <[0-9]+,Mover>");
    EXPECT_EXIT(read_body(id, ":Type VORTAK -1"), fatal_exit, "illegal side read in <-1>");
}

TEST_F(CommonTest, DifficultyLevelsKeepOrDropTheObject) {
    struct Case {
        const char* body;
        bool kept[3];  // at difficulty 1, 2, 3
    };
    // A + takes in the levels above: NORMAL + keeps 2 and 3. A word that is no level ends the list
    // once a level has been read, as in WEAK again. After :notlevels a + adds nothing, so NORMAL +
    // drops level 2 alone. Without either key the object stays at each level.
    const Case cases[] = {
        {":levels NORMAL +", {false, true, true}},
        {":levels WEAK", {true, false, false}},
        {":levels weak strong", {true, false, true}},
        {":levels STRONG +", {false, false, true}},
        {":levels WEAK again", {true, false, false}},
        {":notlevels STRONG", {true, true, false}},
        {":notlevels WEAK NORMAL", {false, false, true}},
        {":notlevels NORMAL +", {true, false, true}},
        {":Type COW 0", {true, true, true}},
    };
    for (const Case& c : cases) {
        for (int level = 1; level <= 3; ++level) {
            // The level must be set before the body is read, because the object is dropped while
            // its keys are being handled.
            difficulty_level = level;
            const int32_t id = make(stander_);
            read_body(id, c.body);
            EXPECT_EQ(!dying(id), c.kept[level - 1]) << c.body << " at " << level;
        }
    }
}

TEST_F(CommonTest, LevelWordBeforeAnyLevelIsFatal) {
    const int32_t id = make(stander_);
    // The first word has to be a level, so a leading + is fatal here although it is accepted after
    // one. The brackets are escaped because the expected message is a regular expression.
    EXPECT_EXIT(read_body(id, ":levels + NORMAL"), fatal_exit, "Illegal difficulty level \\(\\+\\) for Stander");
    EXPECT_EXIT(read_body(id, ":notlevels maybe"), fatal_exit, "Illegal difficulty level \\(maybe\\) for Stander");
}

TEST_F(CommonTest, NotDetailsKeepsTheObjectOnlyAboveTheBand) {
    // World detail settings 1, 2, 3 and 5 give bands 1, 2, 3 and 4.
    const int settings[] = {1, 2, 3, 5};
    // Kept from band 3 up: the number in the key is the highest band at which the object is
    // dropped.
    const bool kept[] = {false, false, true, true};
    for (int band = 0; band < 4; ++band) {
        user_settings[CFG_WORLD_DETAIL] = settings[band];
        const int32_t id = make(stander_);
        read_body(id, ":notdetails 2");
        EXPECT_EQ(!dying(id), kept[band]) << "band " << band + 1;
    }
}

TEST_F(CommonTest, RenderFlagAndValueKeys) {
    const int32_t id = make(mover_);
    read_body(id, ":Shiny :selflit :Strength 40 :Explode 12 :Importance 9 :Primary :KillMessage CIVILIAN");
    const WorldData* world = world_data(id);
    // 0xe8 is four separate bits, so the masked value is compared with the whole mask; a test for
    // nonzero would pass with one of them set.
    EXPECT_EQ(world->render_flags & 0xe8u, 0xe8u);
    EXPECT_EQ(world->saved_word, 40);
    // The radius is given in metres and kept in units of 1024: 12 becomes 12288.
    EXPECT_EQ(get_explode_radius(id), 12 * 1024);
    EXPECT_EQ(get_importance(id), 9);
    EXPECT_EQ(is_primary_target(id), 1);
    EXPECT_EQ(get_kill_message_type(id), 3);
    EXPECT_NE(world->base.flags & OBJ_ATTACHED, 0u);

    const int32_t sharp = make(mover_);
    // :Sharp comes after :Smooth and must clear the bit 0x20 again. The message word is matched by
    // case, unlike the type name: civilian gives 0 where CIVILIAN gives 3.
    read_body(sharp, ":Smooth :Sharp :KillMessage civilian");
    EXPECT_EQ(world_data(sharp)->render_flags & 0x20u, 0u);
    EXPECT_EQ(get_kill_message_type(sharp), 0);
}

TEST_F(CommonTest, KillMessageWithoutAWordIsFatal) {
    const int32_t id = make(mover_);
    EXPECT_EXIT(read_body(id, ":KillMessage"), fatal_exit, "No kill message type for <Nothing>");
}

TEST_F(CommonTest, SoundKeysNoneAndGiven) {
    register_sounds();
    struct Case {
        const char* body;
        bool ambient;
        int16_t dead_start;
        bool dead;
    };
    // A cow has both sounds without asking, NONE takes away a default, and a TERMINAL has sounds
    // only if its body names them.
    const Case cases[] = {
        {":Type COW 0", true, 5, true},  // both defaults of a cow
        {":Type COW 0 :ambient_sound NONE :dead_sound NONE", false, 0, false},
        {":Type TERMINAL 0", false, 0, false},
        {":Type TERMINAL 0 :ambient_sound church.wav 10 500 :dead_sound boom.wav 3 90", true, 3, true},
    };
    for (const Case& c : cases) {
        const int32_t id = make(stander_);
        read_body(id, c.body);
        const CommonRecord* common = common_record(id);
        EXPECT_EQ(common->ambient != nullptr, c.ambient) << c.body;
        EXPECT_EQ(common->dead_sound != 0, c.dead) << c.body;
        // The start value is compared only where a dead sound exists.
        if (c.dead) {
            EXPECT_EQ(common->dead_start, c.dead_start) << c.body;
        }
    }
    const int32_t given = make(stander_);
    read_body(given, ":ambient_sound church.wav 10 500");
    // Both distances are turned from metres into units of 1024, so 10 and 500 become 10240 and
    // 512000. No :Type key is needed for the sound to be set.
    EXPECT_EQ(common_record(given)->ambient->attenuation_start, 10 * 1024);
    EXPECT_EQ(common_record(given)->ambient->attenuation_end, 500 * 1024);
}

TEST_F(CommonTest, ResetClearsTheRecordAndKeepsItsSounds) {
    const int32_t id = make(mover_);
    read_body(id, ":Type M1 1 :Importance 3 :Primary");
    send1(id, getsym("reset"));
    const CommonRecord* c = common_record(id);
    EXPECT_EQ(c->side, 0);
    EXPECT_EQ(c->type, 0);
    // -1 marks importance and threat as not yet looked up, so a query after the reset goes to the
    // table again instead of returning values of the old type.
    EXPECT_EQ(c->importance, -1);
    EXPECT_EQ(c->long_threat, -1);
    EXPECT_EQ(c->primary, 0);
    // The strength goes back to 1, not to 0, which reduce_strength treats as already destroyed.
    EXPECT_EQ(world_data(id)->saved_word, 1);
}

TEST_F(CommonTest, ObjListRowsByNameAndTheUnknownRowSkipped) {
    // Row "no_such" names no type: it must not overwrite row 0.
    EXPECT_EQ(obj_list_table[0].importance, 1);
    EXPECT_EQ(obj_list_table[0].weapons[0], 1);
    EXPECT_EQ(obj_list_table[0].weapons[1], -1);
    EXPECT_EQ(obj_list_table[57].importance, 7);
    int32_t first = 0, second = 0;
    get_attack_weapons(57, &first, &second);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
}

TEST_F(CommonTest, ImportanceAndThreatsAreCopiedOnFirstQuery) {
    const int32_t tank = make(mover_);
    read_body(tank, ":Type M1 1");
    // Reading the body does not fill the importance; the first get_importance copies it from the
    // row of type 57.
    EXPECT_EQ(common_record(tank)->importance, -1);
    EXPECT_EQ(get_importance(tank), 7);
    EXPECT_EQ(common_record(tank)->importance, 7);
    obj_list_table[57].importance = 99;  // the copy is kept
    EXPECT_EQ(get_importance(tank), 7);
    int32_t long_threat = 0, short_threat = 0;
    EXPECT_EQ(get_threat_levels(tank, &long_threat, &short_threat), 60);
    EXPECT_EQ(short_threat, 40);
    // The row is changed after the first threat query, so a second answer of 60 must come from the
    // object's own copy.
    obj_list_table[57].long_threat = 1;
    EXPECT_EQ(get_threat_levels(tank, &long_threat, &short_threat), 60);

    const int32_t plain = make(mover_);
    read_body(plain, ":Type TERMINAL 0");
    // A type without a row of its own has importance 0, and so has object 0.
    EXPECT_EQ(get_importance(plain), 0);
    EXPECT_EQ(get_importance(0), 0);
}

TEST_F(CommonTest, TableFileFaultsAreFatal) {
    struct Case {
        const char* file;
        const char* text;
        const char* message;
    };
    // Each file must open with its keyword. Rows are counted from 0 in the messages: the second
    // row of obj_list.dat is cut short and reported as object 1, while the unquoted T72 fails as
    // object 0.
    const Case cases[] = {
        {"obj_list.dat", "\"OBJECTS\" 0", "obj_list.dat incorrect format - couldn't find OBJECT_LIST"},
        {"obj_list.dat", "\"OBJECT_LIST\" 2 \"M1\" 1 2 3 \"GUN\" \"AA\" 4", "Error reading obj_list.dat object num 1"},
        {"grthreat.dat", "\"GR\" 0", "GR_THREAT_LIST.dat incorrect format - couldn't find GR_THREAT_LIST keyword"},
        {"grthreat.dat", "\"GR_THREAT_LIST\" 1 T72", "object num 0"},
    };
    for (const Case& c : cases) {
        write(std::string("data/") + c.file, c.text);
        EXPECT_EXIT(std::strcmp(c.file, "obj_list.dat") == 0 ? load_obj_list() : load_ground_threats(), fatal_exit,
                    c.message);
    }
    // The file left by the last case has to go, or the load would report its format instead of
    // failing to open it. The dots in the expected message match any character, so the path
    // separator is accepted as well.
    std::filesystem::remove(temp_.path() / "data" / "grthreat.dat");
    EXPECT_EXIT(load_ground_threats(), fatal_exit, "Couldn't open file data.grthreat.dat");
}

TEST_F(CommonTest, GroundThreatAgainstDistance) {
    struct Case {
        const char* type;
        int32_t metres, threat;
    };
    // The threat falls in steps with distance. For the M1 it is 30 at 500 m, 20 at 1500 m and 10
    // at 2500 m, and that last value still holds at 9000 m. For the T72 it drops to 0 by 1100 m.
    const Case cases[] = {{"M1", 500, 30},   {"M1", 0, 30},     {"M1", 2500, 10}, {"M1", 9000, 10},
                          {"M1", 1500, 20},  {"T72", 100, 50},  {"T72", 600, 25}, {"T72", 1100, 0}};
    for (const Case& c : cases) {
        const int32_t id = make(mover_);
        read_body(id, (std::string(":Type ") + c.type + " 1").c_str());
        // The query takes world units, hence the factor of 1024 on the metres.
        EXPECT_EQ(get_ground_threat(id, c.metres * 1024), c.threat) << c.type << " " << c.metres;
    }
    const int32_t t72 = make(mover_);
    read_body(t72, ":Type T72 1");
    EXPECT_EQ(get_ground_threat_extra(t72), 7);
}

TEST_F(CommonTest, ObtypeGroups) {
    struct Case {
        int32_t type, level;
        const char* group;
    };
    // Level 1 is the broad group, level 2 the narrower one and level 3 the type's own name: 57 is
    // GROUND_UNIT, TANK, M1. Types 36 and 37 lie on either side of the end of HELICOPTER, and a
    // type beyond the narrower groups answers with an end marker such as AIRCRAFT_END.
    const Case cases[] = {{29, 2, "HELICOPTER"},   {29, 1, "AIRCRAFT"},  {36, 2, "HELICOPTER"},
                          {37, 2, "AIRCRAFT_END"}, {37, 1, "AIRCRAFT"},  {3, 1, "AIM9L"},
                          {3, 2, "AIM9L"},         {57, 2, "TANK"},      {57, 1, "GROUND_UNIT"},
                          {38, 2, "GROUND_UNIT"},  {143, 2, "TARGET"},   {146, 2, "CULTURAL_END"},
                          {146, 1, "CULTURAL"},    {110, 2, "SEA_UNIT"}, {57, 3, "M1"},
                          {0, 1, "NO_TYPE"}};
    for (const Case& c : cases) EXPECT_STREQ(obtype_group(c.type, c.level), c.group) << c.type << "/" << c.level;
    // 146 is the highest number accepted above, so 147 and -1 are the first ones outside at either
    // end.
    EXPECT_EXIT(obtype_group(147, 1), fatal_exit, "invalid OBTYPE_NUM 147");
    EXPECT_EXIT(obtype_name(-1), fatal_exit, "invalid OBTYPE_NUM -1");
}

TEST_F(CommonTest, UnitOfTargettingType) {
    struct Case {
        int32_t type, targetting, result;
    };
    // The rows probe the edges of the ranges: targetting 17 takes 142 and 145 but neither 141 nor
    // 146, and 37 still counts for targetting 1 but no longer for 3.
    const Case cases[] = {{100, 18, 1}, {100, 4, 1}, {100, 11, 0}, {5, 0, 1},   {142, 17, 1},
                          {145, 17, 1}, {146, 17, 0}, {141, 17, 0}, {29, 3, 1}, {37, 1, 1}, {37, 3, 0}};
    for (const Case& c : cases) EXPECT_EQ(is_unit_of_type(c.type, c.targetting), c.result) << c.type << "/" << c.targetting;
    EXPECT_EQ(targetting_type_by_name("artillery"), 18);
    // An unknown name is answered with 0 and is not fatal, whereas a targetting number beyond the
    // last one, 19, ends the program.
    EXPECT_EQ(targetting_type_by_name("nothing"), 0);
    EXPECT_EXIT(is_unit_of_type(1, 19), fatal_exit, "unexpected Targetting_type in is_unit_of_type <19>");
}

TEST_F(CommonTest, ReduceStrength) {
    const int32_t id = make(stander_);
    read_body(id, ":Strength 10");
    const int32_t other = make(mover_);
    // An object cannot weaken itself: with the same id on both sides the strength stays 10.
    EXPECT_EQ(reduce_strength(id, id, 5), 0);
    EXPECT_EQ(world_data(id)->saved_word, 10);
    EXPECT_EQ(reduce_strength(id, other, 4), 0);
    // 10 - 4 leaves 6, and 9 takes that to 0 rather than -3. The answer is 1 on the blow that uses
    // up the strength and 0 on the next, so the destruction is reported once.
    EXPECT_EQ(reduce_strength(id, other, 9), 1);
    EXPECT_EQ(world_data(id)->saved_word, 0);
    EXPECT_EQ(reduce_strength(id, other, 9), 0);
}

TEST_F(CommonTest, CommonStateRoundTrip) {
    const int32_t id = make(mover_);
    // Type, side and a render flag are set to values a new object lacks, so the copy can have them
    // only from the file.
    read_body(id, ":Type M1 1 :Smooth");
    FileHandle* out = sfopen(data_path, "state.txt", "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), id);
    sfclose(out);
    const int32_t copy = make(mover_);
    FileHandle* in = sfopen(data_path, "state.txt", "r");
    char class_name[32];
    ASSERT_EQ(sfread_token(in, class_name, sizeof class_name), 1);  // the loader's caller reads it
    EXPECT_EQ(send2(copy, getsym("load_state"), reinterpret_cast<intptr_t>(in)), copy);
    sfclose(in);
    EXPECT_EQ(get_obtype(copy), 57);
    EXPECT_EQ(get_side(copy), 1);
    EXPECT_EQ(world_data(copy)->render_flags, world_data(id)->render_flags);
}

TEST_F(CommonTest, WidgetInstallationFaults) {
    // The class is tested for null before its name is used; the pattern leaves the source line
    // number in the message open.
    EXPECT_EXIT(add_common_widget(nullptr, 0), fatal_exit, "Unable to setup widget at Sim.Common:[0-9]+: class is NULL");
    EXPECT_EXIT(add_common_widget(mover_, 0), fatal_exit, "Unique name COMMON already assigned in Mover");
    // A class straight below class_base has no World part, which the widget needs, so its
    // installation must be refused.
    ClassRecord* plain = create_class(sizeof(ClassRecord), "Plain", sizeof(BaseData), class_base);
    EXPECT_EXIT(add_common_widget(plain, 0), fatal_exit, "Class Plain must be descended from World to use common widget");
}

}  // namespace
