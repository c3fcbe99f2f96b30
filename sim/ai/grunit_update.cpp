// A ground unit's frame: the task step, timers, the contact scan for its
// squad, keeping clear of moving squad mates, speed, animation, the move and
// turn, ground following and the reach-point check.
#include <algorithm>
#include <cstdlib>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/world.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/grunit_local.h"
#include "sim/heli/vortak_placeholder.h"

namespace {

// Runs one frame of a ground unit, with grunit_update calling the steps in a fixed order. The task
// handler goes first, so what it sets is acted on in the same frame, and the dead test is repeated
// after it. Speed is settled before the move, and the turn comes after the move, so a new heading
// first shows in the next frame's path. The velocity that move_step stores is what blocked_by_mate
// reads a frame later. Part of the work is spread out by own_frame, which picks one frame in
// sixteen for an id.
constexpr int32_t MATE_MARGIN = 3072;
constexpr int32_t NEAR_VIEWER = 3072000;  // 3000 m
constexpr int32_t SCAN_SPREAD = 20;
constexpr uint32_t BEING_KILLED = OBJ_DYING;
enum : int32_t { ANIM_STAND = 1, ANIM_WALK = 2, ANIM_RUN = 3 };

// True when the low four bits of the id and of the frame counter agree, so units whose low bits
// differ take their turn on different frames. Id 35 has low bits 3 and gets frames 3, 19, 35 and
// so on.
bool own_frame(int32_t id) { return ((static_cast<uint32_t>(id) ^ graphics_state.frame_counter) & 15u) == 0; }

void sample_height(GrunitData& unit) {
    BaseData& base = grunit_world(unit).base;
    // regrnd is a one-shot request: it is cleared even when no height is found, and base.y then
    // keeps its old value.
    if (unit.regrnd) {
        unit.regrnd = 0;
        const int32_t height = grunit_ground_height(base.x, base.z, 0);
        if (height != GRUNIT_NO_HEIGHT) base.y = height;
    }
    if (base.y == GRUNIT_NO_HEIGHT) base.y = grunit_ground_height(base.x, base.z, 1);
}

void task_step(int32_t id, GrunitData& unit) {
    GrunitTask& t = unit.t;
    int32_t result = 0;
    // The two banks are used in turn: a new command flips bank_index and takes the task from the
    // other bank. That frame runs the start handler alone, later frames the step handler. A
    // non-zero result from either raises new_command, so the next frame flips the bank again.
    if (t.new_command) {
        send3(grunit_threater(), grunit_msg.inform, id, 1);
        t.bank_index = t.bank_index == 0 ? 1 : 0;
        unit.saved_point_valid = 0;
        t.task = t.bank[t.bank_index];
        t.new_command = 0;
        // This test must stay ahead of the lookup, as a task number outside 0 to TASK_TYPE_COUNT -
        // 1 would index past the handler table.
        if (t.task < 0 || t.task >= TASK_TYPE_COUNT) stop("executing dummy_fn. Oops %d", id);
        result = grunit_start_handlers[t.task](id, unit);
    } else {
        if (t.task < 0 || t.task >= TASK_TYPE_COUNT) stop("executing dummy_fn. Oops %d", id);
        result = grunit_step_handlers[t.task](id, unit);
    }
    if (result != 0) t.new_command = 1;
}

void run_timers(GrunitData& unit) {
    unit.suppressed = std::max(unit.suppressed - frame_delta, 0);
    unit.scan_timer = std::max(unit.scan_timer - frame_delta, 0);
}

void scan_step(int32_t id, GrunitData& unit) {
    const int32_t task = unit.t.task;
    if (task == TASK_DEFEND || (task == TASK_LIMITED_STOP && unit.must_fire && unit.danger)) return;
    if (unit.scan_timer >= game_time) return;
    const GuidanceSystem* system = guidance_system(unit.guidance);
    if (system == nullptr) return;
    // The sensor toggles here: a search hands its contacts to the sarge and goes to ENGAGE_OFF,
    // while a unit in another state starts a new search. The random part keeps units that began
    // together from staying in step.
    if (unit.engage.state == ENGAGE_SEARCH) {
        sarge_update_contacts(unit.sarge, id, system->range, unit.animate.amobile.common.side);
        set_engage_state(&unit.engage, system->technology, id, ENGAGE_OFF);
        unit.scan_timer = game_time + system->scan_interval + random_int(SCAN_SPREAD);
    } else {
        set_engage_state(&unit.engage, system->technology, id, ENGAGE_SEARCH);
        unit.scan_timer = game_time + get_task_time(unit.guidance, &unit.engage) + random_int(SCAN_SPREAD);
    }
}

// Whether a look-ahead point of this unit comes within reach of a moving mate.
bool blocked_by_mate(int32_t id, GrunitData& unit) {
    const MobileData& mobile = unit.animate.amobile.mobile;
    const BaseData& base = mobile.world.base;
    const int32_t* velocity = &mobile.words[MOBILE_VELOCITY_WORD];
    // Velocity is in units per cs, so these are the positions one and two seconds ahead at the
    // velocity of the last move. The 64-bit factor keeps the product from overflowing.
    const int64_t ahead[2][2] = {{base.x + int64_t{100} * velocity[0], base.z + int64_t{100} * velocity[2]},
                                 {base.x + int64_t{200} * velocity[0], base.z + int64_t{200} * velocity[2]}};
    for (int32_t mate = squad_next_member(unit.sarge, 0); mate != 0; mate = squad_next_member(unit.sarge, mate)) {
        if (mate == id) continue;
        GrunitData* other = grunit_data(mate);
        // A mate at rest does not count, so once one of two converging units has stopped it no
        // longer holds the other back.
        if (other == nullptr || grunit_speed(*other) == 0) continue;
        const WorldData& world = grunit_world(*other);
        // The test is a square in x and z with height ignored. For a mate of radius 1024, both
        // offsets must be under 4096 units, which is 4 m.
        const int64_t reach = int64_t{MATE_MARGIN} + world.radius;
        for (const auto& p : ahead)
            if (std::abs(p[0] - world.base.x) < reach && std::abs(p[1] - world.base.z) < reach) return true;
    }
    return false;
}

void speed_step(int32_t id, GrunitData& unit) {
    const int32_t target = blocked_by_mate(id, unit) ? 0 : unit.desired_speed;
    int32_t& speed = grunit_speed(unit);
    const auto dt = static_cast<uint32_t>(frame_delta);
    // Braking is quicker than gaining speed: a 10 cs frame takes off 10 * 425 / 255 = 16 or adds
    // 10 * 185 / 255 = 7. The max and min end the change at the target instead of overshooting it.
    if (speed > target) speed = std::max(target, speed - static_cast<int32_t>(dt * 425u / 255u));
    else if (speed < target) speed = std::min(target, speed + static_cast<int32_t>(dt * 185u / 255u));
}

void animation_step(int32_t id, GrunitData& unit) {
    if (!unit.animate.animated) return;
    const auto anim = static_cast<int32_t>(send1(id, grunit_msg.get_anim));
    if (anim == 0) stop("using_anims but not got a get_anium method defined %d", id);
    const int32_t speed = grunit_speed(unit);
    int32_t next = 0;
    // At most one change is made a frame, so a running unit that halts goes to walk first and to
    // stand on a later frame. Animations other than these three are left alone.
    if (anim == ANIM_STAND && speed != 0) next = ANIM_WALK;
    else if (anim == ANIM_WALK && speed == 0) next = ANIM_STAND;
    else if (anim == ANIM_WALK && speed > unit.run_speed) next = ANIM_RUN;
    else if (anim == ANIM_RUN && speed <= unit.run_speed) next = ANIM_WALK;
    if (next != 0) send4(id, grunit_msg.change_anim, next, 2, 0);
}

void move_step(GrunitData& unit) {
    MobileData& mobile = unit.animate.amobile.mobile;
    int32_t* velocity = &mobile.words[MOBILE_VELOCITY_WORD];
    const int32_t speed = grunit_speed(unit);
    Vector world_velocity{0, 0, 0};
    // Carries a forward vector along local z into world space. Its y part is stored in the
    // velocity but not added to the position, since the height comes from ground_step.
    if (speed != 0) vector_times_matrix(Vector{0, 0, speed}, world_velocity, mobile.world.orientation);
    velocity[0] = world_velocity.x, velocity[1] = world_velocity.y, velocity[2] = world_velocity.z;
    mobile.world.base.x += frame_delta * velocity[0];
    mobile.world.base.z += frame_delta * velocity[2];
}

void turn_step(GrunitData& unit) {
    int32_t& request = grunit_turn(unit);
    if (request == 0) return;
    const int32_t limit = frame_delta * GRUNIT_TURN_PER_CS;
    const int32_t turn = std::clamp(request, -limit, limit);
    matrix_rotate_y(grunit_world(unit).orientation, turn);
    unit.course.turned += turn;
    // The request is dropped even when the limit cut it short, so a longer turn has to be
    // requested again on later frames. course.turned adds up what was really turned, not what was
    // asked.
    request = 0;
}

int32_t viewer_distance(const BaseData& base) {
    const Vector& viewer = view_state.viewer_position;
    const int64_t d[3] = {std::abs(int64_t{base.x} - viewer.x), std::abs(int64_t{base.y} - viewer.y),
                          std::abs(int64_t{base.z} - viewer.z)};
    const int64_t top = std::max({d[0], d[1], d[2]});
    const int64_t total = top + (d[0] + d[1] + d[2] - top) / 4;
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

// Near moving units follow the ground every frame, the rest on their frame.
void ground_step(int32_t id, GrunitData& unit, bool frame) {
    WorldData& world = grunit_world(unit);
    const bool near_moving = viewer_distance(world.base) < NEAR_VIEWER && grunit_speed(unit) != 0;
    // A far or standing unit gets its height on its own frame only, and its drawn shape waits with
    // it, so the picture can lag behind the world position by up to fifteen frames.
    if (!near_moving && !frame) return;
    const auto height = static_cast<int32_t>(send1(id, grunit_msg.follow_ground));
    if (height != GRUNIT_NO_HEIGHT) {
        unit.on_ground = 1;
        world.base.y = height;
    }
    if (world.instance != nullptr)
        move_view_element(world.instance, Vector{world.base.x, world.base.y, world.base.z}, world.orientation);
}

}  // namespace

intptr_t grunit_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    GrunitData* u = grunit_data(id);
    if (u == nullptr) return 0;
    GrunitData& unit = *u;
    WorldData& world = grunit_world(unit);
    // Repeated small rotations let rounding errors build up in the matrix, so it is normalised
    // before the steps below use it.
    matrix_normalise(world.orientation);
    sample_height(unit);
    if (unit.dead || (world.base.flags & BEING_KILLED) != 0) return id;
    if (unit.sarge == 0)
        stop("GRUNIT,grunit <%d> (%d, %d, %d) is leader less\n", id, world.base.x / 1024, world.base.y / 1024,
             world.base.z / 1024);
    task_step(id, unit);
    if (unit.dead || (world.base.flags & BEING_KILLED) != 0) return id;
    run_timers(unit);
    unit.prev_danger = unit.danger;
    scan_step(id, unit);
    speed_step(id, unit);
    animation_step(id, unit);
    move_step(unit);
    turn_step(unit);
    const bool frame = own_frame(id);
    ground_step(id, unit, frame);
    if (frame) {
        send1(id, grunit_msg.terr_block_update);
        if (unit.reach_flag) check_reach_point(id);
    }
    return id;
}
