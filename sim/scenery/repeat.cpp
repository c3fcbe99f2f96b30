// The class Repeat: one kind of scenery object that shows one of its many
// placements at a time, takes damage into the placement it shows, makes
// copies of itself for the spreading, and reads its placements from its
// world-file record.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/objects/emitters.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/threat.h"
#include "sim/weapons/conflag.h"
#include "sim/weapons/weapons_placeholder.h"
#include "sim/weapons/shatter.h"
#include "sim/scenery/repeat_local.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/terrain.h"

// Lets one object stand in for many placements by pointing its world data at whichever
// block_record it was last handed. Reading a world-file record sets the shapes and turns a
// placement key into a list of locations, which the spreading files under grid blocks, asking for
// more objects through copy_object. Later repeat_object_update moves an object to a placement and
// keeps that record in current, and vk_hit adds damage to the same record, so it is still there
// when the placement is next shown. init_repeat_class must run first, because repeat_data finds
// nothing until the class exists.
ClassRecord* class_repeat = nullptr;
RepeatMessages repeat_messages{};

namespace {

constexpr int32_t EXPLOSION_KIND = 0;
constexpr int32_t EXPLOSION_TENTHS = 5;
constexpr int32_t BLAST_WAVE_RADIUS = 10240;  // explosions larger than 10 m push a blast wave
constexpr int32_t BLAST_WAVE_TORUS = 0;
constexpr int32_t UNITS_PER_METRE = 1024;
// A word of a record body is never longer than the body.
constexpr int BODY_WORD_SIZE = RECORD_BODY_CAPACITY + 1;

Symbol* dw_fd_read_message = nullptr;

WorldData& world_of(RepeatData& data) { return data.amobile.mobile.world; }

// Cuts text to size - 1 characters and always ends it with a zero: "house" into 4 bytes becomes
// "hou". size must be at least 1, since size - 1 would wrap at 0.
void copy_cut(char* out, size_t size, const char* text) {
    const size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// The sum is taken in 64 bits, so it cannot overflow before it is clamped: 2147483600 + 100 gives
// 2147483647. A sum that wrapped to a negative value would make a wreck count as intact.
int32_t add_saturated(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + b;
    return static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The shape changes, and with it the extents.
void show_shape(int32_t id, WorldData& world, ShapeLOD* shape) {
    if (world.shape == shape) return;
    world.shape = shape;
    set_object_extents(id);
}

// The angle whose tangent is a / b (within a quarter turn either way).
int32_t angle_of_ratio(int64_t a, int64_t b) {
    if (b == 0) return 0;
    // Flipping both signs keeps the ratio but makes b positive, which holds the angle within a
    // quarter turn: 3 / -4 is passed on as -3 / 4.
    if (b < 0) a = -a, b = -b;
    return atan2_angle(a, b);
}

intptr_t repeat_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // The parent's create runs first, so the flag cleared below stays cleared whatever the parent
    // set.
    class_chain_send1(class_a_mobile, id);
    if (BaseData* base = base_data(id)) base->flags &= ~OBJ_WANTS_UPDATES;
    return id;
}

intptr_t repeat_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    remove_height_update_object(id);
    if (RepeatData* data = repeat_data(id)) {
        delete data->names;
        data->names = nullptr;
        list_free(data->population);
        data->population = nullptr;
        data->current = nullptr;
        // The orientation may still point into a block_record that belongs to the grid; it is
        // turned back to the object's own matrix before the parent's destroy runs.
        world_of(*data).orientation = &world_of(*data).matrix;
    }
    return class_chain_send1(class_a_mobile, id);
}

// The return value decides the fate of the record: on 0 hand_out_block unlinks and frees it, on
// anything else it stays filed. A null record or an id that is not a Repeat gives 0.
intptr_t repeat_object_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t record) {
    RepeatData* data = repeat_data(id);
    auto* placement = reinterpret_cast<block_record*>(record);
    if (data == nullptr || placement == nullptr) return 0;
    WorldData& world = world_of(*data);
    remove_height_update_object(id);
    world.base.x = placement->location.x;
    world.base.z = placement->location.z;
    const int32_t height = get_terrain_height(world.base.x, world.base.z);
    world.base.y = height == NO_HEIGHT ? 0 : height;
    world.render_flags &= ~RENDER_HIDDEN;
    // Points into the record instead of copying, so a ground tilt turns the placement's own
    // matrix. That is why free_block_list copies the matrix back into the object before it frees a
    // record still being shown.
    world.orientation = &placement->location.matrix;
    data->current = placement;

    int32_t& registered = data->amobile.world_block;
    const int32_t side = data->amobile.common.side;
    const int32_t block = get_block_index(world.base.x, world.base.z);
    // Moving from block 12 to 15 removes the object from 12 here and adds it to 15 below.
    // Resetting to -1 matters when the new block is -1: the object is then registered nowhere, and
    // no later call removes it twice.
    if (registered != -1 && registered != block) {
        remove_obj_from_block(id, registered, side);
        registered = -1;
    }
    if (block != -1 && block != registered) {
        add_obj_to_block(id, block, side);
        registered = block;
    }

    // Damage equal to the strength already counts as dead, the same limit vk_hit uses, so a
    // placement destroyed earlier comes back with its dead shape.
    const bool intact = placement->location.damage < object_strength(world);
    show_shape(id, world, intact ? data->normal_shape : data->dead_shape);
    world_draw_shape(id);
    add_height_update_object(id);
    return id;
}

// Returns the new object's id, or 0 when none could be made; both spreading functions stop asking
// for copies on 0. The copy shows no placement until it is handed one.
intptr_t repeat_copy_object(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RepeatData* source = repeat_data(id);
    if (source == nullptr || class_repeat == nullptr) return 0;
    const int32_t copy = new_object(class_repeat);
    RepeatData* data = repeat_data(copy);
    if (data == nullptr) return 0;
    // new_object may have grown the object table: look the source up again.
    source = repeat_data(id);
    WorldData& from = world_of(*source);
    WorldData& to = world_of(*data);
    to.shape = from.shape;
    data->normal_shape = source->normal_shape;
    data->dead_shape = source->dead_shape;
    data->widget = source->widget;
    data->amobile.common = source->amobile.common;
    // The emitter and the collision instance belong to one object each.
    data->amobile.common.ambient = nullptr;
    data->amobile.common.collision_instance = nullptr;
    object_strength(to) = object_strength(from);
    to.render_flags = from.render_flags;
    data->persistent = source->persistent;
    data->detail_threshold = source->detail_threshold;
    // Assigns the values into a set the copy owns. Sharing the pointer would make both objects
    // delete the same names in repeat_destroy.
    repeat_names(*data) = repeat_names(*source);
    if (const ObjectSound* ambient = source->amobile.common.ambient)
        data->amobile.common.ambient = new_ambient_sound(copy, ambient->sample, ambient->volume,
                                                         ambient->attenuation_start, ambient->attenuation_end);
    // The copy is in no terrain block yet; the first repeat_object_update registers it.
    data->amobile.world_block = -1;
    set_object_extents(copy);
    attach_object(copy);
    video_record_object(copy);
    return copy;
}

// Returns 1 when the hit was taken, even if armour absorbed all of it, and 0 when there is nothing
// to damage: no placement shown, a strength of 0 or less, an indestructible object, or a wreck.
// Refusing wrecks also means a placement blows up only once.
intptr_t repeat_vk_hit(int32_t id, intptr_t, intptr_t damage, intptr_t penetrating, intptr_t) {
    RepeatData* data = repeat_data(id);
    if (data == nullptr) return 0;
    WorldData& world = world_of(*data);
    const int32_t strength = object_strength(world);
    block_record* placement = data->current;
    if (strength >= REPEAT_INDESTRUCTIBLE || placement == nullptr || strength <= 0 ||
        placement->location.damage >= strength)
        return 0;
    const auto hit = static_cast<int32_t>(damage);
    const int32_t armour = data->widget.armour;
    // Armour is subtracted unless the hit penetrates. With armour 20, a hit of 30 adds 10, a hit
    // of 15 adds 0, and a penetrating hit of 30 adds all 30.
    int32_t added = armour == 0 || penetrating != 0 ? hit : (hit > armour ? hit - armour : 0);
    // Without this a negative hit on an unarmoured object would lower the damage.
    added = std::max(added, 0);
    placement->location.damage = add_saturated(placement->location.damage, added);
    if (placement->location.damage < strength) return 1;

    show_shape(id, world, data->dead_shape);
    CommonRecord& common = data->amobile.common;
    if (common.shatter != nullptr) shatter_object(id, common.shatter);
    const int32_t radius = common.explode_radius != 0 ? common.explode_radius : world.half_width;
    const int32_t position[3] = {world.base.x, world.base.y, world.base.z};
    // The division is between integers, so the size is in whole metres: 2500 units give 2.
    const auto size = static_cast<float>(radius / UNITS_PER_METRE);
    new_explosion(position, nullptr, &size, EXPLOSION_KIND, EXPLOSION_TENTHS, 1);
    if (radius > BLAST_WAVE_RADIUS) new_blstwave(position, world.orientation, BLAST_WAVE_TORUS);
    if (data->widget.conflag_time != 0)
        new_conflag(id, world.radius, data->widget.conflag_time, data->widget.conflag_value, 1);
    return 1;
}

// One Cultural object per location, with the template's shape. Nothing
// while the class does not exist.
void make_culturals(int32_t id, const List* list) {
    ClassRecord* cultural = class_by_name("Cultural");
    if (cultural == nullptr) return;
    for (const ListNode* node = list->next; node != list; node = node->next) {
        const auto* location = reinterpret_cast<const location_record*>(node->item);
        const int32_t object = new_object(cultural);
        WorldData* world = world_data(object);
        // Looked up on every round, because new_object may have grown the object table and moved
        // the template's data.
        const WorldData* source = world_data(id);
        if (world == nullptr || source == nullptr) continue;
        world->base.x = location->x;
        world->base.y = location->y;
        world->base.z = location->z;
        world->matrix = location->matrix;
        // The object needs its own matrix here, since the location it was copied from is freed
        // with the list.
        world->orientation = &world->matrix;
        world->shape = source->shape;
        set_object_extents(object);
        attach_object(object);
        add_height_update_object(object);
    }
}

// Uses one key at most, tried in the order below, so a record with both ":LocationFile" and
// ":RandRepeat" follows the file. A missing or unreadable value leaves the list empty, and nothing
// is placed.
void read_placements(int32_t id, RecordBody* body) {
    List* list = list_new();
    if (list == nullptr) return;
    char word[BODY_WORD_SIZE];
    int32_t count = 0;
    if (reader_find_key(body, ":LocationFile")) {
        if (body_next_word(body, word, sizeof word)) read_location_file(word, list);
        dense_inform_blocks_about_object(id, list);
    } else if (reader_find_key(body, ":RandRepeat")) {
        if (body_next_int(body, &count)) make_random_locations(list, count);
        normal_inform_blocks_about_object(id, list);
    } else if (reader_find_key(body, ":RandCult")) {
        if (body_next_int(body, &count)) make_random_locations(list, count);
        make_culturals(id, list);
        // The template goes only after make_culturals has read its shape; the Cultural objects
        // stand in its place.
        kill_object(id);
    }
    // Spreading takes out the records it files, so this frees only what is left, such as locations
    // for which no copy could be made.
    free_location_list(list);
}

std::string body_name(RecordBody* body, const char* key) {
    char word[BODY_WORD_SIZE];
    if (reader_find_key(body, key) && body_next_word(body, word, sizeof word)) return word;
    return "DEFAULT";
}

intptr_t repeat_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_a_mobile, id, reader);
    RepeatData* data = repeat_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (data == nullptr || body == nullptr) return id;
    WorldData& world = world_of(*data);
    // Filled in before dw_fd_read is sent, so if the send leaves the name alone, the dead shape is
    // the one the object had beforehand.
    copy_cut(data->widget.dead_shape, sizeof data->widget.dead_shape,
             world.shape != nullptr ? world.shape->name : "");
    send2(id, dw_fd_read_message, reader);
    // Both shapes must be settled before read_placements, because the copies made while spreading
    // take them from this object.
    data->normal_shape = world.shape;
    data->amobile.world_block = -1;
    data->dead_shape = get_shape(data->widget.dead_shape);
    // An object its own keys remove (difficulty or detail) places nothing.
    if ((world.base.flags & OBJ_DYING) == 0) read_placements(id, body);
    RepeatNames& names = repeat_names(*data);
    names.shatter = body_name(body, ":Shatter");
    names.ambient = body_name(body, ":ambient_sound");
    return id;
}

}  // namespace

// Reads whole metres in groups of three and stops at the first incomplete group: seven numbers
// give two locations. A file that cannot be opened leaves the list as it was.
void read_location_file(const char* name, List* list) {
    FileHandle* file = sfopen(shatter_path, name, "r");
    if (file == nullptr) return;
    int x = 0, y = 0, z = 0;
    for (int32_t lines = 0; lines < REPEAT_PLACEMENTS_MAX && sfread_int(file, &x) && sfread_int(file, &y) &&
                            sfread_int(file, &z);
         ++lines) {
        location_record* record =
            new_location_record(metres_to_units(x), metres_to_units(y), metres_to_units(z), identity_matrix, 0);
        if (record == nullptr || list_append(reinterpret_cast<ListItem>(record), list) == nullptr) {
            // A record that was not appended still belongs to this function; the call also accepts
            // the null of a failed allocation.
            free_location_record(record);
            break;
        }
    }
    sfclose(file);
}

// Acts as the type check for the whole class: other objects, unknown ids and calls before
// init_repeat_class give null. Don't keep the pointer across a new_object call.
RepeatData* repeat_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_repeat == nullptr || !class_is_a(record->object_class, class_repeat)) return nullptr;
    return instance_as<RepeatData>(id);
}

// Creates the set on first use, so callers never see null; repeat_destroy deletes it.
RepeatNames& repeat_names(RepeatData& data) {
    if (data.names == nullptr) data.names = new RepeatNames;
    return *data.names;
}

void set_repeat_detail_threshold(int32_t object, int32_t threshold) {
    if (RepeatData* data = repeat_data(object)) data->detail_threshold = threshold;
}

intptr_t ground_tilt_height_change(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    WorldData* world = world_data(id);
    if (world == nullptr) return 0;
    TerrainNormal normal{};
    const int32_t height = get_terrain_height_normal(world->base.x, world->base.z, 1, &normal);
    if (height == NO_HEIGHT) return id;
    // For a Repeat showing a placement this is the matrix inside the block_record, so the tilt
    // stays with the placement.
    Matrix* matrix = world->orientation != nullptr ? world->orientation : &world->matrix;
    Vector local{};
    matrix_times_vector(Vector{normal.x, normal.y, normal.z}, local, matrix);
    // Both angles come from the normal as the matrix expresses it. If local is (0, 1000, 0) both
    // are 0 and no turn is added, so the call can be repeated on the same ground; x or z off zero
    // gives the remaining tilt. The negation is done in 64 bits so that the lowest int32 value
    // cannot overflow.
    matrix_rotate_x(matrix, angle_of_ratio(-int64_t{local.z}, local.y));
    matrix_rotate_z(matrix, angle_of_ratio(local.x, local.y));
    world->base.y = height;
    world_draw_shape(id);
    return id;
}

int init_repeat_class() {
    repeat_messages = {getsym("repeat_object_update"), getsym("copy_object")};
    dw_fd_read_message = getsym("dw_fd_read");
    class_repeat = create_class(sizeof(ClassRecord), "Repeat", sizeof(RepeatData), class_a_mobile);
    ClassRecord* c = class_repeat;
    declare_method(c, "fd_read", 2, repeat_fd_read);
    declare_method(c, "update", 1, nullptr);
    declare_method(c, "height_change", 2, ground_tilt_height_change);
    declare_method(c, "copy_object", 1, repeat_copy_object);
    declare_method(c, "vk_hit", 4, repeat_vk_hit);
    declare_method(c, "repeat_object_update", 5, repeat_object_update);
    declare_method(c, "create", 1, repeat_create);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    add_data_widget(c, static_cast<int32_t>(offsetof(RepeatData, widget)));
    // The kept names and the population list are the object's own.
    declare_method(c, "destroy", 1, repeat_destroy);
    return 1;
}
