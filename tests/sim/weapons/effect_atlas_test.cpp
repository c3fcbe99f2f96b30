// The explosion, fire, splash and chaff shapes the tools make: one textured
// quad each, cell 0 of a 4 x 4 atlas of 64 x 64 texels; an explosion of each
// kind shows cell k of the atlas in its k-th animation frame, and a fire's
// large flame does likewise.
#include <gtest/gtest.h>

#include <string>

#include "dunmoss/image/image.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "tools/imagekit/memory_driver.h"
#include "tools/shapetool/effect_atlas_shapes.h"
#include "tools/shapetool/effect_shapes.h"
#include "weapons_fixture.h"

namespace weapons_test {
namespace {

class EffectAtlasTest : public WeaponsFixture {
protected:
    void SetUp() override {
        WeaponsFixture::SetUp();
        const shapekit::AtlasEffectFiles files = shapekit::atlas_effect_files();
        for (const auto& f : files.shapes) write("shapes/" + f.name, f.bytes);
        for (const auto& f : files.textures) write("shapes/" + f.name, f.bytes);
        imagekit::install_memory_driver();
        init_image_buffers();
        saved_mode_ = fileio_lookup_mode;
        fileio_lookup_mode = 4;
    }
    void TearDown() override {
        kill_all_objects();
        clear_view();
        release_shapes();
        fileio_lookup_mode = saved_mode_;
        install_null_driver();
        WeaponsFixture::TearDown();
    }
    static TexturePair corner(int32_t id, int k) {
        return world_data(id)->instance->instance->polygons->uv[static_cast<size_t>(k)];
    }
    int saved_mode_ = 0;
};

TEST_F(EffectAtlasTest, EachShapeIsOneQuadOnCellZero) {
    for (const shapekit::AtlasEffectSpec& spec : shapekit::atlas_effect_specs()) {
        ShapeLOD* shape = get_shape(spec.name);
        ASSERT_NE(shape, nullptr) << spec.name;
        ASSERT_EQ(shape->geometry->polygon_count, 1) << spec.name;
        const ShapePolygon* face = shape->geometry->polygons[0];
        ASSERT_NE(face->texture, nullptr) << spec.name << ": textured";
        EXPECT_EQ(face->texture->uv[0].u, 0) << spec.name;
        EXPECT_EQ(face->texture->uv[2].u, shapekit::ATLAS_CELL_UNITS - 1) << spec.name << ": one cell wide";
        EXPECT_EQ(face->texture->uv[2].v, shapekit::ATLAS_CELL_UNITS - 1) << spec.name << ": one cell high";
    }
    // Cells differ from one another: the atlas plays.
    const imagekit::Picture bang = shapekit::atlas_picture(shapekit::AtlasLook::Fireball);
    EXPECT_EQ(bang.width, 64);
    int differing = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const sColour a = bang.at(x, y), b = bang.at(48 + x, 48 + y);
            differing += a.red != b.red || a.green != b.green;
        }
    EXPECT_GT(differing, 16) << "the first and last cells of the fireball";
}

TEST_F(EffectAtlasTest, AnimationFramesPickTheAtlasCells) {
    for (const int32_t kind : {EXPLOSION_LARGE, EXPLOSION_FLAME, EXPLOSION_GROUND, EXPLOSION_CHAFF}) {
        const int32_t at[3] = {0, 0, 60 * M};
        const float size = 1.0f;
        frame_delta = 10;  // a frame of 100 ms every update
        const int32_t id = new_explosion(at, nullptr, &size, kind, 0, 0);
        ASSERT_NE(id, 0) << kind;
        draw_all();
        ASSERT_NE(world_data(id)->instance, nullptr) << kind;
        EXPECT_EQ(corner(id, 0).u, 0) << kind << ": cell 0 first";
        for (int32_t frame = 1; frame < EXPLODE_FRAMES; ++frame) {
            send1(id, world_messages.update);
            draw_all();
            EXPECT_EQ(corner(id, 0).u, (frame % 4) * shapekit::ATLAS_CELL_UNITS) << kind << " frame " << frame;
            EXPECT_EQ(corner(id, 0).v, (frame / 4) * shapekit::ATLAS_CELL_UNITS) << kind << " frame " << frame;
            EXPECT_EQ(corner(id, 2).u, (frame % 4 + 1) * shapekit::ATLAS_CELL_UNITS - 1) << kind << " frame " << frame;
        }
        send1(id, world_messages.update);
        EXPECT_TRUE(gone(id)) << kind << ": over after the sixteenth cell";
    }
}

// Every effect quad is drawn scaled: an explosion by its size (x 4 for the
// large blast), a heat source by 1.5 x that, a smoke or fire column's puffs
// by up to 10. Quads sized in metres as if drawn unscaled made a breaking
// helicopter's blast 160 m wide and its fire columns a wall of opaque flame
// squares filling the screen. The instance's radius (world units) bounds
// what the viewer sees.
TEST_F(EffectAtlasTest, EffectsKeepASensibleSizeAtTheScalesTheGameGivesThem) {
    for (const shapekit::DemoFile& f : shapekit::effect_shape_files())
        if (f.name == "smokenew.fsd") write("shapes/" + f.name, f.bytes);
    struct Case {
        const char* what;
        const char* shape;
        float scale;
        int32_t most_metres;  // radius
    } const puffs[] = {
        {"the largest fire-column puff", "sm_flame.fsd", 10.0f, 4},
        {"the largest smoke puff", "smokenew.fsd", 10.0f, 8},
        {"the heat source of a size-5 blast", "BANG.FSD", 1.5f * 4 * 5, 14},
        {"the heat source of a size-5 blast", "BANG2.FSD", 1.5f * 4 * 5, 14},
    };
    for (const Case& c : puffs) {
        ShapeLOD* shape = get_shape(c.shape);
        ASSERT_NE(shape, nullptr) << c.shape;
        Matrix m = identity_matrix;
        ViewElement* e = update_shape_instance(shape, Vector{0, 0, 60 * M}, &m, nullptr);
        ASSERT_NE(e, nullptr) << c.shape;
        scale_view_element(e, c.scale);
        EXPECT_LE(e->radius, c.most_metres * M) << c.what << " (" << c.shape << ")";
        EXPECT_GE(e->radius, M / 2) << c.what << " (" << c.shape << "): still seen";
        remove_view_element(e);
    }
    // Through new_explosion and the class's drawing: the tail-boom blast,
    // a burning building's fire, a round's ground burst.
    const struct {
        const char* what;
        int32_t kind;
        float size;
        int32_t most_metres;
    } blasts[] = {
        {"a helicopter's tail-boom blast", EXPLOSION_LARGE, 5.0f, 10},
        {"a burning building's flame", EXPLOSION_FLAME, 4.0f, 4},
        {"a round's ground burst", EXPLOSION_GROUND, 2.0f, 4},
    };
    for (const auto& b : blasts) {
        const int32_t at[3] = {0, 0, 60 * M};
        const int32_t id = new_explosion(at, nullptr, &b.size, b.kind, 0, 0);
        ASSERT_NE(id, 0) << b.what;
        draw_all();
        const ViewElement* e = world_data(id)->instance;
        ASSERT_NE(e, nullptr) << b.what;
        EXPECT_LE(e->radius, b.most_metres * M) << b.what;
        EXPECT_GE(e->radius, M) << b.what << ": still seen";
        kill_all_objects();
    }
}

}  // namespace
}  // namespace weapons_test
