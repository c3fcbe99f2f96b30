// Ground contact: the contact and buoyancy tables, contact resolution,
// the blast push, force feedback and impact sounds.
#include "sim/heli/contact.h"

#include <algorithm>
#include <cstdlib>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/scene/ray.h"
#include "dunmoss/sound/sstage.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/heli/easy_heli.h"
#include "sim/heli/easy_heli_local.h"
#include "sim/heli/vortak.h"
#include "sim/weapons/shatter.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/emitters.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/weapons_placeholder.h"
#include "sim/heli/chasecam.h"

// Turns each contact of a helicopter with water, ground, shapes or buildings into a damped spring
// push on its velocity and turning rates. resolve_contacts first gathers the touching points,
// floats before body points, and then works the springs over that collected set. EasyHeliData
// keeps every point's depth between calls, and the springs compare it with the new one to tell
// sinking from rebounding. Directions and normals are fixed point with 4096 as one, hence the many
// shifts by 12. Blast push, joystick forces and impact sounds are separate entry points, each
// keeping its own state from call to call.
Vector ff_previous_velocity{0, 0, 0};

// Needs no square root and errs on the long side: x = 3000 and z = -4000 give 4000 + 1500 = 5500,
// where the true length is 5000. Widening before abs keeps the most negative int32_t valid.
int32_t horizontal_distance(const Vector& v) {
    const int64_t x = std::abs(int64_t{v.x}), z = std::abs(int64_t{v.z});
    return clamp_to_int(std::max(x, z) + std::min(x, z) / 2);
}

namespace {

constexpr int SURFACE_SOFT = 1;
constexpr int SURFACE_WATER = 2;
constexpr int32_t SHAPE_DEPTH_LIMIT = 1024;
constexpr int32_t SOFT_DEPTH_LIMIT = 2048;
constexpr int32_t WATER_DEPTH = 100;
constexpr int32_t BACK_FACE_ALLOWANCE = 5120;
constexpr int32_t STEEP_SPRING = 524287;

// a - b held to the 64-bit range (a spring deep in the ground moving fast).
int64_t wide_sub(int64_t a, __int128 b) {
    // The subtraction is done in 128 bits, so the comparison with the limits sees the true result
    // and not a wrapped one.
    const __int128 r = __int128{a} - b;
    return r > INT64_MAX ? INT64_MAX : r < INT64_MIN ? INT64_MIN : static_cast<int64_t>(r);
}

int64_t dot(const Vector& a, const Vector& b) {
    return int64_t{a.x} * b.x + int64_t{a.y} * b.y + int64_t{a.z} * b.z;
}

Vector add(const Vector& a, const Vector& b) {
    return {clamp_to_int(int64_t{a.x} + b.x), clamp_to_int(int64_t{a.y} + b.y), clamp_to_int(int64_t{a.z} + b.z)};
}

Vector sub(const Vector& a, const Vector& b) {
    return {clamp_to_int(int64_t{a.x} - b.x), clamp_to_int(int64_t{a.y} - b.y), clamp_to_int(int64_t{a.z} - b.z)};
}

// Collects the points in contact for one call. join does not check the array's bounds, so both
// loops that call it test count against EASYHELI_MAX_TOUCHING first. pivot holds a sum of local
// positions until resolve_contacts divides it by count.
struct Touching {
    EasyHeliData& w;
    int count = 0;
    Vector pivot{0, 0, 0};
    void join(ContactPoint* p) {
        w.touching[count] = p;
        pivot = count == 0 ? vec(p->position) : add(pivot, vec(p->position));
        ++count;
    }
};

// The buoyancy points in the water; true when any touches.
bool float_on_water(const FlightStep& step, EasyHeliData& w, const BaseData& at, const Matrix* matrix,
                    Touching& touching) {
    const int32_t water = step.water_height;
    if (step.terrain_class != SURFACE_WATER || int64_t{at.y} >= int64_t{water} + EASYHELI_NEAR_GROUND) return false;
    bool any = false;
    const Vector position{at.x, at.y, at.z};
    for (int i = 0; i < w.buoyancy_count && w.buoyancy_table != nullptr && touching.count < EASYHELI_MAX_TOUCHING; ++i) {
        BuoyancyPoint& b = w.buoyancy_table[i];
        // The float of a destroyed component gives no lift. A part outside the component range has
        // no damage level to look up, so its float keeps working.
        if (b.part >= 0 && b.part < HELI_COMPONENT_COUNT && step.levels[b.part] >= COMPONENT_DESTROYED) continue;
        // half_depth is a divisor below, so a zero must not get past here.
        if (b.half_depth <= 0) continue;
        const Vector world = add(position, to_world(vec(b.position), matrix));
        const int64_t top = int64_t{water} + b.half_depth;
        if (world.y >= top) continue;
        int64_t immersion = top - world.y;
        const int32_t contact_height = world.y > water ? water : world.y;
        // Lift grows over a band reaching half_depth above and below the surface, then stays at
        // its full value. With water at 0 and half_depth 500, a point at 200 is immersed by 300,
        // and one at -500 or deeper by 1000.
        if (int64_t{world.y} + b.half_depth < water) immersion = 2 * int64_t{b.half_depth};
        ContactPoint& c = b.work;
        const Vector point{world.x, contact_height, world.z};
        put(c.world_point, point);
        put(c.world_offset, sub(point, position));
        put(c.position, to_local(sub(point, position), matrix));
        c.last_depth = c.depth;
        // The immersed share of strength, doubled, is stored as a spring depth so that floats and
        // body points go through the same spring code. Strength 1000 immersed 300 of 1000 gives
        // 600.
        c.depth = clamp_to_int(b.strength * immersion / (2 * int64_t{b.half_depth}) * 2);
        c.stiffness = 1;
        put(c.normal, Vector{0, 4096, 0});
        // A break_limit of zero means unbreakable in the spring loop, so water cannot destroy a
        // component through a float.
        c.part = c.state = c.break_limit = c.component = 0;
        touching.join(&c);
        any = true;
    }
    return any;
}

}  // namespace

int resolve_contacts(FlightStep& step, EasyHeliData& w, int32_t step_ms, int test) {
    MobileData* mp = mobile_data(step.id);
    // Leaves before contact_count is reset, so after this early return the count of the previous
    // call still stands.
    if (mp == nullptr || w.params == nullptr || mp->world.orientation == nullptr) return 0;
    MobileData& m = *mp;
    const EasyHeliParams& p = *w.params;
    const Matrix* matrix = m.world.orientation;
    const BaseData& at = m.world.base;
    const Vector position{at.x, at.y, at.z};
    const int cls = step.terrain_class;
    // dt is a divisor in the spring code, so a step of zero or less counts as one millisecond.
    const int32_t dt = std::max(step_ms, 1);
    w.contact_count = 0;
    w.object_contacts = 0;
    Touching touching{w};

    // Water.
    const bool floating = float_on_water(step, w, at, matrix, touching);
    // One splash is played per entry into the water: it disarms itself here and is armed again by
    // a call that finds no float touching.
    if (floating) {
        // The test pass only asks; the committed steps that follow it splash.
        if (w.splash_armed && !test) {
            play_object_sound(step.id, get_sound_sample("splash.wav"), 0, sfx_master_volume, 4, nullptr);
            w.splash_armed = 0;
        }
        if (test) return 1;
    } else {
        w.splash_armed = 1;
    }

    // The body's points against the ground, its shapes and the buildings.
    if (w.active_points != nullptr) {
        // The list is circular and its head carries no point, so the walk ends on coming back to
        // the head.
        for (ListNode* node = w.active_points->next; node != w.active_points; node = node->next) {
            if (touching.count >= EASYHELI_MAX_TOUCHING) break;
            ContactPoint* c = reinterpret_cast<ContactPoint*>(node->item);
            const Vector offset = to_world(vec(c->position), matrix);
            const Vector world_point = add(position, offset);
            const Vector direction = vec(c->direction);
            put(c->world_offset, offset);
            put(c->world_point, world_point);
            int64_t depth = 0;
            Vector normal{0, 0, 0};
            // The rays below start at the contact point and run back towards the helicopter's
            // origin, so a surface the point has pushed through lies along them.
            Vector toward_centre{-offset.x, -offset.y, -offset.z};
            vector_normalise(toward_centre);
            // Terrain is left out when the helicopter is high up or carried by its floats. The
            // collision list below is tested in either case.
            if (step.height_above_ground < EASYHELI_NEAR_GROUND && !floating) {
                TerrainNormal n{};
                const int32_t h = get_terrain_height_normal(world_point.x, world_point.z, 1, &n);
                if (h != NO_HEIGHT && h > world_point.y) {
                    // The vertical gap times the normal's upward part gives the depth square to
                    // the slope: 1000 below ground with n.y = 2048 is a depth of 500.
                    depth = std::max<int64_t>(((int64_t{h} - world_point.y) * n.y) >> 12, 0);
                    if (depth != 0) {
                        if (test) return 1;
                        normal = {n.x, n.y, n.z};
                        // Ground under water pushes with one fixed depth however far the point has
                        // sunk, which also keeps this case out of the ground shape test below.
                        if (cls == SURFACE_WATER) depth = WATER_DEPTH;
                        if (cls == SURFACE_SOFT) depth = std::min<int64_t>(depth, SOFT_DEPTH_LIMIT);
                        // A deep reading may come from the plain terrain height, so the ground
                        // shape gets a chance to give a smaller one. It replaces depth and normal
                        // only when its own depth is positive and shallower.
                        if (depth > SHAPE_DEPTH_LIMIT && cls != SURFACE_SOFT && step.ground_shape != 0) {
                            Vector hit{}, m_normal{};
                            const int32_t t = ray_test_element(reinterpret_cast<ViewElement*>(step.ground_shape),
                                                               world_point, toward_centre, CONTACT_RAY_LENGTH, hit,
                                                               &m_normal, 0);
                            if (t < c->reach) {
                                // The ray distance is scaled by how far the surface normal agrees
                                // with the point's own direction: a distance of 800 with a dot
                                // product worth 2048 gives 400.
                                const int64_t d2 = (std::abs(int64_t{t}) * (dot(m_normal, direction) >> 12)) >> 12;
                                if (d2 > 0 && d2 < depth) {
                                    depth = d2;
                                    normal = m_normal;
                                }
                            }
                        }
                    }
                }
            }
            if (step.collision_list != nullptr) {
                for (ViewElement* element : *step.collision_list) {
                    Vector hit{}, m_normal{};
                    int64_t t = ray_test_element(element, world_point, toward_centre, CONTACT_RAY_LENGTH, hit,
                                                 &m_normal, 0);
                    if (t >= c->reach) continue;
                    // A hit slightly behind the start counts with its distance made positive, so
                    // -300 becomes 300. At -5120 or beyond it becomes 0, which yields no depth.
                    if (t < 0) t = t > -BACK_FACE_ALLOWANCE ? -t : 0;
                    const int64_t d3 = std::max<int64_t>((t * (dot(m_normal, direction) >> 12)) >> 12, 0);
                    // The deepest surface wins, terrain included. object_contacts counts how often
                    // an element took the lead, not how many touch: from no terrain contact,
                    // depths 50, 30 and 80 count 2.
                    if (d3 > depth) {
                        if (test) return 1;
                        depth = d3;
                        normal = m_normal;
                        ++w.object_contacts;
                    }
                }
            }
            if (depth > 0) {
                // The old depth must be saved before it is overwritten, since the springs work out
                // the rebound rate from the pair.
                c->last_depth = c->depth;
                c->depth = clamp_to_int(depth);
                put(c->normal, normal);
                touching.join(c);
            } else {
                // Clearing the depth makes the next touch start from zero, so it reads as sinking
                // in and not as a rebound.
                c->depth = 0;
            }
        }
    }

    if (floating && step.id == player_helicopter()) send2(get_chasecam(), easyheli_messages.camera_change_mode, 1);
    w.contact_count = touching.count;
    if (touching.count == 0) return 0;

    // The springs.
    const Vector move = to_world(Vector{clamp_to_int(int64_t{step.body_velocity.x} * dt * 4),
                                        clamp_to_int(int64_t{step.body_velocity.y} * dt),
                                        clamp_to_int(int64_t{step.body_velocity.z} * dt)},
                                 matrix);
    // The early return above guarantees a count of at least one for these divisions.
    put(w.pivot, Vector{touching.pivot.x / touching.count, touching.pivot.y / touching.count,
                        touching.pivot.z / touching.count});
    for (int i = 0; i < touching.count; ++i) {
        ContactPoint& c = *w.touching[i];
        int64_t k = int64_t{c.stiffness} * dt * c.depth;
        // Soft ground ignores the point's own stiffness and uses a quarter of dt times depth: dt
        // 10 and depth 100 give 250, against 1000 on hard ground with stiffness 1.
        if (cls == SURFACE_SOFT) k = (int64_t{2} * dt * c.depth) >> 3;
        // The rate is positive while a point is coming out. Above 24 the spring is weakened in
        // proportion, which takes energy out of the bounce: from depth 200 to 100 in 10 ms the
        // rate is 160, leaving 24/160 of k.
        const int64_t rate = (int64_t{c.last_depth} - c.depth) * 16 / dt;
        if (rate > 24) k = k * 24 / rate;
        int64_t force[3];
        const int32_t* n = c.normal;
        // For a large k the shift comes before the multiplication to keep the product small, at
        // the cost of k's low 12 bits: 524287 against a normal of 4096 gives 520192.
        for (int a = 0; a < 3; ++a) force[a] = k >= STEEP_SPRING ? (k >> 12) * n[a] : (n[a] * k) >> 12;
        if (k != 0) {
            const int32_t mv[3] = {move.x, move.y, move.z};
            // Damping grows with the spring itself: a movement of 4096 along an axis takes off the
            // whole of k there, while sinking adds to the push. move counts the body's x velocity
            // four times, so slip along x is braked hardest.
            for (int a = 0; a < 3; ++a) force[a] = wide_sub(force[a], (__int128{k} * mv[a]) >> 12);
            Vector f{clamp_to_int(force[0]), clamp_to_int(force[1]), clamp_to_int(force[2])};
            const int32_t load = approx_length_3d(f);
            c.impact = load / dt;
            // Load is measured on the full force, before the reduction for far points below, so
            // breaking, debris and sound do not depend on where the point sits.
            const bool broken = c.break_limit != 0 && load > c.break_limit;
            // Within the settling time nothing is destroyed, although broken still leads to debris
            // and the level 3 message.
            if (broken && mission_clock > EASYHELI_SETTLE_TIME) destroy_component(step.id, c.component);
            if (load > CONTACT_DEBRIS_LOAD || broken) {
                if (w.debris_count++ < CONTACT_DEBRIS_THROWS) {
                    const Vector at{c.world_point[0], c.world_point[1], c.world_point[2]};
                    // By name from the cache: a helicopter loaded from a save is placed
                    // without a placing, and the cache is freed between missions.
                    throw_shatter_pieces(&at, matrix, load >> 2, load_shatter_file("ground.sha"));
                }
            }
            if (cls != SURFACE_WATER) {
                // Breaking outranks load. An unbroken load of 35000 throws debris yet sends only
                // level 1, as 40000 is needed for level 2.
                const int32_t level = broken ? 3 : load > CONTACT_HARD_LOAD ? 2 : load > CONTACT_SOFT_LOAD ? 1 : 0;
                if (level != 0) send2(step.id, easyheli_messages.do_splatter, level);
            }
            // Far points would turn the helicopter violently through their long lever arm, so
            // beyond 1024 the force shrinks as the arm grows: at a spread of 4096 a quarter is
            // left.
            const int32_t spread = horizontal_distance(vec(c.world_offset));
            if (spread > 1024)
                f = {clamp_to_int(int64_t{f.x} * 1024 / spread), clamp_to_int(int64_t{f.y} * 1024 / spread),
                     clamp_to_int(int64_t{f.z} * 1024 / spread)};
            // velocity is summed in world axes, while the torque below needs the force turned into
            // the body's axes, because positions and centre of mass are given there.
            w.velocity[0] += static_cast<float>(f.x) * w.force_scale;
            w.velocity[1] += static_cast<float>(f.y) * w.force_scale;
            w.velocity[2] += static_cast<float>(f.z) * w.force_scale;
            const Vector local = to_local(f, matrix);
            Vector torque{};
            vector_cross(local, sub(vec(c.position), vec(p.centre_of_mass)), torque);
            const float turns[3] = {static_cast<float>(torque.x), static_cast<float>(torque.y),
                                    static_cast<float>(torque.z)};
            for (int a = 0; a < 3; ++a) {
                const float d = turns[a] * p.bounce_torque;
                // A torque against the present rotation counts double, so contact calms spin more
                // readily than it builds it. With a rate of 0.5, a change of -0.1 is applied as
                // -0.2. Each point sees the rates already altered by the points before it.
                w.rates[a] += d * w.rates[a] < 0.0f ? 2.0f * d : d;
            }
            put(c.force, f);
        } else {
            // k can round down to zero, as on soft ground with dt 1 and depth 3, where 6 >> 3 is
            // 0. This then clears the force left by an earlier step.
            put(c.force, Vector{clamp_to_int(force[0]), clamp_to_int(force[1]), clamp_to_int(force[2])});
        }
    }
    return touching.count;
}

intptr_t easyheli_accept_blast(int32_t id, const BlastOffer* offer) {
    EasyHeliData* w = easyheli_data(id);
    if (w == nullptr || offer == nullptr) return 0;
    // Works on a copy, because the untouched offer is passed on in the message below.
    Vector v = offer->to_centre;
    vector_normalise(v);
    const int64_t force = offer->force;
    const int32_t unit[3] = {v.x, v.y, v.z};
    // to_centre points at the blast, so subtracting pushes away from it. Pushes add up until
    // consumed: a unit component of 4096 with force 10 changes the sum by -160.
    for (int i = 0; i < 3; ++i) w->blast_push[i] = clamp_to_int(w->blast_push[i] - ((unit[i] * force) >> 8));
    send2(id, easyheli_messages.special_accept_blast, reinterpret_cast<intptr_t>(offer));
    return 0;
}

ForceFeedbackForces compute_ff_forces(int32_t id, int32_t frame_milliseconds) {
    ForceFeedbackForces f{7500, 0, 0, 0};
    HeliHost host{};
    MobileData* m = mobile_data(id);
    if (m == nullptr || !read_heli_host(id, host)) return ForceFeedbackForces{};
    // An engine level of 6000 gives a spring of 5000, and 3000 gives 2500. Losing the main rotor
    // then zeroes both spring and damper.
    f.spring = static_cast<int32_t>(int64_t{host.engine_level} * 5000 / 6000);
    if (host.levels[COMPONENT_MAIN_ROTOR] >= COMPONENT_DESTROYED) f.damper = f.spring = 0;
    const int64_t ms = std::max(frame_milliseconds, 1);
    const Vector velocity{m->words[MOBILE_VELOCITY_WORD], m->words[MOBILE_VELOCITY_WORD + 1],
                          m->words[MOBILE_VELOCITY_WORD + 2]};
    // Wide: a crash changes the velocity by more than 32 bits allow here.
    const int64_t accel[3] = {(int64_t{velocity.x} - ff_previous_velocity.x) * 500000 / ms,
                              (int64_t{velocity.y} - ff_previous_velocity.y) * 500000 / ms,
                              (int64_t{velocity.z} - ff_previous_velocity.z) * 500000 / ms};
    // One value serves every id, so calls should follow a single helicopter frame by frame;
    // otherwise the difference mixes two unrelated velocities.
    ff_previous_velocity = velocity;
    int64_t local[3] = {0, 0, 0};
    if (const Matrix* o = m->world.orientation; o != nullptr) {
        for (int r = 0; r < 3; ++r)
            local[r] = static_cast<int64_t>((__int128{accel[0]} * o->m[r * 3] + __int128{accel[1]} * o->m[r * 3 + 1] +
                                             __int128{accel[2]} * o->m[r * 3 + 2]) >> 12);
    }
    const int64_t x = local[0], z = local[2];
    const int64_t ax = std::abs(x), az = std::abs(z);
    // Length without a square root, the larger part plus a quarter of the smaller: 4000 and 2000
    // give 4500. The vertical part plays no role.
    const int64_t magnitude = x != 0 && az < ax ? ax + az / 4 : az + ax / 4;
    f.magnitude = static_cast<int32_t>(std::min<int64_t>(magnitude, 10000));
    // Converts an angle of about 182 units per degree to hundredths of a degree and turns it by
    // half a circle: 16384 becomes 9002, then 27002.
    int64_t direction = int64_t{atan2_angle(-x, -z)} * 100 / 182 + 18000;
    direction %= 36000;
    // The remainder keeps the sign of its operand, and rounding can dip just below zero: -32768
    // gives -18004, then -4, which is brought round to 35996.
    if (direction < 0) direction += 36000;
    f.direction = static_cast<int32_t>(direction);
    return f;
}

void easyheli_splatter(int32_t id, int32_t level) {
    if (mission_clock <= EASYHELI_SETTLE_TIME) return;
    EasyHeliData* w = easyheli_data(id);
    if (w == nullptr) return;
    // While a sound still plays, only a harder impact may replace it, so steady scraping does not
    // restart it every step. Once it has ended any level is accepted, whatever crunch_level says.
    const bool stopped = w->crunch_sound == nullptr || w->crunch_sound->instance == 0 ||
                         !sstage_inst_exists(w->crunch_sound->instance);
    if (!stopped && level <= w->crunch_level) return;
    const char* name = level == 3 ? "hithard.wav" : level == 2 ? "hitsoft.wav" : "land1.wav";
    ObjectSound* sound = set_object_sound(w->crunch_sound, id, get_sound_sample(name), SSTAGE_NOT_OWNER,
                                          sfx_master_volume, 4, nullptr, 0);
    // The old sound object is handed in for reuse and kept if no new one comes back.
    if (sound != nullptr) w->crunch_sound = sound;
    if (w->crunch_sound != nullptr) send_sound_letter(w->crunch_sound);
    w->crunch_level = level;
}
