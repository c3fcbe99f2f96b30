// Ground contact of the flight model through the helicopter's body contact
// points and buoyancy points (their tables are the helicopter class's,
// held by the parameter set): contact resolution against the terrain,
// ground shapes, buildings and water as stiff damped springs (with part
// breaking, debris and impact sounds), the blast push, force feedback and
// the impact sounds.
#pragma once

#include <cstdint>

#include "dunmoss/maths/vector.h"

struct EasyHeliData;
struct FlightStep;

inline constexpr int32_t CONTACT_RAY_LENGTH = 15360;
inline constexpr int32_t CONTACT_DEBRIS_LOAD = 30000;
inline constexpr int32_t CONTACT_HARD_LOAD = 40000;
inline constexpr int32_t CONTACT_SOFT_LOAD = 15000;
inline constexpr int CONTACT_DEBRIS_THROWS = 3;

// Resolves contact for one sub-step of `step_ms`; with `test` it answers 1
// as soon as anything touches and changes nothing else that counts.
int resolve_contacts(FlightStep& step, EasyHeliData& widget, int32_t step_ms, int test);

// The larger of |x|, |z| plus half the smaller.
int32_t horizontal_distance(const Vector& v);

// The record a blast offers each object near it (by address, with
// accept_blast): its table row, the weapon, the weapon's position, that
// position less the object's, their approximate distance, the damage and
// the push at that distance.
struct BlastOffer {
    const void* blast_row;
    int32_t weapon;
    Vector position;
    Vector to_centre;
    int32_t distance;
    int32_t damage;
    int32_t force;
};
intptr_t easyheli_accept_blast(int32_t id, const BlastOffer* offer);

// Force feedback: the forces do_ff computes for the joystick.
struct ForceFeedbackForces {
    int32_t damper, spring, magnitude, direction;
};
ForceFeedbackForces compute_ff_forces(int32_t id, int32_t frame_milliseconds);
// The shared previous velocity of the force feedback.
extern Vector ff_previous_velocity;

// The impact sound of the given level (1..3).
void easyheli_splatter(int32_t id, int32_t level);
