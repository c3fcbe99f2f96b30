// The colour routine each effect draws with, as one table over the thermal
// view, the renderer's per-vertex capability and the effect: smoke columns,
// trails and dust follow the view and the renderer; heat-source shapes,
// drawn only in the thermal view, always take the thermal green.
#include <gtest/gtest.h>

#include "dunmoss/scene/light.h"
#include "dunmoss/scene/shape.h"
#include "sim/common/user_config.h"
#include "sim/environment/effect_colour.h"
#include "sim/environment/time_of_day.h"
#include "sim/environment/view_detail.h"
#include "sim/environment/wind.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/brownout.h"
#include "sim/weapons/bsmoke.h"
#include "sim/weapons/ir_source.h"
#include "rocket_fixture.h"
#include "tools/shapetool/dust_shapes.h"

namespace weapons_test {
namespace {

// Makes a smoke column, a trail puff, a dust cloud and a heat source together, then draws them
// under the four combinations of thermal view and per-vertex capability. After each draw the test
// looks up the view element that each effect produced and compares its vertex_light routine with
// the table row. The same objects pass through all four rows, so what differs between rows is the
// pair of global settings. The fixture must first write the shape files and start the effect
// classes, and its teardown sets the view and capability flags back to 0.
constexpr int32_t AHEAD[3] = {0, 0, 50 * M};

class EffectColourTest : public RocketFixture {
protected:
    void SetUp() override {
        RocketFixture::SetUp();
        // The same quad serves for all three shapes, because the test compares colour routines and
        // does not look at what is drawn.
        for (const char* name : {"smokenew.fsd", "sm_flame.fsd", "heat.fsd"})
            write(std::string("shapes/") + name, shapekit::write_fsd(quad(256)));
        for (const shapekit::DemoFile& f : shapekit::dust_shape_files()) write("shapes/" + f.name, f.bytes);
        ASSERT_EQ(init_BSmoke_class(), 1);
        ASSERT_EQ(init_Brownout_class(), 1);
        ASSERT_EQ(init_Irwhiteout_class(), 1);
        // Comes after the dust files are written and the class is started, since the shapes are
        // loaded from those files.
        load_brownout_shapes();
        graphics_state.supported_render_flags = BROWNOUT_RENDER_FLAG;
        render_switches.rotor_dust = 1;
        wind.current = {};
    }
    void TearDown() override {
        for (ClassRecord* c : {class_bsmoke, class_brownout, class_irwhiteout}) retired().push_back(c);
        class_bsmoke = class_brownout = nullptr;
        ir_view = ir_draw_routines = 0;
        graphics_state.capability_flags = 0;
        graphics_state.supported_render_flags = 0;
        RocketFixture::TearDown();
    }
};

TEST_F(EffectColourTest, EachEffectsRoutineByThermalViewAndCapability) {
    const int32_t smoke = new_bsmoke(AHEAD, 64, 100000, 0, nullptr, 0, 0);
    ASSERT_NE(smoke, 0);
    // The loop below sends the column no further update, so this one comes before every read of
    // its elements[0].
    send1(smoke, getsym("update"));
    const int32_t still[3] = {};
    ASSERT_NE(new_trail_puff(AHEAD, still, 1.0f, 100), 0);
    // The dust's target is placed 2 m above the terrain height found at the same point, 20 m
    // ahead, so the set-up does not depend on the ground being at height 0.
    const int32_t ground = get_terrain_height_normal(0, 20 * M, 1, nullptr);
    const int32_t dust = new_brownout(target(0, 0, ground + 2 * M, 20 * M));
    ASSERT_NE(dust, 0);
    add_ir_source(AHEAD, get_shape("heat.fsd"), 1.0f);

    // The elements are fetched through lambdas after each draw instead of being kept, because
    // drawing under other flags may give an effect a different element or none.
    const auto smoke_element = [&] { return bsmoke_data(smoke)->elements[0]; };
    const auto trail_element = [] { return trail_puffs().front().element; };
    // A layer is either a plain element or a group. For a group the first child is examined, as
    // the parts carry the routine. The child list is circular, so a head whose next is itself
    // means an empty group and gives nullptr, which fails the test's null check.
    const auto dust_element = [&]() -> ViewElement* {
        ViewElement* layer = brownout_data(dust)->layers[0];
        if (layer == nullptr || layer->kind != E_GROUP) return layer;
        const List* parts = layer->instance->children;
        return parts->next != parts ? reinterpret_cast<ViewElement*>(parts->next->item) : nullptr;
    };
    const auto heat_element = [] { return ir_sources()->front().element; };

    // Outside the thermal view without the capability each effect is lit
    // normally: the trail by the view's default, smoke and dust by
    // routines that put their own colour under the translucency code.
    struct Case {
        int32_t ir;
        int32_t capability;
        VertexLightRoutine smoke, trail, dust;
        // A nullptr here means that no element exists, whereas nullptr in the trail column means
        // an element that exists without a routine of its own.
        VertexLightRoutine heat;  // none: not drawn
    } const cases[] = {
        {0, 0, bsmoke_puff_vertex_light, nullptr, brownout_vertex_light, nullptr},
        {0, static_cast<int32_t>(EFFECT_VERTEX_CAPABILITY), white_vertex_colour, white_vertex_colour,
         white_vertex_colour, nullptr},
        {1, 0, ir_poly_colour, ir_poly_colour, ir_poly_colour, sensor_vertex_colour},
        {1, static_cast<int32_t>(EFFECT_VERTEX_CAPABILITY), sensor_vertex_colour, sensor_vertex_colour,
         sensor_vertex_colour, sensor_vertex_colour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "IR view " << c.ir << ", capability " << std::hex << c.capability);
        ir_view = ir_draw_routines = c.ir;
        graphics_state.capability_flags = c.capability;
        // The flags are set before this message and the draw, so that both already see the current
        // row's view and capability.
        send1(dust, getsym("special_update"));
        draw_world_objects();
        struct Drawn {
            const char* what;
            ViewElement* element;
            VertexLightRoutine routine;
        };
        for (const Drawn& d : {Drawn{"smoke", smoke_element(), c.smoke}, Drawn{"trail", trail_element(), c.trail},
                               Drawn{"dust", dust_element(), c.dust}}) {
            // The element has to exist before its routine is read. In the first row the trail's
            // expected routine is itself nullptr, so only this check tells an undrawn trail from a
            // default one.
            ASSERT_NE(d.element, nullptr) << d.what;
            EXPECT_EQ(d.element->vertex_light, d.routine) << d.what;
        }
        ViewElement* heat = heat_element();
        if (c.heat == nullptr) {
            EXPECT_EQ(heat, nullptr) << "no heat shape outside the thermal view";
        } else {
            ASSERT_NE(heat, nullptr);
            EXPECT_EQ(heat->vertex_light, c.heat);
        }
    }
}

}  // namespace
}  // namespace weapons_test
