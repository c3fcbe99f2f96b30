// Projectile hits and blasts: the hit test along the frame's path (the ray
// follows the velocity, through every block the path touches), the ground
// test, the blast's offer to every object around it, and Weapon.kill.
#include "sim/weapons/weapon_hits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <cstdlib>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/ai/threat.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/explosion.h"
#include "sim/weapons/weapon.h"

// Each frame check_weapons_collisions gathers the objects near a projectile's step, lets
// nearest_on_lists pick the one closest to its ray, and asks that object to confirm. A confirmed
// hit goes to strike; otherwise the ground is tested. strike moves the projectile to the hit point
// before sending kill, so that weapon_kill centres the blast there, and blast_damage offers it to
// the objects around. The plain and the packed scan must give equal answers, so a change to the
// sums of one has to be made in the other.
const BlastRow blast_table[BLAST_ROWS] = {
    {"No blast", 0, 0, 0, 0, 0, 0, 0},
    {"rocket blast", 3072, 20480, 20, 1, 46080, 3000, 51200},
    {"shell blast", 5120, 20480, 15, 2, 46080, 3000, 51200},
    {"hell blast", 3072, 15360, 15, 1, 35840, 2000, 40960},
    {"tiny_blast", 2048, 10240, 8, 1, 15360, 500, 15360},
    {"small_blast", 2048, 15360, 10, 2, 30720, 2000, 40960},
    {"blet_blast", 1024, 12288, 12, 1, 30720, 1500, 30720},
    {"bomb_blast", 10240, 61440, 50, 1, 92160, 5000, 92160},
    {"ltsam_blast", 5120, 20480, 10, 1, 24576, 3500, 25600},
    {"hvysam_blast", 10240, 40960, 20, 1, 46080, 4000, 51200},
    {"arty_blast", 8192, 40960, 25, 2, 61440, 4000, 71680},
};

namespace {

constexpr int32_t DEFAULT_HIT_RADIUS = 1024;
constexpr int32_t GROUND_BURST_KIND = 2;
constexpr int32_t GROUND_BURST_FRAME = 5;  // cs per frame
constexpr float HIT_EXPLOSION_SIZE = 1.0f;
constexpr float GROUND_EXPLOSION_SIZE = 2.0f;

// Sums are made in 64 bits and brought back here, so a value too large stops at the limit instead
// of wrapping to the other sign: 3000000000 becomes 2147483647.
int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Sorts the sizes of the components and adds a quarter of the two smaller ones to the largest,
// each quarter cut to a whole number by itself. (3000, 4000, 0) gives 4000 + 750 + 0 = 4750, where
// the true length is 5000. The result is never below the largest component.
int64_t approx3(int64_t x, int64_t y, int64_t z) {
    int64_t d[3] = {std::llabs(x), std::llabs(y), std::llabs(z)};
    std::sort(d, d + 3);
    return d[2] + d[1] / 4 + d[0] / 4;
}

Vector position_of(const WeaponData& data) {
    const BaseData& b = data.amobile.mobile.world.base;
    return Vector{b.x, b.y, b.z};
}

// The direction the frame's path runs: the velocity, or the orientation's
// forward axis when the projectile stands still.
Vector path_direction(const WeaponData& data) {
    const int32_t* v = data.amobile.mobile.words + WEAPON_VELOCITY_WORD;
    if (v[0] != 0 || v[1] != 0 || v[2] != 0) return Vector{v[0], v[1], v[2]};
    const Matrix* m = data.amobile.mobile.world.orientation;
    // Without a separate orientation the matrix kept in the object's own record serves; its third
    // row is the forward axis.
    if (m == nullptr) m = &data.amobile.mobile.world.matrix;
    return Vector{m->m[6], m->m[7], m->m[8]};
}

// The missile's own target, when its class keeps one.
int32_t missile_target(int32_t id) { return static_cast<int32_t>(send1(id, getsym("get_target"))); }

// Lets the two missile rows score although the object refused the hit. The winner must be the
// missile's own target, the ray's nearest point must lie within NEAR_MISS_REACH of it, and that
// point must be no further from the missile than one frame's travel plus its radius. With a travel
// of 3000 and a radius of 100, a point 3050 away stands and one 3200 away does not, which keeps a
// target still far ahead from being struck early.
bool near_miss_stands(int32_t id, const WeaponData& data, int32_t winner, const Vector& point, int64_t travel) {
    if (data.weapon_index != LASER_MISSILE_ROW && data.weapon_index != AIR_MISSILE_ROW) return false;
    if (winner == 0 || missile_target(id) != winner) return false;
    const BaseData* target = base_data(winner);
    if (target == nullptr) return false;
    const Vector at = position_of(data);
    return approx3(int64_t{point.x} - target->x, int64_t{point.y} - target->y, int64_t{point.z} - target->z) <=
               NEAR_MISS_REACH &&
           approx3(int64_t{at.x} - point.x, int64_t{at.y} - point.y, int64_t{at.z} - point.z) <=
               travel + data.amobile.mobile.world.radius;
}

void explode_at(const WeaponData& data, float size, int32_t kind, int32_t frame) {
    const Vector at = position_of(data);
    const int32_t position[3] = {at.x, at.y, at.z};
    new_explosion(position, nullptr, &size, kind, frame, 1);
}

// The hit's consequences: the projectile at the hit point, damage, the
// explosion and its end.
void strike(int32_t id, WeaponData& data, int32_t winner, const Vector& point) {
    // The position changes before anything is sent, because both the explosion below and the blast
    // made on kill read it from the object.
    BaseData& base = data.amobile.mobile.world.base;
    base.x = point.x;
    base.y = point.y;
    base.z = point.z;
    send3(winner, amobile_messages.take_damage, id, data.amobile.mobile.words[WEAPON_DAMAGE_WORD]);
    const WeaponRow* row = weapon_row(data.weapon_index);
    const int32_t blast = row != nullptr ? row->blast : 0;
    // A hit on the player's own helicopter shows no explosion unless the chase camera is watching.
    // Only the picture is dropped: damage has been sent already and the blast still follows from
    // kill, for TINY_BLAST too.
    const bool unseen = winner == player_helicopter() && !viewer_is_chasecam();
    if (!unseen && blast != 0 && blast != TINY_BLAST) explode_at(data, HIT_EXPLOSION_SIZE, 0, 0);
    send1(id, world_messages.kill);
}

void ground_test(int32_t id, WeaponData& data, int32_t dt) {
    BaseData& base = data.amobile.mobile.world.base;
    const int32_t g = get_terrain_height(base.x, base.z);
    // Where the terrain gives no height there is nothing to hit, and a projectile exactly at
    // ground level has not hit yet.
    if (g == NO_HEIGHT || base.y >= g) return;
    const int32_t* v = data.amobile.mobile.words + WEAPON_VELOCITY_WORD;
    // Both factors of the divisor are tested, as level flight or a frame of no length would divide
    // by zero; x and z then stay as they are.
    if (v[1] != 0 && dt != 0) {
        // Back along the path to the ground; 64 bits for fast projectiles.
        const __int128 rise = int64_t{g} - base.y;
        const __int128 across = int64_t{dt} * v[1];
        // Moves x by the share of the path that lies below ground. With the ground 60 above the
        // projectile, a velocity of (300, -30, 0) and dt 10, this is 60 * 300 * 10 / -300 = -600,
        // so x goes back by 600.
        base.x = saturate(static_cast<int64_t>(std::clamp<__int128>(base.x + rise * v[0] * dt / across, INT64_MIN, INT64_MAX)));
        base.z = saturate(static_cast<int64_t>(std::clamp<__int128>(base.z + rise * v[2] * dt / across, INT64_MIN, INT64_MAX)));
    }
    base.y = g;
    explode_at(data, GROUND_EXPLOSION_SIZE, GROUND_BURST_KIND, GROUND_BURST_FRAME);
    // No kill is sent from here: what becomes of the projectile is left to the receiver of
    // hit_ground, which finds it lying on the surface.
    send1(id, weapon_messages.hit_ground);
}

// Leaves out points outside the grid (a negative index) and blocks already noted, so that no
// block's list is scanned twice.
void add_block(std::vector<int32_t>& blocks, int32_t x, int32_t z) {
    const int32_t b = get_block_index(x, z);
    if (b >= 0 && std::find(blocks.begin(), blocks.end(), b) == blocks.end()) blocks.push_back(b);
}

}  // namespace

// Classes derived from Chasecam count as well. The answer is false while no such class exists or
// the viewer has no record.
bool viewer_is_chasecam() {
    const ClassRecord* chase = class_by_name("Chasecam");
    const ObjectRecord* record = object_record(viewer_object());
    if (chase == nullptr || record == nullptr || record->object_class == nullptr) return false;
    return record->object_class == chase || class_is_a(record->object_class, chase);
}

std::vector<List*> hit_candidate_lists(int32_t side, const Vector& from, const Vector& to) {
    int32_t selector = BLOCK_ALL;
    List* world = nullptr;
    switch (side) {
    case 0: selector = BLOCK_ALL; world = get_threat_all_list(); break;
    case 1: selector = BLOCK_SIDE2; world = get_threat_side2_list(); break;
    case 2: selector = BLOCK_SIDE1; world = get_threat_side1_list(); break;
    default: stop("error in check_weapons_collisions, no side for weapon");
    }
    std::vector<int32_t> blocks;
    // These are the corners of the rectangle the step spans: a step inside one block adds one
    // entry, one across a single border two, a diagonal one up to four. The arrival block goes
    // first, and since the scans keep the first of equal distances, this order can decide the
    // winner.
    add_block(blocks, to.x, to.z);
    add_block(blocks, from.x, from.z);
    add_block(blocks, from.x, to.z);
    add_block(blocks, to.x, from.z);
    std::vector<List*> lists;
    if (blocks.empty()) {
        if (world != nullptr) lists.push_back(world);
        return lists;
    }
    for (const int32_t b : blocks)
        if (List* list = get_objs_on_block(b, selector)) lists.push_back(list);
    return lists;
}

namespace {

// The engine's approximate length (largest component, a quarter of each
// other), inline: it runs for every object of the hit test's lists.
inline int64_t approx_length(int64_t x, int64_t y, int64_t z) {
    const int64_t a = std::llabs(x), b = std::llabs(y), c = std::llabs(z);
    const int64_t largest = std::max({a, b, c});
    const int64_t smallest = std::min({a, b, c});
    // The middle component is what the sum leaves after the largest and smallest, which saves a
    // sort. (4000, 3000, 1000) gives 4000 + 750 + 250 = 5000. The two quarters must be cut
    // separately, as approx3 and wide_length do.
    return largest + (a + b + c - largest - smallest) / 4 + smallest / 4;
}

// The ray of one hit test: the origin object's position and the direction
// as the engine's line test takes it (the third row of the matrix, 1024
// long).
struct HitRay {
    int64_t x, y, z;
    // 1024 stands for one in these components, so each product with them is shifted right by 10 to
    // return to world units.
    int64_t dx, dy, dz;
    int64_t range;
};

// The running best, carried from list to list. An id of 0 means nothing was found, and the start
// distance lets any candidate under the caller's limit win. The point is the spot on the ray
// nearest to the object, not the object's own position.
struct HitBest {
    int32_t id = 0;
    int64_t distance = INT32_MAX;
    int64_t x = 0, y = 0, z = 0;
};

// The engine's nearest_object_to_ray over one list, the same answers in the
// same order of preference (the first of equal distances wins), with the
// objects out of range (any component beyond it: the approximate length is
// at least the largest component) passed over before the rest of the sums.
// The packed scan below answers the same for every ray it takes.
void nearest_on_list(int32_t origin, int32_t skip, const HitRay& ray, const List* list, int32_t limit, HitBest& best) {
    // The lists are rings whose head carries no item, so coming back to the head ends the walk and
    // an empty list ends at once.
    for (const ListNode* node = list->next; node != list; node = node->next) {
        const auto id = static_cast<int32_t>(node->item);
        if (id == origin || id == skip) continue;
        const WorldData* data = instance_as<WorldData>(id);
        if (data == nullptr) continue;
        const int64_t dx = int64_t{data->base.x} - ray.x, dy = int64_t{data->base.y} - ray.y,
                      dz = int64_t{data->base.z} - ray.z;
        if (dx > ray.range || -dx > ray.range || dy > ray.range || -dy > ray.range || dz > ray.range ||
            -dz > ray.range)
            continue;
        if (approx_length(dx, dy, dz) > ray.range) continue;
        // t is how far along the ray the object lies, negative when it is behind. For the
        // direction (0, 0, 1024) and the offset (300, 0, 5000), t is 5120000 >> 10 = 5000, the
        // point on the ray is (0, 0, 5000) and (300, 0, 0) is left over. An object of radius 100
        // is then at distance 200.
        const int64_t t = (ray.dx * dx + ray.dy * dy + ray.dz * dz) >> 10;
        const int64_t ax = (ray.dx * t) >> 10, ay = (ray.dy * t) >> 10, az = (ray.dz * t) >> 10;
        // Distance counts from the object's surface. A ray passing inside the radius gives 0
        // however deep it goes, so among several such objects the first in list order wins.
        const int64_t d = std::max<int64_t>(0, approx_length(dx - ax, dy - ay, dz - az) - data->radius);
        // Per list the engine keeps the first nearest; across lists only a
        // strictly nearer one replaces it: one running best does both.
        if (d < limit && d < best.distance) {
            best.id = id;
            best.distance = d;
            best.x = ray.x + ax;
            best.y = ray.y + ay;
            best.z = ray.z + az;
        }
    }
}

// The packed scan: the candidates of every list gathered in list order into
// columns, their distances to the ray computed four at a time in one
// branch-free AVX2 loop, then the first strictly nearest within range
// picked. Doubles hold every intermediate of an object within range exactly (direction
// components within 2^12, offsets within 2^31: every term under 2^48), and
// the shifts of the integer sums are floors, so each distance is the one the
// integer sums give. Beyond the range a distance may be inexact: the range
// is tested exactly, in integers, on the few that would win.
#if defined(__x86_64__) && defined(__GNUC__)
#define VORTAK_HIT_SCAN_PACKED 1

constexpr int64_t PACKED_DIRECTION_LIMIT = 4096;
constexpr size_t PACKED_PAD = 4;  // doubles in an AVX2 register
// A power of two, so multiplying by it loses nothing and a floor afterwards equals the integer
// shift by 10.
constexpr double PER_1024 = 1.0 / 1024.0;

// One column per value, so that four neighbours load in one go. The columns only grow and may be
// longer than count, which alone says how many entries belong to the present scan.
struct PackedCandidates {
    std::vector<int32_t> id, x, y, z, radius;
    std::vector<double> distance;
    size_t count = 0;
    void grow(size_t size) {
        for (std::vector<int32_t>* column : {&id, &x, &y, &z, &radius}) column->resize(size);
        distance.resize(size);
    }
};

// The columns are padded to whole lanes; the padding's distances are not read.
void gather_candidates(int32_t origin, int32_t skip, const std::vector<List*>& lists, PackedCandidates& c) {
    size_t n = 0;
    for (const List* list : lists) {
        if (list == nullptr) continue;
        for (const ListNode* node = list->next; node != list; node = node->next) {
            const auto id = static_cast<int32_t>(node->item);
            if (id == origin || id == skip) continue;
            const WorldData* data = instance_as<WorldData>(id);
            if (data == nullptr) continue;
            // Growing while fewer than PACKED_PAD slots are left keeps room for both this entry
            // and the padding after the last one. The first candidate makes 256 slots, and the one
            // at index 253 doubles them to 512.
            if (n + PACKED_PAD > c.id.size()) c.grow(std::max<size_t>(256, 2 * c.id.size()));
            c.id[n] = id;
            c.x[n] = data->base.x;
            c.y[n] = data->base.y;
            c.z[n] = data->base.z;
            c.radius[n] = data->radius;
            ++n;
        }
    }
    c.count = n;
    for (size_t pad = n; pad % PACKED_PAD != 0; ++pad) c.x[pad] = c.y[pad] = c.z[pad] = c.radius[pad] = 0;
}

// Only the functions marked with this are built for AVX2, so the rest of the program still runs on
// a processor without it. They may be called only after packed_scan_available has said yes.
#define AVX2_TARGET __attribute__((target("avx2")))

AVX2_TARGET inline __m256d wide_load(const int32_t* p) {
    return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

AVX2_TARGET inline __m256d wide_length(__m256d x, __m256d y, __m256d z) {
    // Minus zero has just the sign bit set, so the and-not below clears the signs. On values that
    // are not negative, a floor after the quarter equals the integer division in approx_length.
    const __m256d sign = _mm256_set1_pd(-0.0), quarter = _mm256_set1_pd(0.25);
    const __m256d a = _mm256_andnot_pd(sign, x), b = _mm256_andnot_pd(sign, y), c = _mm256_andnot_pd(sign, z);
    const __m256d largest = _mm256_max_pd(a, _mm256_max_pd(b, c));
    const __m256d smallest = _mm256_min_pd(a, _mm256_min_pd(b, c));
    const __m256d middle = _mm256_sub_pd(_mm256_sub_pd(_mm256_add_pd(_mm256_add_pd(a, b), c), largest), smallest);
    return _mm256_add_pd(_mm256_add_pd(largest, _mm256_floor_pd(_mm256_mul_pd(middle, quarter))),
                         _mm256_floor_pd(_mm256_mul_pd(smallest, quarter)));
}

AVX2_TARGET void packed_distances_avx2(const HitRay& ray, PackedCandidates& c) {
    const __m256d ox = _mm256_set1_pd(static_cast<double>(ray.x)), oy = _mm256_set1_pd(static_cast<double>(ray.y)),
                  oz = _mm256_set1_pd(static_cast<double>(ray.z));
    const __m256d rx = _mm256_set1_pd(static_cast<double>(ray.dx)), ry = _mm256_set1_pd(static_cast<double>(ray.dy)),
                  rz = _mm256_set1_pd(static_cast<double>(ray.dz));
    const __m256d scale = _mm256_set1_pd(PER_1024), zero = _mm256_setzero_pd();
    // Goes by whole lanes: with 6 candidates the second round covers entries 4 to 7, the last two
    // being padding.
    for (size_t i = 0; i < c.count; i += 4) {
        const __m256d dx = _mm256_sub_pd(wide_load(&c.x[i]), ox);
        const __m256d dy = _mm256_sub_pd(wide_load(&c.y[i]), oy);
        const __m256d dz = _mm256_sub_pd(wide_load(&c.z[i]), oz);
        const __m256d dot =
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(rx, dx), _mm256_mul_pd(ry, dy)), _mm256_mul_pd(rz, dz));
        // The floor does the first shift by 10, and the second scale prepares the next one, so
        // that rx * t needs only a floor. A dot of -1500 gives floor(-1.46) = -2, the same as
        // -1500 >> 10; cutting towards zero would give -1 and part from the plain walk.
        const __m256d t = _mm256_mul_pd(_mm256_floor_pd(_mm256_mul_pd(dot, scale)), scale);
        const __m256d ex = _mm256_sub_pd(dx, _mm256_floor_pd(_mm256_mul_pd(rx, t)));
        const __m256d ey = _mm256_sub_pd(dy, _mm256_floor_pd(_mm256_mul_pd(ry, t)));
        const __m256d ez = _mm256_sub_pd(dz, _mm256_floor_pd(_mm256_mul_pd(rz, t)));
        const __m256d d = _mm256_max_pd(zero, _mm256_sub_pd(wide_length(ex, ey, ez), wide_load(&c.radius[i])));
        _mm256_storeu_pd(&c.distance[i], d);
    }
}

#undef AVX2_TARGET

void nearest_packed(const HitRay& ray, const std::vector<List*>& lists, int32_t origin, int32_t skip, int32_t limit,
                    HitBest& best) {
    // Kept between calls so that a scan seldom allocates, and one per thread so that scans on
    // different threads do not share columns.
    thread_local PackedCandidates c;
    gather_candidates(origin, skip, lists, c);
    packed_distances_avx2(ray, c);
    const double bound = limit;
    double nearest = static_cast<double>(best.distance);
    for (size_t i = 0; i < c.count; ++i) {
        // Strictly nearer, as in the plain walk, so the earlier of two equal candidates stays.
        if (!(c.distance[i] < bound && c.distance[i] < nearest)) continue;
        const int64_t dx = int64_t{c.x[i]} - ray.x, dy = int64_t{c.y[i]} - ray.y, dz = int64_t{c.z[i]} - ray.z;
        if (approx_length(dx, dy, dz) > ray.range) continue;
        const int64_t t = (ray.dx * dx + ray.dy * dy + ray.dz * dz) >> 10;
        // Set only after the range test has passed; otherwise an object out of range could shut
        // out a later one within it.
        nearest = c.distance[i];
        best.id = c.id[i];
        best.distance = static_cast<int64_t>(nearest);
        best.x = ray.x + ((ray.dx * t) >> 10);
        best.y = ray.y + ((ray.dy * t) >> 10);
        best.z = ray.z + ((ray.dz * t) >> 10);
    }
}

// Longer directions would break the exactness the packed sums rely on, so such a ray is left to
// the plain walk.
bool packs(const HitRay& ray) {
    return std::llabs(ray.dx) <= PACKED_DIRECTION_LIMIT && std::llabs(ray.dy) <= PACKED_DIRECTION_LIMIT &&
           std::llabs(ray.dz) <= PACKED_DIRECTION_LIMIT;
}

#endif

// The packed scan runs where the processor has AVX2 (and the ray's
// direction keeps its sums exact); elsewhere, or when a test or benchmark
// asks, the lists are walked one object at a time.
bool packed_scan_wanted = true;

bool packed_scan_available() {
#ifdef VORTAK_HIT_SCAN_PACKED
    // Being static, the processor is asked only on the first call.
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    return avx2;
#else
    return false;
#endif
}

}  // namespace

bool hit_scan_packed(bool wanted) {
    // The wish holds for every later search, and is kept even where the processor cannot meet it;
    // the return value tells the two apart.
    packed_scan_wanted = wanted;
    return wanted && packed_scan_available();
}

Vector hit_ray_unit(const Vector& direction) {
    const double x = direction.x, y = direction.y, z = direction.z;
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0) return Vector{0, 0, 0};
    // (3000, 4000, 0) has the length 5000 and becomes (2458, 3277, 0) on the scale where 4096 is
    // one, rounded to nearest and not cut.
    const auto scaled = [length](double c) { return static_cast<int32_t>(std::lround(c * FIXED_ONE / length)); };
    return Vector{scaled(x), scaled(y), scaled(z)};
}

int32_t nearest_on_lists(int32_t origin, int32_t skip, const Vector& direction, const std::vector<List*>& lists,
                         int32_t range, int32_t limit, Vector* point) {
    const Vector unit = hit_ray_unit(direction);
    if (unit.x == 0 && unit.y == 0 && unit.z == 0) return 0;
    Matrix along = identity_matrix;
    // Only the third row matters, since the vector (0, 0, 1024) put through the matrix below picks
    // out just that row, bringing the direction from a length of 4096 to 1024.
    along.m[6] = unit.x;
    along.m[7] = unit.y;
    along.m[8] = unit.z;
    const BaseData* from = base_data(origin);
    if (from == nullptr) return 0;
    Vector forward{};
    vector_times_matrix(Vector{0, 0, 1024}, forward, &along);
    const HitRay ray{from->x, from->y, from->z, forward.x, forward.y, forward.z, range};
    HitBest best;
#ifdef VORTAK_HIT_SCAN_PACKED
    if (packed_scan_wanted && packed_scan_available() && packs(ray)) {
        nearest_packed(ray, lists, origin, skip, limit, best);
    } else
#endif
    {
        for (const List* list : lists)
            if (list != nullptr) nearest_on_list(origin, skip, ray, list, limit, best);
    }
    // The caller's point is written only when something was found; on 0 it keeps its old value.
    if (best.id != 0 && point != nullptr) *point = Vector{saturate(best.x), saturate(best.y), saturate(best.z)};
    return best.id;
}

int32_t check_weapons_collisions(int32_t id) {
    WeaponData* data = weapon_instance(id);
    // A remote copy only follows its owner, whose machine tests the hits.
    if (data == nullptr || data->amobile.ghost != 0 || (data->amobile.mobile.world.base.flags & OBJ_DYING) != 0)
        return 0;
    const int32_t dt = frame_delta;
    // In a network game each side can hit every other, so the candidates are not narrowed by side.
    const int32_t side = network_game_flag != 0 ? 0 : data->amobile.common.side;
    const Vector at = position_of(*data);
    const Vector from{data->amobile.last_position[0], data->amobile.last_position[1], data->amobile.last_position[2]};
    // The length of this frame's step: a speed of 900 over 5 centiseconds is 4500 units. The
    // search range adds HIT_SEARCH_REACH to it, here 209300.
    const int64_t travel = int64_t{dt} * data->amobile.mobile.words[WEAPON_SPEED_WORD];
    const WeaponRow* row = weapon_row(data->weapon_index);
    const int32_t limit = row != nullptr && row->hit_radius != 0 ? row->hit_radius : DEFAULT_HIT_RADIUS;
    const std::vector<List*> lists = hit_candidate_lists(side, from, at);
    Vector point{};
    const Vector direction = path_direction(*data);
    // The firer is skipped so that a projectile does not hit the one who released it. The ray
    // starts at the position after the step and runs both ways, so objects just passed are found
    // too.
    const int32_t winner = nearest_on_lists(id, data->firer, direction, lists, saturate(travel + HIT_SEARCH_REACH),
                                            limit, &point);
    if (winner != 0 && winner != id) {
        Vector start = from;
        Vector velocity{data->amobile.mobile.words[WEAPON_VELOCITY_WORD],
                        data->amobile.mobile.words[WEAPON_VELOCITY_WORD + 1],
                        data->amobile.mobile.words[WEAPON_VELOCITY_WORD + 2]};
        // The nearest object has the last word: it gets the step's start, the velocity and the
        // travel and answers whether it was hit. The first two are addresses of local copies, good
        // only during the send. The near-miss rule is asked only when the answer is no.
        const bool confirmed =
            send4(winner, weapon_messages.collide_check, reinterpret_cast<intptr_t>(&start),
                  reinterpret_cast<intptr_t>(&velocity), saturate(travel)) != 0 ||
            near_miss_stands(id, *data, winner, point, travel);
        if (confirmed) {
            strike(id, *data, winner, point);
            // Returns without the ground test, because strike has sent kill and the projectile
            // must not explode a second time.
            return 0;
        }
    }
    ground_test(id, *data, dt);
    return 0;
}

intptr_t weapon_check_collide(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    return check_weapons_collisions(id);
}

void blast_damage(int32_t id, WeaponData* weapon, const BlastRow* r) {
    if (weapon == nullptr || r == nullptr) return;
    const Vector p = position_of(*weapon);
    // Distances are taken in steps of 64 units and slopes in 1/65536 per step. For the rocket
    // blast, k is 17408 >> 6 = 272 and slope_d is (19 << 16) / 272 = 4577. An object 11776 away is
    // 136 steps beyond the full radius, loses 136 * 4577 >> 16 = 9 and takes 20 - 9 = 11.
    const int32_t k = std::min((r->damage_radius - r->full_radius) >> 6, 32767);
    const int32_t e = std::min(r->max_damage - r->min_damage, 16383);
    const int64_t slope_d = k != 0 ? (int64_t{e} << 16) / k : 0;
    const int32_t f = (r->force_radius - r->damage_radius) >> 6;
    // Force stays whole up to the damage radius and falls to nothing at the force radius. For the
    // rocket blast f is 480 and the slope 409600, so halfway, at 35840, half of the 3000 is left.
    // A row without such a band gets a slope of 0 and no division.
    const int64_t slope_f = f > 0 ? (int64_t{r->force} << 16) / f : 0;
    List* blocks = list_new();
    if (blocks == nullptr) return;
    // The force radius alone chooses the blocks. No row of the table has a suppress radius beyond
    // it; a new row that did could miss objects it should suppress.
    get_blocks_in_range(p.x, p.z, r->force_radius, blocks);
    // The objects first: an offer may kill one and change the block lists.
    std::vector<int32_t> objects;
    for (ListNode* b = blocks->next; b != blocks; b = b->next)
        if (const List* list = get_objs_on_block(static_cast<int32_t>(b->item), BLOCK_ALL))
            for (const ListNode* n = list->next; n != list; n = n->next) objects.push_back(static_cast<int32_t>(n->item));
    list_free(blocks);
    for (const int32_t object : objects) {
        const BaseData* base = base_data(object);
        // Looked up afresh for each id, since an earlier offer in this loop may have removed the
        // object.
        if (object == id || base == nullptr || world_data(object) == nullptr) continue;
        const int64_t dx = int64_t{p.x} - base->x, dy = int64_t{p.y} - base->y, dz = int64_t{p.z} - base->z;
        const int64_t u = approx3(dx, dy, dz);
        // Comes before the force test, as suppression has its own radius and needs neither force
        // nor damage.
        if (u < r->suppress_radius) send1(object, weapon_messages.suppress);
        if (u >= r->force_radius) continue;
        const int64_t force =
            u < r->damage_radius ? r->force : r->force - ((((u - r->damage_radius) >> 6) * slope_f) >> 16);
        int64_t damage = 0;
        if (u < r->full_radius)
            damage = r->max_damage;
        else if (u < r->damage_radius)
            damage = r->max_damage - ((((u - r->full_radius) >> 6) * slope_d) >> 16);
        BlastOffer offer{r, id, p, Vector{saturate(dx), saturate(dy), saturate(dz)}, saturate(u), saturate(damage),
                         saturate(force)};
        const intptr_t taken = send2(object, weapon_messages.accept_blast, reinterpret_cast<intptr_t>(&offer));
        // A receiver that answers other than 0 has dealt with the blast itself. Otherwise the
        // damage is sent plainly, read back from the offer, so a change the receiver made to it
        // counts.
        if (taken == 0 && offer.damage != 0) send3(object, amobile_messages.take_damage, id, offer.damage);
    }
}

intptr_t weapon_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    WeaponData* data = weapon_instance(id);
    // A weapon already dying answers 0 and sets off no further blast.
    if (data == nullptr || (data->amobile.mobile.world.base.flags & OBJ_DYING) != 0) return 0;
    const WeaponRow* row = weapon_row(data->weapon_index);
    const int32_t blast = row != nullptr ? row->blast : 0;
    // Keeps the index inside the table. Row 0 and anything outside fall to the quiet branch, which
    // only suppresses objects within QUIET_SUPPRESS_REACH.
    if (blast > 0 && blast < BLAST_ROWS) {
        blast_damage(id, data, &blast_table[blast]);
    } else if (List* all = get_threat_all_list()) {
        const Vector p = position_of(*data);
        // Gathered before any message goes out, so that a receiver that changes the threat list
        // cannot upset the walk.
        std::vector<int32_t> near;
        for (const ListNode* n = all->next; n != all; n = n->next) {
            const auto object = static_cast<int32_t>(n->item);
            const BaseData* base = base_data(object);
            if (object == id || base == nullptr) continue;
            if (approx3(int64_t{p.x} - base->x, int64_t{p.y} - base->y, int64_t{p.z} - base->z) <= QUIET_SUPPRESS_REACH)
                near.push_back(object);
        }
        for (const int32_t object : near) send1(object, weapon_messages.suppress);
    }
    // The removal is recorded while the object still stands; only then does the kill pass on to
    // the A_mobile class.
    video_record_removal(id);
    class_send1(class_a_mobile, id, world_messages.kill);
    return id;
}

int32_t estimated_damage(int32_t target, int32_t index) {
    const WeaponRow* row = weapon_row(index);
    if (row == nullptr) return 0;
    if (row->penetrating) return row->damage;
    // Not held at zero: a damage of 10 against an armour of 25 gives -15, so callers must expect
    // negative values.
    return saturate(int64_t{row->damage} - send1(target, weapon_messages.get_armour_val));
}
