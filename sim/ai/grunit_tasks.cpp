// Courses and tasks of a ground unit: set_course with its corner and
// braking distances, steering, the drive and go steps, following the
// planner's path, and the sixteen task types' start and per-frame handlers.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/world.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/grunit_local.h"
#include "sim/common/geometry.h"
#include "sim/heli/matrix_angles.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/network/network_placeholder.h"
#include "sim/terrain/terrain.h"

namespace {

// Angles here count 182 to the degree: 90 degrees make 16380, and the 175 degrees of NEAR_STRAIGHT
// make 31850. A corner angle of half a turn means straight on, and 0 means straight back.
constexpr int32_t RIGHT_ANGLE = 16380;
constexpr int32_t NEAR_STRAIGHT = 31850;
constexpr int32_t MIN_CORNER_DIST = 10240;
constexpr int32_t END_CORNER_DIST = 5120;
constexpr int32_t MIN_CORNER_SPEED = 25;
constexpr int32_t START_CORNER_SPEED = 10;
constexpr int32_t OVERSHOOT = 5120;
constexpr int32_t FAR_LEG = 20480;
constexpr int32_t TURNING_SPEED = 100;
constexpr int32_t FACING_DONE_PER_CS = 219;
constexpr double RADIUS_FACTOR = 0.1591549255425512;     // 1 / (2 pi)
constexpr double RADIANS_PER_UNIT = 9.587380981445312e-05;  // 2 pi / 65536
// Beside walls a unit keeps to its path's 6 m texels: a corner next to a
// blocked texel counts as reached only in its own texel, and within two
// texels of one the unit turns at a speed whose swing off its line stays
// within a quarter of a texel (nearly on the spot for a right angle).
constexpr int32_t TIGHT_CORNER_DIST = GRUNIT_TEXEL_SIZE / 2;
constexpr int32_t TIGHT_SWING = GRUNIT_TEXEL_SIZE / 4;
constexpr int32_t CORNER_WALL_TEXELS = 1;
constexpr int32_t TURN_WALL_TEXELS = 2;
constexpr double TURN_RADIANS_PER_CS = GRUNIT_TURN_PER_CS * RADIANS_PER_UNIT;

int32_t clamp32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
}

// Headings between points in the units' angles: 182 a degree, 65520 a turn.
int32_t heading_between(const int32_t* from, const int32_t* to) {
    // The bearing counts 65536 to a turn. Its low 16 bits are read as a signed angle and scaled to
    // 65520 a turn, so a quarter turn of 16384 becomes 16380. The product needs 64 bits.
    const int32_t turn16 = bearing_to(Vector{from[0], from[1], from[2]}, Vector{to[0], to[1], to[2]});
    return static_cast<int32_t>(int64_t{static_cast<int16_t>(turn16)} * GRUNIT_FULL_TURN / 65536);
}

// The straighter the corner, the higher the speed, with a jump just past the right angle. An angle
// of 8190 gives 25, 16380 gives 50, 16381 gives 85 and a straight 32760 gives 160. Sharper corners
// than 8190 stay at the minimum of 25.
int32_t corner_speed_of(int32_t angle) {
    const int32_t r = std::min(std::abs(angle), GRUNIT_HALF_TURN);
    const int32_t speed = r > RIGHT_ANGLE ? r * 75 / RIGHT_ANGLE + 10 : r * 50 / RIGHT_ANGLE;
    return std::max(speed, MIN_CORNER_SPEED);
}

// The turning radius at the corner's speed, from where the corner counts as
// reached. A corner of 0 (the next point straight back) is taken as 1.
int32_t corner_dist_of(int32_t angle, int32_t speed) {
    const int32_t a = std::max(std::abs(angle), 1);
    if (a > NEAR_STRAIGHT) return MIN_CORNER_DIST;
    // Speed times 800 is taken as the circumference of the turning circle, and the tangent of half
    // the corner angle sets how far before the corner the turn begins. For an angle of 2730 at
    // speed 25 the radius is 3183 and the distance about 24180. At a right angle with speed 50 the
    // result is near 6368, so the minimum of 10240 applies.
    const auto radius = static_cast<int64_t>(speed * 800 * RADIUS_FACTOR);
    const double dist = static_cast<double>(radius) / std::tan(a * 0.5 * RADIANS_PER_UNIT);
    const int64_t whole = dist >= 2147483647.0 ? std::numeric_limits<int32_t>::max() : static_cast<int64_t>(dist);
    return std::max(clamp32(whole), MIN_CORNER_DIST);
}

// Adds the stretch needed to slow down to the corner distance: the time to lose the speed, times
// the mean speed, times one and a half. From 100 to 50 with a corner distance of 10240 this is 11
// times 75 times 3/2, or 1237, giving 11477. A task speed below the corner speed makes the stretch
// negative or zero. The wide type and the clamp cover extreme task speeds.
int64_t brake_dist_of(int32_t corner_dist, int32_t task_speed, int32_t corner_speed) {
    const __int128 slow = (static_cast<__int128>(task_speed) - corner_speed) * 100 / 425;
    const __int128 mean = (static_cast<__int128>(task_speed) + corner_speed) / 2;
    const __int128 total = corner_dist + slow * mean * 3 / 2;
    constexpr __int128 top = std::numeric_limits<int64_t>::max();
    constexpr __int128 bottom = std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(total > top ? top : total < bottom ? bottom : total);
}

// The speed whose turning circle swings the unit TIGHT_SWING off its line
// while it turns through the heading error.
int32_t tight_turn_speed(int32_t error) {
    // A unit turning on a circle of radius r through an angle leaves its line by r times one minus
    // the cosine, and r is the speed over the turn rate. Solving for the speed gives the quotient
    // below. The larger the error, the lower the speed.
    const double away = 1.0 - std::cos(std::abs(error) * RADIANS_PER_UNIT);
    // With no heading error there is no swing, hence no limit, and the division by zero is
    // avoided.
    if (away <= 0.0) return std::numeric_limits<int32_t>::max();
    return clamp32(static_cast<int64_t>(std::min(TURN_RADIANS_PER_CS * TIGHT_SWING / away, 2147483647.0)));
}

// Holds the speed down while turning through the error beside a wall (the
// map is asked only when the speed would change).
void keep_turn_tight(GrunitData& unit, int32_t error) {
    const int32_t tight = tight_turn_speed(error);
    // Speed is lowered here and not raised, so callers set their desired speed first and call this
    // afterwards.
    if (tight >= unit.desired_speed) return;
    int32_t position[3];
    grunit_position(unit, position);
    if (grunit_planner.blocked_near(&unit.path, position, TURN_WALL_TEXELS) != 0) unit.desired_speed = tight;
}

void send_defend_when_firing(int32_t id, const GrunitData& unit) {
    if (unit.must_fire) send1(id, grunit_msg.defend);
}

// ---- the path -------------------------------------------------------------------------

void set_course_on_path(int32_t id, GrunitData& unit) {
    int32_t first[3] = {};
    int32_t second[3] = {};
    const int32_t n = grunit_planner.next_waypoints(&unit.path, first, second);
    // A null next point marks the last leg, for which set_course uses the shorter end distance and
    // works out no corner.
    set_course(id, first, n >= 2 ? second : nullptr);
    GrunitCourse& c = unit.course;
    if (n >= 2 && grunit_planner.blocked_near(&unit.path, first, CORNER_WALL_TEXELS) != 0) {
        c.corner_dist = TIGHT_CORNER_DIST;
        // set_course derived the braking distance from the wider corner distance, so it has to be
        // worked out again once that has been replaced.
        c.brake_dist = brake_dist_of(c.corner_dist, unit.t.task_speed, c.corner_speed);
    }
}

// A new path to the task point; 1 when one was found (course set on it).
int32_t find_path(int32_t id, GrunitData& unit) {
    int32_t position[3];
    grunit_position(unit, position);
    // When no path is found the course is left untouched. Callers that must not go on with an old
    // course set a straight one beforehand.
    if (grunit_planner.shift(&unit.path, position, unit.t.task_point) == 0) return 0;
    set_course_on_path(id, unit);
    return 1;
}

// 1 when the path is finished at the destination; else it moves on (course
// set on it again) and answers 0.
int32_t path_finished_or_advance(int32_t id, GrunitData& unit) {
    const int32_t* dest = unit.course.dest;
    // The test uses the course's destination, not the unit's position, so it makes sense only once
    // the unit has reached that waypoint. A planner that cannot advance also counts as finished,
    // which keeps a unit from waiting on a path with no more legs.
    if (grunit_planner.at_goal_texel(&unit.path, grunit_texel_of(dest[0]), grunit_texel_of(dest[2])) != 0) return 1;
    if (grunit_planner.advance(&unit.path, dest) == 0) return 1;
    set_course_on_path(id, unit);
    return 0;
}

void course_straight_then_path(int32_t id, GrunitData& unit) {
    set_course(id, unit.t.task_point, nullptr);
    find_path(id, unit);
}

void save_task_point(GrunitData& unit) {
    // The first point saved is kept through repeated dodges. Otherwise a second dodge would save
    // the first dodge's point and the original task point would be lost.
    if (unit.saved_point_valid) return;
    std::copy(unit.t.task_point, unit.t.task_point + 3, unit.t.saved_point);
    unit.saved_point_valid = 1;
}

// A dodge point from the squad and a course to it; dodge_step's answer.
int32_t dodge(int32_t id, GrunitData& unit) {
    // The save must come before dodge_step, which provides the new task point that the course
    // below is then set to.
    save_task_point(unit);
    const int32_t answer = dodge_step(unit.sarge, id);
    course_straight_then_path(id, unit);
    return answer;
}

// ---- handlers -------------------------------------------------------------------------

void stop_moving(GrunitData& unit) {
    if (grunit_speed(unit) != 0 && unit.desired_speed != 0) unit.desired_speed = 0;
}

// Answers 1 just in the frame in which the timer runs out, and 0 if it was already at or below
// zero. With 5 left and frames of 3, the calls answer 0, then 1, then 0. A task started with no
// time therefore does not end through its timer.
int32_t run_timer(GrunitData& unit) {
    if (unit.t.timer <= 0) return 0;
    unit.t.timer -= frame_delta;
    return unit.t.timer <= 0 ? 1 : 0;
}

int32_t task_stop(int32_t, GrunitData& unit) {
    stop_moving(unit);
    return run_timer(unit);
}

// The go tasks drive along the planner's path to the task point, so that a
// unit never cuts through walls on its way; only at the path's end does
// the go step turn to the final facing. Where no path can be planned the
// straight course stands.
int32_t go_along_path(int32_t id, GrunitData& unit) {
    GrunitCourse& c = unit.course;
    if (!c.arrived) {
        if (grunit_drive(id, unit) == 0) return 0;
        // Set by hand because this calls grunit_drive directly. If the path moves on, set_course
        // clears the flag and the next leg is driven; at the path's end it stays set, so later
        // frames go straight to the final facing.
        c.arrived = 1;
        if (path_finished_or_advance(id, unit) == 0) return 0;
    }
    return grunit_go_step(id, unit);
}

int32_t task_go_start(int32_t id, GrunitData& unit) {
    set_course(id, unit.t.task_point, nullptr);
    // Has to stand between the two calls. A course without a next point keeps the corner speed it
    // finds, so a path of a single leg takes this speed and works out its braking distance from
    // it.
    unit.course.corner_speed = START_CORNER_SPEED;
    find_path(id, unit);
    return go_along_path(id, unit);
}

int32_t task_go_step(int32_t id, GrunitData& unit) { return go_along_path(id, unit); }

int32_t task_defend(int32_t id, GrunitData& unit) {
    stop_moving(unit);
    // The timer still runs, but its answer is dropped: this handler does not report the task as
    // finished.
    run_timer(unit);
    send1(id, grunit_msg.defend);
    return 0;
}

int32_t task_fire_at(int32_t id, GrunitData& unit) {
    int32_t* point = unit.t.task_point;
    // A height of 0 stands for not yet known and is filled in from the ground, shapes included.
    // Where there is no ground height it remains 0 and is looked up again in the next frame.
    if (point[1] == 0) {
        const int32_t height = grunit_ground_height(point[0], point[2], 1);
        point[1] = height == GRUNIT_NO_HEIGHT ? 0 : height;
    }
    send2(id, grunit_msg.fire_at, reinterpret_cast<intptr_t>(point));
    return run_timer(unit);
}

// Straight at the charge point until a path there is found: a unit must
// never keep the course of the task it was on.
int32_t task_charge_start(int32_t id, GrunitData& unit) {
    course_straight_then_path(id, unit);
    send_defend_when_firing(id, unit);
    return 0;
}

int32_t task_charge_step(int32_t id, GrunitData& unit) {
    // The second test runs only when the leg is done, since it may advance the path and set a new
    // course. The squad is asked for the next charge move once the whole path is finished.
    if (grunit_go_step(id, unit) != 0 && path_finished_or_advance(id, unit) != 0) {
        charge_step(unit.sarge, id);
        course_straight_then_path(id, unit);
    }
    send_defend_when_firing(id, unit);
    return 0;
}

int32_t task_scout_start(int32_t id, GrunitData& unit) {
    set_course(id, unit.t.task_point, nullptr);
    unit.course.corner_speed = START_CORNER_SPEED;
    grunit_drive(id, unit);
    return 0;
}

// Scouting uses straight courses without the planner. Each time the unit arrives, the squad's
// scout_step runs and the course is set again to the task point.
int32_t task_scout_step(int32_t id, GrunitData& unit) {
    if (grunit_go_step(id, unit) != 0) {
        scout_step(unit.sarge, id);
        set_course(id, unit.t.task_point, nullptr);
    }
    return 0;
}

int32_t task_limited_start(int32_t id, GrunitData& unit) {
    // With no danger the task depends on a path, and the answer 1 reports that none was found.
    // Under danger the dodge's answer is dropped and the task goes on.
    if (!unit.danger) return find_path(id, unit) != 0 ? 0 : 1;
    dodge(id, unit);
    send_defend_when_firing(id, unit);
    return 0;
}

int32_t task_limited_go_step(int32_t id, GrunitData& unit) {
    // The unit is moved before danger is looked at, so done refers to the course it had on
    // entering the frame.
    const int32_t done = grunit_go_step(id, unit) != 0 && path_finished_or_advance(id, unit) != 0 ? 1 : 0;
    if (unit.danger) {
        int32_t result = 0;
        // A new dodge point is taken when danger begins or when the last one has been reached. In
        // between the unit keeps to its dodge instead of changing course every frame.
        if (!unit.prev_danger || done) result = dodge(id, unit);
        send_defend_when_firing(id, unit);
        return result;
    }
    if (unit.prev_danger && unit.saved_point_valid) {
        // Danger has passed: the point saved before the first dodge becomes the task point again,
        // and clearing the flag lets the next danger save afresh.
        unit.saved_point_valid = 0;
        std::copy(unit.t.saved_point, unit.t.saved_point + 3, unit.t.task_point);
        course_straight_then_path(id, unit);
    }
    return done;
}

int32_t task_limited_stop_step(int32_t id, GrunitData& unit) {
    if (!unit.danger) {
        stop_moving(unit);
        run_timer(unit);
        return 0;
    }
    int32_t finished = 0;
    // In the first frame of danger the old course is not followed, because it does not lead to a
    // dodge point; the line below sets one at once.
    if (unit.prev_danger && grunit_go_step(id, unit) != 0) finished = path_finished_or_advance(id, unit);
    if (!unit.prev_danger || finished) dodge(id, unit);
    send_defend_when_firing(id, unit);
    return 0;
}

int32_t task_path_start(int32_t id, GrunitData& unit) { return find_path(id, unit) != 0 ? 0 : 1; }

int32_t task_path_step(int32_t id, GrunitData& unit) {
    if (grunit_go_step(id, unit) == 0) return 0;
    return path_finished_or_advance(id, unit);
}

int32_t task_hari_kari(int32_t id, GrunitData& unit) {
    // The squad lets the unit go and the pickup and network records are made while the object
    // still exists, so kill_object has to stay last.
    remove_squad_member(unit.sarge, id);
    record_unit_pickup(id);
    send_kill_ghost(id);
    kill_object(id);
    return 0;
}

[[noreturn]] int32_t task_dummy(int32_t id, GrunitData&) { stop("executing dummy_fn. Oops %d", id); }

}  // namespace

// Indexed by task type, in step with the table below and with grunit_task_names. Types 8 and 9
// start alike but differ in their steps: the first halts when there is no danger, the second goes
// on to its point. Type 14 does its work in the start handler, and its step would stop the
// program.
const GrunitTaskHandler grunit_start_handlers[TASK_TYPE_COUNT] = {
    task_stop,          task_go_start,      task_go_start,    task_go_start,     task_defend,
    task_fire_at,       task_charge_start,  task_scout_start, task_limited_start, task_limited_start,
    task_dummy,         task_dummy,         task_path_start,  task_dummy,        task_hari_kari,
    task_stop};
const GrunitTaskHandler grunit_step_handlers[TASK_TYPE_COUNT] = {
    task_stop,          task_go_step,       task_go_step,     task_go_step,           task_defend,
    task_fire_at,       task_charge_step,   task_scout_step,  task_limited_stop_step, task_limited_go_step,
    task_dummy,         task_dummy,         task_path_step,   task_dummy,             task_dummy,
    task_stop};

int32_t grunit_wrap(int64_t angle) {
    // The remainder keeps the sign of the angle, so one correction either way brings it within
    // half a turn. 40000 becomes -25520 and -40000 becomes 25520, while exactly half a turn keeps
    // its sign.
    angle %= GRUNIT_FULL_TURN;
    if (angle > GRUNIT_HALF_TURN) angle -= GRUNIT_FULL_TURN;
    if (angle < -GRUNIT_HALF_TURN) angle += GRUNIT_FULL_TURN;
    return static_cast<int32_t>(angle);
}

// A distance on the ground without a square root: the longer side plus a quarter of the shorter,
// with height ignored. Sides of 3000 and 4000 give 4750 where the true distance is 5000. Ranges
// compared with each other should come from this same measure.
int32_t grunit_approx(const int32_t* a, const int32_t* b) {
    const int64_t dx = std::abs(int64_t{b[0]} - a[0]);
    const int64_t dz = std::abs(int64_t{b[2]} - a[2]);
    return clamp32(std::max(dx, dz) + std::min(dx, dz) / 4);
}

int32_t grunit_ground_height(int32_t x, int32_t z, int use_shapes) {
    // Terrain type 0 means there is no ground at the point. Callers have to test for
    // GRUNIT_NO_HEIGHT before using the answer as a height.
    if (get_terrain_type(x, z) == 0) return GRUNIT_NO_HEIGHT;
    return terrain_height_at_level(x, z, use_shapes, nullptr, finest_active_level());
}

void grunit_angles_from_matrix(GrunitData& unit) {
    int32_t angles[3];
    matrix_to_angles(grunit_world(unit).orientation, angles);
    unit.pitch = static_cast<int16_t>(angles[0]);
    // The heading from the forward row: the angle readout is coarse near 0.
    const Matrix* m = grunit_world(unit).orientation;
    // Without a matrix there is no forward row, so the heading falls back on the angle readout.
    unit.heading = m != nullptr ? grunit_wrap(bearing_to(Vector{0, 0, 0}, Vector{m->m[6], m->m[7], m->m[8]}))
                                : static_cast<int16_t>(angles[1]);
    unit.roll = static_cast<int16_t>(angles[2]);
}

void grunit_position(const GrunitData& unit, int32_t* out) {
    const BaseData& base = unit.animate.amobile.mobile.world.base;
    out[0] = base.x, out[1] = base.y, out[2] = base.z;
}

void set_course(int32_t unit_id, const int32_t* point, const int32_t* next) {
    GrunitData* u = grunit_data(unit_id);
    if (u == nullptr || point == nullptr) return;
    GrunitData& unit = *u;
    GrunitCourse& c = unit.course;
    // These belong to one leg: whatever was reached, lined up or turned on the previous course
    // must not count towards this one.
    c.aligned = c.arrived = c.turned = 0;
    const int32_t height = grunit_ground_height(point[0], point[2], 0);
    c.dest[0] = point[0], c.dest[1] = height == GRUNIT_NO_HEIGHT ? 0 : height, c.dest[2] = point[2];
    int32_t position[3];
    grunit_position(unit, position);
    // The closest approach starts at the full range, so the overshoot test in grunit_drive
    // measures from this leg alone.
    c.range = c.closest = grunit_approx(position, c.dest);
    if (next != nullptr) {
        // Both headings point at the corner, one from the next point and one from the unit. Going
        // straight on they are opposite, giving about half a turn; a next point back towards the
        // unit gives about 0.
        const int32_t difference = heading_between(next, c.dest) - heading_between(position, c.dest);
        c.corner_angle = grunit_wrap(static_cast<int16_t>(difference));
        c.corner_speed = corner_speed_of(c.corner_angle);
        c.corner_dist = corner_dist_of(c.corner_angle, c.corner_speed);
    } else {
        // The corner angle and speed are left as they were, and the braking distance below uses
        // that speed.
        c.corner_dist = END_CORNER_DIST;
    }
    c.brake_dist = brake_dist_of(c.corner_dist, unit.t.task_speed, c.corner_speed);
    unit.t.final_facing = grunit_wrap(unit.t.final_facing);
}

int32_t grunit_steer(int32_t, GrunitData& unit, const int32_t* point) {
    int32_t position[3];
    grunit_position(unit, position);
    const int32_t d = grunit_approx(position, point);
    int64_t delta[3] = {int64_t{point[0]} - position[0], int64_t{point[1]} - position[1],
                        int64_t{point[2]} - position[2]};
    // The vector is brought into the signed 16-bit range before the matrix is applied. Halving the
    // three parts together keeps the direction, which is what the bearing needs: 100000 becomes
    // 50000 and then 25000. The distance was taken earlier from the full values.
    auto fits = [&delta] {
        return std::all_of(delta, delta + 3, [](int64_t v) { return v >= -32767 && v <= 32767; });
    };
    while (!fits())
        for (int64_t& v : delta) v /= 2;
    Vector local;
    matrix_times_vector(Vector{static_cast<int32_t>(delta[0]), static_cast<int32_t>(delta[1]),
                               static_cast<int32_t>(delta[2])},
                        local, grunit_world(unit).orientation);
    // The offset is now in the unit's own axes, so its bearing from the origin is directly the
    // heading error.
    const int32_t error = grunit_wrap(bearing_to(Vector{0, 0, 0}, local));
    grunit_turn(unit) = error;
    if (d < unit.course.closest) unit.course.closest = d;
    // Lined up means that what is left could be turned within this frame. The error stored above
    // is the full one, not held to that limit.
    return std::abs(error) < frame_delta * GRUNIT_TURN_PER_CS ? 1 : 0;
}

int32_t grunit_drive(int32_t id, GrunitData& unit) {
    GrunitCourse& c = unit.course;
    int32_t position[3];
    grunit_position(unit, position);
    c.range = grunit_approx(position, c.dest);
    // A unit that was lined up and is now more than 5120 farther off than its closest approach has
    // gone past. With a closest approach of 3000 this happens beyond 8120. Setting the course
    // again resets the closest approach, so the test does not fire again in the next frame.
    if (c.aligned && int64_t{c.closest} + OVERSHOOT < c.range) {
        squad_debug_line(id, "passed waypoint, resetting");
        const int32_t dest[3] = {c.dest[0], c.dest[1], c.dest[2]};
        set_course(id, dest, nullptr);
        unit.desired_speed = 0;
    }
    if (c.range < c.corner_dist) {
        // Cuts the actual speed at once, not just the desired one, because the next leg may begin
        // with this corner.
        grunit_speed(unit) = std::min(grunit_speed(unit), c.corner_speed);
        send3(grunit_threater(), grunit_msg.inform, id, 1);
        return 1;
    }
    // Once lined up, the unit counts as such until set_course clears it, so small errors later on
    // do not take away its task speed.
    c.aligned |= grunit_steer(id, unit, c.dest);
    if (c.range < c.brake_dist || c.aligned) {
        // Braking has precedence over being lined up. A unit that is neither keeps its desired
        // speed, unless it has a long leg ahead and turns by moving, when it gets at least the
        // turning speed.
        unit.desired_speed = c.range < c.brake_dist ? c.corner_speed : unit.t.task_speed;
    } else if (c.range > FAR_LEG && unit.move_turn) {
        unit.desired_speed = std::max(unit.desired_speed, TURNING_SPEED);
    }
    keep_turn_tight(unit, grunit_turn(unit));
    // More than a full turn on one course means the unit is circling a point it cannot reach at
    // its speed. It starts the course afresh with a desired speed of 0.
    if (std::abs(c.turned) > GRUNIT_FULL_TURN) {
        squad_debug_line(id, "Circling alert, resetting");
        const int32_t dest[3] = {c.dest[0], c.dest[1], c.dest[2]};
        set_course(id, dest, nullptr);
        unit.desired_speed = 0;
    }
    return 0;
}

int32_t grunit_go_step(int32_t id, GrunitData& unit) {
    if (!unit.course.arrived) {
        unit.course.arrived = grunit_drive(id, unit);
        if (!unit.course.arrived) return 0;
    }
    // Without a facing to take up, arrival itself completes the step. Callers may go on calling
    // afterwards, since the arrived flag skips the driving.
    if (!unit.t.face_at_end) return 1;
    // The stored heading has to be brought up to date from the matrix first, or the error would be
    // measured against an old direction.
    grunit_angles_from_matrix(unit);
    unit.facing_now = unit.t.final_facing;
    const int32_t error = grunit_wrap(int64_t{unit.t.final_facing} - unit.heading);
    const int32_t limit = frame_delta * GRUNIT_TURN_PER_CS;
    grunit_turn(unit) = std::clamp(error, -limit, limit);
    if (unit.move_turn) unit.desired_speed = TURNING_SPEED;
    keep_turn_tight(unit, error);
    // The tolerance grows with the frame time: at a frame_delta of 5 it is 1095, about 6 degrees.
    // Longer frames turn the unit further at a time and need the wider margin.
    return std::abs(error) < frame_delta * FACING_DONE_PER_CS ? 1 : 0;
}

// The whole number of time units needed to cover the approximate distance, rounded down: 10000 at
// speed 300 gives 33. A limit of 0 means no limit, and a distance beyond the limit answers -1,
// which callers must tell apart from a time. A speed of 0 is fatal, as it would divide by zero.
int32_t get_proj(const int32_t* from, const int32_t* to, int32_t speed, int32_t limit) {
    if (speed == 0) stop("no speed get_proj");
    const int32_t d = grunit_approx(from, to);
    if (limit != 0 && d > limit) return -1;
    return d / speed;
}
