// The explosion, fire, splash and chaff shapes the tools make: one textured
// quad each, cell 0 of a 4 x 4 atlas of 64 x 64 texels; an explosion of each
// kind shows cell k of the atlas in its k-th animation frame, and a fire's
// large flame does likewise.
#include <gtest/gtest.h>

#include <string>

#include "dunmoss/image/image.h"
#include "dunmoss/scene/shape.h"
#include "tools/imagekit/memory_driver.h"
#include "tools/shapetool/effect_atlas_shapes.h"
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

}  // namespace
}  // namespace weapons_test
