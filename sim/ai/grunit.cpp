// The class Grunit: its messages, reset, hits and death, and the small
// answers (suppression, skill, reach flag, still alive).
#include "sim/ai/grunit.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <limits>

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape_types.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/grunit_local.h"
#include "sim/ai/threat.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/objects/wrecks.h"
#include "sim/weapons/weapons_placeholder.h"

// Defines the ground unit class: its default state, its answers to messages, and the way damage
// turns a live unit into a wreck. init_Grunit_class interns the message names and then binds
// handlers to a class built on class_animate. A hit enters through grunit_vk_hit, which lowers the
// strength and calls die at zero; die records the kill, makes the wreck and sends kill back to the
// unit, so grunit_kill does the squad and selection clean-up. Handlers reach their instance
// through grunit_data and must cope with its null answer.
ClassRecord* class_grunit = nullptr;
GrunitMessages grunit_msg{};
int32_t grunit_live_count = 0;
namespace {
int32_t own_selected_unit = 0;
}
// Points at private storage by default, so it can be read and cleared before any other code
// supplies its own selection variable.
int32_t* grunit_selected_unit = &own_selected_unit;

// Indexed by GrunitTaskType, so the order here must follow the enum exactly; a swapped pair would
// still compile.
const char* const grunit_task_names[TASK_TYPE_COUNT] = {
    "STOP",           "GOTO_POINT",     "TREK",           "TREK_EXACT",
    "DEFEND",         "FIRE_AT",        "CHARGE_E",       "SCOUT",
    "LIMITED_STOP",   "LIMITED_GOTO",   "GOTO_FORMATION", "GOTO_HARI_KARI",
    "TREK_FORMATION", "TREK_EXACT_FORMATION", "HARI_KARI", "STOP_ALT"};

namespace {

// World units per cs: 100 is 10000 units a second, about 9.8 m/s at 1024 units to the metre.
constexpr int32_t DEFAULT_MAX_SPEED = 100;
constexpr int32_t DEFAULT_RUN_SPEED = 25;
constexpr int32_t DEFAULT_DAMAGE_VALUE = 10;
constexpr int32_t ENEMY_SIDE = 1;
constexpr int32_t SMOKE_SIZE = 64;
constexpr int32_t SMOKE_TIME = 30000;  // cs
// Squad names no squad uses: a fresh unit belongs to nobody.
constexpr const char* NO_SQUAD = "<no squad>";
constexpr const char* GRUNIT_FIELD = "GRUNIT";

intptr_t grunit_nothing(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }

// The parent's reset runs first so that the values set here are the ones that stay. Parameter and
// world files are read over these defaults, so a field neither of them names keeps what it gets
// here.
intptr_t grunit_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_animate, id);
    GrunitData* u = grunit_data(id);
    if (u == nullptr) return id;
    GrunitData& unit = *u;
    unit.regrnd = 1;
    unit.aux = 1;
    unit.sarge = 0;
    std::memset(unit.sarge_name, 0, sizeof unit.sarge_name);
    // Copies at most 31 characters into the 32-byte field; the memset before it supplies the
    // terminator.
    std::strncpy(unit.sarge_name, NO_SQUAD, sizeof unit.sarge_name - 1);
    unit.max_speed = DEFAULT_MAX_SPEED;
    unit.t = GrunitTask{};
    unit.t.new_command = 1;
    unit.t.bank_index = 1;
    unit.skill = 1.0f;
    unit.dead = 0;
    unit.guidance = 0;
    unit.engage = Engagement{};
    unit.scan_timer = 0;
    unit.suppressed = 0;
    unit.on_ground = 0;
    unit.saved_point_valid = 0;
    unit.danger = 0;
    unit.prev_danger = 0;
    unit.course = GrunitCourse{};
    // The GrunitCourse just assigned leaves this at 0, so the large start value (10240000 units,
    // 10 km) has to be set afterwards.
    unit.course.closest = GRUNIT_CLOSEST_RESET;
    unit.must_fire = 0;
    unit.desired_speed = 0;
    unit.facing_now = 0;
    grunit_planner.init(&unit.path, GRUNIT_TEXEL_SIZE);
    unit.ideal_tt = 0;
    unit.reach_flag = 0;
    unit.move_turn = 1;
    unit.run_speed = DEFAULT_RUN_SPEED;
    WorldData& world = grunit_world(unit);
    world.base.flags |= OBJ_MOBILE;
    // A sentinel, INT32_MIN, not a real height: it marks that the unit has not been placed on the
    // ground yet.
    world.base.y = GRUNIT_NO_HEIGHT;
    unit.animate.amobile.common.side = ENEMY_SIDE;
    for (int i = 0; i < 3; ++i) unit.animate.amobile.mobile.words[MOBILE_VELOCITY_WORD + i] = 0;
    grunit_speed(unit) = 0;
    grunit_turn(unit) = 0;
    grunit_damage_value(unit) = DEFAULT_DAMAGE_VALUE;
    return id;
}

// True means no smoke column. A missing shape counts as exempt, and names are compared in upper
// case, so "fox1.fsd" matches the FOX prefix while the mortar must match in full.
bool smoke_exempt(const ShapeLOD* shape) {
    if (shape == nullptr) return true;
    char upper[sizeof shape->name];
    size_t i = 0;
    // Stops one short of the buffer to leave room for the terminator. The cast to unsigned char
    // matters because toupper is undefined for negative char values.
    for (; i + 1 < sizeof upper && shape->name[i] != '\0'; ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(shape->name[i])));
    upper[i] = '\0';
    return std::strcmp(upper, "MORTAR.FSD") == 0 || std::strncmp(upper, "FOX", 3) == 0;
}

// Called once per unit, when its strength first reaches zero. The killer is asked from the weapon,
// and 0 stands for no weapon. The wreck is made before kill is sent, while the unit still has its
// place and orientation, and its id is needed afterwards for the smoke.
void die(int32_t id, GrunitData& unit, intptr_t weapon) {
    const int32_t killer =
        weapon != 0 ? static_cast<int32_t>(send1(static_cast<int32_t>(weapon), grunit_msg.who_killed_me)) : 0;
    record_kill(id, killer);
    unit.dead = 1;
    WorldData& world = grunit_world(unit);
    const int32_t wreck = new_dead(id, world.orientation, unit.widget.dead_shape);
    if (instant_action_flag != 0) remove_instant_enemy(id, wreck);
    send1(id, grunit_msg.kill);
    if (unit.widget.conflag_time != 0 && !smoke_exempt(world.shape)) {
        const int32_t position[3] = {world.base.x, world.base.y, world.base.z};
        // On the wreck: the unit itself is gone at the end of this frame,
        // and a column whose object is gone stops emitting.
        new_bsmoke(position, SMOKE_SIZE, SMOKE_TIME, wreck, nullptr, 1, 0);
    }
    --grunit_live_count;
}

// Answers 1 only for the hit that kills. Units with strength 900 or more, already dead, or at zero
// or less take no loss, which also keeps die from running twice.
intptr_t grunit_vk_hit(int32_t id, intptr_t weapon, intptr_t damage, intptr_t penetrating, intptr_t) {
    send2(id, grunit_msg.do_self_lit, 1);
    GrunitData* u = grunit_data(id);
    if (u == nullptr) return 0;
    int32_t& strength = object_strength(grunit_world(*u));
    if (strength >= GRUNIT_INVULNERABLE || u->dead || strength <= 0) return 0;
    const auto hit = static_cast<int32_t>(damage);
    const int32_t armour = u->widget.armour;
    int64_t loss = hit;
    // Armour is subtracted from a hit that does not penetrate, and never turns it into a repair:
    // with armour 30, a hit of 50 costs 20 and a hit of 25 costs 0. A penetrating hit of 50 costs
    // the full 50.
    if (armour != 0 && penetrating == 0) loss = hit > armour ? int64_t{hit} - armour : 0;
    // Worked out in 64 bits and clamped, because a huge or negative damage value could otherwise
    // overflow the strength.
    const int64_t left = int64_t{strength} - loss;
    strength = static_cast<int32_t>(left < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                    : left > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                                 : left);
    if (strength > 0) return 0;
    die(id, *u, weapon);
    return 1;
}

// Also reached without die, when kill is sent directly, so it sets dead itself. The squad must
// drop the id before the parent class handles the message.
intptr_t grunit_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (GrunitData* u = grunit_data(id)) {
        u->dead = 1;
        remove_squad_member(u->sarge, id);
    }
    // Clears a selection of this unit, so that the debug views do not go on following a dead id.
    if (grunit_selected_unit != nullptr && *grunit_selected_unit == id) *grunit_selected_unit = 0;
    return class_chain_send1(class_animate, id);
}

// Takes the id out of the threat lists and tells the Threater before the parent destroys the
// object, so neither is left holding an id that no longer stands for this unit.
intptr_t grunit_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    remove_from_threat_lists(id);
    send2(grunit_threater(), grunit_msg.outform, id);
    video_record_removal(id);
    return class_chain_send1(class_animate, id);
}

intptr_t grunit_suppress(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GrunitData* u = grunit_data(id);
    if (u == nullptr) return 0;
    const GuidanceSystem* system = guidance_system(u->guidance);
    // The time comes from the unit's own guidance system and replaces what was left of an earlier
    // one; it does not add up. Without a system it is 0, yet the squad still hears that it is
    // under fire.
    u->suppressed = system != nullptr ? system->suppression : 0;
    post_squad_event(u->sarge, SQUAD_EVENT_UNDER_FIRE);
    return 1;
}

intptr_t grunit_ineptitude(int32_t id, intptr_t out, intptr_t, intptr_t, intptr_t) {
    GrunitData* u = grunit_data(id);
    if (u == nullptr || out == 0) return 0;
    // Copies the bits of the float, not its value: a skill of 1.0 arrives as the integer
    // 1065353216. The receiver must read the slot back as a float.
    std::memcpy(reinterpret_cast<int32_t*>(out), &u->skill, sizeof(int32_t));
    return 1;
}

intptr_t grunit_check_finished(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (GrunitData* u = grunit_data(id)) u->reach_flag = 1;
    return id;
}

intptr_t grunit_still_alive(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GrunitData* u = grunit_data(id);
    return u != nullptr && !u->dead ? 1 : 0;
}

intptr_t grunit_remove(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return clear_object_entry(id); }

}  // namespace

void intern_grunit_messages() {
    // Filled by position, so the order must match the fields of GrunitMessages; all are Symbol
    // pointers, and the compiler would not notice a swap.
    grunit_msg = {getsym("inform"),        getsym("outform"),       getsym("fire_at"),
                  getsym("change_anim"),   getsym("get_anim"),      getsym("terr_block_update"),
                  getsym("who_killed_me"), getsym("follow_ground"), getsym("do_self_lit"),
                  getsym("defend"),        getsym("kill"),          getsym("read_parameter"),
                  getsym("dw_fd_read"),    getsym("dw_save"),       getsym("dw_load")};
}

GrunitData* grunit_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || record->object_class == nullptr || class_grunit == nullptr) return nullptr;
    // Classes derived by copying Grunit keep its named field.
    static Symbol* const marker = getsym(GRUNIT_FIELD);
    // Accepts true subclasses and also copied classes that carry the GRUNIT field. Either kind
    // must begin with the GrunitData layout, since the instance is then viewed as one.
    if (!class_is_a(record->object_class, class_grunit) && get_field(id, marker) == nullptr) return nullptr;
    return instance_as<GrunitData>(id);
}

int32_t grunit_threater() { return live_object("Threater"); }

int init_Grunit_class() {
    intern_grunit_messages();
    class_grunit = create_class(sizeof(ClassRecord), "Grunit", sizeof(GrunitData), class_animate);
    ClassRecord* c = class_grunit;
    // The number given with a method matches the arguments its handler names, id included: vk_hit
    // has 4 for id, weapon, damage and penetrating.
    declare_method(c, "defend", 1, grunit_nothing);
    declare_method(c, "vk_hit", 4, grunit_vk_hit);
    declare_method(c, "kill", 1, grunit_kill);
    declare_method(c, "destroy", 1, grunit_destroy);
    declare_method(c, "fd_read", 2, grunit_fd_read);
    declare_method(c, "read_parameter", 3, grunit_read_parameter);
    declare_method(c, "check_collide", 1, nullptr);
    declare_method(c, "update", 1, grunit_update);
    declare_method(c, "defend", 1, grunit_nothing);
    declare_method(c, "save_state", 2, grunit_save_state);
    declare_method(c, "load_state", 2, grunit_load_state);
    declare_method(c, "reset", 1, grunit_reset);
    declare_method(c, "remove", 1, grunit_remove);
    declare_method(c, "suppress", 1, grunit_suppress);
    declare_method(c, "ineptitude", 2, grunit_ineptitude);
    declare_method(c, "check_finished", 1, grunit_check_finished);
    declare_method(c, "still_alive", 1, grunit_still_alive);
    add_data_widget(c, static_cast<int32_t>(offsetof(GrunitData, widget)));
    declare_field(c, GRUNIT_FIELD, 0);
    declare_method(c, "detail_debug_overlay", 3, grunit_detail_debug_overlay);
    return 1;
}
