// Class Aircraft: its messages, its record in a world file, its saved state
// and the fly-by jets.
#include "sim/ai/aircraft.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/sound/sstage.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/aircraft_local.h"
#include "sim/ai/bomber.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/objects/emitters.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/guided.h"
#include "sim/weapons/weapon.h"

// Registers the Aircraft class on top of a_mobile and handles its messages for creation, reading,
// updating, hits, saving and destruction. An update runs one of three behaviours: going down, the
// fly-by, or the flight plan read with the world file. The fly-by jet is made directly by
// new_f15_flyby and carries its own phase from approach through pass to departure. The small
// helpers at the end turn angles into the matrix, move along the nose and look up data, and the
// class must be initialised before objects of it can be made.
ClassRecord* class_aircraft = nullptr;
AircraftMessages aircraft_msg{};
int32_t flyby_end_counter = -2;

namespace {

// Ids and not pointers, because the object may go at any time; the getters check the id again
// before handing it out.
int32_t last_read = 0;
int32_t last_made = 0;  // the later of the two

constexpr int32_t FLYBY_START = 1250 * 4096;   // 5 km out along the player's nose
constexpr int32_t FLYBY_SIDE = 30720;          // 30 m beside the player
constexpr int32_t FLYBY_ABOVE = 15360;
constexpr int32_t FLYBY_FLOOR = 204800;
// Distances are in 1024ths of a metre: beyond 3000 m the jet flies flat out, and within 1500 m the
// pass begins.
constexpr int32_t FLYBY_FAR = 3072000;
constexpr int32_t FLYBY_NEAR = 1536000;
constexpr int32_t FLYBY_TOP_SPEED = 8000;
constexpr int32_t FLYBY_LOW_SPEED = 1500;
constexpr int32_t FLYBY_OVERTAKE = 800;
constexpr int32_t FLYBY_AHEAD = 750 * 4096;
constexpr int32_t FLYBY_LAUNCH_GAP = 100;  // cs
constexpr int32_t FLYBY_LAUNCH_AHEAD = 204800;
constexpr int32_t AIRCRAFT_SEEKER_ROW = 4;
constexpr const char* FLYBY_MISSILE = "Hvy_SAM";
constexpr const char* FLYBY_SOUND = "f15.wav";
constexpr const char* FLYBY_SHAPE = "f15.fsd";

AircraftData* data_of(int32_t id) { return aircraft_data(id); }

void intern_messages() {
    const auto s = [](const char* name) { return getsym(name); };
    // Filled by position, so the order here must follow the members of AircraftMessages.
    aircraft_msg = {s("dw_fd_read"),     s("dw_save"),     s("dw_load"),
                    s("new_shadow"),     s("tidyup_shadow"), s("save_shadows"),
                    s("load_shadows"),   s("update_objects_shadow"), s("terr_block_update"),
                    s("who_killed_me")};
}

void free_plan(AircraftData& a) {
    delete a.plan;
    a.plan = nullptr;
}

intptr_t aircraft_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // The superclass sets up its part first, so the values written below are not overwritten by
    // it.
    class_chain_send1(class_a_mobile, id);
    AircraftData* a = data_of(id);
    if (a == nullptr) return 0;
    // The plan is owned by this object: aircraft_fd_read fills it and aircraft_destroy deletes it.
    // A fly-by jet keeps it empty.
    a->plan = new FlightPlan;
    WorldData& w = a->amobile.mobile.world;
    w.render_flags |= 0x20;
    std::fill(std::begin(a->amobile.mobile.words), std::end(a->amobile.mobile.words), 0);
    a->aligned = a->pitch = a->bank = 0;
    a->routine = 0;
    a->flyby_side = 2;
    // Points into the object's own data, so orient can rebuild the matrix in place.
    w.orientation = &w.matrix;
    return id;
}

void new_shadow_of(int32_t id, const AircraftType& t) {
    send3(id, aircraft_msg.new_shadow, reinterpret_cast<intptr_t>(t.shadow_shape.c_str()),
          reinterpret_cast<intptr_t>(SHADOW_BLOB_SHAPE));
}

intptr_t aircraft_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_a_mobile, id, reader);
    AircraftData* a = data_of(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (a == nullptr || body == nullptr) return 0;
    // The superclass and the data widget take their parts of the record before the aircraft's own
    // key is looked up.
    send2(id, aircraft_msg.dw_fd_read, reader);
    std::string type_name(RECORD_BODY_CAPACITY + 1, '\0'), plan_name(RECORD_BODY_CAPACITY + 1, '\0');
    if (reader_find_key(body, ":AircraftData")) {
        reader_read_token(body, type_name.data(), static_cast<int>(type_name.size()));
        reader_read_token(body, plan_name.data(), static_cast<int>(plan_name.size()));
    }
    // The strings were made at full buffer size for the reader to write into; this cuts them back
    // to the text up to its terminating zero.
    type_name.resize(std::strlen(type_name.c_str()));
    plan_name.resize(std::strlen(plan_name.c_str()));
    a->type = aircraft_type_index(type_name.c_str());
    if (a->type < 0) stop("Aircraft type %s not matched in aircraft.dat", type_name.c_str());
    FileHandle* file = sfopen(data_path, plan_name.c_str(), "r");
    if (file == nullptr) stop("Unable to open file %s", plan_name.c_str());
    *a->plan = read_flight_plan(file, plan_name.c_str());
    sfclose(file);
    // The record gives the attitude as a matrix, while the steering works with angles. The heading
    // alone is taken over; pitch and bank are not set from it.
    Angles angles{};
    angles_from_matrix(a->amobile.mobile.world.orientation, angles);
    a->heading = angles.heading;
    new_shadow_of(id, aircraft_types()[static_cast<size_t>(a->type)]);
    last_read = id;
    note_ai_aircraft(id);
    // Attached last, when type, plan, heading and shadow are in place.
    attach_object(id);
    return id;
}

intptr_t aircraft_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    AircraftData* a = data_of(id);
    if (a == nullptr) return 0;
    // Dying is tested first, so a jet shot down in its fly-by drops that routine.
    if (a->dying != 0)
        run_dying(id, *a);
    else if (a->routine == 1)
        run_flyby(id, *a);
    else
        run_flight_plan(id, *a);
    // Runs on one frame in 16, and adding the id spreads the aircraft over those frames: id 5 has
    // its turn at frame 27, since 27 + 5 = 32.
    if (((clock_frames + id) & 15) == 0) send1(id, aircraft_msg.terr_block_update);
    send1(id, aircraft_msg.update_objects_shadow);
    WorldData& w = a->amobile.mobile.world;
    // The drawn instance is moved after the behaviour has run, so it shows this frame's position.
    if (w.instance != nullptr) move_view_element(w.instance, Vector{w.base.x, w.base.y, w.base.z}, w.orientation);
    return id;
}

intptr_t aircraft_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    send1(id, aircraft_msg.tidyup_shadow);
    // The plan is a separate allocation, so it must be deleted before the superclass ends the
    // object and its pointer is lost.
    if (AircraftData* a = data_of(id); a != nullptr) free_plan(*a);
    if (last_read == id) last_read = 0;
    return class_chain_send1(class_a_mobile, id);
}

// Returns 1 for the hit that brings the aircraft down and 0 for the rest.
intptr_t aircraft_vk_hit(int32_t id, intptr_t attacker, intptr_t damage, intptr_t penetrating, intptr_t) {
    AircraftData* a = data_of(id);
    if (a == nullptr) return 0;
    int32_t& strength = object_strength(a->amobile.mobile.world);
    // Once going down, further hits change nothing.
    if (strength <= 0 || a->dying != 0) return 0;
    const DataWidget* dw = data_widget(id);
    int64_t taken = damage;
    // Armour takes a fixed amount off a hit that does not penetrate: against armour 12, damage 30
    // leaves 18 and damage 10 leaves 0. Without the floor at 0 a weak hit would add strength.
    if (dw != nullptr && dw->armour != 0 && penetrating == 0) taken = std::max<int64_t>(0, damage - dw->armour);
    strength = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, strength - taken));
    if (strength > 0) return 0;
    // The attacker is asked whom to credit, so the kill can go to an object other than the one
    // that struck.
    const auto killer = static_cast<int32_t>(send1(static_cast<int32_t>(attacker), aircraft_msg.who_killed_me));
    record_kill(id, killer);
    // The object stays alive; the next update switches to run_dying.
    a->dying = 1;
    return 1;
}

// The fields saved after the shape name, in their order.
std::array<int32_t*, 5> saved_ints(AircraftData& a) {
    // Saving and loading both walk this list, which keeps the two in step; changing it changes the
    // save format.
    return {&a.pitch, &a.bank, &a.landing[0], &a.landing[1], &a.landing[2]};
}

intptr_t aircraft_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    // The order written is superclass, data widget, own fields, shadows, and loading must follow
    // it exactly. The answer is the id, or 0 after the first part that fails.
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    AircraftData* a = data_of(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (a == nullptr || out == nullptr) return 0;
    if (send2(id, aircraft_msg.dw_save, file) == 0) return 0;
    bool ok = sfwrite_int(out, a->type) && sfwrite_int(out, a->aligned) && sfwrite_int(out, a->step_timer) &&
              sfwrite_newline(out);
    ok = ok && sfwrite_string(out, a->ground_shape, static_cast<int>(sizeof a->ground_shape)) && sfwrite_newline(out);
    for (int32_t* f : saved_ints(*a)) ok = ok && sfwrite_int(out, *f);
    ok = ok && sfwrite_newline(out);
    return ok && send2(id, aircraft_msg.save_shadows, file) != 0 ? id : 0;
}

intptr_t aircraft_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    AircraftData* a = data_of(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (a == nullptr || in == nullptr) return 0;
    if (send2(id, aircraft_msg.dw_load, file) == 0) return 0;
    int type = 0, aligned = 0, timer = 0;
    if (!sfread_int(in, &type) || !sfread_int(in, &aligned) || !sfread_int(in, &timer)) return 0;
    // The type indexes the table, so a save made with a longer table is refused here and not read
    // out of range later.
    if (type < 0 || type >= static_cast<int>(aircraft_types().size())) return 0;
    char shape[AIRCRAFT_SHAPE_NAME_SIZE] = {};
    if (!sfread_string(in, shape, sizeof shape)) return 0;
    // Everything is read into locals first, so a short file leaves the aircraft's own fields as
    // they were; the superclass and widget parts have been loaded by then.
    int values[5] = {};
    for (int& v : values)
        if (!sfread_int(in, &v)) return 0;
    // Puts loaded values back into their ranges: aligned becomes 0 or 1, and a negative timer
    // becomes 0.
    a->type = type, a->aligned = aligned != 0, a->step_timer = std::max(0, timer);
    std::memcpy(a->ground_shape, shape, sizeof shape);
    int k = 0;
    for (int32_t* f : saved_ints(*a)) *f = values[k++];
    a->pitch = wrap16(a->pitch), a->bank = wrap16(a->bank);
    return send2(id, aircraft_msg.load_shadows, file) != 0 ? id : 0;
}

intptr_t answer_one(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

// ---- the fly-by

int32_t player_speed(int32_t player) {
    const MobileData* m = mobile_data(player);
    // The last mobile word holds the speed, the same slot that speed_of exposes for aircraft.
    return m != nullptr ? m->words[MOBILE_WORDS - 1] : 0;
}

// 15 m above the player but not below 200 m: a player at y 100000 gives 204800, one at 300000
// gives 315360.
int32_t flyby_altitude(const BaseData& p) { return std::max(p.y + FLYBY_ABOVE, FLYBY_FLOOR); }

// The roar lives with the other effect samples ("wavs\fx").
void play_flyby_sound(int32_t id, const BaseData& at) {
    const int handle = get_sound_sample(FLYBY_SOUND);
    if (handle <= 0) return;
    const int32_t position[3] = {at.x, at.y, at.z};
    play_object_sound(id, handle, 0, sfx_master_volume, 4, position);
}

void launch_at(int32_t id, AircraftData& a, int32_t player) {
    const BaseData& at = a.amobile.mobile.world.base;
    const int32_t position[3] = {at.x, at.y, at.z};
    launch_guided(id, position, a.amobile.mobile.world.orientation, get_weapon_index(FLYBY_MISSILE),
                  AIRCRAFT_SEEKER_ROW, player, 0);
    // Restarts the gap that run_flyby waits for before the next launch.
    a.last_launch = mission_clock;
}

// Turns the offset to the player into the jet's own axes and returns the part along the nose:
// positive is ahead, negative behind.
int64_t ahead_of(const AircraftData& a, const BaseData& p) {
    const BaseData& at = a.amobile.mobile.world.base;
    const Vector d{p.x - at.x, p.y - at.y, p.z - at.z};
    Vector local{};
    matrix_times_vector(d, local, a.amobile.mobile.world.orientation);
    return local.z;
}

}  // namespace

// Phase 0 closes on a point beside the player, phase 1 runs straight past, and phase 2 flies on
// until the jet can be removed. Phases move forward one at a time, and the two steering laws at
// the end serve all three.
void run_flyby(int32_t id, AircraftData& a) {
    const AircraftType* t = type_of(a);
    const int32_t player = player_helicopter();
    const BaseData* p = base_data(player);
    if (t == nullptr || p == nullptr) return;
    BaseData& at = a.amobile.mobile.world.base;
    const int64_t distance = approx_length_3d(Vector{view_saturate(int64_t{p->x} - at.x),
                                                     view_saturate(int64_t{p->y} - at.y),
                                                     view_saturate(int64_t{p->z} - at.z)});
    const int32_t altitude = flyby_altitude(*p);
    const Matrix* m = a.amobile.mobile.world.orientation;
    // A point 3000 m along the nose, taken horizontally and set at the fly-by altitude. Steering
    // for it keeps the jet on its present heading, which is what phases 1 and 2 want.
    const int32_t ahead[3] = {view_saturate(at.x + int64_t{m->m[6]} * FLYBY_AHEAD / 4096), altitude,
                              view_saturate(at.z + int64_t{m->m[8]} * FLYBY_AHEAD / 4096)};
    int32_t speed = FLYBY_TOP_SPEED;
    const int32_t* aim = ahead;
    int32_t approach[3];
    if (a.flyby_phase == 0) {
        approach[0] = p->x + a.flyby_offset[0], approach[1] = altitude, approach[2] = p->z + a.flyby_offset[2];
        aim = approach;
        if (distance > FLYBY_FAR) {
            speed = FLYBY_TOP_SPEED;
        } else if (distance >= FLYBY_NEAR) {
            // Adds 70 to the speed for each 20 m beyond 1500 m, on top of the player's speed plus
            // 800. At 2560000 units with the player at 700 that is 3500 + 700 + 800 = 5000. At
            // 1500 m the extra is 0, so the speed runs on smoothly into the pass.
            speed = static_cast<int32_t>((distance - FLYBY_NEAR) * 70 / 20480 + player_speed(player) + FLYBY_OVERTAKE);
        } else {
            speed = player_speed(player) + FLYBY_OVERTAKE;
            // The phase change also makes the sound a one-time event. Of the two sides just side 1
            // plays it, so a pair is heard once, and kind 2 stays silent.
            a.flyby_phase = 1;
            if (a.flyby_kind != 2 && a.flyby_side == 1) play_flyby_sound(id, at);
        }
        speed = std::clamp(speed, FLYBY_LOW_SPEED, FLYBY_TOP_SPEED);
    } else if (a.flyby_phase == 1) {
        speed = player_speed(player) + FLYBY_OVERTAKE;
        // Kind 2 keeps launching during the pass, more than 100 cs apart, while the player is over
        // 200 m ahead along the nose.
        if (a.flyby_kind == 2 && mission_clock - a.last_launch > FLYBY_LAUNCH_GAP &&
            ahead_of(a, *p) > FLYBY_LAUNCH_AHEAD)
            launch_at(id, a, player);
        // Leaving starts once the player is behind: the approach measures
        // in 3D and this horizontally, and on a slanting line the two differ
        // enough that the jet would turn for home 1.4 km short of the pass.
        if (ahead_of(a, *p) < 0 && approx_horizontal(int64_t{p->x} - at.x, int64_t{p->z} - at.z) > FLYBY_NEAR)
            a.flyby_phase = 2;
    } else {
        // The jet must be far from the viewed object too, or it would vanish in front of a camera
        // that is away from the player. A missing object counts as far.
        const BaseData* viewer = base_data(viewer_object());
        const auto far_from = [&at](const BaseData* o) {
            return o == nullptr ||
                   approx_horizontal(int64_t{o->x} - at.x, int64_t{o->z} - at.z) > FLYBY_NEAR;
        };
        if (far_from(p) && far_from(viewer)) {
            kill_object(id);
            // Returns at once, as the object has just been killed and must not be steered.
            return;
        }
    }
    pitch_law(a, *t, aim[1]);
    steering_law(a, *t, aim, speed);
}

int32_t new_f15_flyby(int32_t side, int32_t kind) {
    // The jet is a fixed row of the type table, so a table too short for it makes the fly-by fail
    // with 0 and a trace.
    if (class_aircraft == nullptr || static_cast<int32_t>(aircraft_types().size()) <= AIRCRAFT_JET_TYPE) {
        debug_trace("WARNING", "new_f15_flyby: no jet in %s", AIRCRAFT_DATA_FILE);
        return 0;
    }
    const int32_t player = player_helicopter();
    const BaseData* p = base_data(player);
    const WorldData* pw = world_data(player);
    if (p == nullptr || pw == nullptr || pw->orientation == nullptr) return 0;
    const int32_t id = new_object(class_aircraft);
    AircraftData* a = data_of(id);
    if (a == nullptr) return 0;
    a->type = AIRCRAFT_JET_TYPE;
    a->routine = 1;
    a->flyby_side = side != 0 ? 1 : 2;
    a->flyby_kind = kind;
    a->flyby_phase = 0;
    // Set back by one more than the gap, so the first launch need not wait: 101 cs have passed and
    // more than 100 are asked for.
    a->last_launch = mission_clock - FLYBY_LAUNCH_GAP - 1;
    // The side offset is turned by the player's attitude at this moment and then kept in world
    // axes, so it does not swing round when the player turns during the approach.
    Vector offset{side != 0 ? -FLYBY_SIDE : FLYBY_SIDE, 0, 0}, turned{};
    vector_times_matrix(offset, turned, pw->orientation);
    a->flyby_offset[0] = turned.x, a->flyby_offset[1] = turned.y, a->flyby_offset[2] = turned.z;
    // Successive pairs come from opposite ends.
    const int32_t end = flyby_end_counter < 0 ? -FLYBY_START : FLYBY_START;
    if (++flyby_end_counter >= 2) flyby_end_counter = -2;
    Vector start{0, 0, end};
    vector_times_matrix(start, turned, pw->orientation);
    BaseData& at = a->amobile.mobile.world.base;
    at.x = view_saturate(int64_t{p->x} + turned.x);
    at.z = view_saturate(int64_t{p->z} + turned.z);
    // The height of the turned start vector is not used: the jet starts at ground level and the
    // pitch law takes it up to the fly-by altitude.
    at.y = ground_height(at.x, at.z);
    a->heading = nose_heading_to(int64_t{p->x} - at.x, int64_t{p->z} - at.z);
    a->pitch = a->bank = 0;
    // Must follow the angles above, as the matrix and the mobile words are built from them.
    orient(*a);
    a->amobile.mobile.world.shape = get_shape(FLYBY_SHAPE);
    set_object_extents(id);
    new_shadow_of(id, aircraft_types()[AIRCRAFT_JET_TYPE]);
    attach_object(id);
    return id;
}

const AircraftType* type_of(const AircraftData& a) {
    const auto& table = aircraft_types();
    // Null for a type outside the table, so callers must test it; run_flyby then leaves the jet
    // where it is.
    return a.type >= 0 && a.type < static_cast<int32_t>(table.size()) ? &table[static_cast<size_t>(a.type)] : nullptr;
}

// Call this after changing pitch, heading or bank. move_along_nose works from the matrix and would
// otherwise go on along the old nose.
void orient(AircraftData& a) {
    WorldData& w = a.amobile.mobile.world;
    w.orientation = &w.matrix;
    matrix_from_angles(&w.matrix, Angles{a.pitch, a.heading, a.bank});
    int32_t* words = a.amobile.mobile.words;
    words[MOBILE_ANGLE_WORD] = a.pitch, words[MOBILE_ANGLE_WORD + 1] = a.heading, words[MOBILE_ANGLE_WORD + 2] = a.bank;
}

int32_t& speed_of(AircraftData& a) { return a.amobile.mobile.words[MOBILE_WORDS - 1]; }

void move_along_nose(AircraftData& a, int32_t speed) {
    WorldData& w = a.amobile.mobile.world;
    int32_t* v = &a.amobile.mobile.words[MOBILE_VELOCITY_WORD];
    // The third matrix row is the nose direction with 4096 as one, so the velocity is in units per
    // tick of frame_delta. Straight along z at speed 2000, a step of 4 moves the aircraft 8000
    // units.
    for (int k = 0; k < 3; ++k) v[k] = static_cast<int32_t>(int64_t{w.matrix.m[6 + k]} * speed / 4096);
    // A negative frame time counts as 0, so the aircraft cannot slip backwards.
    const int32_t step = std::max(frame_delta, 0);
    w.base.x = view_saturate(w.base.x + int64_t{v[0]} * step);
    w.base.y = view_saturate(w.base.y + int64_t{v[1]} * step);
    w.base.z = view_saturate(w.base.z + int64_t{v[2]} * step);
}

int32_t ground_height(int32_t x, int32_t z) {
    const int32_t g = get_terrain_height(x, z);
    // Where the terrain has no height the ground counts as 0, which keeps the marker value out of
    // position sums.
    return g == NO_HEIGHT ? 0 : g;
}

// Brings an angle into -32768 to 32767, a full turn being 65536: 40000 becomes -25536.
int32_t wrap16(int64_t angle) { return static_cast<int16_t>(static_cast<uint16_t>(angle & 0xFFFF)); }

// A target straight along +z gives heading 0. The x difference is negated because headings turn
// the other way from the mathematical angle here.
int32_t nose_heading_to(int64_t dx, int64_t dz) { return wrap16(atan2_angle(-dx, dz)); }

int64_t approx_horizontal(int64_t dx, int64_t dz) {
    const int64_t x = dx < 0 ? -dx : dx, z = dz < 0 ? -dz : dz;
    // The longer side plus half the shorter, which avoids a root and reads a little high: 3000 by
    // 4000 gives 5500 where the true length is 5000.
    return std::max(x, z) + std::min(x, z) / 2;
}

AircraftData* aircraft_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    // The class is checked before the cast, so an id of another class gives null and its data is
    // not read as an aircraft's.
    if (record == nullptr || class_aircraft == nullptr || !class_is_a(record->object_class, class_aircraft))
        return nullptr;
    return static_cast<AircraftData*>(object_data(id));
}

void note_ai_aircraft(int32_t id) { last_made = id; }

int32_t last_ai_aircraft() {
    // Bombers count here as well, so the id may belong to either class and callers must not assume
    // aircraft data.
    return aircraft_data(last_made) != nullptr || bomber_data(last_made) != nullptr ? last_made : 0;
}

int32_t last_aircraft_read() { return aircraft_data(last_read) != nullptr ? last_read : 0; }

int init_Aircraft_class() {
    intern_messages();
    class_aircraft = create_class(sizeof(ClassRecord), "Aircraft", sizeof(AircraftData), class_a_mobile);
    ClassRecord* c = class_aircraft;
    if (c == nullptr) stop("no superclass");
    // The number is the count of arguments including the id: vk_hit takes id, attacker, damage and
    // penetrating, hence 4.
    declare_method(c, "fd_read", 2, aircraft_fd_read);
    declare_method(c, "create", 1, aircraft_create);
    declare_method(c, "update", 1, aircraft_update);
    declare_method(c, "destroy", 1, aircraft_destroy);
    declare_method(c, "vk_hit", 4, aircraft_vk_hit);
    declare_method(c, "save_state", 2, aircraft_save_state);
    declare_method(c, "load_state", 2, aircraft_load_state);
    declare_method(c, "is_aircraft", 1, answer_one);
    // The widgets keep their records inside AircraftData; the offsets tell them where, so the
    // members can move but must stay part of that struct.
    add_data_widget(c, static_cast<int32_t>(offsetof(AircraftData, data_widget)));
    setup_shadwidg(c, static_cast<int32_t>(offsetof(AircraftData, shadow)));
    // Ids from an earlier setup mean nothing now, so the remembered ones and the fly-by cycle
    // start afresh.
    last_read = last_made = 0;
    flyby_end_counter = -2;
    return 1;
}
