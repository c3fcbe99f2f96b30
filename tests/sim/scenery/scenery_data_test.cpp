// The scenery demo's generated data works together: the windmill's link
// file gives both animations and the spinning one moves only the sails;
// the flame sprite definition reads as a smoker on the atlas quad; the
// rocks, wrecks and debris shapes load, and "rotshat.fsd" is the long shard.
#include <cstdlib>

#include "sim/objects/anim_fixture.h"
#include "dunmoss/image/image.h"
#include "tools/imagekit/memory_driver.h"
#include "tools/scenerymake/scenery_shapes.h"

namespace {

using namespace anim_test;

class SceneryDataTest : public AnimFixture {
protected:
    void SetUp() override {
        AnimFixture::SetUp();
        const scenerykit::SceneryFiles files = scenerykit::scenery_files();
        for (const auto& f : files.shapes) write("shapes/" + f.name, f.bytes);
        for (const auto& f : files.anim) write("anim/" + f.name, f.bytes);
        for (const auto& f : files.anim2d) write("anim2d/" + f.name, f.bytes);
    }
};

TEST_F(SceneryDataTest, WindmillSailsTurnAboutTheHub) {
    const int32_t id = make(class_animate, 0, 0, 60 * METRE);
    world_data(id)->shape = get_shape("windmill.fsd");
    read_body(id, ":Anim windmill.lnk");
    AnimateData& a = *animate_data(id);
    ASSERT_EQ(a.links->items.size(), 2u);
    EXPECT_EQ(a.current->link, find_animation(&a, "spin"));
    a.current->loop = 1;
    draw_all();
    ViewElement* e = world_data(id)->instance;
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->instance->point_table, nullptr);
    const auto point = [&](int i) { return e->instance->point_table[i]->local; };
    const Vector tower = point(0), sail_tip = point(scenerykit::WINDMILL_TOWER_POINTS + 1);
    frame_delta = 100;  // a quarter of the turn's 400 tenths
    send1(id, getsym("update"));
    draw_all();
    EXPECT_EQ(point(0).x, tower.x) << "the tower stands";
    EXPECT_EQ(point(0).y, tower.y);
    EXPECT_GT(std::abs(point(scenerykit::WINDMILL_TOWER_POINTS + 1).x - sail_tip.x), 256) << "the sail swings";
    EXPECT_NE(find_animation(&a, "stop"), nullptr);
}

TEST_F(SceneryDataTest, FlameSpriteAndPieces) {
    const Anim2dDef* def = find_anim2d_def("flame.a2d");
    EXPECT_EQ(def->shape_name, "flame4x4.fsd");
    EXPECT_EQ(def->smoker, 1);
    EXPECT_EQ(def->frame_time, 8);
    {
        // The atlas quad with its texture, read into surfaces in memory.
        imagekit::install_memory_driver();
        init_image_buffers();
        const int saved_mode = fileio_lookup_mode;
        fileio_lookup_mode = 4;
        const int32_t parent = make(stander_, 0, 0, 30 * METRE);
        const int32_t sprite = new_anim2d(parent, "flame.a2d");
        draw_all();
        ASSERT_NE(world_data(sprite)->instance, nullptr);
        const ShapePolygon* face = world_data(sprite)->shape->geometry->polygons[0];
        ASSERT_NE(face->texture, nullptr);
        EXPECT_EQ(face->texture->uv[2].u, scenerykit::ATLAS_CELL - 1) << "cell 0 of the atlas";
        kill_all_objects();
        clear_view();
        release_shapes();
        fileio_lookup_mode = saved_mode;
        install_null_driver();
    }
    for (const char* name : {"rock.fsd", "wreck.fsd", "debris1.fsd", "rotshat.fsd"}) {
        const int32_t position[3] = {0, 0, 20 * METRE};
        EXPECT_NE(new_debris(name, position, nullptr, nullptr, nullptr, 0, 0, 0, 0), 0) << name;
    }
    EXPECT_GT(world_data(new_debris("rotshat.fsd", nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0))->radius, 1024)
        << "the shard is long enough to float if it were not the shard";
}

}  // namespace
