// The first area's demo data against the game that reads it: the terrain
// "terrain/co" (terrainmake --lake) loaded through the terrain module and
// classified by the helicopter's surface test of that area, its ground
// texture set (groundmake --area1) against the area's page tiling, and the
// worlds on it: the lake's shore and the weapons range with its targets
// and their shapes (shapetool range).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sim/heli/vortak.h"
#include "sim/objects/common.h"
#include "sim/common/game_setup.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/brownout.h"
#include "support/files.h"
#include "tools/groundmake/area1_ground.h"
#include "tools/shapetool/range_shapes.h"
#include "tools/terrainmake/lake_terrain.h"

namespace {

using terrain_files::LakeTerrain;

constexpr int32_t METRE = 1024;
constexpr int SURFACE_LAND = 0, SURFACE_WATER = 2;

// One object line of a world file: class, name, place (metres), heading
// (degrees), shape and the record's words.
struct WorldObject {
    std::string kind, name, shape;
    double x = 0, y = 0, z = 0, heading = 0;
    std::vector<std::string> words;
    std::string after(const std::string& key, int n = 1) const {
        for (size_t k = 0; k + static_cast<size_t>(n) < words.size(); ++k)
            if (words[k] == key) return words[k + static_cast<size_t>(n)];
        return "";
    }
};

std::vector<WorldObject> read_world(const std::string& name) {
    std::ifstream file(std::string(VORTAK_SOURCE_DIR) + "/data/mission/co/" + name);
    EXPECT_TRUE(file) << name;
    std::vector<WorldObject> objects;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        WorldObject o;
        double pitch = 0, roll = 0;
        if (!(in >> o.kind >> o.name >> o.x >> o.y >> o.z >> pitch >> o.heading >> roll >> o.shape)) continue;
        for (std::string w; in >> w;) o.words.push_back(w);
        objects.push_back(o);
    }
    return objects;
}

int type_number(const std::string& name) {
    for (size_t t = 0; t < obtype_names.size(); ++t)
        if (name == obtype_names[t]) return static_cast<int>(t);
    return -1;
}

// The damage of a weapon row of "weaponry.dat".
int weapon_damage(const std::string& weapon) {
    std::ifstream file(std::string(VORTAK_SOURCE_DIR) + "/data/data/weaponry.dat");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string name, type;
        int speed = 0, damage = -1;
        if (in >> name >> type >> speed >> damage && name == weapon) return damage;
    }
    ADD_FAILURE() << "no weapon " << weapon;
    return -1;
}

// The four tiles loaded through the terrain module, the viewer at the
// middle so the window holds them all, classified as the first area.
class Area1Terrain : public ::testing::Test {
protected:
    test_files::TempDir dir{"area1"};
    const LakeTerrain lake{};

    void SetUp() override {
        FilePath* path = test_files::set_up_file_path(dir.path(), "co");
        ASSERT_NE(path, nullptr);
        for (int tz = 0; tz < 2; ++tz)
            for (int tx = 0; tx < 2; ++tx) lake.write_tile(dir.path() / "co", tx, tz);
        set_terrain_path(path);
        for (int l = 0; l < 4; ++l) terrain.ring_sizes[l] = 12;
        terrain.viewer_y = 0;
        setup_terrain();
        terrain.ground_textures = area1_ground::LAYOUT.textures;
        terrain.viewer_x = terrain.viewer_z = 12900 * METRE;
        page_terrain_tiles();
        saved_area_ = mission_area;
        mission_area = 1;
    }
    void TearDown() override {
        mission_area = saved_area_;
        reset_terrain_window();
    }
    // Whether the place is on the lake's blocks.
    static bool on_lake(double x, double z) {
        return terrain_files::lake_block(static_cast<int>(x / 400), static_cast<int>(z / 400));
    }
    static int32_t height(double x, double z) {
        return get_terrain_height(static_cast<int32_t>(x * METRE), static_cast<int32_t>(z * METRE));
    }

private:
    int32_t saved_area_ = 0;
};

// Every place of the terrain is land the helicopter stands on as hard
// ground, but the lake, which is water, its surface level at the water's
// height wherever it is read (the buoyancy reads the ground height there).
TEST_F(Area1Terrain, OnlyTheLakeIsWaterAndItLiesLevel) {
    int water = 0, land = 0;
    for (double z = 50; z < 25500; z += 100) {
        for (double x = 50; x < 25500; x += 100) {
            const int32_t cls = get_terrain_class(static_cast<int32_t>(x * METRE), static_cast<int32_t>(z * METRE));
            if (on_lake(x, z)) {
                ++water;
                ASSERT_EQ(cls, SURFACE_WATER) << x << "," << z;
                for (double d : {-49.0, 0.0, 37.0})
                    ASSERT_EQ(height(x + d, z - d), terrain_files::LAKE_WATER * METRE) << x << "," << z;
            } else {
                ++land;
                ASSERT_EQ(cls, SURFACE_LAND) << x << "," << z << " type " << get_terrain_type(
                                                    static_cast<int32_t>(x * METRE), static_cast<int32_t>(z * METRE));
                ASSERT_GE(height(x, z), terrain_files::LAKE_WATER * METRE) << x << "," << z;
            }
        }
    }
    EXPECT_EQ(water, 5 * 16);  // five blocks of 4 x 4 places 100 m apart (the last row and column have no cell)
    EXPECT_GT(land, water);
}

// The tiles east of the area's edge leave the area's own four as they were
// (their bytes' digest before the strip was added), meet them with no
// cliff at the edge and lay the transport's strip level at the plain's
// height, its dirt blocks along it.
TEST(Area1Strip, TheEastTilesLeaveTheAreaAloneAndLayALevelStrip) {
    test_files::TempDir dir{"area1strip"};
    const LakeTerrain lake{};
    uint64_t digest = 1469598103934665603ULL;
    for (int tz = 0; tz < 2; ++tz) {
        for (int tx = 0; tx < 2; ++tx) {
            lake.write_tile(dir.path(), tx, tz);
            for (const char* ext : {"FTD", "FTC", "FTS"}) {
                std::ifstream file(dir.path() / terrain_files::tile_name(tx, tz, ext), std::ios::binary);
                for (char c; file.get(c);) digest = (digest ^ static_cast<uint8_t>(c)) * 1099511628211ULL;
            }
        }
    }
    EXPECT_EQ(digest, 0x430171314e10a8adULL);
    constexpr int EDGE = static_cast<int>(terrain_files::LAKE_AREA_EDGE_X) / terrain_files::LAKE_GAP;
    for (int j = 0; j < 2 * terrain_files::N; ++j)
        EXPECT_LE(std::abs(lake.height(EDGE + 1, j) - lake.height(EDGE, j)), 40) << j;
    for (double z = terrain_files::LAKE_STRIP_Z0; z <= terrain_files::LAKE_STRIP_Z1; z += 100) {
        for (double dx : {-100.0, 0.0, 100.0}) {
            const int i = static_cast<int>((terrain_files::LAKE_STRIP_X + dx) / terrain_files::LAKE_GAP);
            const int j = static_cast<int>(z / terrain_files::LAKE_GAP);
            EXPECT_EQ(lake.height(i, j), terrain_files::LAKE_PLAIN) << dx << "," << z;
            EXPECT_EQ(lake.type(i / terrain_files::LAKE_BLOCK, j / terrain_files::LAKE_BLOCK) & 0x1FF,
                      terrain_files::LAKE_DIRT) << dx << "," << z;
        }
    }
}

// The ground set holds every texture the terrain lays, and its pages are
// the sizes the area's tiling loads (page A 2048 x 1024 in tiles of 512).
TEST(Area1Ground, TheSetHoldsEveryTextureInTheAreasTiling) {
    const LakeTerrain lake{};
    std::set<int> laid;
    for (int bj = 0; bj < 64; ++bj)
        for (int bi = 0; bi < 64; ++bi) laid.insert(lake.type(bi, bj) & 0x1FF);
    EXPECT_TRUE(laid.count(terrain_files::LAKE_TEXTURE_WATER));
    EXPECT_GE(*laid.begin(), 1);
    EXPECT_LE(*laid.rbegin(), area1_ground::LAYOUT.textures);
    const ground_pages::Layout& l = area1_ground::LAYOUT;
    EXPECT_EQ(l.page_c_width() * 4, 2048);
    EXPECT_EQ(l.page_c_height() * 4, 1024);
    EXPECT_EQ(2048 % area1_ground::PAGE_A_TILE, 0);
    // The index names each id once, in order, from 1.
    std::istringstream index(ground_pages::fti_text(l));
    std::string word;
    int version = 0, id = 0, expected = 1;
    index >> word >> version;
    EXPECT_EQ(version, 4);
    std::string line;
    std::getline(index, line);
    while (std::getline(index, line)) {
        std::istringstream(line) >> id;
        EXPECT_EQ(id, expected++);
    }
    EXPECT_EQ(expected - 1, l.textures);
}

// Rotor wash and blasts take the ground's colour: every texel of the lake's
// water reads as water (white spray), every texel of the sand round it as
// earth (brown dust).
TEST(Area1Ground, TheWaterReadsAsWaterAndTheLandAsEarth) {
    auto colour = [](int id, double u, double v) {
        const sColour c = area1_ground::paint(id, u, v);
        return uint32_t{c.blue} | uint32_t{c.green} << 8 | uint32_t{c.red} << 16;
    };
    struct Case {
        int texture;
        int32_t dust;
    };
    for (const Case& c : {Case{terrain_files::LAKE_TEXTURE_WATER, DUST_WHITE}, Case{terrain_files::LAKE_SAND, DUST_BROWN}}) {
        int wrong = 0;
        for (int i = 0; i < 64; ++i)
            for (int j = 0; j < 64; ++j) wrong += brownout_dust_type(colour(c.texture, (i + 0.5) / 64, (j + 0.5) / 64)) != c.dust;
        EXPECT_EQ(wrong, 0) << c.texture;
    }
}

// The lake's shore: the player's helicopter on level land with the water ahead.
TEST_F(Area1Terrain, TheShoreWorldPutsTheHelicopterOnLandBeforeTheWater) {
    const std::vector<WorldObject> world = read_world("LAKE.dat");
    ASSERT_EQ(world.size(), 1u);
    const WorldObject& heli = world[0];
    EXPECT_EQ(heli.kind, "Vortak");
    EXPECT_EQ(heli.name, "Vortak1");
    EXPECT_EQ(heli.after(":Fmodel"), "\"pilot.dat\"");
    for (double d : {-15.0, 0.0, 15.0}) {
        EXPECT_EQ(height(heli.x + d, heli.z), static_cast<int32_t>(heli.y * METRE));
        EXPECT_EQ(height(heli.x, heli.z + d), static_cast<int32_t>(heli.y * METRE));
    }
    EXPECT_FALSE(on_lake(heli.x, heli.z));
    EXPECT_EQ(heli.heading, 0);
    EXPECT_TRUE(on_lake(heli.x, heli.z + 150));  // the water 150 m ahead along the heading
}

// The effects flight: the helicopter on land beside the lake, the burning
// bunker dead ahead on land and big enough for a blast wave, the truck that
// smokes as it dies on land nearer and to the left, the allied carrier and
// the downed helicopter it lifts.
TEST_F(Area1Terrain, TheEffectsFlightStandsBesideTheLake) {
    std::map<std::string, WorldObject> by_name;
    for (const WorldObject& o : read_world("EFFECTS.dat")) by_name[o.name] = o;
    for (const char* name : {"Vortak1", "effects_bunker", "effects_truck", "effects_squad"})
        ASSERT_EQ(by_name.count(name), 1u) << name;
    const WorldObject& heli = by_name["Vortak1"];
    EXPECT_EQ(heli.after(":Wdata"), "2");
    EXPECT_EQ(heli.after(":Wdata", 2), "1");
    EXPECT_EQ(heli.heading, 0);
    double nearest = 1e9;
    for (double lx = 12000; lx < 13200; lx += 50)
        for (double lz = 11200; lz < 12000; lz += 50)
            if (on_lake(lx, lz)) nearest = std::min(nearest, std::hypot(lx - heli.x, lz - heli.z));
    EXPECT_LT(nearest, 400);  // beside the lake, on its sand
    EXPECT_EQ(lake.type(static_cast<int>(heli.x / 400), static_cast<int>(heli.z / 400)) & 0x1FF, terrain_files::LAKE_SAND);
    const WorldObject& bunker = by_name["effects_bunker"];
    const WorldObject& truck = by_name["effects_truck"];
    EXPECT_EQ(bunker.kind, "Cultural");
    EXPECT_NE(bunker.after(":Conflag"), "");
    EXPECT_GT(std::stoi(bunker.after(":Explode")), 2);  // metres: a blast wave
    EXPECT_EQ(bunker.x, heli.x);  // dead ahead, for the rockets
    EXPECT_EQ(truck.kind, "Grunit");
    EXPECT_LT(truck.x, heli.x);
    EXPECT_LT(truck.z, bunker.z);
    // The carrier on the range, the downed helicopter on the shore by the
    // lift's pickup point, both on land.
    EXPECT_NE(by_name["effects_carrier"].after(":Carrier", 0), "");
    EXPECT_NE(by_name["effects_downed"].after(":Downed", 0), "");
    for (const char* name : {"effects_carrier", "effects_downed"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(by_name[name].kind, "Allyheli");
        EXPECT_FALSE(on_lake(by_name[name].x, by_name[name].z));
    }
    for (const WorldObject* o : {&heli, &bunker, &truck}) {
        SCOPED_TRACE(o->name);
        EXPECT_FALSE(on_lake(o->x, o->z));
        EXPECT_EQ(height(o->x, o->z), static_cast<int32_t>(o->y * METRE));
    }
}

// The encounter: the flight of four parked on level ground inside the
// area, the gunships of group 1 about 4 km off, the transport on its strip
// beyond the area's edge, the enemy post on the ground and `bomber_base`
// 20 km from it (heights from the terrain's own generator: the strip lies
// outside the window the fixture pages in).
TEST(Area1Encounter, TheEncounterStandsOnItsGround) {
    const LakeTerrain lake{};
    const auto ground = [&lake](double x, double z) {
        return lake.height(static_cast<int>(x / terrain_files::LAKE_GAP), static_cast<int>(z / terrain_files::LAKE_GAP));
    };
    std::map<std::string, WorldObject> by_name;
    for (const WorldObject& o : read_world("ENCOUNT.dat")) by_name[o.name] = o;
    const WorldObject& lead = by_name["Vortak1"];
    for (int n = 1; n <= 4; ++n) {
        const WorldObject& v = by_name["Vortak" + std::to_string(n)];
        SCOPED_TRACE(v.name);
        EXPECT_EQ(v.kind, "Vortak");
        EXPECT_EQ(v.x, lead.x + 40 * (n - 1));
        EXPECT_LT(v.x, terrain_files::LAKE_AREA_EDGE_X);
        for (double d : {-20.0, 0.0, 20.0}) EXPECT_EQ(ground(v.x + d, v.z + d), v.y);
    }
    for (const char* name : {"Gunship1", "Gunship2"}) {
        const WorldObject& g = by_name[name];
        EXPECT_EQ(g.kind, "Eniheli") << name;
        EXPECT_EQ(g.after(":EniheliGroup"), "1") << name;
        EXPECT_NEAR(std::hypot(g.x - lead.x, g.z - lead.z), 4000, 100) << name;
    }
    const WorldObject& transport = by_name["transport"];
    EXPECT_EQ(transport.kind, "Aircraft");
    EXPECT_LE(std::fabs(transport.x - terrain_files::LAKE_STRIP_X), terrain_files::LAKE_STRIP_HALF_WIDTH);
    EXPECT_GE(transport.z, terrain_files::LAKE_STRIP_Z0);
    EXPECT_LE(transport.z, terrain_files::LAKE_STRIP_Z1);
    EXPECT_EQ(ground(transport.x, transport.z), transport.y);
    const WorldObject& post = by_name["enemy_post"];
    EXPECT_EQ(post.after(":Type", 2), "1");
    EXPECT_EQ(ground(post.x, post.z), post.y);
    const WorldObject& base = by_name["bomber_base"];
    EXPECT_NEAR(std::hypot(base.x - post.x, base.z - post.z), 20000, 500);
}

// The weapons range: the firing point on its rise, the targets in range
// ahead on level ground, each with its wreck and its kill message, the
// lake among the far ones.
TEST_F(Area1Terrain, TheRangeHasItsTargetsAheadOfTheFiringPoint) {
    const std::vector<WorldObject> world = read_world("RANGE.dat");
    ASSERT_FALSE(world.empty());
    const WorldObject& heli = world[0];
    ASSERT_EQ(heli.name, "Vortak1");
    EXPECT_EQ(heli.after(":Wdata"), "2");
    EXPECT_EQ(heli.after(":Wdata", 2), "1");
    EXPECT_EQ(heli.heading, 0);
    const int32_t top = static_cast<int32_t>(heli.y * METRE);
    for (double d : {-30.0, 0.0, 30.0}) EXPECT_EQ(height(heli.x + d, heli.z - d), top);
    EXPECT_GE(top, height(heli.x, heli.z + 600) + 15 * METRE);  // a rise above the range

    std::set<std::string> shapes;
    for (const shapekit::DemoFile& f : rangekit::range_shape_files()) shapes.insert(f.name);
    const int gun = weapon_damage("Vortak_Gun");
    std::map<std::string, int> groups;
    double far_to_lake = 1e9;
    for (size_t k = 1; k < world.size(); ++k) {
        const WorldObject& t = world[k];
        if (t.kind == "Grall" || t.kind == "Sarge") continue;  // the gun far out, below
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.kind, "Cultural");
        EXPECT_EQ(t.after(":Type", 2), "1");  // the enemy side
        EXPECT_EQ(t.after(":KillMessage"), "ENEMY");
        EXPECT_TRUE(shapes.count(t.shape));
        EXPECT_TRUE(shapes.count(t.after(":DeadShape")));
        const double dx = t.x - heli.x, dz = t.z - heli.z, range = std::hypot(dx, dz);
        EXPECT_GE(range, 600);
        EXPECT_LE(range, 1800);
        EXPECT_LT(std::fabs(dx), range * 0.2);  // ahead along the start heading
        EXPECT_EQ(height(t.x, t.z), static_cast<int32_t>(t.y * METRE));
        EXPECT_FALSE(on_lake(t.x, t.z));
        // The ground from the rise's foot to the target is level.
        for (double s = 500; s < dz; s += 50) EXPECT_EQ(height(heli.x + dx * s / dz, heli.z + s), 150 * METRE);
        const int type = type_number(t.after(":Type"));
        ASSERT_GE(type, 0);
        const std::string group = obtype_group(type, 2);
        ++groups[group == "TANK" || group == "HELICOPTER" ? group : t.after(":Type")];
        const int armour = t.after(":Armour").empty() ? 0 : std::stoi(t.after(":Armour"));
        if (group == "TANK") {
            EXPECT_GT(armour, gun);
        }
        if (group == "HELICOPTER") {
            EXPECT_NE(t.after(":Type"), "VORTAK");
        }
        if (t.after(":Type") == "SM_BUILD") {
            EXPECT_LT(std::fabs(dx), 5.0);  // dead ahead
        }
        if (range >= 1400)
            for (double lx = 12000; lx < 13200; lx += 100)
                for (double lz = 11200; lz < 12000; lz += 100)
                    if (on_lake(lx, lz)) far_to_lake = std::min(far_to_lake, std::hypot(lx - t.x, lz - t.z));
    }
    EXPECT_EQ(groups["CUTOUT"], 1);
    EXPECT_EQ(groups["TRUCK"], 1);
    EXPECT_EQ(groups["SM_BUILD"], 1);
    EXPECT_EQ(groups["TANK"], 2);
    EXPECT_EQ(groups["HELICOPTER"], 1);
    EXPECT_LT(far_to_lake, 400);  // the lake among the far targets
}

// Words of the line of a data file that starts with `key` (quotes dropped).
std::vector<std::string> data_row(const std::string& file, const std::string& key) {
    std::ifstream in(std::string(VORTAK_SOURCE_DIR) + "/data/data/" + file);
    for (std::string line; std::getline(in, line);) {
        std::erase(line, '"');
        std::istringstream words(line);
        std::vector<std::string> row{std::istream_iterator<std::string>(words), {}};
        for (size_t k = 0; k < row.size() && k < 2; ++k)
            if (row[k] == key) return row;
    }
    return {};
}

// The radar-laid gun 4.5 km beyond the firing point, on the ground with its
// squad: its radar reaches the firing point, its gun does not.
TEST_F(Area1Terrain, TheRangesGunIsInRadarRangeOfTheFiringPointButNotInGunRange) {
    const std::vector<WorldObject> world = read_world("RANGE.dat");
    ASSERT_FALSE(world.empty());
    const WorldObject& heli = world[0];
    const auto gun = std::find_if(world.begin(), world.end(), [](const WorldObject& o) { return o.kind == "Grall"; });
    ASSERT_NE(gun, world.end());
    EXPECT_EQ(gun->shape, "gr_aaa.fsd");
    EXPECT_EQ(height(gun->x, gun->z), static_cast<int32_t>(gun->y * METRE));
    const double range = std::hypot(gun->x - heli.x, gun->z - heli.z);
    EXPECT_NEAR(range, 4500, 10);
    const std::string squad = gun->after(":Sarge");
    EXPECT_TRUE(std::any_of(world.begin(), world.end(),
                            [&](const WorldObject& o) { return o.kind == "Sarge" && o.name == squad; }));
    std::ifstream params(std::string(VORTAK_SOURCE_DIR) + "/data/data/" + gun->after(":ParamFile"));
    std::map<std::string, std::vector<std::string>> keys;
    for (std::string line; std::getline(params, line);) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        keys[key] = {std::istream_iterator<std::string>(words), {}};
    }
    ASSERT_EQ(keys["TYPE"].size(), 2u);
    EXPECT_EQ(keys["TYPE"][0], "ZSU");
    const std::vector<std::string> radar = data_row("guide.dat", keys["GUIDANCE"].at(0));
    ASSERT_GE(radar.size(), 13u);
    EXPECT_EQ(radar.back(), "RADAR");
    EXPECT_GT(std::stod(radar[10]), range) << "detection range";
    for (const std::string& weapon : keys["WEAPONS"])
        for (const char* file : {"wattrib.dat", "wattribh.dat"}) {
            const std::vector<std::string> row = data_row(file, weapon);
            ASSERT_GE(row.size(), 3u) << weapon;
            EXPECT_LT(std::stod(row[2]), range) << weapon << " in " << file;
        }
}

}  // namespace
