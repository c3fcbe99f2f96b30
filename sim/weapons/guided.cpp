// The class Guided: launch, the per-frame steering toward the seeker's
// answer, the seekers by kind with their decoys, the saved state and the
// network announcement (letter 25). The laser-guided subclass is in
// guided_hellfire.cpp; both share the flight step here.
#include "sim/weapons/guided.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/emitters.h"
#include "sim/objects/game_sounds.h"
#include "sim/objects/letter_bytes.h"
#include "sim/weapons/explosion.h"
#include "sim/weapons/guided_local.h"
#include "sim/weapons/weapons_placeholder.h"

// kind, active, half-cone, top speed, acceleration, turn rate, reserved
const std::array<SeekerRow, SEEKER_ROW_COUNT> seeker_table = {{
    {0, 0, 16380, 0, 0, 163, 0},
    {1, 0, 16380, 6000, 15, 163, 0},
    {1, 1, 5460, 6000, 15, 163, 0},  // the helicopters' air-to-air missile
    {2, 0, 16380, 6000, 15, 163, 0},
    {2, 1, 5460, 6000, 15, 163, 0},  // aircraft
    {3, 0, 16380, 500, 15, 163, 0},  // the ground units' rockets and missiles
    {3, 1, 5460, 6000, 15, 163, 0},
    {4, 0, 16380, 6000, 15, 163, 0},
    {4, 1, 5460, 6000, 15, 163, 0},
    {5, 1, 32760, 3500, 15, 273, 0},  // the laser-guided missile
}};

// All zero until init_guided_classes interns the names; no missile may be launched or updated
// before that.
GuidedMessages guided_messages{};

namespace {

constexpr int32_t GUIDED_LETTER = 25;
constexpr int32_t LETTER_SEND_FLAGS = 4;
// Byte offsets into the letter. put32 writes four bytes, so the target player fills 107 to 110 and
// the flags begin right after it.
constexpr int32_t TARGET_PLAYER_OFFSET = 107;
constexpr int32_t FLAGS_OFFSET = 111;
constexpr float SELF_DESTRUCT_SIZE = 5.0f;

const SeekerRow* seeker_of(const GuidedData& data) {
    if (data.seeker_row < 0 || data.seeker_row >= SEEKER_ROW_COUNT) return nullptr;
    return &seeker_table[static_cast<size_t>(data.seeker_row)];
}

bool head_to_head() { return network_game_flag != 0 && network_game_kind == 1; }

// Asks whether `asker` may lock its radar on the target; the answer's flag
// starts at 1 (no radar: locked).
bool radar_lock(int32_t asker, int32_t target) {
    int32_t allowed = 1;
    // The handler writes its answer through the address of the local, so the message has to be
    // handled before send3 returns.
    send3(asker, guided_messages.can_get_radar_lock, target, reinterpret_cast<intptr_t>(&allowed));
    return allowed != 0;
}

// The trail's width by the effects detail and the time since launch.
int32_t trail_width(const GuidedData& data) {
    const WeaponRow* row = weapon_row(data.rocket.weapon.weapon_index);
    // Launch sets motor_time to the row's lifetime and the flight step counts it down, so the
    // difference is the time flown.
    const int64_t e = int64_t{row != nullptr ? row->lifetime : 0} - data.rocket.motor_time;
    const int32_t level = std::clamp(get_effects_detail(), 1, 5);
    const bool soft = is_software_renderer() != 0;
    // Narrow for the first 50 time units, then wider, and wider at lower detail. Without the
    // software renderer, level 5 goes from 1024 to 3072 and level 1 from 5120 to 11264.
    if (e < 50) return (6 - level) * (soft ? 2048 : 1024);
    return soft ? 26624 - 4096 * level : 13312 - 2048 * level;
}

intptr_t guided_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    return guided_data(id) != nullptr ? guided_flight_step(id, false) : 0;
}

intptr_t guided_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GuidedData* data = guided_data(id);
    if (data == nullptr) return 0;
    // The firer is told before the rocket class's kill runs, while the missile's data can still be
    // read by its id.
    if (data->rocket.weapon.firer != 0) send2(data->rocket.weapon.firer, guided_messages.obituary, id);
    return class_chain_send1(class_rocket, id);
}

intptr_t guided_get_target_pos(int32_t id, intptr_t answer, intptr_t, intptr_t, intptr_t) {
    // Answers the point to steer at, or 0 when there is none, in which case the flight step leaves
    // the heading alone. The point is the target's position, moved off by the aim error when a
    // needed radar lock is refused, and replaced outright by a decoy if the target reports one.
    const GuidedData* data = guided_data(id);
    auto* out = reinterpret_cast<int32_t*>(answer);
    if (data == nullptr || out == nullptr || data->target == 0) return 0;
    const BaseData* target = base_data(data->target);
    const SeekerRow* row = seeker_of(*data);
    if (target == nullptr || row == nullptr) return 0;
    int32_t shift = 0;  // times the aim error the answer moves
    switch (row->kind) {
    case 1:
        if (send1(data->target, weapon_messages.am_i_vortak) != 0) {
            // An active seeker asks for the lock itself; otherwise the firer has to hold it.
            const int32_t asker = row->active != 0 ? id : data->rocket.weapon.firer;
            // The flight step adds the aim error once more, so a refused lock makes the miss three
            // times the error: 300 for an error of 100.
            if (!radar_lock(asker, data->target) && !head_to_head()) shift = 2;
        }
        break;
    case 2:
    case 4:
        break;
    case 3:
        // For side 1 alone a lock is needed; without it the miss is five times the aim error, four
        // here and one in the flight step.
        if (data->rocket.weapon.amobile.common.side == 1) {
            const int32_t asker = row->active != 0 ? id : data->rocket.weapon.firer;
            if (!radar_lock(asker, data->target)) shift = 4;
        }
        break;
    default:
        // Kinds 0 and 5 get no point from this method.
        return 0;
    }
    out[0] = guided_saturate(int64_t{target->x} + int64_t{shift} * data->aim_error[0]);
    // Height is never moved off; the aim error works in x and z.
    out[1] = target->y;
    out[2] = guided_saturate(int64_t{target->z} + int64_t{shift} * data->aim_error[2]);
    int32_t decoy[3] = {};
    // A decoy's position takes the place of the shifted one. Chaff is asked after flares and
    // overwrites their answer, so it wins when both are out.
    if (send4(data->target, guided_messages.flare_info, 0, 1, reinterpret_cast<intptr_t>(decoy)) != 0)
        std::copy(decoy, decoy + 3, out);
    if (send2(data->target, guided_messages.have_i_been_chaffed, reinterpret_cast<intptr_t>(decoy)) != 0)
        std::copy(decoy, decoy + 3, out);
    return 1;
}

intptr_t guided_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    const GuidedData* data = guided_data(id);
    if (data == nullptr || class_chain_send2(class_rocket, id, file) == 0) return 0;
    // Written after the rocket's own state and before the radar's; guided_load_state must read in
    // this same order.
    if (!world_printf(reinterpret_cast<FileHandle*>(file), "%ld\n%ld\n%ld\n", long{data->done},
                      long{data->seeker_row}, long{data->target}))
        return 0;
    return send2(id, guided_messages.save_radar_state, file) != 0 ? 1 : 0;
}

// A seeker row outside the table refuses the state: the flight step reads
// the table by it.
intptr_t guided_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    GuidedData* data = guided_data(id);
    if (data == nullptr || class_chain_send2(class_rocket, id, file) == 0) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    // The three values wait here until the row is checked, so a refused state leaves done,
    // seeker_row and target as they were. The rocket's part has already been loaded by then.
    int values[3] = {};
    for (int& value : values)
        if (!sfread_int(in, &value)) return 0;
    if (values[1] < 0 || values[1] >= SEEKER_ROW_COUNT) {
        debug_trace("WEAPONS", "missile %d: seeker row %d refused", id, values[1]);
        return 0;
    }
    data->done = values[0];
    data->seeker_row = values[1];
    data->target = values[2];
    return send2(id, guided_messages.load_radar_state, file) != 0 ? 1 : 0;
}

intptr_t guided_is_guided(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

// The hit test's near-miss rule asks the missile for its own target.
intptr_t guided_get_target(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const GuidedData* data = guided_data(id);
    return data != nullptr ? data->target : 0;
}

intptr_t guided_get_radar_addr(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GuidedData* data = guided_data(id);
    // The address points into the missile's own instance and is good only as long as the missile
    // exists.
    return data != nullptr ? reinterpret_cast<intptr_t>(&data->radar) : 0;
}

intptr_t guided_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t) {
    GuidedData* data = guided_data(id);
    // A ghost is not announced from here.
    if (data == nullptr || data->rocket.weapon.amobile.ghost != 0) return 0;
    uint8_t letter[WEAPON_LETTER_LENGTH] = {};
    if (!fill_guided_letter(id, static_cast<int32_t>(player), letter)) {
        debug_trace("NETWARN", "missile %d not announced: its shape name does not fit", id);
        return 0;
    }
    data->rocket.weapon.amobile.update_count = 0;
    send_letter(static_cast<int32_t>(player), GUIDED_LETTER, letter, WEAPON_LETTER_LENGTH, LETTER_SEND_FLAGS, 1);
    return 1;
}

void intern_guided_messages() {
    // The initialisers go by position, so their order must follow the fields of GuidedMessages;
    // two swapped names would send the wrong message without an error.
    guided_messages = GuidedMessages{getsym("get_target_pos"),     getsym("how_hittable"),
                                     getsym("inform_of_incoming_missile"), getsym("can_get_radar_lock"),
                                     getsym("initialise_radar"),   getsym("update_radar"),
                                     getsym("flare_info"),         getsym("have_i_been_chaffed"),
                                     getsym("obituary"),           getsym("update_amobile"),
                                     getsym("save_radar_state"),   getsym("load_radar_state"),
                                     getsym("set_lock")};
}

// The engine's loop at the missile, heard from 10 m to 200 m.
void start_missile_sound(int32_t id, GuidedData& data) {
    // A reference to the stored pointer, so the handle that comes back is kept in the object and
    // passed in again on a later call.
    ObjectSound*& sound = data.rocket.weapon.amobile.sound;
    sound = set_object_sound(sound, id, effect_samples.missile_fire[0], 0, 1.0f, 2, nullptr, 1);
    set_object_sound_range(sound, GUIDED_SOUND_NEAR, GUIDED_SOUND_FAR);
}

}  // namespace

GuidedData* guided_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_guided == nullptr) return nullptr;
    // Accepts Guided and classes derived from it, so the methods here also serve the laser-guided
    // missile. Callers must expect null for an id that is gone or of another class.
    if (record->object_class != class_guided && !class_is_a(record->object_class, class_guided)) return nullptr;
    return instance_as<GuidedData>(id);
}

int32_t guided_aim_error(int32_t r, int32_t d) {
    // r x d x 2048 leaves 32 bits from d = 17.
    const int64_t error = (int64_t{1024} * d - int64_t{r} * d * 2048 / 65535) / 10;
    return guided_saturate(error);
}

bool fill_guided_letter(int32_t id, int32_t player, uint8_t* letter) {
    const GuidedData* data = guided_data(id);
    if (data == nullptr || !fill_weapon_letter(id, letter)) return false;
    // The weapon's letter is filled first; its number and flags are then overwritten with this
    // class's.
    put32(letter, GUIDED_LETTER);
    int32_t target_player = 0;
    if (player != 0 && data->target != 0) {
        const AMobileData* target = amobile_data(data->target);
        // The player is named as the target only when the target is a ghost here and answers
        // am_i_vortak. With player 0, as at launch, the field stays 0.
        if (target != nullptr && target->ghost != 0 && send1(data->target, weapon_messages.am_i_vortak) != 0)
            target_player = player;
    }
    put32(letter + TARGET_PLAYER_OFFSET, static_cast<uint32_t>(target_player));
    const SeekerRow* row = seeker_of(*data);
    // Bit 0 is kept from the weapon's letter. With the exhaust on and a seeker of kind 3 the
    // result is 1 + 2 + 4 = 7.
    uint32_t flags = get32(letter + FLAGS_OFFSET) & 1u;
    if (data->rocket.exhaust_flag != 0) flags |= 2u;
    if (row != nullptr && row->kind == 3) flags |= 4u;
    put32(letter + FLAGS_OFFSET, flags);
    return true;
}

// The flight step both missile classes run each frame.
intptr_t guided_flight_step(int32_t id, bool laser) {
    GuidedData* data = guided_data(id);
    if (data == nullptr) return 0;
    const int32_t dt = frame_delta;
    data->elapsed = guided_saturate(int64_t{data->elapsed} + dt);
    // Set in an earlier step when the motor time ran out. The missile still flies that whole step
    // and is removed at the start of the next.
    if (data->done != 0) {
        send1(id, world_messages.kill);
        return 0;
    }
    const SeekerRow* row = seeker_of(*data);
    if (row == nullptr) return 0;
    int32_t* w = weapon_words(data->rocket.weapon);
    int32_t& speed = w[WEAPON_SPEED_WORD];
    // Speed is raised toward the row's top but never lowered, so a missile released faster than
    // that keeps its speed. With acceleration 15 and dt 4 it gains 60 a step, and 5980 becomes
    // 6000, not 6040.
    if (speed < row->top_speed)
        speed = std::min(guided_saturate(int64_t{speed} + int64_t{row->acceleration} * dt), row->top_speed);
    // Runs before the target is asked for below, so that the lock question finds the radar brought
    // up to date for this step.
    if (row->kind == 3 && row->active != 0) send1(id, guided_messages.update_radar);
    int32_t& guidance = data->rocket.motor_time;
    // With 10 left and dt 4 the steps leave 6, 2 and then 0, where done is set.
    if (guidance > dt) {
        guidance -= dt;
    } else {
        guidance = 0;
        data->done = 1;
    }
    WorldData& world = data->rocket.weapon.amobile.mobile.world;
    // The matrix is turned in place below, so the object needs one; its own serves when none is
    // set.
    if (world.orientation == nullptr) world.orientation = &world.matrix;
    Matrix* m = world.orientation;
    BaseData& base = world.base;
    int32_t target[3] = {};
    // Sent as a message rather than called, so a derived class can give its own answer. An answer
    // of 0 skips the steering and the missile flies straight on.
    if (send2(id, guided_messages.get_target_pos, reinterpret_cast<intptr_t>(target)) != 0) {
        data->target_valid = 0;
        // Dividing all three parts by 128 leaves the direction as it is. A gap under 128 world
        // units becomes 0, and OVERSHOOT_LIMIT is compared with the divided distance.
        const Vector toward{guided_saturate((int64_t{target[0]} + data->aim_error[0] - base.x) / 128),
                            guided_saturate((int64_t{target[1]} - base.y) / 128),
                            guided_saturate((int64_t{target[2]} + data->aim_error[2] - base.z) / 128)};
        Vector v{};
        matrix_times_vector(toward, v, m);
        // Both angles are in the missile's own frame: h is how far the target lies to the side of
        // the nose, p how far above or below it.
        const int32_t h = atan2_angle(-int64_t{v.x}, v.z);
        const int32_t p = atan2_angle(v.y, v.z);
        // The target has fallen behind the limit along the nose, so the missile blows up where it
        // is instead of circling back.
        if (v.z < OVERSHOOT_LIMIT) {
            const int32_t at[3] = {base.x, base.y, base.z};
            const float size = SELF_DESTRUCT_SIZE;
            new_explosion(at, nullptr, &size, EXPLOSION_LARGE, 0, 1);
            send1(id, world_messages.kill);
        }
        // A target outside the cone on either axis brings no turn in this step.
        if (std::abs(p) < row->half_cone && std::abs(h) < row->half_cone) {
            const int32_t s = guided_saturate(int64_t{row->turn_rate} * dt);
            // Just one axis is turned per step, the one with the larger error, by at most
            // turn_rate * dt. At rate 163 and dt 4 the limit is 652: p = 1000 and h = 300 pitch by
            // 652 and leave the heading for a later step.
            if (std::abs(p) > std::abs(h)) {
                matrix_rotate_x(m, std::clamp(p, -s, s));
            } else if (laser && std::abs(h) > s) {
                // A laser missile far off in heading turns at a quarter of the limit. At rate 273
                // and dt 4, h = 2000 turns it by 273; once h is within 1092 it takes the whole
                // error at once.
                matrix_rotate_y(m, h > 0 ? s / 4 : -(s / 4));
            } else {
                matrix_rotate_y(m, std::clamp(h, -s, s));
            }
        }
    }
    int32_t* velocity = w + WEAPON_VELOCITY_WORD;
    // Elements 6 to 8 are the forward axis in fixed point with 4096 as one, hence the shift by 12:
    // at speed 6000 an element of 2048 gives 3000. It is read after the turn, so the new heading
    // counts in this step.
    for (int i = 0; i < 3; ++i) velocity[i] = guided_saturate(int64_t{m->m[static_cast<size_t>(6 + i)]} * speed >> 12);
    int32_t* last = data->rocket.weapon.amobile.last_position;
    // Has to be copied before the move; afterwards base holds the end of the step.
    last[0] = base.x, last[1] = base.y, last[2] = base.z;
    base.x = guided_saturate(int64_t{base.x} + int64_t{velocity[0]} * dt);
    base.y = guided_saturate(int64_t{base.y} + int64_t{velocity[1]} * dt);
    base.z = guided_saturate(int64_t{base.z} + int64_t{velocity[2]} * dt);
    // Weapons of this row leave no trail. For the rest the puffs are placed from the position
    // after the move.
    if (data->rocket.weapon.weapon_index != LASER_MISSILE_ROW) {
        const int32_t at[3] = {base.x, base.y, base.z};
        spawn_trail_puffs(at, data->rocket.launch_point, laser ? HELLFIRE_TRAIL_WIDTH : trail_width(*data));
    }
    // An object without a view instance still flies; there is just nothing to move on screen.
    if (world.instance != nullptr) move_view_element(world.instance, Vector{base.x, base.y, base.z}, m);
    send1(id, guided_messages.update_amobile);
    return id;
}

// What both launchers share once the weapon is released: the sound, the
// exhaust, attaching, the launch flash and the announcement.
void start_missile(int32_t id, GuidedData& data) {
    start_missile_sound(id, data);
    // Needs the shape and position already set, so the launcher must call find_effect_shape and
    // release_weapon before start_missile.
    set_object_extents(id);
    const BaseData& base = data.rocket.weapon.amobile.mobile.world.base;
    // Copied here because base moves with the missile, while the trail needs the fixed starting
    // point in each step.
    data.rocket.launch_point[0] = base.x;
    data.rocket.launch_point[1] = base.y;
    data.rocket.launch_point[2] = base.z;
    data.rocket.exhaust_flag = 1;
    data.rocket.exhaust_scale = 1.0f;
}

void announce_missile(const GuidedData& data) {
    if (data.rocket.weapon.firer != 0) send2(data.rocket.weapon.firer, weapon_messages.do_self_lit, 0);
}

int32_t launch_guided(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t weapon_index,
                      int32_t seeker_row, int32_t target, int32_t accuracy) {
    // Everything that can be refused is checked before new_object, so a bad call leaves no
    // half-made missile behind.
    if (position == nullptr || matrix == nullptr || class_guided == nullptr || weapon_row(weapon_index) == nullptr ||
        seeker_row < 0 || seeker_row >= SEEKER_ROW_COUNT)
        return 0;
    const int32_t id = new_object(class_guided);
    GuidedData* data = guided_data(id);
    if (data == nullptr) return 0;
    data->rocket.weapon.amobile.mobile.world.shape = find_effect_shape(GUIDED_SHAPE);
    release_weapon(&data->rocket.weapon, firer, position, matrix, weapon_index);
    // The full lifetime, which both the end of the flight and the trail's width are counted from.
    data->rocket.motor_time = weapon_row(weapon_index)->lifetime;
    data->seeker_row = seeker_row;
    data->target = target;
    data->accuracy = accuracy;
    data->target_valid = 0;
    start_missile(id, *data);
    const SeekerRow& row = seeker_table[static_cast<size_t>(seeker_row)];
    const int64_t hittable = target != 0 ? send1(target, guided_messages.how_hittable) : 0;
    // The easier the target is to hit, the smaller the error, and an answer of 100 leaves none.
    // With hittable 60 and accuracy 50, d is 40 * 50 / 100 = 20, an error of up to 2048 world
    // units.
    const int32_t d = guided_saturate((100 - hittable) * accuracy / 100);
    if (d != 0 && base_data(target) != nullptr) {
        // Drawn once at launch for x and z, so the missile keeps the same miss all the way instead
        // of wandering.
        data->aim_error[0] = guided_aim_error(next_random_value() % 65535, d);
        data->aim_error[2] = guided_aim_error(next_random_value() % 65535, d);
    }
    // The same side and kind for which guided_get_target_pos asks for a lock, here narrowed to
    // seekers that carry their own radar.
    if (row.kind == 3 && row.active != 0 && data->rocket.weapon.amobile.common.side == 1)
        send3(id, guided_messages.initialise_radar, GUIDED_RADAR_RANGE, 100);
    // Seeker, target and aim error are set by now, so whatever handles the object or the messages
    // below finds it complete.
    attach_object(id);
    announce_missile(*data);
    if (target != 0) send3(target, guided_messages.inform_of_incoming_missile, id, row.kind);
    // Follows the filling of the data because the letter is built from it.
    if (network_game_flag != 0) send2(id, weapon_messages.inform_new_object, 0);
    // Tests for a hit at the launch position, before the first flight step has moved the missile.
    send1(id, world_messages.check_collide);
    return id;
}

int init_guided_classes() {
    // The Rocket class must be set up first, since Guided is derived from it.
    if (class_rocket == nullptr) stop("unable to create class Guided: no class Rocket");
    intern_guided_messages();
    class_guided = create_class(sizeof(ClassRecord), "Guided", sizeof(GuidedData), class_rocket);
    ClassRecord* c = class_guided;
    // The number is the count of arguments including the id, so methods that take an answer
    // address, a file or a player have 2.
    declare_method(c, "update", 1, guided_update);
    declare_method(c, "kill", 1, guided_kill);
    declare_method(c, "get_target_pos", 2, guided_get_target_pos);
    declare_method(c, "save_state", 2, guided_save_state);
    declare_method(c, "load_state", 2, guided_load_state);
    declare_method(c, "is_guided", 1, guided_is_guided);
    declare_method(c, "get_radar_addr", 1, guided_get_radar_addr);
    declare_method(c, "inform_new_object", 2, guided_inform_new_object);
    declare_method(c, "get_target", 1, guided_get_target);
    setup_radar(c);
    // Runs last because the laser-guided class builds on class_guided and its methods.
    return init_hellfire_class();
}
