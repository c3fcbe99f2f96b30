// The flight model's sub-step integration: forces, damping, motion, the
// restoring torques and the controls, 10 ms at a time.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/world/world.h"
#include "sim/environment/wind.h"
#include "sim/heli/contact.h"
#include "sim/heli/vortak.h"
#include "sim/heli/easy_heli.h"
#include "sim/heli/easy_heli_local.h"
#include "sim/objects/a_mobile.h"
#include "sim/terrain/terrain.h"

// Moves the helicopter through one frame in steps of at most 10 ms. Each sub-step turns lift,
// gravity and drag into velocity, moves the position, changes the rotation rates by wind,
// levelling and controls, and then turns the body about its pivot. Float values carry the motion,
// while the integer velocity and rates are refreshed at the end of a sub-step and read by the next
// one. A committed frame resolves contact in each sub-step, and the contact counts it leaves
// choose the damping of the next. A trial resolves contact once at the end and puts the saved
// state back if anything touched.
void damp_vector(float* v, float proportional, float friction, float dt) {
    if (friction != 0.0f) {
        // Friction takes a fixed amount and stops at 0, so it can't reverse the motion: at 0.003
        // and 10 ms, each component loses 0.03.
        const float step = dt * friction;
        for (int i = 0; i < 3; ++i) {
            if (v[i] > 0.0f) v[i] = std::max(v[i] - step, 0.0f);
            else if (v[i] < 0.0f) v[i] = std::min(v[i] + step, 0.0f);
        }
    }
    if (proportional != 0.0f)
        for (int i = 0; i < 3; ++i) v[i] -= v[i] * dt * proportional;
}

// Splits 25 into 10, 10 and 5. Zero or less gives an empty list, and anything above 1000 is cut to
// 1000, so there are at most 100 steps. integrate_flight_step cuts its frame by the same rule in
// its own loop, so the two must stay alike.
std::vector<int32_t> substep_lengths(int32_t ms) {
    std::vector<int32_t> steps;
    for (int32_t remaining = std::clamp(ms, 0, 1000); remaining > 0;) {
        const int32_t step = std::min(EASYHELI_SUBSTEP_MS, remaining);
        remaining -= step;
        steps.push_back(step);
    }
    return steps;
}

namespace {

constexpr int32_t LEVEL_AIR_SPEED = 750;  // forward body speed from which the rotor no longer lifts
constexpr int SURFACE_SOFT = 1;
constexpr int SURFACE_WATER = 2;

// Copies what a trial has to undo. torque_percent, debris_count and the step's body velocity and
// height are not included, so they keep the trial's values.
void save_state(FlightStep& step, const MobileData& m, const EasyHeliData& w) {
    FlightStep::Saved& s = step.saved;
    for (int i = 0; i < 3; ++i) {
        s.velocity[i] = m.words[MOBILE_VELOCITY_WORD + i];
        s.rates[i] = m.words[MOBILE_RATE_WORD + i];
        s.velocity_f[i] = w.velocity[i];
        s.rates_f[i] = w.rates[i];
        s.position_rest[i] = w.position_rest[i];
        s.angle_rest[i] = w.angle_rest[i];
    }
    s.position[0] = m.world.base.x, s.position[1] = m.world.base.y, s.position[2] = m.world.base.z;
    std::memcpy(s.matrix, m.world.orientation->m.data(), sizeof s.matrix);
    for (int i = 0; i < 3; ++i) s.blast_push[i] = w.blast_push[i];
}

// Must mirror save_state field by field; a value saved but not put back here would let a trial
// leak into the real flight.
void restore_state(const FlightStep& step, MobileData& m, EasyHeliData& w) {
    const FlightStep::Saved& s = step.saved;
    for (int i = 0; i < 3; ++i) {
        m.words[MOBILE_VELOCITY_WORD + i] = s.velocity[i];
        m.words[MOBILE_RATE_WORD + i] = s.rates[i];
        w.velocity[i] = s.velocity_f[i];
        w.rates[i] = s.rates_f[i];
        w.position_rest[i] = s.position_rest[i];
        w.angle_rest[i] = s.angle_rest[i];
    }
    m.world.base.x = s.position[0], m.world.base.y = s.position[1], m.world.base.z = s.position[2];
    std::memcpy(m.world.orientation->m.data(), s.matrix, sizeof s.matrix);
    for (int i = 0; i < 3; ++i) w.blast_push[i] = s.blast_push[i];
}

// Adds d to the rate, twice when they have opposite signs.
void push_rate(float& rate, float d) { rate += d * rate < 0.0f ? 2.0f * d : d; }

// The rotor's lift for this sub-step (before tilting).
int64_t rotor_lift(const EasyHeliParams& p, int32_t collective, int32_t height, int32_t vertical_speed) {
    // Full collective comes out just under max_lift: 65535 x 896 >> 16 is 895.
    int64_t lift = int64_t{collective} * p.max_lift >> 16;
    if (height > EASYHELI_LIFT_FADE_HEIGHT) {
        // Above the fade height, each 1024 units take (max_lift - 512) / 512 off the available
        // lift. With max_lift 896 that is 0.75 a step, so 512 steps up the available lift is 512,
        // equal to gravity, and at the ceiling 146 is left.
        const int64_t available =
            p.max_lift - ((((int64_t{height} - EASYHELI_LIFT_FADE_HEIGHT) >> 10) * (int64_t{p.max_lift} - 512)) >> 9);
        lift = available < 0 ? 0 : available * collective >> 16;
    }
    // Climbing along the rotor axis costs lift and sinking adds some, as the speed is then
    // negative. With draft speeds of 2000 and 840, a climb of 84 a cs loses a tenth and a sink of
    // 200 gains a tenth.
    if (vertical_speed > 0) lift -= lift * vertical_speed / p.climb_draft_speed;
    else lift -= lift * vertical_speed / p.draft_speed;
    return lift;
}

// Moves the coordinate by the whole units and keeps the fraction, so slow motion isn't lost to
// rounding: a rest of -2.7 moves it by -2 and leaves -0.7.
void move_by_rest(float& rest, int32_t& coordinate) {
    if (rest >= 1.0f || rest <= -1.0f) {
        const int32_t whole = float_to_int(rest);
        coordinate = clamp_to_int(int64_t{coordinate} + whole);
        rest -= static_cast<float>(whole);
    }
}

// The same split for angles. The whole part is returned because it turns a matrix instead of being
// added to a coordinate.
int32_t take_whole(float& rest) {
    if (rest >= 1.0f || rest <= -1.0f) {
        const int32_t whole = float_to_int(rest);
        rest -= static_cast<float>(whole);
        return whole;
    }
    return 0;
}

}  // namespace

// A missing widget, Mobile, parameter set or orientation answers 0, the same as a trial that
// touched nothing. A trial that answers 0 leaves the helicopter in its moved state.
int integrate_flight_step(FlightStep& step, int committed) {
    EasyHeliData* wp = easyheli_data(step.id);
    MobileData* mp = mobile_data(step.id);
    if (wp == nullptr || mp == nullptr || wp->params == nullptr || mp->world.orientation == nullptr) return 0;
    EasyHeliData& w = *wp;
    MobileData& m = *mp;
    const EasyHeliParams& p = *w.params;
    Matrix* const matrix = m.world.orientation;
    BaseData& at = m.world.base;
    int32_t* const velocity_i = &m.words[MOBILE_VELOCITY_WORD];
    int32_t* const rates_i = &m.words[MOBILE_RATE_WORD];
    // Has to come before the first sub-step, which already changes the state.
    if (!committed) save_state(step, m, w);

    const bool wind_on = wind_effects_on() != 0, blast_on = blast_effects_on() != 0;
    const bool stable = extra_stability_on() != 0;
    const int32_t stability = p.base_stability * (stable ? 4 : 1);
    const bool main_ok = step.levels[COMPONENT_MAIN_ROTOR] < COMPONENT_DESTROYED;
    const bool tail_ok = step.levels[COMPONENT_TAIL_ROTOR] < COMPONENT_DESTROYED;
    const int cls = step.terrain_class;
    const float force_scale = w.force_scale;
    w.debris_count = 0;

    // Remembers the length of the final sub-step for the trial's contact test: 5 after a frame of
    // 25 ms.
    int32_t last = EASYHELI_SUBSTEP_MS;
    for (int32_t remaining = std::clamp(step.frame_ms, 0, 1000); remaining > 0;) {
        const int32_t dt = std::min(EASYHELI_SUBSTEP_MS, remaining);
        remaining -= dt;
        last = dt;
        const float fdt = static_cast<float>(dt);
        const int32_t start_height = at.y;

        // Velocity in the helicopter's axes, height above the ground.
        const Vector body = to_local(Vector{velocity_i[0], velocity_i[1], velocity_i[2]}, matrix);
        step.body_velocity = body;
        const int32_t ground = get_terrain_height(at.x, at.z);
        // Without terrain the height counts as the largest integer, which switches the ground
        // effect off below.
        step.height_above_ground = ground == NO_HEIGHT ? INT32_MAX : clamp_to_int(int64_t{at.y} - ground);

        // The rotor's force, tilted by the cyclic.
        Vector rotor{0, 0, 0};
        if (main_ok) rotor.y = clamp_to_int(rotor_lift(p, step.collective, at.y, body.y));
        // Only the force is withheld at such speeds, forward or backward; torque_percent is still
        // worked out from the rotor.
        const bool lifts = std::abs(int64_t{body.z}) < LEVEL_AIR_SPEED;
        if (rotor.y != 0) {
            // The cyclic tilts a copy of the orientation, so the body itself isn't turned here.
            // Full roll input of 65279 gives 8157 angle units, about 45 degrees.
            Matrix tilt = *matrix;
            matrix_rotate_x(&tilt, step.pitch_tilt);
            matrix_rotate_z(&tilt, static_cast<int32_t>((int64_t{step.roll} * 8190) >> 16));
            rotor = to_world(rotor, &tilt);
        }
        // The lift gained grows as the ground nears. At a quarter of an effect height of 20480, a
        // lift of 512 gives a share of 384; with a factor of 51 that adds 9, or 76 with the extra
        // setting, which is eight times as strong.
        const int64_t below = int64_t{p.gnd_effect_height} - step.height_above_ground;
        if (below > 0) {
            const int64_t share = below * rotor.y / p.gnd_effect_height;
            rotor.y = clamp_to_int(rotor.y + ((share * p.ground_effect) >> (extra_ground_effect_on() ? 8 : 11)));
        }
        w.torque_percent =
            static_cast<int32_t>(std::clamp<int64_t>(int64_t{approx_length_3d(rotor)} * 120 / p.max_lift, 0, 120));

        // Forces: rotor, gravity, drag.
        int64_t force[3] = {0, 0, 0};
        if (lifts) force[0] = rotor.x, force[1] = rotor.y, force[2] = rotor.z;
        force[1] -= w.gravity;
        // Only rotor and gravity are in the force so far. Pulling it 32 toward 0 gives a band in
        // which the helicopter holds its height: a lift of 540 leaves 28, which becomes 0.
        if (stable && main_ok && tail_ok) {
            if (force[1] > 0) force[1] = std::max<int64_t>(force[1] - 32, 0);
            else if (force[1] < 0) force[1] = std::min<int64_t>(force[1] + 32, 0);
        }
        // Drag works on the speed relative to the moving air, so wind and blasts push through it.
        // The 0.1 brings the blast push from units a cs to units a ms.
        float air[3] = {w.velocity[0], w.velocity[1], w.velocity[2]};
        if (wind_on) air[0] -= wind.x, air[1] -= wind.y, air[2] -= wind.z;
        if (blast_on)
            for (int i = 0; i < 3; ++i) air[i] -= static_cast<float>(w.blast_push[i]) * 0.1f;
        for (int i = 0; i < 3; ++i) force[i] -= float_to_int(double{air[i]} * p.drag);
        for (int i = 0; i < 3; ++i)
            w.velocity[i] += static_cast<float>(static_cast<double>(force[i] * dt) * force_scale);

        // Linear damping.
        const int32_t touching = w.contact_count;
        // The contact count is the one left by the previous sub-step. On soft ground and water a
        // touching body loses 1% of its speed in 10 ms; on hard ground friction grows with the
        // number of points.
        if ((cls == SURFACE_SOFT || cls == SURFACE_WATER) && w.object_contacts == 0) {
            if (touching > 0) damp_vector(w.velocity, 0.001f, 0.0f, fdt);
            else damp_vector(w.velocity, 0.0f, 0.001f, fdt);
        } else if (touching == 0) {
            damp_vector(w.velocity, 0.0f, 0.001f, fdt);
        } else if (touching == 1) {
            damp_vector(w.velocity, 0.001f, 0.001f, fdt);
        } else {
            damp_vector(w.velocity, 0.0f, touching == 2 ? 0.002f : 0.003f, fdt);
        }

        // Motion and the ceiling.
        for (int i = 0; i < 3; ++i) w.position_rest[i] += fdt * w.velocity[i];
        move_by_rest(w.position_rest[0], at.x);
        move_by_rest(w.position_rest[1], at.y);
        move_by_rest(w.position_rest[2], at.z);
        // Only upward speed is removed, so a descent from the ceiling starts at once.
        if (at.y > EASYHELI_CEILING) {
            at.y = EASYHELI_CEILING;
            if (w.velocity[1] > 0.0f) w.velocity[1] = 0.0f;
        }

        // Weathercocking.
        const Vector wind_i = wind_on ? wind.current : Vector{0, 0, 0};
        // Air flow past the body in units a cs, with the vertical motion counted at half.
        // velocity_i still holds the value from the start of this sub-step.
        Vector air_i{clamp_to_int(int64_t{wind_i.x} - velocity_i[0]), clamp_to_int(int64_t{wind_i.y} - velocity_i[1] / 2),
                     clamp_to_int(int64_t{wind_i.z} - velocity_i[2])};
        // Taken before the blast is added: a blast turns the body through the torque but doesn't
        // raise the yaw gain, which is 4.9 at a flow of 100 along the body.
        const Vector plain = to_local(air_i, matrix);
        if (blast_on)
            air_i = {clamp_to_int(int64_t{air_i.x} + w.blast_push[0]), clamp_to_int(int64_t{air_i.y} + w.blast_push[1]),
                     clamp_to_int(int64_t{air_i.z} + w.blast_push[2])};
        const Vector air_local = to_local(air_i, matrix);
        Vector torque{};
        vector_cross(air_local, vec(p.tail_fin), torque);
        const float yaw_gain = 1.0f + 0.03f * std::fabs(static_cast<float>(plain.z)) +
                               0.00009f * static_cast<float>(plain.z) * static_cast<float>(plain.z);
        // Pitch follows the airflow only in forward flight. A rate already at its limit gets no
        // further push, but it isn't cut back here either.
        if (body.z > 0 && ((torque.x > 0 && w.rates[0] < p.max_pitch_rate) ||
                           (torque.x < 0 && w.rates[0] > p.min_pitch_rate)))
            push_rate(w.rates[0], static_cast<float>(torque.x) * p.pitch_into_wind);
        if ((torque.y > 0 && w.rates[1] < p.max_yaw_rate) || (torque.y < 0 && w.rates[1] > p.min_yaw_rate))
            push_rate(w.rates[1], static_cast<float>(torque.y) * p.yaw_into_wind * yaw_gain);

        // Self-levelling.
        if (main_ok) {
            // World up seen from the body shows the lean: its x part drives roll and its z part
            // pitch. With a stability of 1024 the dead band of 16 is about 0.9 degrees. The push
            // is doubled while the rate still runs away from level.
            const Vector up = to_local(Vector{0, stability, 0}, matrix);
            if (std::abs(up.x) > 16) {
                const float d = static_cast<float>(up.x) * fdt;
                w.rates[2] += d * (d * w.rates[2] > 0.0f ? 0.00001f : 0.00002f);
            }
            if (std::abs(up.z) > 16) {
                const float d = -static_cast<float>(up.z) * fdt;
                w.rates[0] += d * (d * w.rates[0] > 0.0f ? 0.00001f : 0.00002f);
            }
        }
        // The torque the tail rotor no longer holds.
        if (!tail_ok && step.engine_state == ENGINES_RUNNING && main_ok)
            w.rates[1] += static_cast<float>(step.collective + 10000) * fdt * 0.000001f;

        // The controls.
        const float r = std::min(static_cast<float>(step.collective) / 65536.0f + 0.1f, 1.0f);
        // Input adds to a rate only until its target is reached; slowing down is left to the
        // damping.
        if ((step.pitch > 0 && w.rates[0] < step.pitch_target) || (step.pitch < 0 && w.rates[0] > step.pitch_target))
            w.rates[0] += p.cyclic_multiplier * static_cast<float>(step.pitch) * fdt * r;
        if ((step.yaw > 0 && w.rates[1] < step.yaw_target) || (step.yaw < 0 && w.rates[1] > step.yaw_target))
            w.rates[1] += p.pedal_multiplier * static_cast<float>(step.yaw) * fdt;
        if ((step.roll > 0 && w.rates[2] < step.roll_target) || (step.roll < 0 && w.rates[2] > step.roll_target))
            w.rates[2] += p.cyclic_multiplier * static_cast<float>(step.roll) * fdt * r;

        // Rotational damping.
        if (w.rates[0] != 0.0f || w.rates[1] != 0.0f || w.rates[2] != 0.0f) {
            const bool settled = touching > 0 && w.object_contacts == 0;
            if (cls == SURFACE_WATER && settled) damp_vector(w.rates, p.rot_water_prop_drag, p.rot_water_base_drag, fdt);
            else if (cls == SURFACE_SOFT && settled) damp_vector(w.rates, 0.008f, 0.025f, fdt);
            else damp_vector(w.rates, p.rot_proportional_drag, p.rot_base_drag, fdt);
            if (touching >= 2) {
                // Standing on two or more points kills the spin quickly. From this rule alone a
                // yaw rate of 0.12 goes to 0.06, then 0.03, and then to 0, because 0.0075 is below
                // the cutoff.
                w.rates[1] *= std::fabs(w.rates[1]) >= 0.05f ? 0.5f : 0.25f;
                if (std::fabs(w.rates[1]) < 0.01f) w.rates[1] = 0.0f;
            }
        }

        // Turning about the pivot.
        for (int i = 0; i < 3; ++i) w.angle_rest[i] += fdt * w.rates[i];
        const int32_t pitch_step = take_whole(w.angle_rest[0]);
        const int32_t yaw_step = take_whole(w.angle_rest[1]);
        const int32_t roll_step = take_whole(w.angle_rest[2]);
        // The pivot's world offset is taken before and after the turn, and the position is shifted
        // by the difference. That keeps the pivot still in the world while the body turns around
        // it, so p0 must be computed before the matrix changes.
        const Vector p0 = to_world(vec(w.pivot), matrix);
        matrix_rotate_angles(matrix, Angles{pitch_step, yaw_step, roll_step});
        const Vector p1 = to_world(vec(w.pivot), matrix);
        at.x = clamp_to_int(int64_t{at.x} + p0.x - p1.x);
        at.y = clamp_to_int(int64_t{at.y} + p0.y - p1.y);
        at.z = clamp_to_int(int64_t{at.z} + p0.z - p1.z);
        // Held up by hard ground: the fall it stopped goes too. Kept, it would
        // grow for as long as the helicopter stands, and every contact's
        // damping would read it as an impact at that speed.
        if (touching > 0 && cls != SURFACE_SOFT && cls != SURFACE_WATER && at.y < start_height) {
            at.y = start_height;
            if (w.velocity[1] < 0.0f) w.velocity[1] = 0.0f;
        }

        // The velocity follows the nose.
        if (main_ok) {
            // Works out how the forward part of the speed would change if it turned with this
            // sub-step's pitch; yaw and roll don't count. The factor 0.05 is half of the 0.1 that
            // converts units a cs to units a ms, so the velocity takes half of that change.
            const Vector b = to_local(Vector{velocity_i[0], velocity_i[1], velocity_i[2]}, matrix);
            const Vector d_local{0, static_cast<int32_t>((int64_t{b.z} * sin_angle(pitch_step)) >> 12),
                                 clamp_to_int(((int64_t{b.z} * cos_angle(pitch_step)) >> 12) - b.z)};
            const Vector d = to_world(d_local, matrix);
            w.velocity[0] += 0.05f * static_cast<float>(d.x);
            w.velocity[1] += 0.05f * static_cast<float>(d.y);
            w.velocity[2] += 0.05f * static_cast<float>(d.z);
        }

        // With nothing touching, the counts are cleared and the body turns about its centre of
        // mass again. A trial skips this, so its sub-steps all damp with the counts it started
        // with.
        if (committed && resolve_contacts(step, w, dt, 0) == 0) {
            w.contact_count = 0;
            w.object_contacts = 0;
            for (int i = 0; i < 3; ++i) w.pivot[i] = p.centre_of_mass[i];
        }
        // Refreshed after contact, so the next sub-step starts from the final float values. Ten
        // turns units a ms into units a cs.
        for (int i = 0; i < 3; ++i) velocity_i[i] = float_to_int(double{w.velocity[i]} * 10.0);
        for (int i = 0; i < 3; ++i) rates_i[i] = float_to_int(double{w.rates[i]} * 10.0);
        // Halving cuts toward zero, so a push dies out completely: 100 is gone after seven
        // sub-steps.
        for (int32_t& push : w.blast_push) push /= 2;
    }
    if (committed) return 0;
    // The only contact test of a trial, made at the end position, so something brushed on the way
    // but cleared by then is not reported.
    if (resolve_contacts(step, w, last, 1) != 0) {
        restore_state(step, m, w);
        return 1;
    }
    return 0;
}
