// The guidance and ground weapon-system tables: their readers, lookups and
// the game's own files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "sim/weapons/ground_weapon_fixture.h"

namespace {

using namespace ground_weapon_test;

using WeaponTablesTest = GroundWeaponFixture;

// Two rows with different numbers in neighbouring columns, so that a swapped column shows up. The
// comment line before the count must be skipped by the reader.
constexpr const char* GOOD_GUIDE =
    "# a comment\n2\n"
    "\"GSYS\" \"eye\"   1  2 4  3 5  6 7  1  3000 12  5  0   \"MANUAL\"\n"
    "\"GSYS\" \"radar\" 2  1 1  1 1  1 1  0  6000  0  8 300  \"RADAR\"\n";

// Times given in seconds are stored in centiseconds and distances in 1024ths of a metre: a scan of
// 1 becomes 100, a range of 3000 becomes 3072000. The night flag and the radar value are kept as
// written.
TEST_F(WeaponTablesTest, GuidanceFileScalesEveryValue) {
    write("data/g.dat", GOOD_GUIDE);
    ASSERT_EQ(setup_guidance_systems("g.dat"), 1);
    ASSERT_EQ(guidance_table.size(), 2u);
    const GuidanceSystem& g = guidance_table[0];
    EXPECT_STREQ(g.name, "eye");
    EXPECT_EQ(g.scan_interval, 100);
    EXPECT_EQ(g.acquire[0], 200);
    EXPECT_EQ(g.acquire[1], 400);
    EXPECT_EQ(g.track[0], 300);
    EXPECT_EQ(g.track[1], 500);
    EXPECT_EQ(g.launch[0], 600);
    EXPECT_EQ(g.launch[1], 700);
    EXPECT_EQ(g.night, 1);
    EXPECT_EQ(g.range, 3000 * 1024);
    EXPECT_EQ(g.elevation, 12 * 1024);
    EXPECT_EQ(g.suppression, 500);
    EXPECT_EQ(g.technology, TECH_MANUAL);
    // The last word of a row picks the technology, and the word must match in upper case; the
    // system's own name is a separate string.
    EXPECT_EQ(guidance_table[1].technology, TECH_RADAR);
    EXPECT_EQ(guidance_table[1].radar, 300);
    EXPECT_EQ(get_guidance_system("radar"), 1);
    // Names match by case. The second row is called radar, and RADAR is just its technology word,
    // so this lookup stops the program instead of returning an index.
    EXPECT_EXIT(get_guidance_system("RADAR"), fatal_exit, "failed get_guidance_system <RADAR> ");
}

// The reader does not skip a bad row: it stops the program and puts the word or row name it had
// reached into the message. When the rows run out before the count, no word was read and the
// brackets are empty.
TEST_F(WeaponTablesTest, MalformedGuidanceFilesStopWithTheirMessage) {
    // Each case breaks one thing in an otherwise good row. The range case is about scaling:
    // 3000000 fits in 32 bits, but 3000000 * 1024 = 3072000000 is past the limit of 2147483647.
    struct Case {
        const char* what;
        const char* text;
        const char* message;
    } cases[] = {
        {"unquoted GSYS", "1\nGSYS \"eye\" 1 2 4 3 5 6 7 1 3000 12 5 0 \"MANUAL\"\n", "file_read_guidance prob <GSYS>"},
        {"another word", "1\n\"SYS\" \"eye\" 1 2 4 3 5 6 7 1 3000 12 5 0 \"MANUAL\"\n", "file_read_guidance prob <SYS>"},
        {"unknown technology", "1\n\"GSYS\" \"eye\" 1 2 4 3 5 6 7 1 3000 12 5 0 \"SONAR\"\n",
         "file_read_guidance prob type <SONAR>"},
        {"technology in the wrong case", "1\n\"GSYS\" \"eye\" 1 2 4 3 5 6 7 1 3000 12 5 0 \"radar\"\n",
         "file_read_guidance prob type <radar>"},
        {"a short row", "1\n\"GSYS\" \"eye\" 1 2 4 3 5 \"MANUAL\"\n", "file_read_guidance prob <eye>"},
        {"a range beyond 32 bits", "1\n\"GSYS\" \"eye\" 1 2 4 3 5 6 7 1 3000000 12 5 0 \"MANUAL\"\n",
         "file_read_guidance prob <eye>"},
        {"fewer rows than the count", "2\n\"GSYS\" \"eye\" 1 2 4 3 5 6 7 1 3000 12 5 0 \"MANUAL\"\n",
         "file_read_guidance prob <>"},
        {"a negative count", "-1\n", "setup_guidance_systems: unable to allocate guidance_table"},
        {"no count", "\"GSYS\"\n", "setup_guidance_systems: unable to allocate guidance_table"},
    };
    // Every exit happens in a child process, so a failed load leaves no half-read table behind for
    // the next case.
    for (const Case& c : cases) {
        write("data/g.dat", c.text);
        EXPECT_EXIT(setup_guidance_systems("g.dat"), fatal_exit, c.message) << c.what;
    }
    // A file that cannot be opened has a message of its own, apart from those for bad contents.
    EXPECT_EXIT(setup_guidance_systems("missing.dat"), fatal_exit, "setup_guidance_systems failed <missing.dat> sfopen");
}

// A system row names a weapon, and the loader copies type, damage, speed and lifetime from that
// weapon's row. The fire rate and the fire routine are worked out at load time.
TEST_F(WeaponTablesTest, WeaponSystemFileDerivesFromTheWeaponRow) {
    write("data/w.dat",
          "# systems\n\n3\n"
          "\"gun\" \"Round\" 1500 -10 1000 10 10 4 1 5 15\n"
          "\"dud\" \"Nothing\" 1500 -10 1000 10 10 4 0 5 15\n"
          "\"arty\" \"Shell\" 8000 -10 50 3 300 20 0 0 60\n");
    ASSERT_EQ(setup_gr_weapon_systems("w.dat"), 1);
    ASSERT_EQ(gr_weapon_table.size(), 3u);
    const GrWeaponSystem& g = gr_weapon_table[0];
    EXPECT_EQ(g.weapon_index, 1);
    EXPECT_EQ(g.weapon_type, 1);
    EXPECT_EQ(g.max_range, 1500 * 1024);
    EXPECT_EQ(g.lower_bound, -10 * 1024);
    EXPECT_EQ(g.upper_bound, 1000 * 1024);
    EXPECT_EQ(g.burst, 10);
    EXPECT_EQ(g.interval, 10);
    // Reload is written in seconds and stored in centiseconds, 4 to 400, while the interval is
    // taken as it stands.
    EXPECT_EQ(g.reload, 400);
    EXPECT_EQ(g.aim_at_ground, 1);
    EXPECT_EQ(g.accuracy[0], 5);
    EXPECT_EQ(g.accuracy[1], 15);
    // Rounds per 1000 cs over a whole cycle of one burst and one reload: 10 rounds in 400 + 10 *
    // 10 = 500 cs give 20.
    EXPECT_EQ(g.fire_rate, 10 * 1000 / (400 + 10 * 10));
    EXPECT_EQ(g.damage, 2);
    EXPECT_EQ(g.muzzle_speed, 1000);
    EXPECT_EQ(g.lifetime, 300);
    EXPECT_EQ(g.fire, GrFireRoutine::gun);
    const GrWeaponSystem& dud = gr_weapon_table[1];
    EXPECT_EQ(dud.fire, GrFireRoutine::none);
    // The dud row has the same numbers as the gun in the file, so the zeros come from the missing
    // weapon and not from its columns.
    for (int32_t v : {dud.burst, dud.max_range, dud.lower_bound, dud.fire_rate, dud.lifetime, dud.muzzle_speed,
                      dud.damage})
        EXPECT_EQ(v, 0) << "no weapon: nothing to fire";
    EXPECT_EQ(gr_weapon_table[2].fire, GrFireRoutine::artillery);
    EXPECT_EQ(gr_weapon_table[2].damage, 50);
    EXPECT_EQ(get_gr_weapon_system("arty"), 2);
    EXPECT_EXIT(get_gr_weapon_system("Arty"), fatal_exit, "failed get_gr_weapon_system <Arty> ");
}

// The array is indexed by weapon type, 0 to 9. Types 0, 5 and 7 have no routine, so a system with
// such a weapon loads without error but has nothing to fire.
TEST_F(WeaponTablesTest, FireRoutineFollowsTheWeaponType) {
    const GrFireRoutine by_type[10] = {GrFireRoutine::none,   GrFireRoutine::gun,    GrFireRoutine::gun,
                                       GrFireRoutine::rocket, GrFireRoutine::gun,    GrFireRoutine::none,
                                       GrFireRoutine::rocket, GrFireRoutine::none,   GrFireRoutine::guided,
                                       GrFireRoutine::artillery};
    for (int32_t type = 0; type < 10; ++type) {
        // The routine is chosen when the file is read, so the type has to be changed before each
        // load. Row 1 is the one the file calls Round.
        weapon_data[1].type = type;
        write("data/w.dat", "1\n\"s\" \"Round\" 100 0 100 1 10 1 0 1 1\n");
        ASSERT_EQ(setup_gr_weapon_systems("w.dat"), 1);
        // Index 0 holds the new system on every pass because a load replaces the table instead of
        // adding to it.
        EXPECT_EQ(gr_weapon_table[0].fire, by_type[type]) << "type " << type;
    }
}

TEST_F(WeaponTablesTest, MalformedWeaponSystemFilesStopWithTheirMessage) {
    // The row has to exist under a name the file can use, or the lookup would fail first and the
    // check on the type, here 12, would never be reached.
    weapon_data.push_back(row("Odd", 12, 100, 1));
    // With a burst of 5 and both interval and reload at 0, the cycle is 0 + 5 * 0 = 0 and the fire
    // rate would divide by it, so the loader stops first.
    struct Case {
        const char* what;
        const char* text;
        const char* message;
    } cases[] = {
        {"unknown weapon", "1\n\"s\" \"Laser\" 100 0 100 1 10 1 0 1 1\n", "weapon type not recognised <Laser>"},
        {"weapon name in the wrong case", "1\n\"s\" \"round\" 100 0 100 1 10 1 0 1 1\n",
         "weapon type not recognised <round>"},
        {"no reload and no interval", "1\n\"s\" \"Round\" 100 0 100 5 0 0 0 1 1\n", "no reload time gr weap"},
        {"a weapon type above 9", "1\n\"s\" \"Odd\" 100 0 100 1 10 1 0 1 1\n",
         "fr illegal weapon type for Gr_weapon <12>"},
        {"a short row", "1\n\"s\" \"Round\" 100 0 100\n", "file_read_gr_weapon prob <s>"},
        {"no count line", "# only a comment\n", "setup_gr_weapon_systems: unable to allocate gr_weapon_table"},
        {"a count that is no number", "many\n", "setup_gr_weapon_systems: unable to allocate gr_weapon_table"},
    };
    for (const Case& c : cases) {
        write("data/w.dat", c.text);
        EXPECT_EXIT(setup_gr_weapon_systems("w.dat"), fatal_exit, c.message) << c.what;
    }
    EXPECT_EXIT(setup_gr_weapon_systems("missing.dat"), fatal_exit, "setup_gr_weapons failed <missing.dat> sfopen");
    // With no weapon the burst and interval do not matter.
    write("data/w.dat", "1\n\"s\" \"Nothing\" 100 0 100 5 0 0 0 1 1\n");
    // The same 5, 0 and 0 that are fatal for Round load here, since no fire rate is worked out
    // without a weapon.
    EXPECT_EQ(setup_gr_weapon_systems("w.dat"), 1);
}

// Reads a data file from the source tree into a string. A file that cannot be opened gives an
// empty string, and the failure then shows up in the reader the text is passed to.
std::string source_file(const char* name) {
    std::ifstream in(std::string(VORTAK_SOURCE_DIR) + "/data/data/" + name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The game's own files read over the stand-in weapon rows, which carry the
// names the files use; the harder file aims finer, system by system.
TEST_F(WeaponTablesTest, TheGamesFilesReadWhole) {
    write("data/weaponry.dat", source_file("weaponry.dat"));
    // This must come before the system files are set up, because their rows are matched by name
    // against the weapons loaded at that moment.
    read_weaponry();  // the rows the ground weapon tables name
    write("data/guide.dat", source_file("guide.dat"));
    ASSERT_EQ(setup_guidance_systems("guide.dat"), 1);
    const GuidanceSystem& cpg = guidance_table[static_cast<size_t>(get_guidance_system("vkcpg"))];
    EXPECT_EQ(cpg.night, 1);
    EXPECT_EQ(cpg.technology, TECH_MANUAL) << "a manual sight tests range and line of sight";
    // The call is the whole check: an unknown name stops the program, so returning at all means
    // the system exists.
    get_guidance_system("manguide");
    bool radar = false;
    for (const GuidanceSystem& g : guidance_table) radar = radar || g.technology == TECH_RADAR;
    EXPECT_TRUE(radar);

    // Keeps the first file's table, since loading the second file replaces the global one.
    std::vector<GrWeaponSystem> normal;
    for (const char* name : {"wattrib.dat", "wattribh.dat"}) {
        write(std::string("data/") + name, source_file(name));
        ASSERT_EQ(setup_gr_weapon_systems(name), 1) << name;
        EXPECT_EQ(gr_weapon_table[static_cast<size_t>(get_gr_weapon_system("artillery"))].fire,
                  GrFireRoutine::artillery);
        EXPECT_EQ(gr_weapon_table[static_cast<size_t>(get_gr_weapon_system("mangun"))].fire, GrFireRoutine::gun);
        EXPECT_EQ(gr_weapon_table[static_cast<size_t>(get_gr_weapon_system("rocketlauncher"))].fire,
                  GrFireRoutine::rocket);
        if (normal.empty()) {
            normal = gr_weapon_table;
            continue;
        }
        // The sizes must agree before the loop, which uses one index for both tables.
        ASSERT_EQ(gr_weapon_table.size(), normal.size());
        for (size_t i = 0; i < normal.size(); ++i) {
            EXPECT_STREQ(gr_weapon_table[i].name, normal[i].name);
            // Smaller numbers mean finer aim. The comparison is strict, so a system with the same
            // accuracy in both files fails, and its name is printed.
            EXPECT_LT(gr_weapon_table[i].accuracy[0], normal[i].accuracy[0]) << normal[i].name;
            EXPECT_LT(gr_weapon_table[i].accuracy[1], normal[i].accuracy[1]) << normal[i].name;
        }
    }
}

}  // namespace
