// The class Rearm_Site: reading, the mode schedule, rearming the landed
// helicopters near it, and hits.
#include "sim/scenery/rearm_site.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/threat.h"
#include "sim/common/geometry.h"
#include "sim/heli/vortak.h"
#include "sim/heli/countermeasures.h"
#include "sim/objects/common.h"
#include "sim/scenery/rearm_site_local.h"
#include "sim/scenery/repeat.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/terrain.h"

// Null until init_rearm_site_class has run; rearm_site_data answers null for every id before that.
ClassRecord* class_rearm_site = nullptr;
RearmSiteMessages rearm_site_messages{};

namespace {

constexpr int32_t CS_PER_SECOND = 100;
constexpr int32_t LIFE_ALIVE = 0;

// Rows by side, columns by mode.
constexpr const char* SHAPE_NAMES[3][REARM_MODES] = {
    {"Helipad.fsd", "Helipads.fsd", "Heli_d.fsd"},
    {"Heli_red.fsd", "Heli_rs.fsd", "Heli_d.fsd"},
    {"Heli_blu.fsd", "Heli_bs.fsd", "Heli_d.fsd"},
};
// The pointers come from get_shape and are only borrowed: forget_rearm_site_shapes clears them
// without freeing.
ShapeLOD* shape_table[3][REARM_MODES] = {};
// The flag, not the pointers, decides whether to load, so a null entry in the table does not cause
// a new lookup on every use.
bool shapes_loaded = false;

// Multiplies in 64 bits and then limits the result: 30,000,000 s would be 3,000,000,000 cs, more
// than an int32_t holds.
int32_t seconds_to_cs(int32_t seconds) { return view_saturate(int64_t{seconds} * CS_PER_SECOND); }

// Keeps any side inside the table's three rows: -1 becomes 0 and 3 becomes 2.
int32_t side_row(int32_t side) { return std::clamp(side, 0, 2); }

// The block is noted only when the object was really added, so rearm_site_destroy removes just
// what was registered. Position and side must be set before this is called.
void join_world_block(int32_t id, RearmSiteData& data) {
    const BaseData& base = data.aworld.world.base;
    const int32_t block = get_block_index(base.x, base.z);
    if (block != -1 && add_obj_to_block(id, block, data.aworld.common.side) != 0) data.world_block = block;
}

// The base class creates first. The block is then marked as none with -1, the value
// rearm_site_destroy tests before removing anything.
intptr_t rearm_site_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_world, id);
    if (RearmSiteData* data = rearm_site_data(id)) data->world_block = -1;
    return id;
}

void read_modes(int32_t id, RearmSiteData& data, RecordBody* body) {
    int32_t interval = 0, duration = 0, broken = 0;
    // Both numbers must be present; with only one, neither the schedule nor the timer is touched.
    if (reader_find_key(body, ":RepairMode") && body_next_int(body, &interval) && body_next_int(body, &duration)) {
        data.service_interval = seconds_to_cs(interval);
        // Starts each site at a different point of its interval so that they do not all enter
        // service together. With interval 60 and id 125 the timer starts at 5 s, or 500 cs, and
        // service begins 55 s later. The test also prevents a division by zero.
        if (interval > 0) data.mode_timer = seconds_to_cs(id % interval);
        data.service_duration = seconds_to_cs(duration);
    }
    if (reader_find_key(body, ":BrokenMode") && body_next_int(body, &broken)) data.broken_duration = seconds_to_cs(broken);
}

// The base class reads first, as joining a block needs the position and side. The neutral ready
// shape is a starting value; the first update replaces it with the one for the site's side.
intptr_t rearm_site_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    load_rearm_site_shapes();
    class_chain_send2(class_a_world, id, reader);
    RearmSiteData* data = rearm_site_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (data == nullptr || body == nullptr) return id;
    WorldData& world = data->aworld.world;
    world.shape = shape_table[0][REARM_READY];
    std::snprintf(data->widget.dead_shape, sizeof data->widget.dead_shape, "%s", SHAPE_NAMES[0][REARM_READY]);
    send2(id, rearm_site_messages.dw_fd_read, reader);
    set_object_extents(id);
    read_modes(id, *data, body);
    join_world_block(id, *data);
    add_height_update_object(id);
    return id;
}

// The schedule: ready -> service after the interval, back after the
// duration; a broken site comes back after its broken duration.
void step_mode(int32_t id, RearmSiteData& data, int32_t ft) {
    // Added in 64 bits and limited, so a long wait cannot wrap the timer to a negative value.
    data.mode_timer = view_saturate(int64_t{data.mode_timer} + ft);
    const auto back_to_ready = [&data] {
        data.mode = REARM_READY;
        data.mode_timer = 0;
    };
    switch (data.mode) {
    case REARM_SERVICE:
        // With a duration of 3000 and the timer at 2990, a step of 20 gives 3010 and ends the
        // service. The extra 10 is dropped as the timer restarts at 0.
        if (data.service_duration == 0 || data.mode_timer >= data.service_duration) back_to_ready();
        break;
    case REARM_BROKEN:
        if (data.broken_duration == 0 || data.mode_timer >= data.broken_duration) back_to_ready();
        break;
    case REARM_READY:
        // Without both an interval and a duration there is no service, and the site stays ready
        // with its timer held at 0.
        if (data.service_interval == 0 || data.service_duration == 0) {
            data.mode_timer = 0;
        } else if (data.mode_timer >= data.service_interval) {
            data.mode = REARM_SERVICE;
            data.mode_timer = 0;
        }
        break;
    default:
        stop("rearm_site_update:Incorrect mode <%d> for <%d>", data.mode, id);
    }
    show_rearm_site_shape(id, data);
}

// A square area, not a circle: an offset of 10239 in x or z is inside and 10240 is not. Only the
// height above ground is limited. Differences are taken in 64 bits so that distant positions
// cannot overflow.
bool on_the_pad(int32_t helicopter, const BaseData& site, int32_t ground) {
    const BaseData* base = base_data(helicopter);
    if (base == nullptr) return false;
    return std::llabs(int64_t{base->x} - site.x) < REARM_REACH && std::llabs(int64_t{base->z} - site.z) < REARM_REACH &&
           int64_t{base->y} - ground < REARM_HEIGHT;
}

// Collects the blocks within reach, then tests each object on them exactly, since a block can
// extend beyond the pad.
void rearm_nearby(int32_t id, const RearmSiteData& data) {
    const BaseData& site = data.aworld.world.base;
    const int32_t height = get_terrain_height(site.x, site.z);
    // Where the terrain has no height the ground counts as 0.
    const int32_t ground = height == NO_HEIGHT ? 0 : height;
    const int32_t side = data.aworld.common.side;
    List* blocks = list_new();
    if (blocks == nullptr) return;
    get_blocks_in_range(site.x, site.z, REARM_REACH, blocks);
    for (const ListNode* b = blocks->next; b != blocks; b = b->next) {
        const auto block = static_cast<int32_t>(reinterpret_cast<intptr_t>(b->item));
        // A neutral site looks through the objects of all sides, any other site only through the
        // list of its own side.
        const List* objects = get_objs_on_block(block, side == 0 ? BLOCK_ALL : side);
        if (objects == nullptr) continue;
        for (const ListNode* n = objects->next; n != objects; n = n->next) {
            const auto object = static_cast<int32_t>(reinterpret_cast<intptr_t>(n->item));
            // The message comes first because the calls below are meant only for objects that
            // answer it as a helicopter.
            if (object == id || send1(object, rearm_site_messages.am_i_vortak) == 0) continue;
            if (vortak_state_of_life(object) != LIFE_ALIVE || !on_the_pad(object, site, ground)) continue;
            // The last argument is 1 only while the site is in service, which sets that mode apart
            // from plain ready.
            rearm_vortak(object, data.mode == REARM_SERVICE ? 1 : 0);
        }
    }
    list_free(blocks);
}

// A broken site ignores hits, so they neither add damage nor restart its broken time.
intptr_t rearm_site_vk_hit(int32_t id, intptr_t, intptr_t damage, intptr_t penetrating, intptr_t) {
    RearmSiteData* data = rearm_site_data(id);
    if (data == nullptr || data->mode == REARM_BROKEN) return id;
    const int64_t hit = damage;
    const int32_t armour = data->widget.armour;
    // With armour 50, a hit of 80 adds 30 and one of 40 adds nothing. A penetrating hit of 80 adds
    // all 80, as does any hit on a site without armour.
    int64_t added = armour == 0 || penetrating != 0 ? hit : (hit > armour ? hit - armour : 0);
    added = std::max<int64_t>(added, 0);
    data->damage = view_saturate(int64_t{data->damage} + added);
    if (data->damage >= object_strength(data->aworld.world)) {
        // The timer restarts so that the broken duration counts from this hit, and the shape
        // changes at once without waiting for the next update.
        data->mode = REARM_BROKEN;
        data->mode_timer = 0;
        show_rearm_site_shape(id, *data);
    }
    return id;
}

// Leaves the block and the height updates before the base class destroys the object. The side must
// still be the one it joined with, because the block lists are kept by side.
intptr_t rearm_site_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (RearmSiteData* data = rearm_site_data(id)) {
        if (data->world_block != -1) remove_obj_from_block(id, data->world_block, data->aworld.common.side);
        data->world_block = -1;
    }
    remove_height_update_object(id);
    return class_chain_send1(class_a_world, id);
}

}  // namespace

void load_rearm_site_shapes() {
    if (shapes_loaded) return;
    for (int side = 0; side < 3; ++side)
        for (int mode = 0; mode < REARM_MODES; ++mode) shape_table[side][mode] = get_shape(SHAPE_NAMES[side][mode]);
    shapes_loaded = true;
}

void forget_rearm_site_shapes() {
    for (auto& row : shape_table)
        for (ShapeLOD*& shape : row) shape = nullptr;
    shapes_loaded = false;
}

// An odd side is pulled into range, but an odd mode gives null, which show_rearm_site_shape treats
// as fatal.
ShapeLOD* rearm_site_shape(int32_t side, int32_t mode) {
    load_rearm_site_shapes();
    if (mode < 0 || mode >= REARM_MODES) return nullptr;
    return shape_table[side_row(side)][mode];
}

void show_rearm_site_shape(int32_t id, RearmSiteData& data) {
    ShapeLOD* shape = rearm_site_shape(data.aworld.common.side, data.mode);
    if (shape == nullptr) stop("rearm_site_update:Incorrect mode <%d> for <%d>", data.mode, id);
    // Called on every step, so it returns early while the shape is right; the extents are worked
    // out again only after a change.
    if (data.aworld.world.shape == shape) return;
    data.aworld.world.shape = shape;
    set_object_extents(id);
}

intptr_t rearm_site_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RearmSiteData* data = rearm_site_data(id);
    if (data == nullptr) return 0;
    step_mode(id, *data, frame_delta);
    if (data->mode != REARM_BROKEN &&
        ((static_cast<uint32_t>(id) ^ graphics_state.frame_counter) & 15u) == 0)
        rearm_nearby(id, *data);
    return id;
}

// Null for an unknown id, an object of another class, or before the class exists. Classes derived
// from this one are accepted.
RearmSiteData* rearm_site_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_rearm_site == nullptr || !class_is_a(record->object_class, class_rearm_site))
        return nullptr;
    return instance_as<RearmSiteData>(id);
}

int init_rearm_site_class() {
    // Filled by position, so the order must follow the fields of RearmSiteMessages.
    rearm_site_messages = {getsym("am_i_vortak"), getsym("have_I_landed"), getsym("dw_fd_read")};
    class_rearm_site = create_class(sizeof(ClassRecord), "Rearm_Site", sizeof(RearmSiteData), class_a_world);
    ClassRecord* c = class_rearm_site;
    // The number counts the arguments including the id: update takes the id alone, fd_read also
    // the reader.
    declare_method(c, "update", 1, rearm_site_update);
    declare_method(c, "destroy", 1, rearm_site_destroy);
    declare_method(c, "kill", 1, nullptr);
    declare_method(c, "fd_read", 2, rearm_site_fd_read);
    declare_method(c, "height_change", 2, ground_tilt_height_change);
    declare_method(c, "vk_hit", 4, rearm_site_vk_hit);
    declare_method(c, "update_letter", 3, rearm_site_update_letter);
    declare_method(c, "inform_new_object", 2, rearm_site_inform_new_object);
    declare_method(c, "broadcast_ghost_update", 2, rearm_site_broadcast_ghost_update);
    declare_method(c, "update_ghost", 1, rearm_site_update_ghost);
    declare_method(c, "create", 1, rearm_site_create);
    // Tells the class where the widget lies inside the instance data.
    add_data_widget(c, static_cast<int32_t>(offsetof(RearmSiteData, widget)));
    return 1;
}
