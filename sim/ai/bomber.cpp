// Class Bomber: the air strike's transport, its flight law and the two
// bombing profiles.
#include "sim/ai/bomber.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/aircraft_local.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/bomb.h"

// Takes a bomber through its whole life: placed far from the target, flown there, sent through its
// bombing runs and removed back at the start point. The update handler picks travel or attack by
// mission_state, and both hand the steering and movement to bomber_fly, whose returned distance
// decides most of the changes of state. The two attack functions keep their own step in
// attack_state and its age in state_time, and a step of 0 hands the bomber back to travel.
// init_Bomber_class must run first, since it builds the profiles, the message symbols and the
// class that creation depends on.
ClassRecord* class_bomber = nullptr;
std::array<BombProfile, 2> bomb_profiles{};
int32_t air_strike_count = 0;

namespace {

// Holds the id of the last bomber made by new_air_strike; a direct new_bomber call does not change
// it. The id may outlive its object, so last_bomber checks it before handing it out.
int32_t bomber_made = 0;
ShapeLOD* bomber_shape = nullptr;

// Angles run 65536 to the turn, so 181 is about one degree, the pitch limits are about 70 degrees
// down and 60 up, and INVERTED is just under half a turn.
constexpr int32_t PITCH_LEVEL = 181;
constexpr int32_t PITCH_LOW = -12740;
constexpr int32_t PITCH_HIGH = 10920;
constexpr int32_t INVERTED = 32760;
// 100 m to either side of the ideal release distance.
constexpr int32_t RELEASE_WINDOW = 102400;
constexpr int32_t RANDOM_OFFSET = 102400;  // up to 100 m on x and on z

// Interned once by init_Bomber_class, so the handlers need no lookup by name when they send.
struct BomberMessages {
    Symbol *kill, *obituary, *terr_block_update, *who_killed_me, *dw_save, *dw_load;
};
BomberMessages msg{};

// A negative frame time counts as 0. Otherwise timers would run back and toward_angle would step
// away from the wanted angle.
int32_t dt() { return std::max(frame_delta, 0); }

// Any value but 1 selects row 0, so the index stays inside the table whatever the field holds.
const BombProfile& profile_of(const BomberData& b) { return bomb_profiles[b.profile == 1 ? 1 : 0]; }

// Turns by at most step, the shorter way round, and lands exactly on wanted once within reach, so
// it cannot swing past. From 32000 to -32000 the raw difference of -64000 wraps to 1536, so a step
// of 1000 goes up to 33000, which wraps to -32536.
int32_t toward_angle(int32_t value, int32_t wanted, int64_t step) {
    const int32_t diff = wrap16(int64_t{wanted} - value);
    if (std::abs(diff) <= step) return wanted;
    return wrap16(value + (diff > 0 ? step : -step));
}

// Rebuilds the matrix from the three angles and derives the velocity from its third row, the nose
// direction, where 4096 stands for one. At speed 2000 a component of 2048 gives 1000 units a
// centisecond. The angles and the speed word must be set before the call.
void orient(BomberData& b) {
    WorldData& w = b.amobile.mobile.world;
    w.orientation = &w.matrix;
    matrix_from_angles(&w.matrix, Angles{b.pitch, b.heading, b.bank});
    int32_t* v = &b.amobile.mobile.words[MOBILE_VELOCITY_WORD];
    const int32_t speed = b.amobile.mobile.words[MOBILE_WORDS - 1];
    for (int k = 0; k < 3; ++k) v[k] = static_cast<int32_t>(int64_t{w.matrix.m[6 + k]} * speed / 4096);
}

// A bomber below its target counts as at height 0, so the fall distance is not asked for a
// negative drop.
int32_t height_above_target(const BomberData& b) {
    return std::max(0, b.amobile.mobile.world.base.y - b.target[1]);
}

// Releases on the target: bombs come off, the state follows what is left.
void release(int32_t id, BomberData& b, int32_t remaining_state, int32_t empty_state) {
    const BaseData& at = b.amobile.mobile.world.base;
    const int32_t position[3] = {at.x, at.y, at.z};
    // At most BOMBER_RELEASE bombs come off in one call, and a negative stock counts as none.
    const int32_t count = std::min(BOMBER_RELEASE, std::max(b.bombs, 0));
    const int32_t released = release_bombs(id, position, b.target, BOMBER_SPREAD, count, BOMBER_WEAPON_ROW);
    // Only what release_bombs reports is taken off the stock. With 10 bombs and full releases the
    // stock goes 6, 2, 0, so the first two calls choose remaining_state and the third empty_state.
    b.bombs -= released;
    b.attack_state = b.bombs > 0 ? remaining_state : empty_state;
}

// The timer restarts only on a real change; setting the current state again lets it run on.
void set_state(BomberData& b, int32_t state) {
    if (b.attack_state != state) b.state_time = 0;
    b.attack_state = state;
}

// One run of profile 0. It starts at step -1 and releases once inside the window, going to 3 with
// bombs left or to 2 when empty. Step 2 moves on to 3 after the window has passed, and step 3
// waits until its timer exceeds 50 before setting 0, which ends the run. Because step 3 returns
// early, a run with bombs left makes a single release.
int32_t attack_std(int32_t id, BomberData& b) {
    const BombProfile& p = profile_of(b);
    const int32_t distance = bomber_fly(id, b, b.target, p.attack_height, false);
    if (b.attack_state == 3) {
        b.state_time += dt();
        if (b.state_time > 50) b.attack_state = 0;
        return distance;
    }
    const BaseData& at = b.amobile.mobile.world.base;
    // Measured after bomber_fly has moved the bomber, so it is one step fresher than the distance
    // returned.
    const int64_t d = approx_horizontal(int64_t{b.target[0]} - at.x, int64_t{b.target[2]} - at.z);
    const int32_t* w = b.amobile.mobile.words;
    const auto v = static_cast<int32_t>(approx_horizontal(w[MOBILE_VELOCITY_WORD], w[MOBILE_VELOCITY_WORD + 2]));
    const int64_t half_fall = bomb_fall_distance(height_above_target(b), v) / 2;
    // Releases when the target is within 100 m of half the fall distance. For a half fall of
    // 300000 that means a distance between 197600 and 402400. The second test refuses a drop so
    // low that the half fall is shorter than one centisecond of flight.
    if (std::llabs(d - half_fall) < RELEASE_WINDOW && half_fall >= v) {
        const int32_t before = b.attack_state;
        release(id, b, 3, 2);
        // An empty bomber still inside the window goes from 2 to 2, and then its timer is left
        // alone.
        if (b.attack_state != before) b.state_time = 0;
    } else if (b.attack_state == 2) {
        b.attack_state = 3;
        b.state_time = 0;
    }
    return distance;
}

// One run of profile 1, stepped by attack_state: -1 sets the climb point, 1 climbs, 2 dives, 3
// goes on releasing, 4 holds the line, 5 turns for the exit and 0 ends the run. After step -1
// these steps pass height 0, so bomber_fly aims straight at the point instead of following the
// terrain.
int32_t attack_wsl(int32_t id, BomberData& b) {
    const BombProfile& p = profile_of(b);
    b.state_time += dt();
    // Taken before any state change, so the tests below use the age of the step that began the
    // frame even when set_state clears the timer.
    const int32_t t = b.state_time;
    const BaseData& at = b.amobile.mobile.world.base;
    int32_t distance = 0;
    switch (b.attack_state) {
    case -1:
        distance = bomber_fly(id, b, b.target, p.attack_height, false);
        b.aim[0] = b.target[0], b.aim[2] = b.target[2];
        // The climb point stands over the target, raised by half the distance, which gives a slope
        // of one in two. From 1800000 units out it lies 900000 units, about 879 m, above the
        // bomber.
        b.aim[1] = view_saturate(int64_t{at.y} + distance / 2);
        set_state(b, 1);
        break;
    case 1:
        // The bomber rolls over for the middle part of the climb and has the last 100 centiseconds
        // to roll back before the dive.
        distance = bomber_fly(id, b, b.aim, 0, t > 100 && t < 400);
        if (t > 500) {
            set_state(b, 2);
            // The aim drops from the climb point to attack height over the ground, which turns the
            // climb into the dive.
            b.aim[1] = ground_height(b.aim[0], b.aim[2]) + p.attack_height;
        }
        break;
    case 2:
    case 3: {
        distance = bomber_fly(id, b, b.aim, 0, false);
        const int32_t speed = b.amobile.mobile.words[MOBILE_WORDS - 1];
        const int32_t state = b.attack_state;
        // The first release needs more than 200 centiseconds in the dive; later ones in step 3
        // need only the distance. Ten bombs can thus leave as 4, 4 and 2 on successive frames.
        if ((t > 200 || state == 3) && distance < bomb_fall_distance(height_above_target(b), speed) / 2) {
            release(id, b, 3, 4);
            if (b.attack_state != state) b.state_time = 0;
        } else if (state == 3) {
            set_state(b, 4);
        }
        // Ends a dive that has gone on too long without using up its bombs. A change of step above
        // has already cleared the timer, so this does not act on top of it.
        if (b.state_time > 500) set_state(b, 4);
        break;
    }
    case 4:
        distance = bomber_fly(id, b, b.aim, 0, false);
        if (t > 50) {
            set_state(b, 5);
            std::copy(b.exit, b.exit + 3, b.aim);
        }
        break;
    case 5:
        distance = bomber_fly(id, b, b.aim, 0, false);
        if (t > 400) set_state(b, 0);
        break;
    default:
        set_state(b, 0);
        distance = bomber_fly(id, b, b.aim, p.attack_height, false);
        break;
    }
    return distance;
}

// Exact equality is enough, because the exit is copied whole into the aim whenever the bomber is
// sent there.
bool aiming_at_exit(const BomberData& b) { return std::equal(b.aim, b.aim + 3, b.exit); }

// Each run makes a round trip: travel to the target, attack, travel to the exit. runs_left drops
// when an attack ends, so from 2 the first return to the exit finds 1 and goes back to the target,
// and the second finds 0 and removes the bomber.
intptr_t bomber_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    BomberData* b = bomber_data(id);
    if (b == nullptr) return 0;
    const BombProfile& p = profile_of(*b);
    b->amobile.mobile.words[MOBILE_WORDS - 1] = p.speed;
    int32_t distance = 0;
    if (b->mission_state == BOMBER_TRAVEL) {
        distance = bomber_fly(id, *b, b->aim, p.cruise_height, false);
        if (distance < p.arrival) {
            if (aiming_at_exit(*b)) {
                if (b->runs_left > 0) {
                    std::copy(b->target, b->target + 3, b->aim);
                } else {
                    kill_object(id);
                    bomb_run_completed(id);
                }
            } else {
                b->mission_state = BOMBER_ATTACK;
                b->attack_state = -1;
                b->state_time = 0;
                b->last_distance = p.initial_run;
                std::copy(b->target, b->target + 3, b->aim);
            }
        }
    } else if (b->mission_state == BOMBER_ATTACK) {
        distance = b->profile == 1 ? attack_wsl(id, *b) : attack_std(id, *b);
        // A run also ends when the distance grows again inside break_off, meaning the aim point
        // has been passed: 300000 after 299000 is enough.
        if (b->attack_state == 0 || (distance > b->last_distance && distance < p.break_off)) {
            b->mission_state = BOMBER_TRAVEL;
            std::copy(b->exit, b->exit + 3, b->aim);
            --b->runs_left;
        }
    } else {
        stop("BOMBER %d bad mission %d", id, b->mission_state);
    }
    // Kept in both missions, so the next attack frame can tell closing in from moving away.
    b->last_distance = distance;
    WorldData& w = b->amobile.mobile.world;
    if (w.instance != nullptr) move_view_element(w.instance, Vector{w.base.x, w.base.y, w.base.z}, w.orientation);
    // Sent once in 16 frames, staggered by id to spread the work: id 5 sends on frames 11, 27, 43
    // and so on.
    if (((clock_frames + id) & 15) == 0) send1(id, msg.terr_block_update);
    return id;
}

// Returns 1 only for the hit that destroys the bomber. With strength 100, a hit of 60 leaves 40
// and returns 0; a second leaves -20, sends kill and credits whoever the attacker names in answer
// to who_killed_me.
intptr_t bomber_vk_hit(int32_t id, intptr_t attacker, intptr_t damage, intptr_t, intptr_t) {
    BomberData* b = bomber_data(id);
    if (b == nullptr) return 0;
    int32_t& strength = object_strength(b->amobile.mobile.world);
    // Once at 0 (being removed), further hits change nothing.
    if (strength <= 0 || (b->amobile.mobile.world.base.flags & OBJ_DYING) != 0) return 0;
    // Subtracted in 64 bits and held at the lowest int32, so huge damage cannot wrap round to a
    // positive strength.
    strength = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, int64_t{strength} - damage));
    if (strength > 0) return 0;
    send1(id, msg.kill);
    record_kill(id, static_cast<int32_t>(send1(static_cast<int32_t>(attacker), msg.who_killed_me)));
    return 1;
}

// The obituary goes out before the superclass handles the kill, while the bomber's data is still
// there.
intptr_t bomber_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const BomberData* b = bomber_data(id);
    if (b != nullptr && b->tell != 0) send2(b->tell, msg.obituary, id);
    return class_chain_send1(class_a_mobile, id);
}

// The single field order for both saving and loading; one receives a pointer and a count of 1 or
// 3. The first entry relies on pitch, heading and bank being adjacent. profile, attack_state and
// spare occur twice, and on loading the later value stands. Changing the order would make existing
// saves unreadable.
template <typename Put>
bool transfer(BomberData& b, Put one) {
    int32_t* const head[] = {&b.bombs, &b.profile, &b.attack_state, &b.spare};
    bool ok = one(&b.pitch, 3);
    for (int32_t* f : head) ok = ok && one(f, 1);
    ok = ok && one(b.aim, 3) && one(b.exit, 3) && one(&b.spare, 1) && one(b.target, 3);
    int32_t* const tail[] = {&b.mission_state, &b.last_distance, &b.runs_left, &b.wanted_altitude,
                             &b.profile,       &b.attack_state,  &b.state_time, &b.tell};
    for (int32_t* f : tail) ok = ok && one(f, 1);
    return ok;
}

// Writes the superclass part, then one entry a line, then the data widget. The load handler reads
// in the same order, and both return 0 on failure.
intptr_t bomber_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    BomberData* b = bomber_data(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (b == nullptr || out == nullptr) return 0;
    const bool ok = transfer(*b, [out](int32_t* v, int n) {
        return (n == 3 ? sfwrite_3int(out, v[0], v[1], v[2]) : sfwrite_int(out, *v)) && sfwrite_newline(out);
    });
    return ok && send2(id, msg.dw_save, file) != 0 ? id : 0;
}

intptr_t bomber_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    BomberData* b = bomber_data(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (b == nullptr || in == nullptr) return 0;
    // Copied after the superclass has loaded, so writing it back keeps that part. Until the checks
    // pass, the bomber's own fields stay as they were.
    BomberData copy = *b;
    const bool ok = transfer(copy, [in](int32_t* v, int n) {
        return n == 3 ? sfread_3int(in, &v[0], &v[1], &v[2]) != 0 : sfread_int(in, v) != 0;
    });
    // A state the update could not run is refused rather than made fatal.
    if (!ok || (copy.profile != 0 && copy.profile != 1) ||
        (copy.mission_state != BOMBER_ATTACK && copy.mission_state != BOMBER_TRAVEL))
        return 0;
    copy.pitch = wrap16(copy.pitch), copy.heading = wrap16(copy.heading), copy.bank = wrap16(copy.bank);
    copy.state_time = std::max(0, copy.state_time);
    // An object that no longer exists is dropped, so the obituary is not sent to a stale id.
    if (copy.tell != 0 && object_record(copy.tell) == nullptr) copy.tell = 0;
    *b = copy;
    // Runs on the stored data, not the copy, because the orientation pointer must refer to the
    // bomber's own matrix.
    orient(*b);
    return send2(id, msg.dw_load, file) != 0 ? id : 0;
}

void build_profiles() {
    // The fall distance from cruise height plus 200 centiseconds of flight at speed 2000, which
    // adds 400000 units for settling on the target.
    const int32_t std_arrival = bomb_fall_distance(512000, 2000) + 2000 * 200;
    // Values follow the field order of BombProfile. Rates are angle units a centisecond, so a
    // heading rate of 9 is about 5 degrees a second; speed 2000 is about 195 m a second.
    bomb_profiles = {{{"Std", 9, 182, 512000, 512000, 54, 14560, 163, 1228800, 2048000, std_arrival, 10, 2000, 100, 100},
                      {"Wsl", 81, 182, 102400, 102400, 163, 14560, 364, 1228800, 2048000, 1800000, 10, 2000, 100, 100}}};
}

}  // namespace

// Steers by one frame and then moves; the distance returned is the one before the move. Heading,
// bank and pitch each approach their wanted value at the profile's rate.
int32_t bomber_fly(int32_t, BomberData& b, const int32_t* point, int32_t height, bool inverted) {
    const BombProfile& p = profile_of(b);
    BaseData& at = b.amobile.mobile.world.base;
    int32_t* w = b.amobile.mobile.words;
    const int32_t speed = w[MOBILE_WORDS - 1];
    const int64_t dx = int64_t{point[0]} - at.x, dz = int64_t{point[2]} - at.z;
    const int64_t distance = approx_horizontal(dx, dz);
    int32_t wanted_pitch = 0;
    if (height != 0) {
        // The wanted altitude must fit the ground both here and 100 centiseconds ahead. At height
        // 102400 over flat ground at 0 the band is 96000 to 108800. With ground of 51200 ahead
        // both limits become 147200, so the higher ground wins. An altitude already inside the
        // band is kept, which stops it shifting with each small bump.
        const int32_t h1 = height + ground_height(at.x, at.z);
        const int32_t h2 = height + ground_height(view_saturate(at.x + int64_t{100} * w[MOBILE_VELOCITY_WORD]),
                                                  view_saturate(at.z + int64_t{100} * w[MOBILE_VELOCITY_WORD + 2]));
        const int32_t low = std::max(h1, h2) - height / 16;
        const int32_t high = std::max(std::min(h1, h2) + height / 16, low);
        if (b.wanted_altitude < low || b.wanted_altitude > high) b.wanted_altitude = low + (high - low) / 2;
        // Aims to make up the altitude error within 50 centiseconds of flight; at speed 2000 an
        // error of 100000 asks for 45 degrees. Errors of about a degree or less count as level.
        wanted_pitch = atan2_angle(int64_t{b.wanted_altitude} - at.y, std::max<int64_t>(1, int64_t{speed} * 50));
        if (std::abs(wanted_pitch) <= PITCH_LEVEL) wanted_pitch = 0;
        wanted_pitch = std::clamp(wrap16(wanted_pitch), PITCH_LOW, PITCH_HIGH);
    } else {
        wanted_pitch = wrap16(atan2_angle(int64_t{point[1]} - at.y, std::max<int64_t>(1, distance)));
    }
    const int32_t bearing = nose_heading_to(dx, dz);
    const int32_t diff = wrap16(int64_t{bearing} - b.heading);
    const int32_t before[3] = {b.pitch, b.heading, b.bank};
    int32_t wanted_bank = 0;
    // Outside the tolerance the bomber turns at its rate and banks; inside it the heading snaps to
    // the bearing and the wings level.
    if (std::abs(diff) > p.heading_tolerance) {
        b.heading = toward_angle(b.heading, bearing, int64_t{p.heading_rate} * dt());
        wanted_bank = diff > 0 ? -p.max_bank : p.max_bank;
    } else {
        b.heading = bearing;
    }
    // Takes nearly half a turn off the wanted bank and wraps it: level becomes -32760, and -14560
    // becomes 18216.
    if (inverted) wanted_bank = wrap16(int64_t{wanted_bank} - INVERTED);
    b.bank = toward_angle(b.bank, wanted_bank, int64_t{p.bank_rate} * dt());
    b.pitch = toward_angle(b.pitch, wanted_pitch, int64_t{p.pitch_rate} * dt());
    if (b.pitch != before[0] || b.heading != before[1] || b.bank != before[2]) orient(b);
    at.x = view_saturate(at.x + int64_t{w[MOBILE_VELOCITY_WORD]} * dt());
    at.y = view_saturate(at.y + int64_t{w[MOBILE_VELOCITY_WORD + 1]} * dt());
    at.z = view_saturate(at.z + int64_t{w[MOBILE_VELOCITY_WORD + 2]} * dt());
    return static_cast<int32_t>(std::min<int64_t>(distance, INT32_MAX));
}

// Returns 0 for a bad profile, a null target or a class not yet made.
int32_t new_bomber(int32_t profile, const int32_t* target, int32_t time) {
    if (profile < 0 || profile > 1 || target == nullptr || class_bomber == nullptr) return 0;
    const BombProfile& p = bomb_profiles[static_cast<size_t>(profile)];
    const int32_t id = new_object(class_bomber);
    BomberData* b = bomber_data(id);
    if (b == nullptr) return 0;
    b->profile = profile;
    // The time becomes a distance at the profile's speed: 6000 centiseconds give 12000000 units,
    // while 0 gives the default of 10240000, or 10 km. The next line keeps the start at least the
    // arrival distance away, so the bomber does not begin inside its attack range.
    int64_t start = time != 0 ? int64_t{time} * p.speed : int64_t{p.default_start} * BOMBER_START_UNIT;
    start = std::max<int64_t>(start, p.arrival);
    int64_t bx = 0, bz = 0;
    if (const BaseData* base = base_data(live_object("bomber_base")); base != nullptr) bx = base->x, bz = base->z;
    const int64_t dx = target[0] - bx, dz = target[2] - bz;
    // A target on the base itself takes heading 0 (straight along +z).
    const double length = std::hypot(static_cast<double>(dx), static_cast<double>(dz));
    const double ux = length > 0 ? static_cast<double>(dx) / length : 0.0;
    const double uz = length > 0 ? static_cast<double>(dz) / length : 1.0;
    b->heading = length > 0 ? nose_heading_to(dx, dz) : 0;
    b->pitch = b->bank = 0;
    BaseData& at = b->amobile.mobile.world.base;
    // Backs off from the target along the unit vector from base to target, so the bomber starts on
    // the base's side facing the target.
    at.x = view_saturate(target[0] - std::llround(ux * static_cast<double>(start)) + random_int(RANDOM_OFFSET));
    at.z = view_saturate(target[2] - std::llround(uz * static_cast<double>(start)) + random_int(RANDOM_OFFSET));
    at.y = p.cruise_height;
    b->exit[0] = at.x, b->exit[1] = at.y, b->exit[2] = at.z;
    std::copy(target, target + 3, b->aim);
    std::copy(target, target + 3, b->target);
    object_strength(b->amobile.mobile.world) = p.strength;
    b->bombs = p.bombs;
    b->amobile.mobile.words[MOBILE_WORDS - 1] = p.speed;
    b->wanted_altitude = at.y;
    // Needs the angles and the speed word set above to produce the first velocity.
    orient(*b);
    b->mission_state = BOMBER_TRAVEL;
    b->runs_left = 2;
    b->amobile.common.side = BOMBER_SIDE;
    b->amobile.common.type = BOMBER_OBJECT_TYPE;
    b->amobile.mobile.world.shape = bomber_shape;
    set_object_extents(id);
    attach_object(id);
    return id;
}

int32_t new_air_strike(const int32_t* target, int32_t time) {
    if (bomber_shape == nullptr) bomber_shape = get_shape(BOMBER_SHAPE);
    // The counter advances even when no bomber can be made, so the alternation follows the orders,
    // not the aircraft.
    const int32_t profile = air_strike_count++ % 2;
    const int32_t id = new_bomber(profile, target, time);
    if (id != 0) {
        bomber_made = id;
        note_ai_aircraft(id);
    }
    return id;
}

int32_t last_bomber() { return bomber_data(bomber_made) != nullptr ? bomber_made : 0; }

// Null unless the id is a live object of this class or a subclass, so callers use it as both
// lookup and type check.
BomberData* bomber_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_bomber == nullptr || !class_is_a(record->object_class, class_bomber))
        return nullptr;
    return static_cast<BomberData*>(object_data(id));
}

// Prepares the symbols and profiles before the class exists, so no bomber can run without them. It
// also resets the strike counter, the last bomber and the cached shape.
int init_Bomber_class() {
    msg = {getsym("kill"), getsym("obituary"), getsym("terr_block_update"), getsym("who_killed_me"),
           getsym("dw_save"), getsym("dw_load")};
    build_profiles();
    class_bomber = create_class(sizeof(ClassRecord), "Bomber", sizeof(BomberData), class_a_mobile);
    ClassRecord* c = class_bomber;
    if (c == nullptr) stop("no superclass");
    declare_method(c, "vk_hit", 4, bomber_vk_hit);
    declare_method(c, "kill", 1, bomber_kill);
    declare_method(c, "update", 1, bomber_update);
    declare_method(c, "load_state", 2, bomber_load_state);
    declare_method(c, "save_state", 2, bomber_save_state);
    add_data_widget(c, static_cast<int32_t>(offsetof(BomberData, data_widget)));
    bomber_made = 0;
    bomber_shape = nullptr;
    air_strike_count = 0;
    return 1;
}
