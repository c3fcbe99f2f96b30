// Class Eniheli: the class init, the world-file record, the type applied to
// an instance, the life cycle (create, reset, destroy, hits, kill), the
// snapshot text, the groups' membership and the target list.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/ray.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/eniheli_local.h"
#include "sim/ai/threat.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/objects/common.h"
#include "sim/objects/emitters.h"
#include "sim/objects/wrecks.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/explosion.h"

// Null until init_Eniheli_class has run; eniheli_data and new_eniheli test for that and answer
// null or 0.
ClassRecord* class_eniheli = nullptr;

namespace {

constexpr int32_t SHADING_FLAG = 0x20;

// One list shared by all enemy helicopters. Each entry's attackers count goes down in
// release_target, so code that gives a helicopter a target has to raise it, as eniheli_load_state
// does.
std::vector<EniheliTarget> targets;

Symbol* sym(const char* name) { return getsym(name); }

BaseData& at_of(EniheliData& e) { return e.amobile.mobile.world.base; }

// Resets the weapon timers only; system, ranges and ammunition stay as apply_slot set them.
void clear_slot(EniheliSlot& s) { reset_gr_weapon_timers(&s.timers); }

// Takes this helicopter off its target's attackers count. It leaves e.target alone, so the caller
// must overwrite it afterwards, or a second call would count the same helicopter down twice. With
// no target, or one no longer listed, nothing changes.
void release_target(EniheliData& e) {
    const int32_t entry = eniheli_target_entry(e.target);
    if (entry >= 0 && targets[static_cast<size_t>(entry)].attackers > 0) --targets[static_cast<size_t>(entry)].attackers;
}

// Copies one weapon slot from the type. Negative ammunition in the type means unlimited, and a
// system that is not found gives a maximum range of 0.
void apply_slot(EniheliSlot& s, const EniheliType& t, int slot) {
    s.system = t.weapon_system[static_cast<size_t>(slot)];
    s.unlimited = t.ammunition[static_cast<size_t>(slot)] < 0 ? 1 : 0;
    s.ammunition = t.ammunition[static_cast<size_t>(slot)];
    const GrWeaponSystem* system = gr_weapon_system(s.system);
    s.max_range = system != nullptr ? system->max_range : 0;
    s.min_range = t.min_range[static_cast<size_t>(slot)];
    // Ranges lose 7 bits before squaring so that the squares fit 32 bits: 5120000 becomes 40000,
    // squared 1600000000. From 46341 (5931648 before the shift) the square would pass INT32_MAX
    // and is held there. Distances compared with these squares need the same shift.
    const int64_t max = s.max_range >> 7, min = s.min_range >> 7;
    s.max_squared = static_cast<int32_t>(std::min<int64_t>(max * max, INT32_MAX));
    s.min_squared = static_cast<int32_t>(std::min<int64_t>(min * min, INT32_MAX));
}

// Looks the type up by the name stored in the instance, so type_name must be set and the type
// table read first. An unknown name leaves the instance unchanged and reports nothing.
void apply_eniheli_type(int32_t id) {
    EniheliData* e = eniheli_data(id);
    if (e == nullptr) return;
    const EniheliType* t = find_eniheli_type(e->type_name);
    if (t == nullptr) return;
    e->guidance = t->guidance;
    for (int s = 0; s < ENIHELI_SLOTS; ++s) apply_slot(e->slot[s], *t, s);
    aiheli_apply_type(id, *t, e->amobile, e->data_widget, e->body, e->has_rotor);
}

// Builds the helicopter from its world-file record. The superclass reads its keys first, because
// the heading and position used below come from there. A missing type name stops the program,
// while a missing group or :Blind key is allowed.
intptr_t eniheli_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_a_mobile, id, reader);
    EniheliData* e = eniheli_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (e == nullptr || body == nullptr) return 0;
    char name[256];
    if (!reader_find_key(body, ":EniheliType") || !reader_read_token(body, name, sizeof name)) {
        const Symbol* symbol = at_of(*e).symbolic_name;
        stop("No (:EniheliType ??] in fd_read for Eniheli <%s>", symbol != nullptr ? symbol->name : "");
    }
    aiheli_set_type_name(e->type_name, sizeof e->type_name, name);
    // Stays -1 unless eniheli_join_group accepts the helicopter. The file counts groups from 1, so
    // 1 to 6 become 0 to 5; other numbers are ignored, and a group that has no route or is full
    // also leaves it without one.
    e->group = -1;
    int32_t group = 0;
    if (reader_find_key(body, ":EniheliGroup") && reader_read_int(body, &group) && group >= 1 &&
        group <= ENIHELI_GROUPS)
        eniheli_join_group(id, *e, group - 1);
    e->blind = reader_find_key(body, ":Blind") ? 1 : 0;
    aiheli_set_level(e->amobile, e->amobile.mobile.words[MOBILE_ANGLE_WORD + 1]);
    e->amobile.common.side = ENIHELI_SIDE;
    apply_eniheli_type(id);
    send2(id, sym("dw_fd_read"), reader);
    // Registered after the DATA_WIDGET keys, as the player's helicopter is.
    if (e->data_widget.category_given) register_with_mission_god(id);
    send2(id, sym("shadow_fd_read"), reader);
    // The file's y is a height above the terrain: 2048 over ground at 10240 gives 12288. Where the
    // terrain has no height, y is kept as read.
    const int32_t ground = get_terrain_height(at_of(*e).x, at_of(*e).z);
    if (ground != NO_HEIGHT) at_of(*e).y += ground;
    e->target = 0;
    return id;
}

intptr_t eniheli_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_mobile, id);
    EniheliData* e = eniheli_data(id);
    if (e == nullptr) return 0;
    // The count has to be released before the target is cleared, since release_target finds the
    // entry through e->target. A repeated reset finds target 0 and changes no count.
    release_target(*e);
    e->target = 0;
    for (EniheliSlot& s : e->slot) clear_slot(s);
    e->dying = 0;
    e->amobile.mobile.world.render_flags |= SHADING_FLAG;
    return id;
}

intptr_t eniheli_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_mobile, id);
    if (EniheliData* e = eniheli_data(id)) {
        // -1 marks no group and no weapon system. Zero would not do for the group, because 0 is
        // the first group's index.
        e->group = -1;
        for (EniheliSlot& s : e->slot) s.system = -1;
    }
    send2(id, sym("setup_ai"), reinterpret_cast<intptr_t>(eniheli_modes));
    send1(id, sym("inform_avoidance_handler"));
    return id;
}

// Undoes the helicopter's ties to shared state: body, shadow, group, avoidance handler and target
// count. The superclass's destroy comes last, since the steps before it still use the instance
// data.
intptr_t eniheli_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (EniheliData* e = eniheli_data(id)) {
        aiheli_remove_body(e->body);
        send1(id, sym("tidyup_shadow"));
        eniheli_leave_group(id, *e);
        send1(id, sym("remove_from_avoidance_handler"));
        release_target(*e);
        e->target = 0;
    }
    return class_chain_send1(class_a_mobile, id);
}

intptr_t eniheli_vk_hit(int32_t id, intptr_t attacker, intptr_t damage, intptr_t, intptr_t) {
    EniheliData* e = eniheli_data(id);
    if (e == nullptr) return 0;
    // A helicopter already going down takes no more hits: its kill is recorded once.
    if (e->dying || object_strength(e->amobile.mobile.world) <= 0) return 0;
    // A 0 from reduce_strength ends the matter here; any other answer starts the fall. This method
    // only marks the helicopter as dying and records the kill; the explosion and wreck belong to
    // eniheli_kill.
    if (reduce_strength(id, static_cast<int32_t>(attacker), static_cast<int32_t>(damage)) == 0) return 0;
    e->dying = 1;
    aiheli_smoke_columns(id, at_of(*e));
    // The attacker is asked who gets the credit, so the recorded killer can be another object than
    // the one that hit. Without an attacker the killer is 0.
    const int32_t killer = attacker != 0 ? static_cast<int32_t>(send1(static_cast<int32_t>(attacker), sym("who_killed_me"))) : 0;
    record_kill(id, killer);
    return 0;
}

// Replaces the helicopter with an explosion and a wreck. Position, orientation, radius and dead
// shape are all taken from the live instance, so those steps stand before the superclass's kill
// and kill_object.
intptr_t eniheli_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    EniheliData* e = eniheli_data(id);
    if (e == nullptr) return 0;
    remove_from_threat_lists(id);
    const BaseData& at = at_of(*e);
    const int32_t position[3] = {at.x, at.y, at.z};
    // An explode radius of 0 falls back to the object's own radius. Dividing by 1024 turns world
    // units into metres, so 5120 gives a size of 5.0.
    int32_t radius = get_explode_radius(id);
    if (radius == 0) radius = e->amobile.mobile.world.radius;
    const float size = static_cast<float>(radius) / 1024.0f;
    new_explosion(position, nullptr, &size, 0, 0, 1);
    const int32_t wreck = new_dead(id, e->amobile.mobile.world.orientation, e->data_widget.dead_shape);
    if (instant_action_flag) {
        remove_instant_enemy(id, wreck);
        --instant_live_enemies;
    }
    class_chain_send1(class_a_mobile, id);
    kill_object(id);
    return id;
}

// Writes the superclass part, target and reserved value, data widget and shadows, in the order
// eniheli_load_state reads them. The widget and shadow parts are sent even when the values failed,
// but the answer is then 0.
intptr_t eniheli_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    EniheliData* e = eniheli_data(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (e == nullptr || out == nullptr) return 0;
    const bool ok = aiheli_save_values(out, {e->target, e->reserved});
    send2(id, sym("dw_save"), file);
    send2(id, sym("save_shadows"), file);
    return ok ? id : 0;
}

// The target list must be filled before this runs, because a saved target is kept only if it is
// listed. Both values are read before either is applied, so a failed read leaves the target and
// its count alone.
intptr_t eniheli_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    EniheliData* e = eniheli_data(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (e == nullptr || in == nullptr) return 0;
    int32_t target = 0, reserved = 0;
    if (!aiheli_load_values(in, {&target, &reserved})) return 0;
    // A saved target that is no longer listed is none.
    release_target(*e);
    e->target = eniheli_target_entry(target) >= 0 ? target : 0;
    // The attackers count is not among the values saved here, so it is rebuilt: the old target was
    // released above and the restored one gains this helicopter.
    if (const int32_t entry = eniheli_target_entry(e->target); entry >= 0) ++targets[static_cast<size_t>(entry)].attackers;
    e->reserved = reserved;
    send2(id, sym("dw_load"), file);
    send2(id, sym("load_shadows"), file);
    return id;
}

intptr_t eniheli_collide_check(int32_t id, intptr_t start, intptr_t direction, intptr_t length, intptr_t) {
    EniheliData* e = eniheli_data(id);
    return e != nullptr ? aiheli_collide_check(e->body, at_of(*e), start, direction, length) : 0;
}

intptr_t eniheli_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (EniheliData* e = eniheli_data(id)) aiheli_draw(id, e->amobile.mobile.world, e->body, e->ground);
    return 0;
}

// Notes a missile and answers 1 when it is accepted. While one is held, further ones are refused,
// and in a network game a ghost takes none. A nonzero `sure` skips the position test.
intptr_t eniheli_incoming_missile(int32_t id, intptr_t missile, intptr_t sure, intptr_t, intptr_t) {
    EniheliData* e = eniheli_data(id);
    if (e == nullptr || missile == 0 || e->missile != 0) return 0;
    if (network_game_flag && e->amobile.ghost) return 0;
    if (sure == 0) {
        const BaseData* m = base_data(static_cast<int32_t>(missile));
        if (m == nullptr) return 0;
        const BaseData& at = at_of(*e);
        const Matrix& o = *e->amobile.mobile.world.orientation;
        const int64_t dx = m->x - at.x, dy = m->y - at.y, dz = m->z - at.z;
        // The offset as a row vector times the orientation: its third component.
        if (dx * o.m[2] + dy * o.m[5] + dz * o.m[8] == 0) return 0;
    }
    e->missile = static_cast<int32_t>(missile);
    return 1;
}

// Serves both is_eniheli and are_engines_on, so an enemy helicopter reports its engines as running
// in every state.
intptr_t answer_one(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

}  // namespace

// Answers null for an id without a record, for objects of other classes and before the class
// exists. Classes derived from Eniheli pass too, so their data must begin with an EniheliData.
EniheliData* eniheli_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_eniheli == nullptr || !class_is_a(record->object_class, class_eniheli)) return nullptr;
    return static_cast<EniheliData*>(object_data(id));
}

// ---- groups

bool eniheli_join_group(int32_t id, EniheliData& e, int32_t group) {
    if (group < 0 || group >= ENIHELI_GROUPS) return false;
    EniheliGroup& g = eniheli_group(group);
    if (!g.has_route || g.member_count >= ENIHELI_MEMBERS) return false;
    g.members[static_cast<size_t>(g.member_count++)] = id;
    e.group = group;
    // The first member is the leader, and the formation reference starts from it.
    if (g.member_count == 1) init_formation_reference(id, g.reference);
    return true;
}

void eniheli_leave_group(int32_t id, EniheliData& e) {
    if (e.group < 0 || e.group >= ENIHELI_GROUPS) return;
    EniheliGroup& g = eniheli_group(e.group);
    // Cleared before the search, so the helicopter ends up without a group even if the member list
    // does not hold it.
    e.group = -1;
    const auto end = g.members.begin() + g.member_count;
    const auto found = std::find(g.members.begin(), end, id);
    if (found == end) return;
    const bool leader = found == g.members.begin();
    // Later members move up one place, keeping their order. With members 11, 12, 13 and 11
    // leaving, the list becomes 12, 13, 0 with a count of 2; 12 is now leader and the reference
    // starts again from it.
    std::copy(found + 1, end, found);
    g.members[static_cast<size_t>(--g.member_count)] = 0;
    if (leader && g.member_count > 0) init_formation_reference(g.members[0], g.reference);
}

// ---- the target list

void add_eniheli_target(int32_t object, int32_t priority) {
    if (object == 0 || eniheli_target_entry(object) >= 0) return;
    targets.push_back({object, priority, 0});
}

void remove_eniheli_target(int32_t object) {
    const int32_t entry = eniheli_target_entry(object);
    if (entry < 0) return;
    // Erasing shifts the later entries down, so an index from eniheli_target_entry must not be
    // kept across this call. Helicopters store the object id instead, which stays valid.
    targets.erase(targets.begin() + entry);
    // Helicopters attacking it have no target now.
    if (class_eniheli == nullptr) return;
    // The world list is circular and ends where it began. Targets are cleared directly, without
    // release_target, because the count went with the entry.
    for (ListNode* n = world_list()->next; n != world_list(); n = n->next)
        if (EniheliData* e = eniheli_data(static_cast<int32_t>(n->item)); e != nullptr && e->target == object)
            e->target = 0;
}

// Helicopters keep their target ids, but release_target then finds no entry and does nothing.
void free_eniheli_targets() {
    targets.clear();
    targets.shrink_to_fit();
}

// Hands out the list itself; adding a target may move its storage, so references to entries must
// not be held across an add.
std::vector<EniheliTarget>& eniheli_targets() { return targets; }

int32_t eniheli_target_entry(int32_t object) {
    if (object == 0) return -1;
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i].object == object) return static_cast<int32_t>(i);
    return -1;
}

// ---- making them

int32_t new_eniheli(const char* type_name, const int32_t* position, const int32_t* face) {
    if (class_eniheli == nullptr || type_name == nullptr || position == nullptr) return 0;
    const int32_t id = new_object(class_eniheli);
    EniheliData* e = eniheli_data(id);
    if (e == nullptr) return 0;
    aiheli_set_type_name(e->type_name, sizeof e->type_name, type_name);
    BaseData& at = at_of(*e);
    at.x = position[0];
    at.z = position[2];
    const int32_t ground = get_terrain_height(at.x, at.z);
    // The given height counts only where the terrain has none; elsewhere the helicopter stands on
    // the ground.
    at.y = ground == NO_HEIGHT ? position[1] : ground;
    // The heading comes from the x and z offsets to `face`, subtracted in 64 bits so that distant
    // points cannot overflow. Without `face` it is 0.
    const int32_t heading = face != nullptr ? -atan2_angle(int64_t{face[0]} - at.x, int64_t{face[2]} - at.z) : 0;
    aiheli_set_level(e->amobile, heading);
    e->amobile.common.side = ENIHELI_SIDE;
    e->group = -1;
    e->amobile.mobile.world.render_flags |= SHADING_FLAG;
    apply_eniheli_type(id);
    at.flags |= OBJ_WANTS_UPDATES;
    attach_object(id);
    video_record_object(id);
    return id;
}

void eniheli_apply_type(int32_t id) { apply_eniheli_type(id); }

// The superclass must be set up first, because class_a_mobile is passed on here. The number beside
// each method counts the object itself: save_state has 2, the id and the file.
int init_Eniheli_class() {
    class_eniheli = create_class(sizeof(ClassRecord), "Eniheli", sizeof(EniheliData), class_a_mobile);
    ClassRecord* c = class_eniheli;
    if (c == nullptr) stop("no superclass");
    declare_method(c, "vk_hit", 4, eniheli_vk_hit);
    declare_method(c, "kill", 1, eniheli_kill);
    declare_method(c, "update", 1, eniheli_update);
    declare_method(c, "reset", 1, eniheli_reset);
    declare_method(c, "load_state", 2, eniheli_load_state);
    declare_method(c, "save_state", 2, eniheli_save_state);
    declare_method(c, "fd_read", 2, eniheli_fd_read);
    declare_method(c, "destroy", 1, eniheli_destroy);
    declare_method(c, "is_eniheli", 1, answer_one);
    declare_method(c, "create", 1, eniheli_create);
    declare_method(c, "draw", 1, eniheli_draw);
    declare_method(c, "collide_check", 4, eniheli_collide_check);
    declare_method(c, "get_ai_params_and_orders", 3, eniheli_get_ai_params_and_orders);
    declare_method(c, "are_engines_on", 1, answer_one);
    declare_method(c, "inform_of_incoming_missile", 3, eniheli_incoming_missile);
    declare_method(c, "inform_new_object", 2, eniheli_inform_new_object);
    declare_method(c, "update_ghost", 1, eniheli_update_ghost);
    declare_method(c, "update_letter", 3, eniheli_update_letter);
    declare_method(c, "broadcast_ghost_update", 2, eniheli_broadcast_ghost_update);
    // Each widget is told where its part lies within EniheliData. The offsets come from offsetof,
    // so the fields can be moved without changing these calls.
    add_data_widget(c, static_cast<int32_t>(offsetof(EniheliData, data_widget)));
    setup_shadwidg(c, static_cast<int32_t>(offsetof(EniheliData, shadow)));
    setup_aiwidget(c, static_cast<int32_t>(offsetof(EniheliData, ai)));
    setup_flier_widget(c, static_cast<int32_t>(offsetof(EniheliData, flier)));
    declare_aiheli_body(c, static_cast<int32_t>(offsetof(EniheliData, body)));
    return 1;
}
