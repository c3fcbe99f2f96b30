// The DRAWBITS widget: parts, their setters, the draw pass, the part-drawing
// routine of the object's custom view element, and the saved parts.
#include "sim/heli/drawbits.h"

#include <algorithm>
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/heli/clip_drawer.h"

namespace {

// Symbols looked up once and kept, so that the draw pass does not search for names. A null `field`
// marks the set as not yet filled.
struct DrawbitsMessages {
    Symbol* field;
    Symbol* pose_for_camera;
    Symbol* draw_shadow;
    Symbol* refresh_winglight;
};
// drawbits_data fills this on first use. The handlers that send messages call it first, so they
// can rely on the symbols.
DrawbitsMessages msg{};

void intern_messages() {
    msg = {getsym("DRAWBITS"), getsym("pose_for_camera"), getsym("draw_shadow"), getsym("refresh_winglight")};
}

// The two parts whose drawing makes draw_parts send refresh_winglight.
constexpr int32_t LEFT_WING = 8;
constexpr int32_t RIGHT_WING = 9;

// Tests the full message argument before it is used as an index. drawbits_order also uses it to
// find the end of a list, so -1 can close one.
bool part_index(intptr_t index) { return index >= 0 && index < DRAWBITS_PARTS; }

// Wraps an angle to signed 16 bits, 65536 being a turn: 65536 becomes 0 and 40000 becomes -25536,
// the same direction.
int32_t angle16(intptr_t angle) { return static_cast<int16_t>(static_cast<uint16_t>(angle & 0xFFFF)); }

// Clearing the pointer matters as much as the removal, since draw hands part.element back to
// select_lod_instance. A part that still has a shape gets a new element at the next draw.
void drop_element(DrawbitsPart& part) {
    if (part.element != nullptr) remove_view_element(part.element);
    part.element = nullptr;
}

// The way in for most setters. It marks both the part and the widget, because save_changes looks
// at the parts only when the widget is marked. The mark is set even if the caller then stores an
// equal value; a bad id or index marks nothing.
DrawbitsPart* changed_part(int32_t id, intptr_t index) {
    DrawbitsData* d = drawbits_data(id);
    if (d == nullptr || !part_index(index)) return nullptr;
    DrawbitsPart& part = d->parts[index];
    part.changed = 1;
    d->changed = 1;
    return &part;
}

// ---- setters

intptr_t set_shape(int32_t id, intptr_t index, intptr_t shape, intptr_t, intptr_t) {
    DrawbitsData* d = drawbits_data(id);
    if (d == nullptr || !part_index(index)) return 0;
    DrawbitsPart& part = d->parts[index];
    auto* wanted = reinterpret_cast<ShapeLOD*>(shape);
    // Leaves the part unmarked and its element alive, which is why changed_part is not used here:
    // setting the same shape every frame costs nothing and adds nothing to save_changes.
    if (part.shape == wanted) return 1;
    part.changed = d->changed = 1;
    part.shape = wanted;
    // The element was built from the old shape and must not be passed on with the new one.
    drop_element(part);
    return 1;
}

intptr_t get_part_shape(int32_t id, intptr_t index, intptr_t, intptr_t, intptr_t) {
    DrawbitsPart* part = changed_part(id, index);
    return part != nullptr ? reinterpret_cast<intptr_t>(part->shape) : 0;
}

intptr_t auto_rot(int32_t id, intptr_t index, intptr_t bits, intptr_t, intptr_t) {
    DrawbitsPart* part = changed_part(id, index);
    if (part == nullptr) return 0;
    // Bit n stands for axis n, as set_rot and draw_parts test it. Zero stops the spin and leaves
    // the rotation at the angle it had reached.
    part->spin = static_cast<int32_t>(bits & (DRAWBITS_SPIN_X | DRAWBITS_SPIN_Y | DRAWBITS_SPIN_Z));
    return 1;
}

intptr_t set_offset(int32_t id, intptr_t index, intptr_t values, intptr_t, intptr_t) {
    DrawbitsPart* part = changed_part(id, index);
    if (part == nullptr) return 0;
    const auto* v = reinterpret_cast<const int32_t*>(values);
    // The offset is in the object's own axes; draw turns it by the orientation. A null pointer
    // puts the part back at the object's centre.
    for (int i = 0; i < 3; ++i) part->offset[i] = v != nullptr ? v[i] : 0;
    return 1;
}

intptr_t set_rot(int32_t id, intptr_t index, intptr_t values, intptr_t, intptr_t) {
    DrawbitsPart* part = changed_part(id, index);
    if (part == nullptr) return 0;
    const auto* v = reinterpret_cast<const int32_t*>(values);
    // A spinning axis keeps its angle, since draw_parts advances it and a value set here would
    // make it jump. With spin 2 only axis 1 is skipped. On the other axes a null pointer means 0.
    for (int axis = 0; axis < 3; ++axis)
        if ((part->spin & (1 << axis)) == 0) part->rotation[axis] = v != nullptr ? angle16(v[axis]) : 0;
    return 1;
}

intptr_t set_smoothable(int32_t id, intptr_t index, intptr_t flag, intptr_t, intptr_t) {
    DrawbitsPart* part = changed_part(id, index);
    if (part == nullptr) return 0;
    part->smoothable = flag != 0;
    return 1;
}

intptr_t set_reflective(int32_t id, intptr_t index, intptr_t flag, intptr_t, intptr_t) {
    DrawbitsPart* part = changed_part(id, index);
    if (part == nullptr) return 0;
    part->reflective = flag != 0;
    return 1;
}

intptr_t set_order(int32_t id, intptr_t order, intptr_t, intptr_t, intptr_t) {
    DrawbitsData* d = drawbits_data(id);
    if (d == nullptr) return 0;
    // The pointer is kept and the list is not copied, so the caller's array must stay alive while
    // it is in use. Null returns to index order; save and load also drop the list.
    d->order = reinterpret_cast<const int32_t*>(order);
    return 1;
}

intptr_t set_clipplane(int32_t id, intptr_t mode, intptr_t plane, intptr_t, intptr_t) {
    DrawbitsData* d = drawbits_data(id);
    if (d == nullptr) return 0;
    d->clip_mode = static_cast<int32_t>(mode);
    // The four plane values are copied. With a null plane the earlier one stays, so the mode can
    // be switched on its own.
    if (const auto* p = reinterpret_cast<const int32_t*>(plane)) std::copy_n(p, 4, d->clip_plane);
    return 1;
}

// Takes away shapes and elements only; offsets, rotations and spin stay as they were.
intptr_t tidy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    DrawbitsData* d = drawbits_data(id);
    if (d == nullptr) return 0;
    for (DrawbitsPart& part : d->parts) {
        part.shape = nullptr;
        drop_element(part);
    }
    return id;
}

// ---- drawing

const int32_t* drawn_plane = nullptr;

// The callback's arguments have no room for the plane, so it comes through drawn_plane, which
// cull_draw_clipped_instance sets just for the call.
int draw_clipped_part(ViewElement* instance, int32_t, int32_t radius) {
    return draw_clipped_shape(instance, radius, drawn_plane);
}

// The custom element's draw routine: every part with an instance, turned
// and spun, culled and drawn on its own.
int draw_parts(ViewElement* element, int32_t, int32_t) {
    // draw stores the object's id as the element's owner; that is the only link from the custom
    // element back to its parts.
    const int32_t id = element->owner;
    DrawbitsData* d = drawbits_data(id);
    WorldData* w = world_data(id);
    // Leaves before matrix_push, so the matrix stack stays balanced.
    if (d == nullptr || w == nullptr) return 1;
    matrix_push();
    // The transpose of a rotation is its inverse, so this turns world directions into the
    // viewer's.
    matrix_transpose(&view_state.viewer_matrix, current_matrix());
    matrix_set_translation(0, 0, 0);
    int32_t order[DRAWBITS_PARTS];
    const int count = drawbits_order(*d, order);
    // Scaled by the frame time, so the speed of the spin does not depend on the frame rate.
    const int32_t step = drawbits_spin_step(id, frame_ms);
    for (int i = 0; i < count; ++i) {
        const int32_t index = order[i];
        DrawbitsPart& part = d->parts[index];
        // A part without an element is not spun either and keeps its angle until it shows again.
        if (part.element == nullptr) continue;
        for (int axis = 0; axis < 3; ++axis)
            if ((part.spin & (1 << axis)) != 0) part.rotation[axis] = angle16(part.rotation[axis] + step);
        if (part.rotation[0] != 0 || part.rotation[1] != 0 || part.rotation[2] != 0) {
            // Starts from the object's orientation each time, as part.rotation already holds the
            // whole angle. The matrix lives in the part because the element keeps a pointer to it
            // after this loop step.
            part.matrix = w->orientation != nullptr ? *w->orientation : identity_matrix;
            matrix_rotate_angles(&part.matrix, Angles{part.rotation[0], part.rotation[1], part.rotation[2]});
            part.element->matrix = &part.matrix;
        } else {
            // An unturned part shares the object's matrix and needs no copy.
            part.element->matrix = w->orientation;
        }
        if (d->clip_mode != 0) {
            cull_draw_clipped_instance(part.element, d->clip_plane);
        } else {
            cull_draw_instance(part.element);
        }
        if (index == LEFT_WING || index == RIGHT_WING) send2(id, msg.refresh_winglight, index);
    }
    matrix_pop();
    return 1;
}

// The reach of the parts about the object, so that the element is not
// culled while a part far from its centre shows.
int32_t parts_reach(const DrawbitsData& d, int32_t radius) {
    // Starts at the object's own radius, so the result is not smaller than that unless saturated.
    // A part at distance 500 with radius 100 and shift 3 reaches 500 + 800 = 1300. The sum is in
    // 64 bits, and the clamp keeps the shift within what the language defines.
    int64_t reach = radius;
    for (const DrawbitsPart& part : d.parts) {
        if (part.shape == nullptr || part.shape->geometry == nullptr) continue;
        const ViewShape& g = *part.shape->geometry;
        const int64_t r = int64_t{g.radius} << std::clamp(g.shift, 0, 31);
        reach = std::max(reach, view_approx_length(part.offset[0], part.offset[1], part.offset[2]) + r);
    }
    return view_saturate(reach);
}

intptr_t draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    DrawbitsData* d = drawbits_data(id);
    WorldData* w = world_data(id);
    if (d == nullptr || w == nullptr) return 0;
    // Sent before any part is read, so that shapes, offsets and rotations set in answer to it
    // count in this same draw.
    send2(id, msg.pose_for_camera, 1);
    const Vector position{w->base.x, w->base.y, w->base.z};
    // Only a custom element calls draw_parts, so an instance of another kind is removed and made
    // anew below.
    if (w->instance != nullptr && w->instance->kind != E_CUSTOM) {
        remove_view_element(w->instance);
        w->instance = nullptr;
    }
    const int32_t reach = parts_reach(*d, w->radius);
    if (w->instance == nullptr) {
        w->instance = new_custom_element(draw_parts, position, w->orientation, reach, DRAWBITS_ELEMENT_VALUE,
                                         DRAWBITS_ELEMENT_SHIFT);
        // Sorted nearer by that much (a custom element's sort radius counts
        // toward the eye): the helicopter is drawn after the ground about it.
        if (w->instance != nullptr) w->instance->sort_radius = DRAWBITS_ELEMENT_VALUE;
    } else {
        // The element follows the object, so that it is sorted and culled
        // where the object is now.
        move_view_element(w->instance, position, w->orientation);
        // The reach is worked out anew for each draw, since a part may have been moved or given
        // another shape.
        w->instance->radius = reach;
    }
    send1(id, msg.draw_shadow);
    if (w->instance != nullptr) {
        w->instance->owner = id;
        w->instance->flags = (w->instance->flags & ~0xFFu) | (w->render_flags & 0xFFu);
    }
    const bool smooth = (w->render_flags & ELEMENT_SMOOTH) != 0;
    for (DrawbitsPart& part : d->parts) {
        // A part can lose its shape and still hold an element; it is removed here so that
        // draw_parts passes over it.
        if (part.shape == nullptr) {
            drop_element(part);
            continue;
        }
        Vector at = position;
        if (part.offset[0] != 0 || part.offset[1] != 0 || part.offset[2] != 0) {
            Vector turned{part.offset[0], part.offset[1], part.offset[2]};
            if (w->orientation != nullptr) vector_times_matrix(turned, turned, w->orientation);
            // Added in 64 bits and saturated, so that a part near the edge of the coordinate range
            // stops there and does not wrap to the far side.
            at = {view_saturate(int64_t{position.x} + turned.x), view_saturate(int64_t{position.y} + turned.y),
                  view_saturate(int64_t{position.z} + turned.z)};
        }
        ViewElement* before = part.element;
        // Read before select_lod_instance, which may reuse the record and overwrite its source.
        const ShapeLOD* level_before = before != nullptr ? before->source : nullptr;
        part.element = select_lod_instance(part.shape, at, w->orientation, part.element);
        if (part.element == nullptr) continue;
        // A new instance may reuse the old one's record: a changed level
        // tells it too.
        const bool fresh = part.element != before || part.element->source != level_before;
        // Smoothing is done once for each new instance or level and not on every frame.
        if (smooth && part.smoothable && fresh) smooth_view_element(part.element);
        part.element->owner = id;
        uint32_t flags = (part.element->flags & ~0xFFu) | (w->render_flags & 0xFFu);
        // The object's smooth bit came in with the low byte, so it is taken out again for a part
        // that does not want it.
        if (smooth && !part.smoothable) flags &= ~ELEMENT_SMOOTH;
        // Added after the low byte has been rebuilt, which would otherwise wipe these bits on
        // every draw.
        if (part.reflective) flags |= ELEMENT_ENV_U | ELEMENT_ENV_V;
        part.element->flags = flags;
        move_view_element(part.element, at, w->orientation);
    }
    return 0;
}

// ---- saved parts

bool write_part(FileHandle* out, const DrawbitsPart& p) {
    // The quoted shape name, empty for none, then eight numbers: three offsets, three rotations,
    // the spin bits and the smoothable flag. read_part reads them in this order, so both must
    // change together. Writing ends at the first failure.
    return world_printf(out, "\"%s\"\n", p.shape != nullptr ? p.shape->name : "") != 0 &&
           world_printf(out, "%ld %ld %ld\n", long{p.offset[0]}, long{p.offset[1]}, long{p.offset[2]}) != 0 &&
           world_printf(out, "%ld %ld %ld\n", long{p.rotation[0]}, long{p.rotation[1]}, long{p.rotation[2]}) != 0 &&
           world_printf(out, "%ld\n", long{p.spin}) != 0 && world_printf(out, "%ld\n", long{p.smoothable}) != 0;
}

bool read_ints(FileHandle* in, int32_t* values, int n) {
    for (int i = 0; i < n; ++i) {
        int v = 0;
        if (!sfread_int(in, &v)) return false;
        values[i] = v;
    }
    return true;
}

// A part read over the one there; false when it cannot be read whole.
bool read_part(FileHandle* in, DrawbitsPart& p) {
    char name[SHAPE_NAME_SIZE];
    const int length = read_quoted(name, SHAPE_NAME_SIZE - 1, in);
    if (length < 0) return false;
    const char* current = p.shape != nullptr ? p.shape->name : "";
    // An equal name keeps the shape and its element. An empty name matches a part without a shape;
    // otherwise it takes the shape away.
    if (std::strcmp(name, current) != 0) {
        drop_element(p);
        p.shape = length > 0 ? get_shape(name) : nullptr;
    }
    int32_t values[8];
    // All eight numbers are read before any is stored, so a short file leaves offset, rotation,
    // spin and smoothable as they were, though the shape may already be changed.
    if (!read_ints(in, values, 8)) return false;
    std::copy_n(values, 3, p.offset);
    // Values 3 to 5 are the rotation, wrapped as in set_rot; 6 is the spin, cut to the three axis
    // bits, and 7 the smoothable flag.
    for (int axis = 0; axis < 3; ++axis) p.rotation[axis] = angle16(values[3 + axis]);
    p.spin = values[6] & (DRAWBITS_SPIN_X | DRAWBITS_SPIN_Y | DRAWBITS_SPIN_Z);
    p.smoothable = values[7] != 0;
    return true;
}

intptr_t save(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    DrawbitsData* d = drawbits_data(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (d == nullptr || out == nullptr) return 0;
    for (DrawbitsPart& part : d->parts) {
        if (!write_part(out, part)) return 0;
        // A full save is a new starting point: the next save_changes writes only what was marked
        // after it.
        part.changed = 0;
    }
    d->order = nullptr;
    return id;
}

intptr_t load(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    DrawbitsData* d = drawbits_data(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (d == nullptr || in == nullptr) return 0;
    d->order = nullptr;
    // Sent before the parts are read, so that the saved values have the last word over what the
    // pose sets.
    send2(id, msg.pose_for_camera, 1);
    // Fatal, because after a part read halfway the place of the next one in the file is unknown.
    for (int32_t i = 0; i < DRAWBITS_PARTS; ++i)
        if (!read_part(in, d->parts[i])) stop("drawbits_load: part %d of %d cannot be read", i, id);
    return id;
}

intptr_t save_changes(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    DrawbitsData* d = drawbits_data(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (d == nullptr || out == nullptr) return 0;
    long count = 0;
    // The widget's mark spares the walk over the parts when nothing was touched.
    if (d->changed != 0)
        for (const DrawbitsPart& part : d->parts) count += part.changed != 0;
    d->changed = 0;
    // Written even when it is 0, since load_changes always reads a count first. With parts 2 and 8
    // changed the file holds 2, then index 2 and its part, then index 8 and its part.
    world_printf(out, "%ld\n", count);
    if (count == 0) return 0;
    for (int32_t i = 0; i < DRAWBITS_PARTS; ++i) {
        DrawbitsPart& part = d->parts[i];
        if (part.changed == 0) continue;
        world_printf(out, "%ld\n", long{i});
        write_part(out, part);
        part.changed = 0;
    }
    return count;
}

intptr_t load_changes(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    DrawbitsData* d = drawbits_data(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (d == nullptr || in == nullptr) return 0;
    int count = 0;
    if (!sfread_int(in, &count)) stop("drawbits_load_changes: the count of changed parts of %d cannot be read", id);
    // Checked before the loop, so a damaged count cannot send it through the rest of the file.
    if (count < 0 || count > DRAWBITS_PARTS)
        stop("drawbits_load_changes: %d changed parts of %d (0 to %d)", count, id, DRAWBITS_PARTS);
    for (int n = 0; n < count; ++n) {
        int index = -1;
        // The index comes from the file and goes straight into the parts array, so one out of
        // range must stop here.
        if (!sfread_int(in, &index) || !part_index(index))
            stop("drawbits_load_changes: changed part %d of %d has no index within 0..%d", n, id, DRAWBITS_PARTS - 1);
        if (!read_part(in, d->parts[index]))
            stop("drawbits_load_changes: part %d of %d cannot be read", index, id);
    }
    return 0;
}

}  // namespace

DrawbitsData* drawbits_data(int32_t id) {
    // Lets the lookup work even before setup_drawbits_widget has run; later calls skip it.
    if (msg.field == nullptr) intern_messages();
    return static_cast<DrawbitsData*>(get_field(id, msg.field));
}

// `out` needs room for DRAWBITS_PARTS entries. Without a list the parts come in index order.
int drawbits_order(const DrawbitsData& d, int32_t* out) {
    int count = 0;
    if (d.order == nullptr) {
        for (int32_t i = 0; i < DRAWBITS_PARTS; ++i) out[count++] = i;
        return count;
    }
    // The list ends at the first entry that is no part index: {9, 8, -1} gives parts 9 and 8 and a
    // count of 2. A list of DRAWBITS_PARTS entries needs no end mark. Repeated entries are kept.
    while (count < DRAWBITS_PARTS && part_index(d.order[count])) {
        out[count] = d.order[count];
        ++count;
    }
    return count;
}

ViewElement* select_lod_instance(const ShapeLOD* shape, const Vector& position, Matrix* matrix,
                                 ViewElement* current) {
    ViewElement* e = update_shape_instance(shape, position, matrix, current);
    // Out of the bucket, the part is left to draw_parts, which draws it in the widget's own order.
    if (e != nullptr) take_out_of_bucket(e);  // nothing for one already out
    return e;
}

void cull_draw_instance(ViewElement* instance) { draw_view_element(instance, nullptr); }

void cull_draw_clipped_instance(ViewElement* instance, const int32_t* plane) {
    drawn_plane = plane;
    draw_view_element(instance, draw_clipped_part);
    // Cleared so that the caller's plane is not held after the call.
    drawn_plane = nullptr;
}

int32_t drawbits_spin_step(int32_t id, int32_t milliseconds) {
    // The low four bits of the id vary the speed from 180 to 195, so neighbouring objects do not
    // spin in step. For id 16 and 20 ms: 180 x 20 x 182 >> 9 = 1279, about 7 degrees.
    return static_cast<int32_t>(((int64_t{id & 15} + 180) * milliseconds * 182) >> 9);
}

// `offset` is where the DrawbitsData lies in the object's data; drawbits_data finds it again
// through the field name. A null class or a name already taken is fatal.
void setup_drawbits_widget(ClassRecord* object_class, int32_t offset) {
    if (object_class == nullptr) stop("Unable to setup widget at %s:%d: class is NULL", __FILE__, __LINE__);
    if (!declare_field(object_class, "DRAWBITS", offset))
        stop("Unique name %s already assigned in %s (check %s:%d)", "DRAWBITS", object_class->name, __FILE__,
             __LINE__);
    intern_messages();
    // The number with each method counts the id and the message's arguments: 1 for draw, 2 for a
    // file or an index, 3 for an index and a value.
    declare_method(object_class, "drawbits_save", 2, save);
    declare_method(object_class, "drawbits_load", 2, load);
    declare_method(object_class, "drawbits_save_changes", 2, save_changes);
    declare_method(object_class, "drawbits_load_changes", 2, load_changes);
    declare_method(object_class, "draw", 1, draw);
    declare_method(object_class, "drawbits_set_shape", 3, set_shape);
    declare_method(object_class, "drawbits_get_shape", 2, get_part_shape);
    declare_method(object_class, "drawbits_auto_rot", 3, auto_rot);
    declare_method(object_class, "drawbits_set_offset", 3, set_offset);
    declare_method(object_class, "drawbits_set_rot", 3, set_rot);
    declare_method(object_class, "drawbits_set_smoothable", 3, set_smoothable);
    declare_method(object_class, "drawbits_set_order", 2, set_order);
    declare_method(object_class, "drawbits_tidy", 1, tidy);
    declare_method(object_class, "set_clipplane", 3, set_clipplane);
    declare_method(object_class, "drawbits_set_reflective", 3, set_reflective);
}
