// The destructible scenery's generated data works together: every shape
// loads; the radar's "NORMAL" animation turns the dish and leaves the mast,
// its "DYING" one folds the mast over, and a radar read as the training
// world places it plays both through its death.
#include <cstdlib>
#include <string>

#include "cultural_fixture.h"
#include "sim/objects/animate_local.h"
#include "tools/scenerymake/cultural_shapes.h"

namespace {

using namespace cultural_test;

class CulturalDataTest : public CulturalFixture {
protected:
    void SetUp() override {
        CulturalFixture::SetUp();
        for (const auto& f : culturalkit::cultural_files()) write("shapes/" + f.name, f.bytes);
        write("shapes/wreck.fsd", shapekit::write_fsd(pyramid(2048)));
        release_shapes();
    }
    // A point of the radar as its animation leaves it now.
    Vector radar_point(int32_t id, int point) {
        draw_all();
        return world_data(id)->instance->instance->point_table[point]->local;
    }
};

TEST_F(CulturalDataTest, ShapesLoad) {
    for (const auto& f : culturalkit::cultural_files()) {
        if (f.name.find(".fsd") == std::string::npos) continue;
        const ShapeLOD* shape = get_shape(f.name.c_str());
        ASSERT_NE(shape, nullptr) << f.name;
        EXPECT_GT(shape->geometry->polygon_count, 0) << f.name;
    }
    EXPECT_EQ(get_shape("radar.fsd")->geometry->point_count, 2 * culturalkit::RADAR_MAST_POINTS);
}

TEST_F(CulturalDataTest, RadarDishTurnsThenMastFolds) {
    const int32_t id = make(class_cultural, 0, 0, 60 * METRE);
    world_data(id)->shape = get_shape("radar.fsd");
    read_body(id, ":Type DSCS 1 :Strength 60 :fkf 2 NORMAL radspin.fkf DYING radfold.fkf :DeadShape wreck.fsd");
    base_data(id)->y = 0;
    AnimcultData& data = *animcult_data(id);
    ASSERT_EQ(data.animate.current->link->name, "NORMAL");
    const int dish = culturalkit::RADAR_MAST_POINTS;
    const Vector mast_top_before = radar_point(id, 4), dish_before = radar_point(id, dish);
    animate_step(data.animate, 100);  // a still Cultural is not updated: one step by hand
    const Vector mast_top_after = radar_point(id, 4), dish_after = radar_point(id, dish);
    EXPECT_EQ(mast_top_after, mast_top_before) << "the mast stands still";
    EXPECT_NE(dish_after, dish_before) << "the dish turns";

    hit(id, 100, 1);
    update(id);
    ASSERT_EQ(data.animate.current->link->name, "DYING");
    frame_delta = 100;
    for (int i = 0; i < 3; ++i) draw_all(), update(id);  // a frame draws, then updates
    const Vector folded = radar_point(id, 4);
    EXPECT_LT(std::abs(folded.y), std::abs(mast_top_before.y)) << "the mast's top comes down";
    int updates = 0;
    while (!dying(id) && updates < 20) update(id), ++updates;
    EXPECT_TRUE(dying(id)) << "gone at the animation's end";
    EXPECT_EQ(wreck_count(), 1);
}

}  // namespace
