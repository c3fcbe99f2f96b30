// The engine's random numbers, object extents from shapes, and the distance
// operations between objects. Distances are approximate lengths (the largest
// component plus a quarter of each other, each quarter truncated), computed
// wide so that positions at opposite ends of the world cannot overflow.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "dunmoss/scene/shape_types.h"
#include "dunmoss/world/world.h"

// Supplies the world's arithmetic: random draws from one shared seed, an object's extents taken
// from its shape, and distances between objects or from a line. Positions are widened to 64 bits
// before they are subtracted, and results are saturated when they go back to 32 bits. The line
// search subtracts each object's stored radius, which set_object_extents fills in, so a shape's
// extents have to be set beforehand to count.
uint32_t random_seed = 0;

namespace {

constexpr uint32_t RANDOM_MULTIPLIER = 1664525u;
constexpr uint32_t RANDOM_INCREMENT = 1013904223u;

uint32_t next_random() {
    random_seed = random_seed * RANDOM_MULTIPLIER + RANDOM_INCREMENT;
    return random_seed;
}

int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

struct Wide {
    int64_t x, y, z;
};

// For (3000, -400, 1000) this gives 3000 + 250 + 100 = 3350, against a true length of about 3187.
int64_t approx_length(const Wide& v) {
    // Without a sort: it runs for every object of a hit test's lists.
    const int64_t a = std::llabs(v.x), b = std::llabs(v.y), c = std::llabs(v.z);
    const int64_t largest = std::max({a, b, c});
    const int64_t smallest = std::min({a, b, c});
    const int64_t middle = a + b + c - largest - smallest;
    return largest + middle / 4 + smallest / 4;
}

Wide position_of(const BaseData* data) { return {data->x, data->y, data->z}; }

Wide minus(const Wide& a, const Wide& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Vector narrow(const Wide& v) { return {saturate(v.x), saturate(v.y), saturate(v.z)}; }

const ShapeLOD* last_level(const ShapeLOD* shape) {
    while (shape->next != nullptr) shape = shape->next;
    return shape;
}

}  // namespace

int32_t random_int(int32_t n) {
    if (n == 0) return 0;
    // The low eight bits repeat in short cycles and are dropped; the 24 left mean that no result
    // exceeds 16777215, however large n is. From seed 0, random_int(100) gives 3960563 % 100 = 63.
    return static_cast<int32_t>((next_random() >> 8) % static_cast<uint32_t>(n));
}

int32_t random_percent() {
    for (;;) {
        const uint32_t value = (next_random() >> 8) & 0x7F;
        // Values 100 to 127 are drawn again, as folding them back would favour small numbers. From
        // seed 0 the first value is 115, so a second draw follows.
        if (value < 100) return static_cast<int32_t>(value);
    }
}

void set_object_extents(int32_t id) {
    WorldData* data = world_data(id);
    if (data == nullptr) return;
    data->radius = data->height_offset = data->half_width = 0;
    if (data->shape == nullptr) return;
    const ViewShape* geometry = last_level(data->shape)->geometry;
    if (geometry == nullptr) return;
    // A shift within 0 to 31 keeps the 64-bit products below from overflowing.
    const int s = std::clamp(geometry->shift, 0, 31);
    const Vector& lo = geometry->bounds_min;
    const Vector& hi = geometry->bounds_max;
    const int64_t middle_y = (int64_t{lo.y} + hi.y) / 2;
    // The farthest reach from the shape's origin along x or z, not half the box: x from -30 to 50
    // and z from -60 to 20 give 60, which a shift of 2 makes 240.
    const int64_t half_width = std::max({int64_t{hi.x}, -int64_t{lo.x}, int64_t{hi.z}, -int64_t{lo.z}});
    data->radius = saturate(int64_t{geometry->radius} * (int64_t{1} << s));
    data->height_offset = saturate(middle_y * (int64_t{1} << s));
    data->half_width = saturate(half_width * (int64_t{1} << s));
}

int32_t object_delta_distance(int32_t a, int32_t b, Vector* out) {
    const BaseData* from = base_data(a);
    const BaseData* to = base_data(b);
    if (from == nullptr || to == nullptr) {
        if (out != nullptr) *out = Vector{0, 0, 0};
        return 0;
    }
    const Wide delta = minus(position_of(to), position_of(from));
    if (out != nullptr) *out = narrow(delta);
    return saturate(approx_length(delta));
}

namespace {

struct RayTest {
    Wide origin;
    Wide direction;  // length 1024
    int64_t range;
};

// The closest point of the line to `target` and the distance to it less the
// object's radius (at least 0).
int64_t distance_to_ray(const RayTest& ray, const Wide& target, int32_t radius, Wide* closest) {
    const Wide d = minus(target, ray.origin);
    // The direction is 1024 long, so the shift brings t back to world units; t is negative for
    // targets behind the origin. With direction (0, 0, 1024), offset (300, 0, 2000) and radius
    // 100, t is 2000, the rest is (300, 0, 0) and the result 200.
    const int64_t t = (ray.direction.x * d.x + ray.direction.y * d.y + ray.direction.z * d.z) >> 10;
    const Wide along{(ray.direction.x * t) >> 10, (ray.direction.y * t) >> 10, (ray.direction.z * t) >> 10};
    *closest = {ray.origin.x + along.x, ray.origin.y + along.y, ray.origin.z + along.z};
    return std::max<int64_t>(0, approx_length(minus(d, along)) - radius);
}

}  // namespace

int32_t nearest_object_to_ray(int32_t origin, int32_t skip, const Matrix* direction, const List* list,
                              int32_t range, int32_t limit, int32_t* distance, Vector* point) {
    int32_t best = 0;
    int64_t best_distance = INT32_MAX;
    Wide best_point{0, 0, 0};
    const BaseData* from = base_data(origin);
    if (from != nullptr && direction != nullptr && list != nullptr) {
        Vector unit{};
        vector_times_matrix(Vector{0, 0, 1024}, unit, direction);
        const RayTest ray{position_of(from), {unit.x, unit.y, unit.z}, range};
        for (const ListNode* node = list->next; node != list; node = node->next) {
            const auto id = static_cast<int32_t>(node->item);
            const WorldData* data = world_data(id);
            if (id == origin || id == skip || data == nullptr) continue;
            const Wide target = position_of(&data->base);
            // Range is measured to the object's position, without its radius. Testing it first
            // also bounds the products in distance_to_ray.
            if (approx_length(minus(target, ray.origin)) > ray.range) continue;
            Wide closest{};
            const int64_t d = distance_to_ray(ray, target, data->radius, &closest);
            // Both tests are strict: of equally near objects the first in the list wins, and a
            // limit of 0 finds none.
            if (d < limit && d < best_distance) {
                best = id;
                best_distance = d;
                best_point = closest;
            }
        }
    }
    if (distance != nullptr) *distance = best == 0 ? INT32_MAX : static_cast<int32_t>(best_distance);
    // With no object found, the caller's point keeps its old content.
    if (point != nullptr && best != 0) *point = narrow(best_point);
    return best;
}
