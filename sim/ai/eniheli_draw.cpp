// The enemy helicopter drawn from three parts (body and two rotors) through
// one custom view element; rotors spin while they are drawn.
#include <algorithm>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/eniheli_local.h"
#include "sim/heli/drawbits.h"
#include "sim/heli/vortak.h"

namespace {

// Part indices in drawing order, ended by -1. Later parts are drawn over earlier ones, so here the
// body comes last.
constexpr int32_t ROTORS_FIRST[] = {1, 2, 0, -1};
constexpr int32_t BODY_FIRST[] = {0, 1, 2, -1};
constexpr int32_t ABOVE = 3072;  // a viewer 3 m above sees the body first

// One matrix for each part index, shared by all enemy helicopters. A part's element keeps a
// pointer into this array after draw_parts returns, so the storage must be static; the next
// helicopter drawn overwrites the contents.
Matrix part_matrix[3];

// Wraps an angle into the signed 16-bit range, where 65536 units make a full turn: 32760 + 16 =
// 32776 comes back as -32760, the same direction.
int32_t angle16(int64_t angle) { return static_cast<int16_t>(static_cast<uint16_t>(angle & 0xFFFF)); }

// Called back by the custom element that eniheli_draw creates. It relies on that function having
// placed the parts and set their order and the water clip.
int draw_parts(ViewElement* element, int32_t, int32_t) {
    const int32_t id = element->owner;
    EniheliData* e = eniheli_data(id);
    if (e == nullptr) return 1;
    const WorldData& w = e->amobile.mobile.world;
    matrix_push();
    // The transpose of a rotation is its inverse, so the current matrix now turns world directions
    // into the viewer's frame.
    matrix_transpose(&view_state.viewer_matrix, current_matrix());
    matrix_set_translation(0, 0, 0);
    const int32_t step = drawbits_spin_step(id, frame_ms);
    const int32_t* order = e->parts.order != nullptr ? e->parts.order : BODY_FIRST;
    // The -1 at the end of an order stops the loop; the range test also keeps the index inside the
    // three parts and their matrices.
    for (int i = 0; i < 3 && order[i] >= 0 && order[i] <= 2; ++i) {
        EniheliPart& part = e->parts.part[order[i]];
        if (part.element == nullptr) continue;
        // Bit n of spin turns axis n: a spin of 2 advances angles[1] alone. Part 2 turns against
        // the others.
        for (int axis = 0; axis < 3; ++axis)
            if ((part.spin & (1 << axis)) != 0)
                part.angles[axis] = angle16(part.angles[axis] + (order[i] == 2 ? -step : step));
        if (part.angles[0] != 0 || part.angles[1] != 0 || part.angles[2] != 0) {
            Matrix& m = part_matrix[order[i]];
            // Works on a copy, because the part's own angles must not turn the helicopter's
            // orientation.
            m = w.orientation != nullptr ? *w.orientation : identity_matrix;
            matrix_rotate_angles(&m, Angles{part.angles[0], part.angles[1], part.angles[2]});
            part.element->matrix = &m;
        } else {
            part.element->matrix = w.orientation;
        }
        if (e->water_clip != 0) cull_draw_clipped_instance(part.element, e->clip_plane);
        else cull_draw_instance(part.element);
    }
    matrix_pop();
    return 1;
}

// Chooses the part's detail level and puts its element where the helicopter now is. A part without
// a shape gives its element up.
void place_part(int32_t id, EniheliData& e, EniheliPart& part, bool smooth) {
    WorldData& w = e.amobile.mobile.world;
    if (part.shape == nullptr) {
        if (part.element != nullptr) remove_view_element(part.element);
        part.element = nullptr;
        return;
    }
    Vector turned{part.offset[0], part.offset[1], part.offset[2]};
    if (w.orientation != nullptr) vector_times_matrix(turned, turned, w.orientation);
    // Summed in 64 bits and saturated, so a part near the edge of the world cannot wrap round to
    // the other side.
    const Vector at{view_saturate(int64_t{w.base.x} + turned.x), view_saturate(int64_t{w.base.y} + turned.y),
                    view_saturate(int64_t{w.base.z} + turned.z)};
    ViewElement* before = part.element;
    // Read before the selection, which may hand back the same element with another level in it;
    // comparing pointers alone would miss that.
    const ShapeLOD* level_before = before != nullptr ? before->source : nullptr;
    part.element = select_lod_instance(part.shape, at, w.orientation, part.element);
    if (part.element == nullptr) return;
    const bool fresh = part.element != before || part.element->source != level_before || part.changed;
    if (smooth && part.smooth && fresh) smooth_view_element(part.element);
    // Cleared only once an element exists, so a change made while there was none still counts at
    // the next draw.
    part.changed = 0;
    part.element->owner = id;
    // The low eight flag bits come from the helicopter, the rest stay the element's own: 0x1234
    // with render flags 0x5678 gives 0x1278.
    uint32_t flags = (part.element->flags & ~0xFFu) | (w.render_flags & 0xFFu);
    if (!part.smooth) flags &= ~ELEMENT_SMOOTH;
    part.element->flags = flags;
    move_view_element(part.element, at, w.orientation);
}

}  // namespace

intptr_t eniheli_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    EniheliData* e = eniheli_data(id);
    if (e == nullptr) return 0;
    WorldData& w = e->amobile.mobile.world;
    // The viewer's height in the helicopter's frame chooses the order.
    const Vector& eye = view_state.viewer_position;
    const Matrix& m = w.orientation != nullptr ? *w.orientation : identity_matrix;
    // Dot product of the offset to the eye with the orientation's second row, the helicopter's up
    // axis, where 4096 stands for 1. With a level helicopter and an eye 4096 units higher, up /
    // 4096 is 4096, above 3072, so the body is drawn first.
    const int64_t up = (int64_t{eye.x} - w.base.x) * m.m[3] + (int64_t{eye.y} - w.base.y) * m.m[4] +
                       (int64_t{eye.z} - w.base.z) * m.m[5];
    e->parts.order = up / 4096 > ABOVE ? BODY_FIRST : ROTORS_FIRST;
    eniheli_set_water_clip(*e);
    const Vector position{w.base.x, w.base.y, w.base.z};
    // Created at the first draw and kept; if creation fails, the next draw tries again.
    if (e->element == nullptr) {
        e->element = new_custom_element(draw_parts, position, w.orientation, w.radius, DRAWBITS_ELEMENT_VALUE,
                                        DRAWBITS_ELEMENT_SHIFT);
    }
    if (e->element != nullptr) {
        e->element->owner = id;
        e->element->flags = (e->element->flags & ~0xFFu) | (w.render_flags & 0xFFu);
    }
    const bool smooth = (w.render_flags & ELEMENT_SMOOTH) != 0;
    for (EniheliPart& part : e->parts.part) place_part(id, *e, part, smooth);
    return 0;
}

// As the player's helicopter: over surface classes 1 and 2 (water, mud) and
// under 10 m above the ground height, nothing below the surface is drawn.
void eniheli_set_water_clip(EniheliData& e) {
    const BaseData& at = e.amobile.mobile.world.base;
    const int32_t surface = get_terrain_class(at.x, at.z);
    e.water_clip = (surface == 1 || surface == 2) && int64_t{at.y} - e.ground < ENIHELI_SINK_DEPTH ? 1 : 0;
    // A plane facing straight up, 4096 standing for 1, through the height e.ground; the offset is
    // the negated height so that the plane's equation is zero there.
    e.clip_plane[0] = 0, e.clip_plane[1] = 4096, e.clip_plane[2] = 0;
    e.clip_plane[3] = -e.ground;
}

// Moved with the helicopter each update.
void eniheli_move_element(EniheliData& e) {
    WorldData& w = e.amobile.mobile.world;
    if (e.element != nullptr) move_view_element(e.element, {w.base.x, w.base.y, w.base.z}, w.orientation);
}
