// "eniheli.dat" and the ".eni" route files: what they give, every refusal
// with its text, and the state copy read back alike.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "eniheli_fixture.h"

namespace {

using namespace eniheli_test;

using EniheliTypesTest = EniheliFixture;

// Takes the rows by value, so the caller's list stays as it was. The nth row with this label,
// counted from 0, gets the new value, which goes in as given, so a string needs its own quotes. If
// no such row exists, the rows come back unchanged.
std::vector<Row> with(std::vector<Row> rows, const std::string& label, const std::string& value, int nth = 0) {
    // The count drops on a matching label alone, because && skips nth-- otherwise. With nth = 1
    // the first match compares 1 and leaves 0, the second compares 0 and is replaced, and later
    // matches see a negative count.
    for (Row& r : rows)
        if (r.first == label && nth-- == 0) r.second = value;
    return rows;
}

// Two types are read from one text: the demo rows as they stand, and a copy under another name
// whose second weapon slot is emptied. The first shows the value in each field, the second the
// empty slot and the name lookup.
TEST_F(EniheliTypesTest, TheDemoRowsGiveEveryField) {
    std::vector<Row> unarmed = with(type_rows("LONGNAMED_TYPE"), "Weapon System Name(Enter 'None' if not wanted):", "\"None\"", 1);
    // Takes out the third-last and second-last rows and keeps the last one. Left in, those two
    // would stand where the reader expects the row that follows an empty slot.
    unarmed.erase(unarmed.end() - 3, unarmed.end() - 1);  // nothing more is read for an empty slot
    read_types(types_text({type_rows(), unarmed}));
    ASSERT_EQ(eniheli_types().size(), 2u);
    const EniheliType& t = *find_eniheli_type("GUNSHIP");
    EXPECT_EQ(t.category, obtype_by_name("HELICOPTER"));
    EXPECT_EQ(t.strength, 300);
    EXPECT_EQ(t.shape, "body.fsd");
    EXPECT_EQ(t.dead_shape, "wreck.fsd");
    EXPECT_EQ(t.shadow, "shad.fsd");
    EXPECT_EQ(t.rotor_shape[0], "rotor.fsd");
    EXPECT_EQ(t.rotor_offset[1], (std::array<int32_t, 3>{450, 2200, -10200}));
    EXPECT_EQ(t.rotor_is_tail, (std::array<int32_t, 2>{0, 1}));
    EXPECT_EQ(t.guidance, 0);
    // These are indexes into the loaded weapon systems, so 0 is a real system and an empty slot
    // has to be -1, as the second type shows below.
    EXPECT_EQ(t.weapon_system, (std::array<int32_t, 2>{0, 2}));
    EXPECT_EQ(t.min_range, (std::array<int32_t, 2>{100 * M, 800 * M}));
    EXPECT_EQ(t.ammunition, (std::array<int32_t, 2>{-1, 2}));
    EXPECT_EQ(t.flier_type, "GUNSHIP");
    EXPECT_EQ(t.centre_height, 1500);
    EXPECT_EQ(t.landed_pitch, 3 * 182);
    // Names of any length, compared whole; "None" empties the slot.
    const EniheliType* long_named = find_eniheli_type("LONGNAMED_TYPE");
    // Stops the test here when the name is not found, since the next line reads through the
    // pointer.
    ASSERT_NE(long_named, nullptr);
    EXPECT_EQ(long_named->weapon_system[1], -1);
    // A leading part of a stored name is no match, and on the next line neither is the same name
    // in another case.
    EXPECT_EQ(find_eniheli_type("LONGNAMED"), nullptr);
    EXPECT_EQ(find_eniheli_type("gunship"), nullptr);
}

TEST_F(EniheliTypesTest, NoneIsTheOnlyEmptySlot) {
    // "none" is a weapon system's name like any other.
    read_types(types_text({with(type_rows(), "Weapon System Name(Enter 'None' if not wanted):", "\"none\"")}));
    // Index 4 instead of -1 shows that the lower-case spelling went through the ordinary lookup by
    // name. The replaced row is the first slot's, since nth defaults to 0.
    EXPECT_EQ(find_eniheli_type("GUNSHIP")->weapon_system[0], 4);
}

// EXPECT_EXIT runs its statement in a child process, so a refused read ends the child and leaves
// the lists of this process untouched. That lets many refusals follow one another in one test.
TEST_F(EniheliTypesTest, MalformedTypesStopWithTheirText) {
    struct Case {
        const char* what;
        std::string text;
        // A regular expression looked for in the child's error output, not the whole text.
        // Parentheses that belong to the message therefore carry a backslash, as in
        // "Strength\\(kp\\)".
        const char* message;
    };
    // The texts start from rows that read well and spoil one thing, so the message can be traced
    // to that change. The last one is written out by hand: it announces one type but numbers it 2,
    // where the reader wants 1.
    const Case cases[] = {
        {"a name used twice", types_text({type_rows(), type_rows()}), "Used <GUNSHIP> more than once for Eniheli Type"},
        {"a negative centre height", types_text({with(type_rows(), "Height Of Centre(mm):", "-1")}),
         "Invalid Height Of Centre for GUNSHIP"},
        {"neither Yes nor No", types_text({with(type_rows(), "Is Rotor 2 Tail?(Yes/No):", "\"yes\"")}),
         "Is Tail should be Yes or No, not <yes>,in eniheli.dat"},
        {"an unknown guidance system", types_text({with(type_rows(), "Guidance System Name(as in guide.dat):", "\"eye\"")}),
         "get_guidance_system <eye>"},
        {"a wrong label", types_text({with(type_rows(), "Strength(kp):", "\"x\"")}), "No number after <Strength\\(kp\\):>"},
        {"a missing label", "\"Eniheli Type Data File v1\"\n\"Number Of Eniheli Types:\" 1\n\"Eniheli Type 2\"\n",
         "Found <Eniheli Type 2> not <Eniheli Type 1> when reading file <eniheli.dat>"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(read_types(c.text), fatal_exit, c.message) << c.what;
    // The list has to be empty here, or the reader would stop on the list that is still loaded
    // before it came to the missing file. Two lines down the types are read again on purpose, to
    // bring about that other refusal.
    free_eniheli_types();
    std::filesystem::remove(temp_.path() / "data" / "eniheli.dat");
    EXPECT_EXIT(read_eniheli_data(), fatal_exit, "Unable to open eniheli.dat data file");
    read_types(types_text({type_rows()}));
    EXPECT_EXIT(read_eniheli_data(), fatal_exit, "eniheli_details not a NULL list at start of read_eniheli_data");
}

TEST_F(EniheliTypesTest, TheShippedTypesRead) {
    const std::string shipped = std::string(VORTAK_SOURCE_DIR) + "/data/data/eniheli.dat";
    std::ifstream in(shipped);
    ASSERT_TRUE(in.good()) << shipped;
    // The stream iterators take the bytes as they are, blanks and line ends included. The loop
    // below changes the first occurrence of each name, with its quotes, so a longer name that
    // merely contains it is left alone. A name absent from the file would make replace throw
    // std::out_of_range and fail the test.
    std::string text(std::istreambuf_iterator<char>(in), {});
    // The fixture's systems stand in for the shipped ones.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"enisight\"", "\"sight\""},
                                   {"\"enigun\"", "\"gun\""}, {"\"enimsl\"", "\"guided\""}})
        text.replace(text.find(from), from.size(), to);
    read_types(text);
    const EniheliType* t = find_eniheli_type("GUNSHIP");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ammunition, (std::array<int32_t, 2>{-1, 2}));
    EXPECT_EQ(t->flier_type, "GUNSHIP");
    // Its shapes are the ones shapetool makes: every part is there.
    const int32_t id = heli(0, 0);
    for (int part = 0; part < 3; ++part) EXPECT_NE(e(id).body.parts.part[part].shape, nullptr) << part;
    EXPECT_STREQ(e(id).data_widget.dead_shape, "gunshpd.fsd");
    EXPECT_GT(world_data(id)->radius, 3 * M) << "the body's extents";
}

// Group 1 has two points, group 2 is present but empty, and the third group is not in the file.
// The last two differ in has_route, not in the length of their routes.
TEST_F(EniheliTypesTest, RoutesGiveTheirPointsAndFormations) {
    read_routes(routes_text({group_text(1, {{1000, 2000, 50, 20, 10, "OFF"}, {3000, 4000, 80, 30, 0, "ON"}}),
                             group_text(2, {})}));
    EXPECT_EQ(eniheli_group_count(), 2);
    // Groups are numbered from 1 in the file and from 0 here, so index 0 is group 1.
    const EniheliGroup& g = eniheli_group(0);
    ASSERT_EQ(g.route.size(), 2u);
    const EniheliAcp& p = g.route[0];
    // The values of a point come as x, z, height, speed, wait and attack mode. Positions and
    // height are scaled by M, a speed of 20 is stored as 100 (times 5), and a wait of 10 as 1000
    // (times 100). OFF becomes 0 and ON becomes 1.
    EXPECT_EQ(p.x, 1000 * M);
    EXPECT_EQ(p.z, 2000 * M);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.height, 50 * M);
    EXPECT_EQ(p.speed, 100);
    EXPECT_EQ(p.wait, 1000);
    EXPECT_EQ(p.attack, 0);
    // Points are numbered from 1, although the route is indexed from 0.
    EXPECT_EQ(p.number, 1);
    EXPECT_EQ(g.route[1].attack, 1);
    EXPECT_EQ(g.formation[0], (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(g.formation[1], (std::array<int32_t, 3>{90, 30, 0}));
    EXPECT_EQ(g.formation[5], (std::array<int32_t, 3>{180, 90, 0}));
    EXPECT_TRUE(eniheli_group(1).has_route);
    EXPECT_TRUE(eniheli_group(1).route.empty());
    EXPECT_FALSE(eniheli_group(2).has_route);
    // Reading again starts over: no group is left over.
    read_routes(routes_text({}));
    // The index may run up to ENIHELI_GROUPS even when the count is 0; the entries past the count
    // simply report no route.
    EXPECT_EQ(eniheli_group_count(), 0);
    for (int32_t i = 0; i < ENIHELI_GROUPS; ++i) EXPECT_FALSE(eniheli_group(i).has_route) << i;
}

TEST_F(EniheliTypesTest, MalformedRoutesStopWithTheirText) {
    // The seven group texts are empty, so the number of groups alone must bring the refusal.
    const std::string seven = routes_text(std::vector<std::string>(7, ""));
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // The two range cases sit just past the limit. A wait of 21474837 times 100 is 2147483700,
    // above the 32-bit maximum of 2147483647, while 21474836 would still fit. Likewise 2097152 is
    // the first whole number to overflow when multiplied by 1024.
    const Case cases[] = {
        {"seven groups", seven, "Can only have 6 groups"},
        {"speed 0", routes_text({group_text(1, {{1, 2, 3, 0, 0, "ON"}})}),
         "Cannot have speed 0 in acp data <T.eni> for acp <1>"},
        {"lower case on", routes_text({group_text(1, {{1, 2, 3, 4, 0, "on"}})}),
         "Attack mode should be ON or OFF, not <on>"},
        {"lower case off", routes_text({group_text(1, {{1, 2, 3, 4, 0, "off"}})}),
         "Attack mode should be ON or OFF, not <off>"},
        {"a position beyond 32 bits in world units", routes_text({group_text(1, {{2097152, 2, 3, 4, 0, "ON"}})}),
         "Value <2097152> after <Pos \\(x,z\\):> out of range in T.eni"},
        {"a wait beyond 32 bits in centiseconds", routes_text({group_text(1, {{1, 2, 3, 4, 21474837, "ON"}})}),
         "Value <21474837> after <Wait Time:> out of range in T.eni"},
        {"a wrong header", "\"Eniheli ACP data: Version 2\"\n",
         "Found <Eniheli ACP data: Version 2> not <Eniheli ACP data: Version 1> when reading file <T.eni>"},
    };
    for (const Case& c : cases) EXPECT_EXIT(read_routes(c.text), fatal_exit, c.message) << c.what;
    EXPECT_EXIT(init_eniheli_acps("none.eni", data_path, nullptr), fatal_exit,
                "init_eniheli_acps: unable to open file <none.eni>");
}

// Reading a route with a path as third argument also writes "acps.eni" there. This test reads that
// copy back and compares it with the groups of the first reading, so the scaled values must
// survive being written out and scaled again.
TEST_F(EniheliTypesTest, TheStateCopyReadsBackAlike) {
    // The values are picked to show losses: a negative x, a speed of 31 that is no round number, a
    // second group with its own formation, and a third with no points at all.
    const std::string text = routes_text({group_text(1, {{1000, 2000, 50, 20, 10, "OFF"}, {-3000, 4000, 80, 31, 0, "ON"}}),
                                          group_text(2, {{5, 6, 7, 8, 9, "ON"}}, {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}),
                                          group_text(3, {})});
    write("data/T.eni", text);
    std::filesystem::create_directories(temp_.path() / "camp");
    FilePath* camp = fileio_new_path("camp", root_);
    init_eniheli_acps("T.eni", data_path, camp);
    // The groups are copied out, because the second reading fills the same store that
    // eniheli_group refers to. Kept references would compare the new data with itself.
    std::vector<EniheliGroup> first;
    for (int32_t g = 0; g < 3; ++g) first.push_back(eniheli_group(g));
    ASSERT_TRUE(std::filesystem::exists(temp_.path() / "camp" / "acps.eni"));
    read_eniheli_acps("acps.eni", camp);
    ASSERT_EQ(eniheli_group_count(), 3);
    for (int32_t g = 0; g < 3; ++g) {
        const EniheliGroup& again = eniheli_group(g);
        // An ASSERT, since the loop below indexes both routes with the same k and must not run
        // past the shorter one.
        ASSERT_EQ(again.route.size(), first[static_cast<size_t>(g)].route.size()) << g;
        for (size_t k = 0; k < again.route.size(); ++k) {
            const EniheliAcp &a = again.route[k], &b = first[static_cast<size_t>(g)].route[k];
            // std::tie compares the seven fields in one go, without copying them. The field y is
            // not among them.
            EXPECT_EQ(std::tie(a.x, a.z, a.height, a.speed, a.wait, a.attack, a.number),
                      std::tie(b.x, b.z, b.height, b.speed, b.wait, b.attack, b.number))
                << g << " " << k;
        }
        EXPECT_EQ(again.formation, first[static_cast<size_t>(g)].formation) << g;
    }
    fileio_free_path(camp);
}

// The helicopter made with third argument 1 shows up in the group at index 0. Reading the routes
// again must set the count back to 0 and clear the member entry too, or the group would keep the
// id of an object from the earlier reading.
TEST_F(EniheliTypesTest, InitEmptiesTheMembers) {
    read_types(types_text({type_rows()}));
    read_routes(routes_text({group_text(1, {{1, 2, 3, 4, 0, "ON"}})}));
    heli(0, 0, 1);
    EXPECT_EQ(eniheli_group(0).member_count, 1);
    read_routes(routes_text({group_text(1, {{1, 2, 3, 4, 0, "ON"}})}));
    EXPECT_EQ(eniheli_group(0).member_count, 0);
    EXPECT_EQ(eniheli_group(0).members[0], 0);
}

}  // namespace
