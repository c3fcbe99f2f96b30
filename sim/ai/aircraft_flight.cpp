// The aircraft's flight: the pitch and steering laws, the flight plan's
// steps and the fall of a shot-down aircraft.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/shape_types.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/aircraft_local.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/objects/wrecks.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/bomb.h"
#include "sim/weapons/explosion.h"
#include "sim/weapons/weapons_placeholder.h"

namespace {

// Moves an aircraft frame by frame, through its flight plan or, once shot down, to the ground.
// run_flight_plan hands the front order to the step for its kind, and finish drops that order when
// its goal is met, so the next call starts the following one. Flying and bombing run pitch_law and
// then steering_law, which reports arrival. The fall ignores the plan and ends in a wreck and an
// explosion. A negative frame time counts as zero.
int32_t dt() { return std::max(frame_delta, 0); }

// Stops at wanted without passing it: from 100 to 0 in steps of 30 it goes 70, 40, 10, 0.
int32_t toward(int32_t value, int32_t wanted, int64_t step) {
    if (step < 0) step = 0;
    if (value < wanted) return static_cast<int32_t>(std::min<int64_t>(wanted, value + step));
    return static_cast<int32_t>(std::max<int64_t>(wanted, value - step));
}

BaseData& at_of(AircraftData& a) { return a.amobile.mobile.world.base; }

void on_ground(AircraftData& a) {
    BaseData& at = at_of(a);
    at.y = ground_height(at.x, at.z);
}

// Turns the heading toward a point by at most `limit`; true once aligned.
bool turn_toward(AircraftData& a, const int32_t* point, int64_t limit) {
    const BaseData& at = at_of(a);
    const int32_t wanted = nose_heading_to(int64_t{point[0]} - at.x, int64_t{point[2]} - at.z);
    // Wrapping picks the shorter way round: from 32000 to -32000 the raw -64000 becomes 1536, a
    // small positive turn.
    const int32_t diff = wrap16(int64_t{wanted} - a.heading);
    if (std::abs(diff) <= limit) {
        a.heading = wanted;
        return true;
    }
    a.heading = wrap16(a.heading + (diff > 0 ? limit : -limit));
    return false;
}

int64_t distance_to(AircraftData& a, const int32_t* point) {
    const BaseData& at = at_of(a);
    return approx_horizontal(int64_t{point[0]} - at.x, int64_t{point[2]} - at.z);
}

// The erase shifts later orders down, so a step must not use its FlightOrder reference after this
// call. Clearing last_distance keeps the next point from being judged by this one's distance.
// aligned is left alone; taxi and take_off clear it themselves.
void finish(AircraftData& a) {
    if (a.plan != nullptr && !a.plan->empty()) a.plan->erase(a.plan->begin());
    a.step_timer = 0;
    a.landing[0] = a.landing[1] = a.landing[2] = 0;
    a.last_distance = 0;
}

void taxi(AircraftData& a, const AircraftType& t, FlightOrder& o) {
    int32_t& speed = speed_of(a);
    if (distance_to(a, o.point) < TAXI_REACH) {
        a.aligned = 0;
        finish(a);
        return;
    }
    if (a.aligned == 0) {
        speed = TAXI_TURN_SPEED;
        if (turn_toward(a, o.point, int64_t{TAXI_TURN_RATE} * dt())) a.aligned = 1;
    } else {
        turn_toward(a, o.point, int64_t{TAXI_TURN_RATE} * dt());
        speed = static_cast<int32_t>(std::min<int64_t>(t.taxi_speed, speed + int64_t{1024} * dt()));
    }
    a.pitch = a.bank = 0;
    orient(a);
    move_along_nose(a, speed);
    on_ground(a);
    if (distance_to(a, o.point) < TAXI_REACH) {
        a.aligned = 0;
        finish(a);
    }
}

// Works in three stages: line up on the point, gain speed, then raise the nose once speed is
// within 70 units of the take-off speed. The order ends at the climb angle, not at the point.
void take_off(int32_t id, AircraftData& a, const AircraftType& t, FlightOrder& o) {
    int32_t& speed = speed_of(a);
    if (a.aligned == 0) {
        speed = std::max(0, static_cast<int32_t>(speed - int64_t{1024} * dt()));
        speed = std::max(speed, TAXI_TURN_SPEED);
        if (turn_toward(a, o.point, int64_t{TAXI_TURN_RATE} * dt() / 10)) a.aligned = 1;
    } else if (std::abs(int64_t{t.take_off_speed} - speed) <= TAKE_OFF_SPEED_WINDOW) {
        a.pitch = toward(a.pitch, t.climb_angle, int64_t{t.pitch_rate} * dt());
        if (a.pitch >= t.climb_angle) {
            WorldData& w = a.amobile.mobile.world;
            const char* ground = w.shape != nullptr ? w.shape->name : "nil";
            std::memcpy(a.ground_shape, ground, std::min(std::strlen(ground) + 1, sizeof a.ground_shape));
            a.ground_shape[sizeof a.ground_shape - 1] = '\0';
            if (t.flying_shape != "nil") {
                w.shape = get_shape(t.flying_shape.c_str());
                set_object_extents(id);
            }
            a.aligned = 0;
            finish(a);
        }
    } else {
        const int32_t r = take_off_time(static_cast<int32_t>(std::min<int64_t>(distance_to(a, o.point), INT32_MAX)),
                                        t.take_off_speed);
        if (r > 100) {
            a.step_timer += dt();
            // The quotient can round to 0, so step_timer carries time over until it doesn't. With
            // a speed gap of 100, r 400 and 3 cs frames, 300 / 400 gives 0, then 600 / 400 gives 1
            // and speed rises by 3.
            const int64_t q = (int64_t{t.take_off_speed} - speed) * a.step_timer / r;
            if (q != 0) {
                speed = static_cast<int32_t>(std::clamp<int64_t>(speed + q * dt(), 0, INT32_MAX / 4));
                a.step_timer = 0;
            }
        }
    }
    orient(a);
    move_along_nose(a, speed);
    BaseData& at = at_of(a);
    at.y = std::max(at.y, ground_height(at.x, at.z));
}

void fly(AircraftData& a, const AircraftType& t, FlightOrder& o) {
    pitch_law(a, t, o.altitude);
    if (steering_law(a, t, o.point, o.speed)) finish(a);
}

void bomb(int32_t id, AircraftData& a, const AircraftType& t, FlightOrder& o) {
    if (o.target_filled == 0) {
        o.target[1] = ground_height(o.target[0], o.target[2]);
        o.target_filled = 1;
    }
    pitch_law(a, t, o.altitude);
    const BaseData& at = at_of(a);
    // Each release uses up one of the order's count, but arrival below ends the order even if some
    // are left.
    if (o.bombs > 0 && check_bomb_release(id, o.target, BOMB_TOLERANCE) != 0) {
        const int32_t position[3] = {at.x, at.y, at.z};
        release_bombs(id, position, o.target, BOMB_SPREAD, 4, o.weapon);
        --o.bombs;
    }
    if (steering_law(a, t, o.point, o.speed)) finish(a);
}

int32_t runway_heading(const AircraftData& a, const FlightOrder& land) {
    // The reader guarantees an END_LAND_POINT next. If there is no second order, the current
    // heading is returned and land makes no turn.
    if (a.plan == nullptr || a.plan->size() < 2) return a.heading;
    const FlightOrder& end = (*a.plan)[1];
    return nose_heading_to(int64_t{end.point[0]} - land.point[0], int64_t{end.point[2]} - land.point[2]);
}

void land(int32_t id, AircraftData& a, const AircraftType& t, FlightOrder& o) {
    BaseData& at = at_of(a);
    int32_t& speed = speed_of(a);
    const int32_t g = ground_height(o.point[0], o.point[2]);
    const int64_t dx = int64_t{o.point[0]} - at.x, dy = int64_t{g} - at.y, dz = int64_t{o.point[2]} - at.z;
    const int64_t distance = approx_horizontal(dx, dz);
    // Centiseconds to touchdown at the mean of the present and landing speeds: 100000 units at 300
    // and 200 gives 200000 / 500 = 400. Taking dt / T of each remaining difference brings
    // position, height, speed and heading to their goals together.
    int64_t T = 2 * distance / std::max<int64_t>(1, int64_t{speed} + t.landing_speed);
    if (T == 0) T = 5;
    speed = static_cast<int32_t>(speed - (int64_t{speed} - t.landing_speed) * dt() / T);
    at.x += static_cast<int32_t>(dx * dt() / T);
    at.y += static_cast<int32_t>(dy * dt() / T);
    at.z += static_cast<int32_t>(dz * dt() / T);
    const int32_t runway = runway_heading(a, o);
    const int32_t turn = wrap16(int64_t{runway} - a.heading);
    a.heading = wrap16(a.heading + int64_t{turn} * dt() / T);
    const int32_t roll_rate = std::max(1, t.roll_rate);
    // Banks into the turn only while more time is left than levelling the wings needs, plus 100
    // cs. Bank 5460 at roll rate 81 gives 67 + 100 = 167 cs; from there the wings level.
    if (std::abs(a.bank) / roll_rate + 100 < T) {
        const int32_t wanted = std::clamp(turn, -t.bank_angle, t.bank_angle);
        a.bank = toward(a.bank, wanted, int64_t{roll_rate} * dt());
    } else {
        a.bank = toward(a.bank, 0, int64_t{roll_rate} * dt());
        if (a.ground_shape[0] != '\0' && std::strcmp(a.ground_shape, "nil") != 0) {
            a.amobile.mobile.world.shape = get_shape(a.ground_shape);
            a.ground_shape[0] = '\0';
            set_object_extents(id);
        }
    }
    const int32_t pitch_rate = std::max(1, t.pitch_rate);
    const int32_t glide = wrap16(atan2_angle(dy, std::max<int64_t>(1, distance)));
    if (std::abs(a.pitch) / pitch_rate < T)
        a.pitch = toward(a.pitch, glide, int64_t{pitch_rate} * dt());
    else
        a.pitch = toward(a.pitch, 0, int64_t{pitch_rate} * dt());
    orient(a);
    const int32_t here = ground_height(at.x, at.z);
    // Touchdown depends on the terrain under the aircraft, so high ground before the point ends
    // the landing early.
    if (here >= at.y) {
        at.y = here;
        a.pitch = a.bank = 0;
        orient(a);
        finish(a);
    }
}

void roll_out(AircraftData& a, FlightOrder& o) {
    int32_t& speed = speed_of(a);
    // Time to stop within the distance left under even braking: 30000 units at speed 300 gives
    // 60000 / 300 = 200 cs, and a 4 cs frame takes off 300 * 4 / 200 = 6.
    int64_t T = 2 * distance_to(a, o.point) / std::max(1, speed);
    if (T == 0) T = 5;
    speed = static_cast<int32_t>(speed - int64_t{speed} * dt() / T);
    a.pitch = a.bank = 0;
    orient(a);
    if (speed < ROLL_OUT_STOP) {
        speed = 0;
        move_along_nose(a, 0);
        finish(a);
        return;
    }
    move_along_nose(a, speed);
    on_ground(a);
}

void wait(AircraftData& a, FlightOrder& o) {
    speed_of(a) = 0;
    move_along_nose(a, 0);
    on_ground(a);
    o.wait -= dt();
    if (o.wait <= 0) finish(a);
}

}  // namespace

// The command is three times the climb angle times the height gap as a share of altitude, in steps
// of 128. With climb angle 1820, altitude 102400 and y 76800, 1820 * 200 * 3 / 102400 = 10, and 10
// * 128 = 1280.
int32_t aircraft_pitch_command(const AircraftType& t, int32_t y, int32_t altitude) {
    if (altitude == 0) return 0;
    // 64 bits: the climb angle times the height difference overflows beyond about 8 km.
    const int64_t command = int64_t{t.climb_angle} * ((int64_t{altitude} - y) >> 7) * 3 / altitude * 128;
    return static_cast<int32_t>(std::clamp<int64_t>(command, -int64_t{t.dive_angle}, t.climb_angle));
}

// Half the take-off speed is the mean of an even run from rest: 60000 units at 600 gives 60000 /
// 300 = 200 cs.
int32_t take_off_time(int32_t distance, int32_t take_off_speed) {
    const int32_t half = take_off_speed / 2;
    return half != 0 ? distance / half : 0;
}

// Callers run steering_law next, which orients and moves with the pitch set here, so the early
// return for a nearly level pitch doesn't skip the frame's movement.
void pitch_law(AircraftData& a, const AircraftType& t, int32_t altitude) {
    const int32_t wanted = aircraft_pitch_command(t, at_of(a).y, altitude);
    a.pitch = toward(a.pitch, wanted, int64_t{t.pitch_rate} * dt());
    if (std::abs(a.pitch) < LEVEL_PITCH) {
        a.pitch = 0;
        return;
    }
    orient(a);
    move_along_nose(a, speed_of(a));
}

bool steering_law(AircraftData& a, const AircraftType& t, const int32_t* point, int32_t wanted_speed) {
    int32_t& speed = speed_of(a);
    speed = toward(speed, wanted_speed, int64_t{dt()} * t.acceleration / 100);
    if (std::abs(a.bank) < STEER_BANK_LIMIT) {
        const BaseData& at = at_of(a);
        const int64_t limit = std::max<int64_t>(1, int64_t{t.turn_rate} * dt());
        const int32_t bearing = wrap16(int64_t{nose_heading_to(int64_t{point[0]} - at.x, int64_t{point[2]} - at.z)} - a.heading);
        const int64_t turn = std::clamp<int64_t>(bearing, -limit, limit);
        const int64_t roll_rate = std::max(1, t.roll_rate), turn_rate = std::max(1, t.turn_rate);
        // Compares two times: the bank is held while levelling it takes less time than the turn
        // still needs, and is halved otherwise. Bank 5460 at roll rate 81 needs 67 cs, bearing
        // 1820 at turn rate 18 needs 101, so it is held.
        if (std::abs(a.bank) / roll_rate < std::abs(bearing) / turn_rate) {
            const int64_t wanted_bank = turn * t.bank_angle / limit;
            a.bank = toward(a.bank, static_cast<int32_t>(wanted_bank), roll_rate * dt());
        } else {
            a.bank /= 2;
        }
        // The heading follows the bank actually reached, turning by the whole limit at full bank.
        // A bank angle of 0 gives no turn.
        if (t.bank_angle != 0) a.heading = wrap16(a.heading + limit * a.bank / t.bank_angle);
    }
    orient(a);
    move_along_nose(a, speed);
    const int64_t distance = distance_to(a, point);
    // A last_distance of 0 means nothing was measured yet. Moving away within 300 m counts as
    // arrival, so an aircraft that misses the 20 m circle doesn't keep going round the point.
    const bool grew = a.last_distance != 0 && distance > a.last_distance;
    a.last_distance = static_cast<int32_t>(std::min<int64_t>(distance, INT32_MAX));
    return distance < ARRIVAL_NEAR || (grew && distance < ARRIVAL_PASSED);
}

void run_flight_plan(int32_t id, AircraftData& a) {
    const AircraftType* t = type_of(a);
    if (t == nullptr || a.plan == nullptr || a.plan->empty()) return;
    FlightOrder& o = a.plan->front();
    switch (o.kind) {
    case TAXI_POINT:
    case START_TAKE_OFF_POINT: taxi(a, *t, o); break;  // the reader puts its take-off next
    case TAKE_OFF_POINT: take_off(id, a, *t, o); break;
    case FLY_POINT: fly(a, *t, o); break;
    case LAND_POINT: land(id, a, *t, o); break;
    case END_LAND_POINT: roll_out(a, o); break;
    case BOMB_POINT: bomb(id, a, *t, o); break;
    case WAIT_POINT: wait(a, o); break;
    default: finish(a); break;
    }
}

void run_dying(int32_t id, AircraftData& a) {
    BaseData& at = at_of(a);
    int32_t* words = a.amobile.mobile.words;
    const int32_t step = DYING_RATE * dt() / 100;
    if (speed_of(a) != 0) {
        a.bank = wrap16(int64_t{a.bank} + step);
        a.pitch = std::max(DYING_PITCH_FLOOR, a.pitch - step);
    }
    int32_t& sink = words[MOBILE_VELOCITY_WORD + 1];
    if (sink >= DYING_SINK_FLOOR) sink -= dt() / 2;
    orient(a);
    // move_along_nose sets the velocity, so the sink speed is saved and put back; otherwise the
    // fall would not build up over the frames.
    const int32_t fall = sink;
    move_along_nose(a, speed_of(a));
    words[MOBILE_VELOCITY_WORD + 1] = fall;
    at.y += fall * dt();
    a.smoke_timer += dt();
    if (a.smoke_timer >= DYING_SMOKE_TIME) {
        a.smoke_timer = 0;
        const int32_t position[3] = {at.x, at.y, at.z};
        new_bsmoke(position, 64, 2048, 0, nullptr, 0, 0);
    }
    const int32_t ground = ground_height(at.x, at.z);
    if (at.y > ground) return;
    at.y = ground;
    const DataWidget* dw = data_widget(id);
    new_dead(id, a.amobile.mobile.world.orientation, dw != nullptr ? dw->dead_shape : "NULL");
    kill_object(id);
    int32_t crash[3] = {at.x, at.y, at.z};
    // Shifts the blast a sixteenth of the way to the viewer: 16000 units off in x moves it by
    // 1000.
    if (const BaseData* viewer = base_data(viewer_object()); viewer != nullptr) {
        crash[0] += (viewer->x - at.x) / 16;
        crash[1] += (viewer->y - at.y) / 16;
        crash[2] += (viewer->z - at.z) / 16;
    }
    const float size = 20.0f;
    new_explosion(crash, nullptr, &size, EXPLOSION_LARGE, 0, 1);
}
