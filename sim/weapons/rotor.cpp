// The rotor-blade object: its spin on the owner's special_update, the
// hiding from inside views, and its snapshot.
#include "sim/weapons/rotor.h"

#include <cstdio>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/common/mode_state.h"
#include "sim/heli/chasecam.h"

// Sets rotor blades on an owning object and spins them. Motion comes from special_update: it takes
// the owner's position and matrix, steps one angle, writes the result into the rotor's own world
// data and moves the view instance if there is one. Draw checks on each call whether the player
// looks out from inside the owner, and then either hides the blades or leaves them to the parent
// class. Saving and loading run the class_a_mobile part first and then handle the rotor's own five
// numbers.
ClassRecord* class_rotor = nullptr;

namespace {

// Keeps an angle within -32768 to 32767, with 65536 as a full turn: -32868 comes back as 32668,
// the same direction.
int32_t wrap16(int64_t angle) { return static_cast<int16_t>(static_cast<uint16_t>(angle & 0xFFFF)); }

bool is_of(int32_t id, const ClassRecord* c) {
    const ObjectRecord* record = c != nullptr ? object_record(id) : nullptr;
    return record != nullptr && record->object_class == c;
}

intptr_t rotor_special_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RotorData* r = rotor_data(id);
    const WorldData* owner = r != nullptr ? world_data(r->owner) : nullptr;
    if (owner == nullptr) return 0;
    int32_t* angles = r->mobile.mobile.words + MOBILE_ANGLE_WORD;  // about x, y, z
    angles[2] = 0;
    if (r->tail != 0) {
        angles[1] = 0;
        angles[0] = wrap16(int64_t{angles[0]} - int64_t{ROTOR_TAIL_STEP} * r->speed);
    } else {
        angles[0] = 0;
        angles[1] = wrap16(int64_t{angles[1]} - r->speed);
    }
    WorldData& world = r->mobile.mobile.world;
    const Matrix& turn = owner->orientation != nullptr ? *owner->orientation : owner->matrix;
    world.matrix = turn;
    // The spin is applied to a copy of the owner's matrix, so the blades tilt with the owner and
    // its own matrix stays as it was.
    matrix_rotate_angles(&world.matrix, Angles{angles[0], angles[1], angles[2]});
    world.orientation = &world.matrix;
    Vector offset{};
    // The offset is turned by the owner's matrix and not the spun one; otherwise the hub would
    // circle with the blades.
    vector_times_matrix({r->offset[0], r->offset[1], r->offset[2]}, offset, &turn);
    world.base.x = owner->base.x + offset.x;
    world.base.y = owner->base.y + offset.y;
    world.base.z = owner->base.z + offset.z;
    if (world.instance != nullptr)
        move_view_element(world.instance, {world.base.x, world.base.y, world.base.z}, &world.matrix);
    return 0;
}

intptr_t rotor_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RotorData* r = rotor_data(id);
    if (r == nullptr) return 0;
    WorldData& world = r->mobile.mobile.world;
    // Without the test for 0, a rotor with no owner would count as the player's whenever
    // player_helicopter() gives 0.
    const bool inside = r->owner != 0 && r->owner == player_helicopter() && !is_of(viewer_object(), class_chasecam);
    if (inside) {
        // The pointer is cleared along with the removal, since rotor_special_update moves whatever
        // instance it finds.
        if (world.instance != nullptr) remove_view_element(world.instance);
        world.instance = nullptr;
        world.render_flags |= ROTOR_HIDDEN_FLAG;
        return 0;
    }
    world.render_flags &= ~ROTOR_HIDDEN_FLAG;
    return class_chain_send1(class_a_mobile, id);
}

intptr_t rotor_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_a_mobile, id);
    // Cleared after the parent's create, so that a flag set during that call does not survive.
    if (BaseData* base = base_data(id)) base->flags &= ~OBJ_WANTS_UPDATES;
    return result;
}

intptr_t rotor_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    const RotorData* r = rotor_data(id);
    if (r == nullptr) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    // The order is offset, tail, owner, and rotor_load_state depends on it. The chain stops at the
    // first failed write, and the result is then 0.
    const bool written =
        world_printf(out, "%ld %ld %ld\n", long{r->offset[0]}, long{r->offset[1]}, long{r->offset[2]}) != 0 &&
        world_printf(out, "%ld\n", long{r->tail}) != 0 && world_printf(out, "%ld\n", long{r->owner}) != 0;
    return written ? id : 0;
}

intptr_t rotor_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    RotorData* r = rotor_data(id);
    if (r == nullptr) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    int values[5] = {};
    // All five numbers are read before the first is stored, so a short file leaves the rotor's own
    // fields alone.
    for (int& v : values)
        if (!sfread_int(in, &v)) return 0;
    for (int i = 0; i < 3; ++i) r->offset[i] = values[i];
    r->tail = values[3];
    // An owner id outside the object table is no owner: the rotor stays still.
    r->owner = values[4] > 0 ? values[4] : 0;
    return id;
}

}  // namespace

RotorData* rotor_data(int32_t id) {
    return is_of(id, class_rotor) ? static_cast<RotorData*>(object_data(id)) : nullptr;
}

int init_Rotor_class() {
    class_rotor = create_class(sizeof(ClassRecord), "Rotor", sizeof(RotorData), class_a_mobile);
    ClassRecord* c = class_rotor;
    declare_method(c, "update", 1, nullptr);
    declare_method(c, "special_update", 1, rotor_special_update);
    declare_method(c, "vk_hit", 4, nullptr);
    declare_method(c, "hit", 3, nullptr);
    declare_method(c, "draw", 1, rotor_draw);
    declare_method(c, "load_state", 2, rotor_load_state);
    declare_method(c, "save_state", 2, rotor_save_state);
    declare_method(c, "create", 1, rotor_create);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    return 1;
}
