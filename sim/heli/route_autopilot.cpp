/*
 * Builds the helicopter's flight order from a record that starts as the current route point and
 * that the commander may overwrite by message. route_autopilot_order then turns the record and the
 * helicopter's x and z into a point to reach, a point to face, a velocity and a climb flag. It
 * also reads the shared tutorial_landing flag. Sums of positions are made in 64 bits and clamped,
 * so far coordinates can't wrap round.
 */
#include "sim/heli/route_autopilot.h"

#include <array>
#include <cstdlib>

#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "sim/ai/acps.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/heli/flier.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_local.h"

int32_t tutorial_landing = 0;

namespace {

// Angle units in a degree: a full turn is 65536, and 65536 / 360 is 182 rounded down.
constexpr int32_t DEGREE = 182;

int32_t saturate(int64_t value) {
    return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : value);
}

// (0, distance) turned by the angle: (-distance sin a, distance cos a).
std::array<int32_t, 2> turned_ahead(int32_t distance, int32_t angle) {
    std::array<int32_t, 2> out{};
    // Going through unsigned wraps negative angles into one turn: -1 becomes 65535.
    rotate_2d({0, distance}, out, static_cast<int32_t>(static_cast<uint32_t>(angle) & 0xFFFFu));
    return out;
}

bool within(int32_t a, int32_t b, int32_t reach) { return std::llabs(int64_t{a} - b) < reach; }

}  // namespace

// A speed of 0 marks a point not yet given. Formation stays 0, so an unanswered record leads to
// the plain route order.
AutopilotInfo autopilot_info_from_route(const VortakData& v) {
    const Acp* point = &v.current_acp;
    // Before the commander has handed out a point, the route's first.
    if (point->speed == 0 && acp_at(0) != nullptr) point = acp_at(0);
    AutopilotInfo info{};
    info.destination[0] = point->x;
    info.destination[2] = point->z;
    info.height = point->y;
    info.speed = point->speed;
    return info;
}

AutopilotOrder route_autopilot_order(const AutopilotInfo& info, int32_t x, int32_t z) {
    AutopilotOrder order{};
    if (info.formation != 0) {
        // The slot: the reference leader plus the slot's offset, turned by
        // the slot's bearing from the formation heading, at the point's
        // height, moving with the reference.
        const int64_t metres = int64_t{info.slot_distance} * 1024;
        // A slot 50 m out is 51200 units; at bearing 90 and heading 0 the angle is 16380, which
        // puts the slot about 51200 towards negative x.
        const auto offset = turned_ahead(saturate(metres), saturate(int64_t{info.slot_bearing} * DEGREE + info.heading));
        order.point[0] = saturate(int64_t{info.reference[0]} + offset[0]);
        order.point[1] = info.height;
        order.point[2] = saturate(int64_t{info.reference[2]} + offset[1]);
        order.aim[0] = order.point[0], order.aim[1] = order.point[1], order.aim[2] = order.point[2];
        // Close to the slot, facing it would swing the nose about with each small error, so the
        // aim moves ahead of the helicopter itself while the point stays on the slot.
        if (within(x, order.point[0], AUTOPILOT_SLOT_REACH) && within(z, order.point[2], AUTOPILOT_SLOT_REACH)) {
            const auto ahead = turned_ahead(AUTOPILOT_AIM_AHEAD, info.heading);
            order.aim[0] = saturate(int64_t{x} + ahead[0]);
            order.aim[2] = saturate(int64_t{z} + ahead[1]);
        }
        for (int i = 0; i < 3; ++i) order.velocity[i] = info.velocity[i];
        order.climb = 1;
        order.speed = -1;
        return order;
    }
    order.point[0] = info.destination[0];
    order.point[1] = info.height;
    order.point[2] = info.destination[2];
    order.aim[0] = order.point[0], order.aim[1] = order.point[1], order.aim[2] = order.point[2];
    order.climb = 1;
    // Over the point the aim would almost coincide with the helicopter and give no steady
    // direction, so it is pushed on along z. The landing flag takes effect only inside this reach;
    // until then the helicopter keeps its height.
    if (within(x, order.point[0], AUTOPILOT_POINT_REACH) && within(z, order.point[2], AUTOPILOT_POINT_REACH)) {
        order.aim[2] = saturate(int64_t{order.aim[2]} + AUTOPILOT_LOOK_PAST);
        if (tutorial_landing != 0) {
            order.point[1] = 0;
            order.climb = 0;
        }
    }
    order.speed = info.speed;
    return order;
}

void route_autopilot(int32_t id, VortakData& v) {
    AutopilotInfo info = autopilot_info_from_route(v);
    send3(wingman_commander(), getsym("give_me_auto_pilot_info"), id, reinterpret_cast<intptr_t>(&info));
    const BaseData& at = v.amobile.mobile.world.base;
    const AutopilotOrder order = route_autopilot_order(info, at.x, at.z);
    FlierOrder fly{};
    // dest, face and target_velocity refer to the local order, so they are valid only while send2
    // runs.
    fly.dest = order.point;
    fly.face = order.aim;
    fly.aim = 0;
    fly.target_velocity = order.velocity;
    fly.climb = order.climb;
    fly.speed_limit = order.speed;
    send2(id, vortak_msg.new_auto_fly, reinterpret_cast<intptr_t>(&fly));
}
