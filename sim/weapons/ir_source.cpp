// The heat-source object: the list of sources, their ageing, and the
// whiteout and background levels of each frame.
#include "sim/weapons/ir_source.h"

#include <algorithm>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_window.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/geometry.h"
#include "sim/common/draw_2d.h"
#include "sim/common/mode_state.h"
#include "sim/environment/effect_colour.h"
#include "sim/environment/view_detail.h"
#include "sim/heli/cockpit_draw.h"
#include "sim/heli/overlays.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/objects/a_mobile.h"
#include "sim/weapons/explode.h"

// Keeps a list of short-lived heat sources for one world object and turns them into two screen
// levels. add_ir_source makes the object when there is none and appends a source; the update
// handler works out both levels, ages the list and removes what has run out. The draw handler
// places the shapes as view elements but stops the main pass from painting them, and
// draw_ir_sources paints them later with the wash on top. The functions share `state`, and
// init_Irwhiteout_class has to run first: without the class no object is made and new sources are
// dropped.
ClassRecord* class_irwhiteout = nullptr;
int32_t heat_effects_switch = 1;

namespace {

// Added to the object's render flags on a heat-source instance: every
// vertex flagged, unlit.
constexpr uint32_t IR_INSTANCE_FLAGS = ELEMENT_VERTEX_FLAG | ELEMENT_UNLIT;
constexpr uint32_t IR_WASH_GREEN = 0x0000FF00u;
// A Direct3D screen with this screen flag takes no full-screen tints.
constexpr int32_t SCREEN_FLAG_NO_TINTS = 0x10;

struct IrState {
    int32_t id = 0;
    std::list<IrSource> sources;
    int32_t whiteout = 0;
    int32_t background = 255;
};
IrState state;

// The stored id counts only while its object record exists, so a source added after the object has
// gone makes a new one. A failed creation leaves the id at 0 and the next source tries again.
bool make_object() {
    if (state.id != 0 && object_record(state.id) != nullptr) return true;
    state.id = 0;
    if (class_irwhiteout == nullptr) return false;
    const int32_t id = new_object(class_irwhiteout);
    if (id == 0 || world_data(id) == nullptr) return false;
    state.id = id;
    attach_object(id);
    return true;
}

bool visible(const IrSource& s) {
    // A positionless source has nothing to project, so it counts as seen exactly while the viewer
    // is the player's helicopter; the zero test keeps two missing objects from matching.
    if (s.positionless != 0) return viewer_object() != 0 && viewer_object() == player_helicopter();
    int32_t x = 0, y = 0, distance = 0;
    const int on_screen = get_screen_coord({s.position[0], s.position[1], s.position[2]}, &x, &y, &distance);
    return on_screen != 0 && distance < IR_SOURCE_REACH;
}

// Full at creation and gone after 500 ms: 2700 ms remaining gives 255, 2450 gives 250 * 255 / 500
// = 127, and 2200 or less gives 0.
int32_t whiteout_of(int32_t remaining) {
    const int32_t fresh = IR_SOURCE_LIFE - IR_WHITEOUT_TIME;
    if (remaining <= fresh) return 0;
    return std::min<int32_t>((remaining - fresh) * 255 / IR_WHITEOUT_TIME, 255);
}

// Stays at 0 for the first 1100 ms, then climbs back: 1600 ms remaining gives 0, 800 gives 127 and
// 0 gives 255.
int32_t background_of(int32_t remaining) {
    if (remaining > IR_RECOVERY_START) return 0;
    return (IR_RECOVERY_START - remaining) * 255 / IR_RECOVERY_START;
}

void drop(IrSource& s) {
    if (s.element != nullptr) remove_view_element(s.element);
    s.element = nullptr;
}

intptr_t irwhiteout_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (id != state.id) return 0;
    // Both levels start each update at their neutral values, so they fall back by themselves once
    // no source is seen. The strongest wash and the darkest background win; sources do not add up.
    state.whiteout = 0;
    state.background = 255;
    Angles viewer{};
    angles_from_matrix(&view_state.viewer_matrix, viewer);
    Matrix billboard = identity_matrix;
    // Pitch and heading come from the viewer while the third angle stays zero, so the shapes turn
    // with the viewer but do not roll with it.
    matrix_set_angles(&billboard, Angles{viewer.pitch, viewer.heading, 0});
    const int32_t step = frame_ms;
    for (auto it = state.sources.begin(); it != state.sources.end();) {
        IrSource& s = *it;
        if (visible(s)) {
            // Levels are taken before ageing, so a source seen on its first update still gives the
            // full 255.
            state.whiteout = std::max(state.whiteout, whiteout_of(s.remaining));
            if (s.positionless == 0) state.background = std::min(state.background, background_of(s.remaining));
        }
        s.matrix = billboard;
        s.remaining -= step;
        if (s.remaining < 0) {
            drop(s);
            it = state.sources.erase(it);
            continue;
        }
        if (s.positionless == 0 && s.element != nullptr) {
            const int32_t cell = ir_source_cell(s.remaining);
            // `s.remaining + step` is the time before this frame's ageing, so the atlas frame is
            // set just when the cell changes.
            if (cell != ir_source_cell(s.remaining + step) && s.element->instance != nullptr)
                set_atlas_frame(s.element->instance->polygons, cell);
            move_view_element(s.element, {s.position[0], s.position[1], s.position[2]}, &s.matrix);
        }
        ++it;
    }
    return 0;
}

// The shapes are kept in the view only to be placed and culled with it:
// the overlay step draws them, so the main pass skips them.
intptr_t irwhiteout_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (id != state.id) return 0;
    const WorldData* w = world_data(id);
    const uint32_t low = ((w != nullptr ? static_cast<uint32_t>(w->render_flags) : 0u) | IR_INSTANCE_FLAGS) & 0xFFu;
    for (IrSource& s : state.sources) {
        if (ir_view != 0 && s.positionless == 0 && s.shape != nullptr) {
            ViewElement* before = s.element;
            s.element = update_shape_instance_own_points(s.shape, {s.position[0], s.position[1], s.position[2]},
                                                         &s.matrix, s.element);
            if (s.element != nullptr) {
                ViewElement& e = *s.element;
                e.owner = id;
                if (e.instance != nullptr && e.instance->polygons != nullptr)
                    e.instance->polygons->colour = sColour{255, 255, 255, 255};
                e.vertex_light = sensor_vertex_colour;
                // Scaled when the element differs from last frame's, so one that is kept is not
                // scaled again.
                if (s.element != before) scale_view_element(s.element, s.scale);
                e.flags = (e.flags & ~0xFFu) | low;
            }
        }
        // Outside the IR-view test, because elements made earlier are still held after the IR view
        // is switched off.
        if (s.element != nullptr) s.element->draw = no_draw;
    }
    return 0;
}

bool wash_allowed() {
    const ScreenConfig& c = graphics_state.config;
    return test_screen_mode_bits() != 0 &&
           !(c.screen_type == SCREEN_TYPE_DIRECT3D && (c.screen_flags & SCREEN_FLAG_NO_TINTS) != 0);
}

intptr_t irwhiteout_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_a_mobile, id);
    state.sources.clear();
    return result;
}

intptr_t irwhiteout_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // Another object of this class must not empty the shared list. The levels are reset here
    // because their getters do not check that the object exists.
    if (id == state.id) {
        for (IrSource& s : state.sources) drop(s);
        state.sources.clear();
        state.id = 0;
        state.whiteout = 0;
        state.background = 255;
    }
    return class_chain_send1(class_a_mobile, id);
}

}  // namespace

void add_ir_source(const int32_t* position, ShapeLOD* shape, float intensity) {
    if (heat_effects_switch == 0 || !make_object()) return;
    IrSource s{};
    if (position != nullptr) {
        std::copy(position, position + 3, s.position);
    } else {
        s.position[1] = -1;
        s.positionless = 1;
    }
    s.remaining = IR_SOURCE_LIFE;
    s.matrix = identity_matrix;
    s.scale = intensity * 1.5f;
    s.shape = shape;
    state.sources.push_back(s);
}

int32_t irwhiteout_object() { return state.id != 0 && object_record(state.id) != nullptr ? state.id : 0; }
const std::list<IrSource>* ir_sources() { return irwhiteout_object() != 0 ? &state.sources : nullptr; }
int32_t ir_whiteout_level() { return state.whiteout; }
int32_t ir_minimum_heat_level() { return state.background; }

int32_t ir_source_cell(int32_t remaining) {
    const int32_t age = IR_SOURCE_LIFE - remaining;
    // The division truncates toward zero: age 100 gives 15 - 15 = 0, age 800 gives 15 - 8 = 7, and
    // ages from 1501 on give 15.
    return std::min(IR_ATLAS_LAST_CELL + (age - IR_RECOVERY_START) * 16 / IR_RECOVERY_START, IR_ATLAS_LAST_CELL);
}

void draw_ir_sources() {
    const GraphicsState& g = graphics_state;
    const int32_t left = g.clip_left, right = g.clip_right, top = g.clip_top, bottom = g.clip_bottom;
    const int32_t centre_x = view_projection.centre_x, centre_y = view_projection.centre_y;
    set_view_window();
    if (irwhiteout_object() != 0)
        for (IrSource& s : state.sources) cull_draw_cockpit_instance(s.element);
    if (wash_allowed()) {
        deselect_texture_2d();
        if (state.whiteout > 0) {
            // The level becomes the alpha byte: 127 gives 0x7F00FF00.
            const uint32_t wash = (static_cast<uint32_t>(state.whiteout) << 24) | IR_WASH_GREEN;
            set_blend_mode_2d(DRAW_2D_BLEND_BYTE);  // its alpha counts only while blending
            draw_filled_rect_clipped(0, 0, g.config.width - 1, g.config.height - 1, &wash);
        }
    }
    set_clip_window(left, right, top, bottom);
    set_view_centre(centre_x, centre_y);
}

int init_Irwhiteout_class() {
    // Instance data is just AMobileData: the sources live in `state`, not in the object, so the
    // handlers compare their id with state.id.
    class_irwhiteout = create_class(sizeof(ClassRecord), "Irwhiteout", sizeof(AMobileData), class_a_mobile);
    ClassRecord* c = class_irwhiteout;
    declare_method(c, "destroy", 1, irwhiteout_destroy);
    declare_method(c, "create", 1, irwhiteout_create);
    declare_method(c, "update", 1, irwhiteout_update);
    declare_method(c, "draw", 1, irwhiteout_draw);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    state = IrState{};
    return 1;
}
