// Line of sight and cone tests.
#include "sim/ai/los.h"

#include <algorithm>
#include <cstdlib>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/scene/ray.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/world.h"
#include "sim/ai/threat.h"
#include "sim/environment/time_of_day.h"
#include "sim/objects/common.h"
#include "sim/terrain/terrain.h"

// Answers whether one object can see another. Cone tests turn an offset into the frame of a matrix
// and measure its angle from the z axis; line tests sample the terrain in steps or cast rays
// through the view. new_los joins the two: it picks the nearest object in a narrow cone, then asks
// los_clear about that one. los_clear casts ray after ray, and judge_hit decides after each
// whether to go on. Coordinate differences are taken in 64 bits, because two 32-bit positions can
// lie further apart than 32 bits can hold.
LineOfSightTest line_of_sight_slot = terrain_line_of_sight;
int32_t los_debug_switch = 0;

namespace {

constexpr int32_t NEW_LOS_ANGLE = 364;        // 2 degrees
constexpr int32_t NEW_LOS_RANGE = 3072000;    // 3000 m
constexpr int32_t NEW_LOS_SIGHT = 8192000;    // 8000 m in full daylight
constexpr int32_t STEP_PAST_HIT = 4096;       // a ray goes on 4 m past what it passed
constexpr int32_t OBJECTS_SEEN_THROUGH = 4;   // the fifth object blocks
constexpr int32_t COARSE_STEP = 102400;       // 100 m
constexpr int32_t FINE_STEP = 10240;          // 10 m

// Longest side plus a quarter of the other two, which avoids a square root. It can err either way:
// 4, 3, 0 gives 4.75 in place of 5, and 4, 1, 0 gives 4.25 in place of about 4.12 (before integer
// rounding).
int64_t approx_3d(int64_t x, int64_t y, int64_t z) {
    x = std::llabs(x), y = std::llabs(y), z = std::llabs(z);
    const int64_t most = std::max({x, y, z});
    return most + (x + y + z - most) / 4;
}

Vector position_of(const BaseData& b) { return Vector{b.x, b.y, b.z}; }

// An object may point at an orientation held elsewhere; without one, the matrix inside its own
// WorldData applies.
const Matrix* matrix_of(const WorldData& w) { return w.orientation != nullptr ? w.orientation : &w.matrix; }

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Below the ground, or nowhere on the terrain.
bool at_or_below_ground(const Vector& p) {
    // A point without a terrain height counts as above the ground, so a ray that leaves the
    // terrain goes on. terrain_blocks_los treats the same case as ground at 0.
    const int32_t ground = get_terrain_height(p.x, p.z);
    return ground != NO_HEIGHT && p.y <= ground;
}

// What one pass of the ray found: -1 go on from `hit`, else the answer.
int32_t judge_hit(int32_t own, int32_t target, const ViewElement* element, const Vector& position, const Vector& hit,
                  int64_t d, int32_t mode, int& objects) {
    // No hit at all means the way is clear, just as reaching the target does.
    if (element == nullptr || element->owner == target) return 1;
    // A view element that belongs to no object blocks at once. As this comes before the comparison
    // with own, a caller that passes own as 0 never gets to the own-shape test below.
    if (element->owner == 0) return 0;
    if (++objects > OBJECTS_SEEN_THROUGH) return 0;
    const int64_t l = approx_3d(int64_t{hit.x} - position.x, int64_t{hit.y} - position.y, int64_t{hit.z} - position.z);
    if (l > d) return 1;
    if (element->owner != own) return -1;
    const WorldData* self = world_data(own);
    const WorldData* other = world_data(target);
    // A hit on the own shape within 1 m blocks. This also keeps l, and with the radius test the
    // whole divisor below, from being zero.
    if (l < 1024 || self == nullptr || other == nullptr || other->radius == 0) return 0;
    // Own radius x 4 x d takes more than 32 bits at a few kilometres.
    int64_t ratio = int64_t{self->radius} * 4 * d / (l * other->radius);
    // Weighs how large the own shape looks against the target. Own radius 2048, target radius
    // 4096, hit at 2048 and target at 8192 give a ratio of 8, which blocks; mode 1 makes it 2, and
    // the ray goes on.
    if (mode == 1) ratio /= 4;
    return ratio > 4 ? 0 : -1;
}

}  // namespace

int32_t in_view_cone(const Vector& owner, const Vector& point, const Matrix* matrix, int32_t angle, int32_t range) {
    if (matrix == nullptr) return 0;
    // The shift by 7 gives 1/8 m steps and brings even the widest difference back into 32 bits
    // before the matrix product. The range test multiplies by 128 to return to world units.
    const Vector offset{static_cast<int32_t>((int64_t{point.x} - owner.x) >> 7),
                        static_cast<int32_t>((int64_t{point.y} - owner.y) >> 7),
                        static_cast<int32_t>((int64_t{point.z} - owner.z) >> 7)};
    if (approx_3d(offset.x, offset.y, offset.z) * 128 >= range) return 0;
    Vector local{};
    matrix_times_vector(offset, local, matrix);
    const int64_t ax = std::llabs(int64_t{local.x}), ay = std::llabs(int64_t{local.y});
    const int64_t s = std::max(ax, ay) + std::min(ax, ay) / 4;
    const int32_t off_axis = atan2_angle(s, local.z);
    // The second half widens the cone by half the angle: with 364 an object passes up to 545,
    // about 3 degrees off the axis.
    return off_axis < angle || std::llabs(int64_t{off_axis} - angle) < angle / 2 ? 1 : 0;
}

int32_t nearest_in_view_cone(const Vector& position, int32_t own, const Matrix* matrix, int32_t angle,
                             const List* objects, int32_t range) {
    if (objects == nullptr) return 0;
    int32_t best = 0;
    int64_t nearest = INT64_MAX;
    // The list is a ring whose head carries no object, so coming back to the head ends the walk.
    // Ids that no longer have base data are passed over, and on equal distance the earlier entry
    // stays.
    for (const ListNode* n = objects->next; n != objects; n = n->next) {
        const auto id = static_cast<int32_t>(n->item);
        const BaseData* b = base_data(id);
        if (id == own || b == nullptr) continue;
        if (!in_view_cone(position, position_of(*b), matrix, angle, range)) continue;
        const int64_t d = approx_3d(int64_t{b->x} - position.x, int64_t{b->y} - position.y, int64_t{b->z} - position.z);
        if (d < nearest) nearest = d, best = id;
    }
    return best;
}

int32_t new_los(const int32_t* position, const Matrix* matrix, int32_t own) {
    if (los_debug_switch || position == nullptr) return 0;
    const int32_t side = get_side(own);
    // Sides 1 and 2 each look through the other's list; a unit of another side finds nothing.
    const List* list = side == 2 ? get_threat_side1_list() : side == 1 ? get_threat_side2_list() : nullptr;
    if (list == nullptr) return 0;
    const Vector at{position[0], position[1], position[2]};
    const int32_t found = nearest_in_view_cone(at, own, matrix, NEW_LOS_ANGLE, list, NEW_LOS_RANGE);
    if (found == 0) return 0;
    // Light level 256 gives the full 8000 m. At 96 the sight is 3072000, equal to the cone's
    // range, so below that level darkness becomes the tighter limit.
    const int32_t sight = clamp32(int64_t{tod.light_level} * NEW_LOS_SIGHT / 256);
    // Only the nearest candidate is tried. If it is hidden the answer is 0, even when a farther
    // object in the cone could be seen.
    return los_clear(0, position, found, sight, 0) == 1 ? found : 0;
}

int32_t relative_bearing_to(int32_t object, const Vector& point, const Matrix* matrix) {
    const BaseData* b = base_data(object);
    // Missing data gives 0, which is also the bearing of a point dead ahead, so a caller that must
    // tell them apart has to check the object first.
    if (b == nullptr || matrix == nullptr) return 0;
    const Vector offset{static_cast<int32_t>((int64_t{point.x} - b->x) >> 7),
                        static_cast<int32_t>((int64_t{point.y} - b->y) >> 7),
                        static_cast<int32_t>((int64_t{point.z} - b->z) >> 7)};
    Vector local{};
    matrix_times_vector(offset, local, matrix);
    return atan2_angle(local.x, local.z);
}

int32_t heading_to(int32_t object, const Vector& point) {
    const BaseData* b = base_data(object);
    if (b == nullptr) return 0;
    // The angle is measured in the world's x-z plane from the z axis towards x, without regard to
    // the object's own heading.
    return atan2_angle((int64_t{point.x} - b->x) >> 7, (int64_t{point.z} - b->z) >> 7);
}

void get_relative_pos(int32_t observer, int32_t target, Vector* out) {
    const WorldData* a = observer != 0 ? world_data(observer) : nullptr;
    const BaseData* b = target != 0 ? base_data(target) : nullptr;
    if (a == nullptr || b == nullptr || out == nullptr) return;
    const Vector offset{static_cast<int32_t>((int64_t{b->x} - a->base.x) >> 7),
                        static_cast<int32_t>((int64_t{b->y} - a->base.y) >> 7),
                        static_cast<int32_t>((int64_t{b->z} - a->base.z) >> 7)};
    matrix_times_vector(offset, *out, matrix_of(*a));
}

int32_t terrain_blocks_los(const Vector& from, const Vector& to, int32_t enable, Vector* out) {
    if (!enable) return 0;
    Vector local{};
    Vector& point = out != nullptr ? *out : local;
    point = from;
    const int64_t dx = int64_t{to.x} - from.x, dy = int64_t{to.y} - from.y, dz = int64_t{to.z} - from.z;
    const int64_t len = approx_3d(dx, dy, dz);
    if (len == 0) return 0;
    // Samples are 100 m apart and the remainder is not tested: a length of 256000 gives two, at
    // 100 m and 200 m, and a line under 100 m gives none and counts as clear.
    const int64_t steps = len / COARSE_STEP;
    for (int64_t i = 1; i <= steps; ++i) {
        // Each sample is worked out from the start, not from the one before, so rounding errors do
        // not add up along a long line.
        point = Vector{clamp32(from.x + dx * COARSE_STEP * i / len), clamp32(from.y + dy * COARSE_STEP * i / len),
                       clamp32(from.z + dz * COARSE_STEP * i / len)};
        int32_t ground = get_terrain_height(point.x, point.z);
        if (ground == NO_HEIGHT) ground = 0;
        if (point.y < ground) return 1;
    }
    return 0;
}

void ray_ground_hit(const Vector& start, const Vector& direction, Vector* out, int32_t range) {
    if (out == nullptr) return;
    *out = start;
    const int64_t len = approx_3d(direction.x, direction.y, direction.z);
    if (len == 0) return;  // no direction: the start is the answer
    // Dividing by the direction's own length cancels its scale, so the caller need not normalise
    // it.
    const auto step_of = [&](int64_t size) {
        return Vector{clamp32(direction.x * size / len), clamp32(direction.y * size / len),
                      clamp32(direction.z * size / len)};
    };
    const auto advance = [](Vector& p, const Vector& s, int sign) {
        p = Vector{clamp32(int64_t{p.x} + sign * int64_t{s.x}), clamp32(int64_t{p.y} + sign * int64_t{s.y}),
                   clamp32(int64_t{p.z} + sign * int64_t{s.z})};
    };
    const Vector coarse = step_of(COARSE_STEP);
    const Vector fine = step_of(FINE_STEP);
    Vector p = start;
    bool ground = false;
    for (int32_t i = 0, n = range / COARSE_STEP;; ++i) {
        // The coarse pass looks for the first 100 m sample at or below the ground. When the range
        // runs out, the last sample is written to the out point instead.
        if (at_or_below_ground(p)) {
            ground = true;
            break;
        }
        if (i >= n) break;
        advance(p, coarse, 1);
    }
    if (ground) {
        // The ground was crossed somewhere since the previous sample, so the search backs up one
        // coarse step and walks on by 10 m. Ground first met at 300 m is searched again from 200
        // m.
        advance(p, coarse, -1);
        for (int32_t i = 0, n = range / FINE_STEP; i < n && !at_or_below_ground(p); ++i) advance(p, fine, 1);
    }
    *out = p;
}

int32_t los_clear(int32_t own, const int32_t* position, int32_t target, int32_t range, int32_t mode) {
    const BaseData* t = base_data(target);
    if (position == nullptr || t == nullptr) return 0;
    const Vector from{position[0], position[1], position[2]};
    const int64_t d = approx_3d(int64_t{t->x} - from.x, int64_t{t->y} - from.y, int64_t{t->z} - from.z);
    if (d > range) return 0;
    const int32_t ground = get_terrain_height(from.x, from.z);
    // A viewpoint under the ground or off the terrain sees nothing. This comes before the
    // zero-distance answer, so it holds even at the target's own position.
    if (ground == NO_HEIGHT || ground > from.y) return 0;
    if (d <= 0) return 1;
    Vector direction{clamp32(int64_t{t->x} - from.x), clamp32(int64_t{t->y} - from.y), clamp32(int64_t{t->z} - from.z)};
    vector_normalise(direction);
    Vector start = from;
    int64_t remaining = d;
    int objects = 0;
    // The loop ends after at most five rays, since judge_hit goes on past no more than four
    // objects.
    for (;;) {
        Vector hit{};
        const ViewElement* element = ray_test_view(start, direction, clamp32(remaining), hit, nullptr);
        const int32_t answer = judge_hit(own, target, element, from, hit, d, mode, objects);
        if (answer >= 0) return answer;
        // The next ray starts one direction vector past the hit, so that it does not strike the
        // same surface again.
        start = Vector{clamp32(int64_t{hit.x} + direction.x), clamp32(int64_t{hit.y} + direction.y),
                       clamp32(int64_t{hit.z} + direction.z)};
        // Measured from the first position, not from the moved start. With d = 102400 and a hit at
        // 40960, 102400 - 40960 - 4096 = 57344 is left to search.
        remaining = d - approx_3d(int64_t{hit.x} - from.x, int64_t{hit.y} - from.y, int64_t{hit.z} - from.z) -
                    STEP_PAST_HIT;
        if (remaining <= 0) return 1;
    }
}

int32_t los_check(int32_t observer, int32_t target, int32_t range, int32_t mode) {
    const BaseData* b = base_data(observer);
    if (b == nullptr) return 0;
    // In mode 0 a light level of 128 halves the reach, so 2000 m becomes 1000 m; other modes keep
    // the full range. The ray starts inside the observer, which is why its id goes along for the
    // own-shape test.
    const int32_t reach = mode == 0 ? clamp32(int64_t{range} * tod.light_level / 256) : range;
    const int32_t at[3] = {b->x, b->y, b->z};
    return los_clear(observer, at, target, reach, mode);
}
