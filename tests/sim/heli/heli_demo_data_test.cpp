// The helicopter's demo data against the tables the helicopter draws and
// stands by: every shape its part table names (and the software renderer's
// "s" twin of each normal shape) is made and reads back through the
// engine's shape reader; the shapes reach the contact points of their parts;
// the training world puts the helicopter on level ground of the demo
// terrain with its flight-model file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dunmoss/scene/shape.h"
#include "support/shape_files.h"
#include "tools/shapetool/heli_shapes.h"
#include "tools/shapetool/shape_model.h"
#include "tools/terrainmake/tile_write.h"

namespace {

struct PartRow {
    int part, variant;
    const char* normal;
    const char* spinning;
    const char* alternative;
};

// The helicopter's part table: 37 rows, broken rows mostly without a shape.
const std::array<PartRow, 37> PART_TABLE = {{
    {0, 0, "vkfuse.fsd", nullptr, nullptr},   {0, 1, "vkfuse2.fsd", nullptr, nullptr},
    {1, 0, "vkrotst.fsd", "vkrot.fsd", nullptr}, {1, 1, nullptr, nullptr, nullptr},
    {2, 0, "vkrost5.fsd", "vkrot5.fsd", nullptr}, {2, 1, nullptr, nullptr, nullptr},
    {3, 0, "rott2.fsd", "rott.fsd", nullptr}, {3, 1, nullptr, nullptr, nullptr},
    {4, 0, "vkengl2.fsd", nullptr, nullptr},  {5, 0, "vkengr2.fsd", nullptr, nullptr},
    {6, 0, "vknosel.fsd", nullptr, nullptr},  {7, 0, "vknoser.fsd", nullptr, nullptr},
    {8, 0, "wingl.fsd", nullptr, nullptr},    {8, 1, nullptr, nullptr, nullptr},
    {9, 0, "wingr.fsd", nullptr, nullptr},    {9, 1, nullptr, nullptr, nullptr},
    {16, 0, "vkpivl.fsd", nullptr, nullptr},  {17, 0, "vkpivr.fsd", nullptr, nullptr},
    {18, 0, "vkgun.fsd", nullptr, "vkgung.fsd"},
    {19, 0, "vkundl.fsd", nullptr, nullptr},  {19, 1, nullptr, nullptr, nullptr},
    {20, 0, "vkundr.fsd", nullptr, nullptr},  {20, 1, nullptr, nullptr, nullptr},
    {21, 0, "vkstabl.fsd", nullptr, nullptr}, {21, 1, nullptr, nullptr, nullptr},
    {22, 0, "vkstabr.fsd", nullptr, nullptr}, {22, 1, nullptr, nullptr, nullptr},
    {23, 0, "tadsl.fsd", nullptr, nullptr},   {24, 0, "tadsr.fsd", nullptr, nullptr},
    {25, 0, "vknose.fsd", nullptr, nullptr},  {26, 0, "vkfrntl.fsd", nullptr, nullptr},
    {27, 0, "vkfrntr.fsd", nullptr, nullptr}, {28, 0, "head.fsd", nullptr, nullptr},
    {29, 0, "head.fsd", nullptr, nullptr},    {30, 0, "vkfront.fsd", nullptr, nullptr},
    {31, 0, "vkfr_in.fsd", nullptr, nullptr}, {32, 0, "vkcage.fsd", nullptr, nullptr},
}};

// Where the helicopter puts its parts (world units); parts not listed sit at 0.
std::array<int32_t, 3> part_offset(int part) {
    switch (part) {
    case 1: return {0, 2900, -800};
    case 2: return {0, 14500, -4000};
    case 3: return {50, 2490, -10760};
    case 18: return {0, -400, 1500};
    case 19: return {-1150, -550, 550};
    case 20: return {1150, -550, 550};
    case 16: case 17: return {0, -70, 1270};
    case 23: case 24: return {0, 380, 3480};
    case 28: return {41, 1126, 1577};
    case 29: return {0, 1495, 635};
    default: return {0, 0, 0};
    }
}

struct ContactRow {
    const char* label;
    int part, variant;
    std::array<int32_t, 3> at;
};

// The contact points of the parts that have a shape in that state.
const std::array<ContactRow, 11> CONTACTS = {{
    {"L Wheel OK", 19, 0, {-1250, -1080, 1300}},
    {"R Wheel OK", 20, 0, {1250, -1080, 1300}},
    {"Tail OK", 0, 0, {0, 200, -11450}},
    {"Tail Broken", 0, 1, {0, 400, -5200}},
    {"Nose OK", 0, 0, {0, 300, 3850}},
    {"Nose Broken", 0, 1, {0, 300, 3850}},
    {"Tail top OK", 0, 0, {0, 3000, -11500}},
    {"Rotor OK", 0, 0, {0, 2100, -1000}},
    {"Rotor Broken", 0, 1, {0, 2100, -1000}},
    {"L Wing OK", 8, 0, {-3000, 700, -500}},
    {"R Wing OK", 9, 0, {3000, 700, -500}},
}};

std::map<std::string, std::string> made_files() {
    std::map<std::string, std::string> files;
    for (const shapekit::DemoFile& f : shapekit::heli_shape_files()) files[f.name] = f.bytes;
    return files;
}

// The box around a shape's points in world units (the file holds half units).
struct Extent {
    std::array<int32_t, 3> low{INT32_MAX, INT32_MAX, INT32_MAX}, high{INT32_MIN, INT32_MIN, INT32_MIN};
};

Extent extent_of(const std::string& text, std::array<int32_t, 3> offset) {
    shapekit::ShapeModel model;
    EXPECT_TRUE(shapekit::read_fsd(text, model));
    Extent e;
    for (const shapekit::ShapeLevel& level : model.levels) {
        for (const auto& p : level.points) {
            for (size_t a = 0; a < 3; ++a) {
                e.low[a] = std::min(e.low[a], p[a] / 2 + offset[a]);
                e.high[a] = std::max(e.high[a], p[a] / 2 + offset[a]);
            }
        }
    }
    return e;
}

class HeliShapesTest : public test_shapes::ShapeFileTest {};

TEST_F(HeliShapesTest, EveryShapeOfThePartTableIsMadeWithItsTwinAndReads) {
    const std::map<std::string, std::string> files = made_files();
    std::vector<std::string> wanted = {"vkcol.fsd", "vktail.fsd", "hangar.fsd"};
    for (const PartRow& row : PART_TABLE) {
        for (const char* name : {row.normal, row.spinning, row.alternative})
            if (name != nullptr) wanted.emplace_back(name);
        if (row.normal != nullptr) wanted.push_back(std::string("s") + row.normal);
    }
    // The textures first: every shape's index and the atlas they name.
    for (const auto& [name, bytes] : files)
        if (name.ends_with(".FTI") || name.ends_with(".SUR")) write(name, bytes);
    for (const std::string& name : wanted) {
        SCOPED_TRACE(name);
        const auto found = files.find(name);
        ASSERT_NE(found, files.end());
        write(name, found->second);
        const ShapeLOD* shape = get_shape(name.c_str(), 0);
        ASSERT_NE(shape, nullptr);
    }
    // Only the normal shapes have twins: the spinning and firing shapes keep their names.
    for (const char* name : {"svkrot.fsd", "svkrot5.fsd", "srott.fsd", "svkgung.fsd"}) EXPECT_EQ(files.count(name), 0u) << name;
    EXPECT_EQ(files.at("svkfuse.fsd"), files.at("vkfuse.fsd"));
}

TEST_F(HeliShapesTest, ShapesReachTheContactPointsOfTheirParts) {
    const std::map<std::string, std::string> files = made_files();
    constexpr int32_t slack = 150;  // world units
    for (const ContactRow& c : CONTACTS) {
        SCOPED_TRACE(c.label);
        const auto row = std::find_if(PART_TABLE.begin(), PART_TABLE.end(), [&](const PartRow& r) {
            return r.part == c.part && r.variant == c.variant;
        });
        ASSERT_NE(row, PART_TABLE.end());
        ASSERT_NE(row->normal, nullptr);
        const Extent e = extent_of(files.at(row->normal), part_offset(c.part));
        for (size_t a = 0; a < 3; ++a) {
            EXPECT_GE(c.at[a], e.low[a] - slack) << "axis " << a;
            EXPECT_LE(c.at[a], e.high[a] + slack) << "axis " << a;
        }
    }
    // The wheels are the lowest points of the standing helicopter, the rotor
    // blades reach the rotor radius.
    const Extent left = extent_of(files.at("vkundl.fsd"), part_offset(19));
    EXPECT_EQ(left.low[1], -1080);
    const Extent rotor = extent_of(files.at("vkrotst.fsd"), {0, 0, 0});
    EXPECT_EQ(rotor.high[0], 7500);
    EXPECT_EQ(rotor.low[2], -7500);
    const Extent hull = extent_of(files.at("vkcol.fsd"), {0, 0, 0});
    for (const ContactRow& c : CONTACTS) {
        if (c.part == 8 || c.part == 9) continue;  // the wings stand out of the hull
        for (size_t a = 0; a < 3; ++a) EXPECT_TRUE(c.at[a] >= hull.low[a] && c.at[a] <= hull.high[a]) << c.label;
    }
}

// The training world's helicopters stand on the demo terrain's plateau:
// level ground at their height all around, and the player has its
// flight-model file.
TEST(HeliDemoWorldTest, HelicoptersStandOnLevelGroundWithTheirFlightModel) {
    std::ifstream file(std::string(VORTAK_SOURCE_DIR) + "/data/mission/utah/DA2.dat");
    ASSERT_TRUE(file);
    const terrain_files::DemoTerrain terrain(2024);
    int helicopters = 0;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string kind, name;
        double x = 0, y = 0, z = 0;
        if (!(words >> kind >> name >> x >> y >> z) || kind != "Vortak") continue;
        SCOPED_TRACE(name);
        ++helicopters;
        EXPECT_NE(line.find(":Fmodel \"pilot.dat\""), std::string::npos);
        const int i = static_cast<int>(x / 100), j = static_cast<int>(z / 100);
        for (int dj = -3; dj <= 3; ++dj)
            for (int di = -3; di <= 3; ++di) EXPECT_EQ(terrain.height(i + di, j + dj), static_cast<int>(y));
    }
    EXPECT_EQ(helicopters, 2);
}

}  // namespace
