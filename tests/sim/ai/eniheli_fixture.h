// Shared by the enemy helicopter tests: the ground weapon fixture (a
// scanning threat model, the "gun" and "guided" systems, the "sight"
// guidance), one flight type, small shapes, a flat terrain window, the
// class, and the texts of "eniheli.dat" and ".eni" files made in the test
// (any value after a label replaced).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "../heli/flier_fixture.h"
#include "../weapons/ground_weapon_fixture.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/scene/shape.h"
#include "sim/ai/eniheli.h"
#include "sim/ai/eniheli_local.h"
#include "support/files.h"
#include "support/shape_files.h"
#include "tools/shapetool/gunship_shapes.h"

namespace eniheli_test {

using namespace ground_weapon_test;
using Row = std::pair<std::string, std::string>;
// World units in one metre. Tests write metres times M, so 8 m is 8192 and 20 m is 20480.
inline constexpr int32_t M = 1024;

// One type's rows after its number, as the demo type has them (with the
// fixture's systems).
inline std::vector<Row> type_rows(const std::string& name = "GUNSHIP") {
    // String values carry their own quotes here while numbers stay bare, so a replaced string
    // value needs its quotes too. The GUN and MISSILE blocks repeat the same three labels, so a
    // search by label alone finds the gun's row first.
    return {{"Name Of Eniheli Type(Max 8 chars):", "\"" + name + "\""},
            {"Catagory Of Eniheli:", "\"HELICOPTER\""},
            {"Strength(kp):", "300"},
            {"Shape:", "\"body.fsd\""},
            {"Height Of Centre(mm):", "1500"},
            {"Landed Backward Pitch Angle(degs):", "3"},
            {"Dead Shape:", "\"wreck.fsd\""},
            {"Shadow:", "\"shad.fsd\""},
            {"Rotor 1 Shape Name('NONE' if not got):", "\"rotor.fsd\""},
            {"Rotor 1 x,y,z Offsets(mm):", "0 2400 -600"},
            {"Is Rotor 1 Tail?(Yes/No):", "\"No\""},
            {"Rotor 2 Shape Name('NONE' if not got):", "\"tail.fsd\""},
            {"Rotor 2 x,y,z Offsets(mm):", "450 2200 -10200"},
            {"Is Rotor 2 Tail?(Yes/No):", "\"Yes\""},
            {"Guidance System Name(as in guide.dat):", "\"sight\""},
            {"Weapons (Names as in wattrib.dat)", ""},
            {"GUN", ""},
            {"Weapon System Name(Enter 'None' if not wanted):", "\"gun\""},
            {"Min Range(m):", "100"},
            {"Num Ammo(-1 for unlimited):", "-1"},
            {"MISSILE", ""},
            {"Weapon System Name(Enter 'None' if not wanted):", "\"guided\""},
            {"Min Range(m):", "800"},
            {"Num Ammo(-1 for unlimited):", "2"},
            {"Auto Flier Type:", "\"GUNSHIP\""}};
}

// Only the label gets quotes here. A heading such as GUN has an empty value and comes out as its
// label and a space.
inline std::string rows_text(const std::vector<Row>& rows) {
    std::string s;
    for (const Row& r : rows) s += "\"" + r.first + "\" " + r.second + "\n";
    return s;
}

// The header's count comes from the vector and the blocks are numbered from 1, so the two agree
// for any number of types.
inline std::string types_text(const std::vector<std::vector<Row>>& types) {
    std::string s = "# types\n\"Eniheli Type Data File v1\"\n\"Number Of Eniheli Types:\" " +
                    std::to_string(types.size()) + "\n";
    for (size_t i = 0; i < types.size(); ++i)
        s += "\"Eniheli Type " + std::to_string(i + 1) + "\"\n" + rows_text(types[i]);
    return s;
}

// One route point in the file's units. The tests expect position and height to come out multiplied
// by M, a wait of 1 to become a timer of 100, and speed 20 to become 100. The attack word is held
// bare, because group_text puts the quotes round it.
struct Point {
    int x, z, height, speed, wait;
    std::string attack;
};

// A group's text: its points and formation (angle, distance of helicopters 2..6).
inline std::string group_text(int g, const std::vector<Point>& points,
                              const std::vector<std::pair<int, int>>& formation = {{90, 30}, {-90, 30}, {135, 60},
                                                                                   {-135, 60}, {180, 90}}) {
    // An empty list of points is allowed: the count is then 0 and the formation block still
    // follows.
    std::string s = "\"Group " + std::to_string(g) + " Info\"\n\"Num ACP's:\" " + std::to_string(points.size()) + "\n";
    for (size_t k = 0; k < points.size(); ++k) {
        const Point& p = points[k];
        s += "\"ACP " + std::to_string(k + 1) + ":\" \"Pos (x,z):\" " + std::to_string(p.x) + " " +
             std::to_string(p.z) + " \"Height:\" " + std::to_string(p.height) + " \"Speed:\" " +
             std::to_string(p.speed) + " \"Wait Time:\" " + std::to_string(p.wait) + " \"Attack Mode(ON/OFF):\" \"" +
             p.attack + "\"\n";
    }
    s += "\"Formation Info\"\n\"Heli 1\" \"Formation Leader - No Offsets Needed\"\n";
    // Helicopter h reads entry h - 2, so by default the third gets {-90, 30}. A formation passed
    // in needs at least five entries, because the index is not checked.
    for (int h = 2; h <= 6; ++h)
        s += "\"Heli " + std::to_string(h) + "\" \"Angle offset from Heli 1:\" " +
             std::to_string(formation[static_cast<size_t>(h - 2)].first) + " \"Distance from Heli 1:\" " +
             std::to_string(formation[static_cast<size_t>(h - 2)].second) + "\n";
    return s;
}

inline std::string routes_text(const std::vector<std::string>& groups) {
    // The count is the number of texts given, but the number inside each text was chosen in the
    // call to group_text, so the caller keeps the two in step.
    std::string s = "\"Eniheli ACP data: Version 1\"\n\"Number of eniheli groups:\" " + std::to_string(groups.size()) + "\n";
    for (const std::string& g : groups) s += g;
    return s;
}

// SetUp prepares what a helicopter needs before one is made, but reads no eniheli type and no
// route. A test therefore calls read_types before heli, and read_routes before it asks for a
// group.
class EniheliFixture : public GroundWeaponFixture {
protected:
    void SetUp() override {
        GroundWeaponFixture::SetUp();
        namespace fs = std::filesystem;
        fs::create_directories(temp_.path() / "shapes");
        for (const char* name : {"body.fsd", "wreck.fsd", "shad.fsd", "rotor.fsd", "tail.fsd", "genshad.fsd"})
            test_files::write_file(temp_.path() / "shapes" / name,
                                   shapekit::write_fsd(test_shapes::one_level(test_shapes::triangle_level(0, 2000))));
        // The demo gunship's own parts, as shapetool writes them.
        for (const shapekit::DemoFile& f : gunshipkit::gunship_shape_files())
            test_files::write_file(temp_.path() / "shapes" / f.name, f.bytes);
        shapes_ = fileio_new_path("shapes", root_);
        release_shapes();
        // The former directory is kept so that TearDown can put it back for other tests.
        saved_shape_dir_ = set_shape_dir(shapes_);
        free_heli_data();
        // The "Auto Flier Type" row of type_rows names this GUNSHIP, so the flier type is read
        // before any helicopter is made.
        write("data/new_heli.dat", flier_test::file_text({{"GUNSHIP", flier_test::type_rows()}}));
        new_read_heli_data();
        // The types, routes and targets live outside the fixture and would otherwise carry over
        // from one test to the next.
        free_eniheli_types();
        free_eniheli_acps();
        free_eniheli_targets();
        gr_weapon_table[0].max_range = 1500 * M;  // "gun"
        gr_weapon_table[2].max_range = 4000 * M;  // "guided"
        // A failed ASSERT leaves only this function, so the ground below would stay unset while a
        // derived SetUp still runs on.
        ASSERT_EQ(init_Eniheli_class(), 1);
        // The window is allocated only if there is none yet; its contents are filled afresh for
        // each test.
        if (terrain.window.heights == nullptr) alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
        terrain.gap = 100;
        // 100 m between samples: 100 * 1024.
        terrain.spacing = 102400;
        terrain.origin_x = terrain.origin_z = 0;
        for (int i = 0; i < 4; ++i) terrain.ring_sizes[i] = 12;
        for (int i = 0; i < WINDOW_SAMPLES * WINDOW_SAMPLES; ++i) terrain.window.heights[i] = 0;
        // The type array has one entry for each sixteen height samples, hence the smaller bound.
        for (int i = 0; i < WINDOW_SAMPLES * WINDOW_SAMPLES / 16; ++i) terrain.window.types[i] = 0;
        // The same step in two units: 20 ms is 2 hundredths of a second.
        frame_ms = 20;
        frame_delta = 2;
    }
    void TearDown() override {
        // The list is a ring that ends at its own head. The message has to go out while the
        // objects still exist, so this comes before kill_all_objects.
        for (ListNode* n = world_list()->next; n != world_list(); n = n->next)
            send1(static_cast<int32_t>(n->item), getsym("remove_from_avoidance_handler"));
        kill_all_objects();
        retired().push_back(class_eniheli);
        // Cleared so that no pointer to the retired class is left when the next SetUp calls
        // init_Eniheli_class.
        class_eniheli = nullptr;
        free_eniheli_types();
        free_eniheli_acps();
        free_eniheli_targets();
        free_heli_data();
        release_shapes();
        set_shape_dir(saved_shape_dir_);
        GroundWeaponFixture::TearDown();
    }
    void read_types(const std::string& text) {
        // The old types go first, so the new text replaces them instead of adding to them.
        free_eniheli_types();
        write("data/eniheli.dat", text);
        read_eniheli_data();
    }
    void read_routes(const std::string& text, const char* name = "T.eni") {
        write(std::string("data/") + name, text);
        init_eniheli_acps(name, data_path, nullptr);
    }
    // A helicopter of the type made as the world file makes one.
    int32_t heli(int32_t x, int32_t z, int32_t group = 0, const char* type = "GUNSHIP") {
        const int32_t position[3] = {x, 0, z};
        // The face point lies toward +z, which gives heading 0. The tests' expected trail points
        // and slots depend on that.
        const int32_t face[3] = {x, 0, z + 1000};
        const int32_t id = new_eniheli(type, position, face);
        EniheliData* e = eniheli_data(id);
        // Group numbers count from 1 as in the file, and 0 means no group; the join takes an index
        // from 0.
        if (e != nullptr && group > 0) eniheli_join_group(id, *e, group - 1);
        return id;
    }
    // There is no null check, so the id must belong to a living enemy helicopter.
    static EniheliData& e(int32_t id) { return *eniheli_data(id); }

    FilePath* shapes_ = nullptr;
    FilePath* saved_shape_dir_ = nullptr;
};

}  // namespace eniheli_test
