// The wing-light object: creation, the per-frame placement and blink, and
// the immediate draw the helicopter calls among its parts.
#include "sim/weapons/winglite.h"

#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_normals.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/heli/drawbits.h"
#include "sim/weapons/weapon.h"

// Makes, moves and blinks a small glow that belongs to another object. init_Winglite_class has to
// run first, since winglite_data and new_winglite find nothing until class_winglite is set. After
// that the owner keeps the id from new_winglite and passes it to update_winglite, which writes
// position, facing and the hidden bit into the world data; refresh_object_state then picks the
// shape instance from that data and draws it unless the bit is set.
ClassRecord* class_winglite = nullptr;

namespace {

intptr_t winglite_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const WingliteData* w = winglite_data(id);
    // Lights of type 0 are drawn by their owner only.
    if (w == nullptr || w->type == 0) return 0;
    return class_chain_send1(class_a_mobile, id);
}

}  // namespace

// An object of another class gives null here, so the cast is reached only for records made with
// the size of WingliteData.
WingliteData* winglite_data(int32_t id) {
    const ObjectRecord* record = class_winglite != nullptr ? object_record(id) : nullptr;
    return record != nullptr && record->object_class == class_winglite ? static_cast<WingliteData*>(object_data(id))
                                                                       : nullptr;
}

int32_t new_winglite(const int32_t* offset, int32_t period, int32_t type, int32_t phase) {
    if (offset == nullptr || class_winglite == nullptr) return 0;
    if (type != 0) stop("new_winglite: incorrect type <%d>", static_cast<int>(type));
    const int32_t id = new_object(class_winglite);
    WingliteData* w = id != 0 ? winglite_data(id) : nullptr;
    if (w == nullptr) return 0;
    for (int i = 0; i < 3; ++i) w->offset[i] = offset[i];
    w->period = period;
    w->type = type;
    // A period below 1 would divide by zero: such a light never blinks on.
    w->phase = period > 0 ? phase % period : 0;
    WorldData& world = w->mobile.mobile.world;
    world.render_flags |= WINGLITE_RENDER_FLAG;
    world.orientation = &world.matrix;
    world.shape = find_effect_shape(WINGLITE_SHAPE);
    attach_object(id);
    video_record_object(id);
    return id;
}

int32_t update_winglite(int32_t light, const Vector& owner_position, const Matrix* owner_matrix, int32_t enabled) {
    WingliteData* w = winglite_data(light);
    if (w == nullptr) return 0;
    WorldData& world = w->mobile.mobile.world;
    Vector offset{};
    vector_times_matrix({w->offset[0], w->offset[1], w->offset[2]}, offset,
                        owner_matrix != nullptr ? owner_matrix : &identity_matrix);
    world.base.x = owner_position.x + offset.x;
    world.base.y = owner_position.y + offset.y;
    world.base.z = owner_position.z + offset.z;
    Angles viewer{};
    angles_from_matrix(&view_state.viewer_matrix, viewer);
    // Only the viewer's pitch and heading are taken; the third angle is zero, so the glow does not
    // tilt with the camera.
    matrix_set_angles(&world.matrix, Angles{viewer.pitch, viewer.heading, 0});
    world.orientation = &world.matrix;
    // With a period of 50 and a phase of 40, a frame of 15 gives 55: the light flips and 5 is
    // carried over, so the rhythm does not drift with the frame length. A phase equal to the
    // period does not flip yet, and one call flips at most once.
    w->phase += frame_delta;
    if (w->phase > w->period) {
        w->phase -= w->period;
        w->on = !w->on;
    }
    if (enabled != 0 && w->on != 0) {
        world.render_flags &= ~WINGLITE_HIDDEN_FLAG;
    } else {
        world.render_flags |= WINGLITE_HIDDEN_FLAG;
    }
    if (world.instance != nullptr)
        move_view_element(world.instance, {world.base.x, world.base.y, world.base.z}, &world.matrix);
    return light;
}

void refresh_object_state(int32_t id) {
    WorldData* world = world_data(id);
    if (world == nullptr || world->shape == nullptr) return;
    // Read before the selection below overwrites the instance; the comparison further down needs
    // the old source to notice a change of detail level.
    const ShapeLOD* previous = world->instance != nullptr ? world->instance->source : nullptr;
    Matrix* matrix = world->orientation != nullptr ? world->orientation : &world->matrix;
    world->instance = select_lod_instance(world->shape, {world->base.x, world->base.y, world->base.z}, matrix,
                                          world->instance);
    ViewElement* e = world->instance;
    if (e == nullptr) return;
    e->owner = id;
    // The low byte mirrors render_flags and the higher bits stay: flags 0x1234 with render flags
    // 0x0C give 0x120C.
    e->flags = (e->flags & ~0xFFu) | (world->render_flags & 0xFFu);
    if (e->source != previous && (world->render_flags & ELEMENT_SMOOTH) != 0) refresh_element_normals(e);
    if ((world->render_flags & WINGLITE_HIDDEN_FLAG) != 0) return;
    cull_draw_instance(e);
}

int init_Winglite_class() {
    class_winglite = create_class(sizeof(ClassRecord), "Winglite", sizeof(WingliteData), class_a_mobile);
    ClassRecord* c = class_winglite;
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "update", 1, nullptr);
    declare_method(c, "draw", 1, winglite_draw);
    return 1;
}
