// The classes Animcult, Cultural, Dyingcult and Scud: reading, hits, death
// and the wreck, and the still Cultural's picture.
#include "sim/scenery/animcult.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_normals.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/threat.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/objects/anim2d.h"
#include "sim/objects/animate_local.h"
#include "sim/objects/emitters.h"
#include "sim/objects/game_sounds.h"
#include "sim/objects/wrecks.h"
#include "sim/scenery/animcult_local.h"
#include "sim/scenery/repeat.h"
#include "sim/scenery/scenery_mission_calls.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/weapons/conflag.h"
#include "sim/weapons/vk_light.h"
#include "sim/weapons/weapons_placeholder.h"

// Runs scenery buildings from reading their world record to leaving a wreck. The object's class
// decides its behaviour, so changes of state are made by switching class: a fatal hit turns an
// object into a Dyingcult, whose update plays out the dying animation and then sends kill, and
// kill makes the explosion and the wreck. A Cultural has no update and refreshes its picture from
// draw at intervals. All the methods work on one AnimcultData, fetched afresh from the object id,
// and init_animcult_class must run before any of them can find it.
ClassRecord* class_animcult = nullptr;
ClassRecord* class_cultural = nullptr;
ClassRecord* class_dyingcult = nullptr;
ClassRecord* class_scud = nullptr;
AnimcultMessages animcult_messages{};

namespace {

constexpr uint32_t RENDER_SMOOTH = 0x20;
constexpr int32_t EXPLOSION_KIND = 0;
constexpr int32_t EXPLOSION_TENTHS = 5;
// In world units: at 1024 to the metre this is 2 m, and only a radius above it gets a blast wave.
constexpr int32_t BLAST_WAVE_SIZE = 2048;
constexpr int32_t BLAST_WAVE_TORUS = 0;
constexpr int32_t UNITS_PER_METRE = 1024;
constexpr int32_t TUTORIAL_GROUPS = 5;
constexpr int BODY_WORD_SIZE = RECORD_BODY_CAPACITY + 1;

Vector position_of(const WorldData& world) { return Vector{world.base.x, world.base.y, world.base.z}; }

// Clearing the pointer matters as much as removing the element, because the draw and move code
// take a non-null instance as one they may still use.
void remove_instance(WorldData& world) {
    if (world.instance != nullptr) remove_view_element(world.instance);
    world.instance = nullptr;
}

void move_instance(WorldData& world) {
    if (world.instance != nullptr) move_view_element(world.instance, position_of(world), world.orientation);
}

// The object's world block follows its x, z.
void join_world_block(int32_t id, AnimcultData& data) {
    const WorldData& world = animcult_world(data);
    const int32_t block = get_block_index(world.base.x, world.base.z);
    int32_t& filed = data.animate.amobile.world_block;
    if (filed == block) return;
    const int32_t side = data.animate.amobile.common.side;
    if (filed != -1) remove_obj_from_block(id, filed, side);
    filed = block != -1 && add_obj_to_block(id, block, side) != 0 ? block : -1;
}

void leave_world_block(int32_t id, AnimcultData& data) {
    int32_t& filed = data.animate.amobile.world_block;
    if (filed != -1) remove_obj_from_block(id, filed, data.animate.amobile.common.side);
    filed = -1;
}

// Queues the normal animation when the shape has one, and takes one step at once so that the
// animation has begun before its phase is randomized. An object without animations, or without
// this one, is left as it is.
void start_normal_animation(AnimcultData& data) {
    AnimateData& animate = data.animate;
    if (!animate.animated) return;
    AnimLink* normal = find_animation(&animate, ANIMCULT_NORMAL);
    if (normal == nullptr) return;
    queue_animation(&animate, AnimSlot{normal, 1, 1});
    animate_step(animate, frame_delta);
    randomize_animation_phase(&animate);
}

intptr_t animcult_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_animate, id);
    // No block yet: without this mark the first join_world_block would try to remove the object
    // from a block it never joined.
    if (AnimcultData* data = animcult_data(id)) data->animate.amobile.world_block = -1;
    return id;
}

// Reads the record in a fixed order: the parent class first, then the extents, the keys handled
// here and the widget's own keys through dw_fd_read. The steps after that message use what it has
// read.
intptr_t animcult_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_animate, id, reader);
    AnimcultData* data = animcult_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (data == nullptr || body == nullptr) return id;
    set_object_extents(id);
    WorldData& world = animcult_world(*data);
    if (reader_find_key(body, ":Big")) data->big = 1;
    // Tested after :Big, so :Small wins when a record has both.
    if (reader_find_key(body, ":Small")) data->big = 0;
    if (reader_find_key(body, ":Self_Lit")) world.render_flags |= RENDER_SELF_LIT;
    int32_t group = 0;
    // The tests depend on their order: the number is read only after the key has been found, and
    // only groups 0 to 4 are accepted. A record with group 5 or no number adds no target.
    if (reader_find_key(body, ":tutorial_tgt") && body_next_int(body, &group) && group >= 0 &&
        group < TUTORIAL_GROUPS)
        add_tutorial_target(id, group);
    send2(id, animcult_messages.dw_fd_read, reader);
    // Must follow dw_fd_read, which gives the widget the chance to set category_given. Objects of
    // side 0 are not registered.
    if (data->animate.amobile.common.side != 0 && data->widget.category_given) register_with_mission_god(id);
    data->initial_strength = object_strength(world);
    world.base.y = std::numeric_limits<int32_t>::min();  // placed by the height-update list
    start_normal_animation(*data);
    join_world_block(id, *data);
    return id;
}

// Does the whole Animcult reading first, then makes the optional 2D animation. Its id is kept in
// anim2d so that height changes can reposition it and a fatal hit can kill it.
intptr_t cultural_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    animcult_fd_read(id, reader, 0, 0, 0);
    AnimcultData* data = animcult_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    char name[BODY_WORD_SIZE];
    if (data != nullptr && body != nullptr && reader_find_key(body, ":Anim2d") &&
        body_next_word(body, name, sizeof name))
        data->anim2d = new_anim2d(id, name);
    return id;
}

intptr_t animcult_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    AnimcultData* data = animcult_data(id);
    if (data == nullptr) return 0;
    animate_step(data->animate, frame_delta);
    move_instance(animcult_world(*data));
    return id;
}

// The object stays self-lit while animate_step reports something playing. On the first frame it
// reports 0 the light flag is cleared and kill is sent, which leads to animcult_kill and the
// wreck.
intptr_t dyingcult_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    AnimcultData* data = animcult_data(id);
    if (data == nullptr) return 0;
    data->dying_timer = std::max(data->dying_timer - frame_delta, 0);
    WorldData& world = animcult_world(*data);
    const int32_t playing = animate_step(data->animate, frame_delta);
    move_instance(world);
    if (playing != 0) {
        world.render_flags |= RENDER_SELF_LIT;
    } else {
        world.render_flags &= ~RENDER_SELF_LIT;
        send1(id, world_messages.kill);
    }
    return id;
}

// Every polygon of a big building's group answers for the building.
void stamp_group(ViewElement* group, int32_t id, bool smooth) {
    const List* children = group->instance != nullptr ? group->instance->children : nullptr;
    if (children == nullptr) return;
    for (const ListNode* n = children->next; n != children; n = n->next) {
        auto* polygon = reinterpret_cast<ViewElement*>(n->item);
        polygon->owner = id;
        if (smooth) refresh_element_normals(polygon);
    }
}

// Keeps the still picture up to date without rebuilding it every frame. While an animation plays,
// the parent class draws instead; otherwise the picture is refreshed only when the countdown has
// run out, and the calls in between return 1 without touching it.
intptr_t cultural_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    AnimcultData* data = animcult_data(id);
    if (data == nullptr) return 0;
    // A playing animation moves the shape's own points every frame.
    const AnimateData& animate = data->animate;
    if (animate.animated && animate.current != nullptr && animate.current->link != nullptr)
        return class_chain_send1(class_animate, id);
    // Counts down in milliseconds of frame time and starts again from the full interval, not from
    // the remainder. A long frame therefore causes one refresh, not several.
    data->refresh_ms -= frame_ms;
    if (data->refresh_ms > 0) return 1;
    data->refresh_ms = CULTURAL_REFRESH_MS;
    WorldData& world = animcult_world(*data);
    if (world.shape == nullptr) return 1;
    ViewElement* before = world.instance;
    // Noted before the update, because the same element may come back with another level of detail
    // in it; comparing pointers alone would miss that change.
    const ShapeLOD* level = before != nullptr ? before->source : nullptr;
    world.instance = update_cultural_instance(world.shape, id, world.orientation, before, data->big);
    ViewElement* instance = world.instance;
    if (instance == nullptr) return 1;
    // Only the low byte is taken from the object's render flags; the higher bits belong to the
    // element and are kept.
    instance->flags = (instance->flags & ~0xFFu) | (world.render_flags & 0xFFu);
    const bool changed = instance != before || instance->source != level;
    // An unchanged element that already has an owner needs nothing more. Owner 0 marks one not
    // stamped yet, so it goes on even if neither the element nor its level changed.
    if (!changed && instance->owner != 0) return 1;
    instance->owner = id;
    const bool smooth = (world.render_flags & RENDER_SMOOTH) != 0;
    // A big building's group has its polygons stamped and smoothed one by one; a single element
    // only needs its normals computed again when it changed.
    if (data->big && instance->kind == E_GROUP) stamp_group(instance, id, smooth);
    else if (smooth && changed) refresh_element_normals(instance);
    return 1;
}

void play_explosion_sound(int32_t id, const WorldData& world) {
    const int32_t position[3] = {world.base.x, world.base.y, world.base.z};
    const int sample = effect_samples.explode[next_random_value() % 3];
    play_object_sound(id, sample, 0, sfx_master_volume, 4, position);
}

// Armour takes its value off each hit, unless the weapon penetrates. With strength 100 and armour
// 20, damage 30 leaves 90, damage 20 leaves 100, and a penetrating 30 leaves 70. The sum is done
// in 64 bits and then saturated, so extreme damage cannot wrap round to a high strength.
int32_t reduced_strength(int32_t strength, int32_t damage, int32_t armour, bool penetrating) {
    int64_t loss = damage;
    if (armour != 0 && !penetrating) loss = damage > armour ? int64_t{damage} - armour : 0;
    return view_saturate(int64_t{strength} - loss);
}

// The object becomes a Dyingcult on the update list, without its picture,
// burning when it has a conflag.
void start_dying(int32_t id, AnimcultData& data) {
    WorldData& world = animcult_world(data);
    set_object_class(id, class_dyingcult);
    // A Cultural is created without the update flag, yet a Dyingcult depends on its update to
    // reach kill. The lists are joined again only if the object is already attached to the world.
    if ((world.base.flags & OBJ_WANTS_UPDATES) == 0) {
        world.base.flags |= OBJ_WANTS_UPDATES;
        if ((world.base.flags & OBJ_ATTACHED) != 0) join_world_lists(id, true);
    }
    remove_instance(world);
    const DataWidget& widget = data.widget;
    if (widget.conflag_time != 0) {
        new_conflag(id, world.radius, widget.conflag_time, widget.conflag_value, 1);
        data.dying_timer = std::max(widget.conflag_time / 2, 1);
    } else {
        data.dying_timer = 0;
    }
}

void play_dying_animation(int32_t id, AnimcultData& data) {
    AnimateData& animate = data.animate;
    if (!animate.animated) return;
    AnimLink* dying = find_animation(&animate, ANIMCULT_DYING);
    // Without a dying animation the queue is emptied, so that the normal one does not keep playing
    // and hold the object in its dying state.
    if (dying == nullptr) {
        reset_animation_queue(&animate);
        return;
    }
    queue_animation(&animate, AnimSlot{dying, 0, 1});
    send_object_message(id, ANIMCULT_DYING);
}

// Returns the strength left while the object survives and 1 when the hit is fatal. A fatal hit
// credits the killer, switches the class and starts the dying animation; the explosion and the
// wreck come later, from kill.
intptr_t animcult_vk_hit(int32_t id, intptr_t weapon, intptr_t damage, intptr_t penetrating, intptr_t) {
    AnimcultData* data = animcult_data(id);
    if (data == nullptr) return 0;
    WorldData& world = animcult_world(*data);
    int32_t& strength = object_strength(world);
    if (strength < 0) return 0;
    send2(id, animcult_messages.do_self_lit, 1);
    play_explosion_sound(id, world);
    strength = reduced_strength(strength, view_saturate(damage), data->widget.armour, penetrating != 0);
    if (strength > 0) return strength;

    // The weapon is asked who fired it, so the kill goes to the shooter and not to the projectile.
    // A hit without a weapon is recorded with killer 0.
    const int32_t killer =
        weapon != 0 ? static_cast<int32_t>(send1(static_cast<int32_t>(weapon), amobile_messages.who_killed_me)) : 0;
    record_kill(id, killer);
    // Has to be asked before start_dying: only Cultural and its copies answer is_cultural here,
    // and the object is a Dyingcult afterwards.
    if (send1(id, animcult_messages.is_cultural) != 0) remove_height_update_object(id);
    start_dying(id, *data);
    play_dying_animation(id, *data);
    if (data->anim2d != 0) send1(data->anim2d, world_messages.kill);
    return 1;
}

// Ends the object with its effects and its wreck. Everything that needs its position, matrix or
// widget comes before kill_object.
intptr_t animcult_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_animate, id);
    AnimcultData* data = animcult_data(id);
    if (data == nullptr) return 0;
    remove_from_threat_lists(id);
    const WorldData& world = animcult_world(*data);
    const CommonRecord& common = data->animate.amobile.common;
    // A record without an explosion radius uses the object's half width.
    const int32_t radius = common.explode_radius != 0 ? common.explode_radius : world.half_width;
    const int32_t position[3] = {world.base.x, world.base.y, world.base.z};
    // The division is between integers, so the size is in whole metres: a radius of 2500 gives 2.0
    // and one of 800 gives 0.0.
    const auto size = static_cast<float>(radius / UNITS_PER_METRE);
    new_explosion(position, nullptr, &size, EXPLOSION_KIND, EXPLOSION_TENTHS, 1);
    if (radius > BLAST_WAVE_SIZE) new_blstwave(position, world.orientation, BLAST_WAVE_TORUS);
    play_explosion_sound(id, world);
    // new_dead takes the position from the source object and makes its own copy of the matrix, so
    // the object must still exist here. It may return 0, which is why the next line tests it.
    const int32_t wreck = new_dead(id, world.orientation, data->widget.dead_shape);
    if (instant_action_flag != 0 && wreck != 0) remove_instant_enemy(id, wreck);
    if (common.side == 1 && instant_live_enemies > 0) --instant_live_enemies;
    kill_object(id);
    return id;
}

intptr_t animcult_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_animate, id);
    if (AnimcultData* data = animcult_data(id)) data->big = 0;
    return id;
}

// Reading leaves the height at the lowest int32 value as a mark for not placed; joining the
// height-update list here is what gets the object put on the ground.
intptr_t animcult_post_load(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_animate, id);
    add_height_update_object(id);
    return id;
}

intptr_t animcult_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // Both removals come before the parent's destroy, because leaving the block needs the block
    // number and side still stored in the object's data.
    if (AnimcultData* data = animcult_data(id)) leave_world_block(id, *data);
    remove_height_update_object(id);
    return class_chain_send1(class_animate, id);
}

// The object is set on the new ground first, so that its 2D animation works out its place from the
// final position.
intptr_t animcult_height_change(int32_t id, intptr_t height, intptr_t, intptr_t, intptr_t) {
    ground_tilt_height_change(id, height, 0, 0, 0);
    AnimcultData* data = animcult_data(id);
    if (data != nullptr && data->anim2d != 0) send1(data->anim2d, animcult_messages.recalc_position);
    return id;
}

// Writes the parent's state, then three numbers each on its own line, then the widget's state.
// animcult_load_state reads in exactly this order, so a change here needs the same change there.
// Any failed write returns 0.
intptr_t animcult_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_animate, id, file) == 0) return 0;
    AnimcultData* data = animcult_data(id);
    if (data == nullptr) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (!world_printf(out, "%ld\n%ld\n%ld\n", long{data->initial_strength}, long{data->dying_timer},
                      long{data->big}))
        return 0;
    return send2(id, animcult_messages.dw_save, file);
}

intptr_t animcult_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_animate, id, file) == 0) return 0;
    AnimcultData* data = animcult_data(id);
    if (data == nullptr) return 0;
    set_object_extents(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    int values[3] = {};
    for (int& value : values)
        if (!sfread_int(in, &value)) return 0;
    data->initial_strength = values[0];
    // Values from the file are brought back into range: a negative timer becomes 0, and any
    // nonzero big becomes 1.
    data->dying_timer = std::max(values[1], 0);
    data->big = values[2] != 0 ? 1 : 0;
    return send2(id, animcult_messages.dw_load, file);
}

intptr_t animcult_rotor_strike(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const AnimcultData* data = animcult_data(id);
    if (data == nullptr) return 0;
    // In a network game a ghost is not damaged here; the parent class handles the strike, because
    // the machine that owns the object decides its strength.
    if (network_game_flag && data->animate.amobile.ghost) return class_chain_send1(class_animate, id);
    return send3(id, amobile_messages.take_damage, 0, ROTOR_STRIKE_DAMAGE);
}

intptr_t animcult_still_alive(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    AnimcultData* data = animcult_data(id);
    return data != nullptr && object_strength(animcult_world(*data)) > 0 ? 1 : 0;
}

intptr_t animcult_set_anim(int32_t id, intptr_t name, intptr_t, intptr_t, intptr_t) {
    AnimcultData* data = animcult_data(id);
    if (data == nullptr || name == 0) return 0;
    AnimateData& animate = data->animate;
    AnimLink* link = find_animation(&animate, reinterpret_cast<const char*>(name));
    if (link == nullptr) return 0;
    // With something playing, the new animation is queued behind it; an empty current slot is
    // filled directly. With no current slot at all nothing is started, though the id is still
    // returned.
    if (animate.current != nullptr && animate.current->link != nullptr) queue_animation(&animate, AnimSlot{link, 0, 1});
    else if (animate.current != nullptr) *animate.current = AnimSlot{link, 0, 1};
    return id;
}

intptr_t animcult_video_silent(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    set_object_class(id, class_cultural);
    return id;
}

// Replay needs a class that has an update, which Cultural lacks, so the object becomes an Animcult
// for it and video_silent turns it back into a Cultural. The still picture is dropped, as the
// other class draws in its own way.
intptr_t cultural_video_replay(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    set_object_class(id, class_animcult);
    if (AnimcultData* data = animcult_data(id)) remove_instance(animcult_world(*data));
    return animate_video_replay(id, file, 0, 0, 0);
}

intptr_t cultural_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    animcult_create(id, 0, 0, 0, 0);
    // Cultural has no update method, so it stays off the update list until start_dying sets the
    // flag again.
    if (BaseData* base = base_data(id)) base->flags &= ~OBJ_WANTS_UPDATES;
    return id;
}

intptr_t answer_one(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id != 0 ? 1 : 0; }

void declare_animcult(ClassRecord* c) {
    declare_method(c, "update", 1, animcult_update);
    declare_method(c, "reset", 1, animcult_reset);
    declare_method(c, "vk_hit", 4, animcult_vk_hit);
    declare_method(c, "kill", 1, animcult_kill);
    declare_method(c, "load_state", 2, animcult_load_state);
    declare_method(c, "save_state", 2, animcult_save_state);
    declare_method(c, "fd_read", 2, animcult_fd_read);
    declare_method(c, "post_load", 1, animcult_post_load);
    declare_method(c, "destroy", 1, animcult_destroy);
    declare_method(c, "height_change", 2, animcult_height_change);
    declare_method(c, "video_silent", 1, animcult_video_silent);
    declare_method(c, "colln_elem", 1, common_mobile_colln_elem);
    declare_method(c, "set_anim", 2, animcult_set_anim);
    declare_method(c, "still_alive", 1, animcult_still_alive);
    declare_method(c, "rotor_strike", 1, animcult_rotor_strike);
    declare_method(c, "create", 1, animcult_create);
    declare_method(c, "update_ghost", 1, animcult_update_ghost);
    declare_method(c, "inform_new_object", 2, animcult_inform_new_object);
}

}  // namespace

AnimcultData* animcult_data(int32_t id) {
    // The kin are copies of Animcult, not classes derived from it.
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_animcult == nullptr) return nullptr;
    // All four classes use the same data layout, so one accessor serves them. The null test covers
    // kin not made yet while the classes are being set up; an object of any other class gives a
    // null pointer.
    for (const ClassRecord* kin : {class_animcult, class_cultural, class_dyingcult, class_scud})
        if (kin != nullptr && class_is_a(record->object_class, kin)) return instance_as<AnimcultData>(id);
    return nullptr;
}

// Builds or refreshes the picture as a group for a big building and as a single element otherwise.
// An object without world data gets its current element back unchanged.
ViewElement* update_cultural_instance(const ShapeLOD* shape, int32_t id, Matrix* matrix, ViewElement* current,
                                      int32_t big) {
    const WorldData* world = world_data(id);
    if (world == nullptr) return current;
    const Vector position = position_of(*world);
    return big ? update_shape_group(shape, position, matrix, current)
               : update_shape_instance(shape, position, matrix, current);
}

int init_animcult_class() {
    // Filled by position, so the names must stay in the order of the struct's fields.
    animcult_messages = {getsym("inform"),         getsym("outform"),    getsym("kill_ghost"),
                         getsym("is_cultural"),    getsym("recalc_position"), getsym("do_self_lit"),
                         getsym("who_killed_me"),  getsym("terr_block_update"), getsym("dw_fd_read"),
                         getsym("dw_save"),        getsym("dw_load"),    getsym("set_anim")};
    class_animcult = create_class(sizeof(ClassRecord), "Animcult", sizeof(AnimcultData), class_animate);
    ClassRecord* c = class_animcult;
    // Methods and widget go in before the first derive_class: the kin are copies, and what is
    // declared on Animcult later would not reach them.
    declare_animcult(c);
    add_data_widget(c, static_cast<int32_t>(offsetof(AnimcultData, widget)));

    class_cultural = derive_class(c, "Cultural");
    declare_method(class_cultural, "draw", 1, cultural_draw);
    declare_method(class_cultural, "fd_read", 2, cultural_fd_read);
    declare_method(class_cultural, "is_cultural", 1, answer_one);
    // A null method takes out the one copied from Animcult.
    declare_method(class_cultural, "update", 1, nullptr);
    declare_method(class_cultural, "video_record", 2, nullptr);
    declare_method(class_cultural, "video_replay", 2, cultural_video_replay);
    declare_method(class_cultural, "create", 1, cultural_create);

    class_dyingcult = derive_class(c, "Dyingcult");
    // With both hit methods taken out, further hits on a dying object cannot record a second kill
    // or start its death again.
    declare_method(class_dyingcult, "vk_hit", 4, nullptr);
    declare_method(class_dyingcult, "hit", 3, nullptr);
    declare_method(class_dyingcult, "update", 1, dyingcult_update);

    // Copied from Cultural after its methods are declared, so it has the same draw, reading and
    // is_cultural answer.
    class_scud = derive_class(class_cultural, "Scud");
    return 1;
}
