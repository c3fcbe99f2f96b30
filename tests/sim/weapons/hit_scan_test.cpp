// The hit test's scan of its candidate lists answers as the engine's line
// test does list by list (the first of equal distances in a list, a later
// list's only when strictly nearer), packed and walking the lists, at the
// ray's own limit and one unit either side of the nearest distance: objects
// scattered over two blocks, some on one spot, others beyond the range on
// one axis only or at the far ends of the height's span (where the packed
// sums leave exact arithmetic), rays every way.
#include <gtest/gtest.h>

#include <vector>

#include "dunmoss/maths/matrix.h"
#include "weapons_fixture.h"

namespace weapons_test {
namespace {

class HitScanTest : public WeaponsFixture {};

// The engine's answer over the lists, as the hit test used to ask it, the
// matrix's forward row the direction at its true length.
int32_t engine_nearest(int32_t origin, int32_t skip, const Vector& direction, const std::vector<List*>& lists,
                       int32_t range, int32_t limit, Vector* point, int32_t* nearest = nullptr) {
    const Vector unit = hit_ray_unit(direction);
    if (unit.x == 0 && unit.y == 0 && unit.z == 0) return 0;
    Matrix along = identity_matrix;
    along.m[6] = unit.x;
    along.m[7] = unit.y;
    along.m[8] = unit.z;
    int32_t best = 0, best_distance = INT32_MAX;
    for (const List* list : lists) {
        int32_t distance = INT32_MAX;
        Vector p{};
        const int32_t found = nearest_object_to_ray(origin, skip, &along, list, range, limit, &distance, &p);
        if (found != 0 && distance < best_distance) {
            best = found;
            best_distance = distance;
            *point = p;
        }
    }
    if (nearest != nullptr) *nearest = best_distance;
    return best;
}

TEST_F(HitScanTest, AnswersAsTheEngineLineTest) {
    uint32_t seed = 12345;
    const auto next = [&seed](int32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
    };
    // Two blocks side by side (x 0..5120 m and 5120..10240 m), 300 objects
    // about their shared edge; every tenth on the spot of the one before.
    std::vector<int32_t> ids;
    for (int k = 0; k < 300; ++k) {
        int32_t x = 5120 * M + (next(400) - 200) * M, y = next(60) * M, z = 2560 * M + (next(400) - 200) * M;
        if (k % 10 == 9) {
            const BaseData* before = base_data(ids.back());
            x = before->x, y = before->y, z = before->z;
        }
        if (k % 50 == 7) y = k % 100 == 7 ? INT32_MAX - next(1000) : INT32_MIN + next(1000);
        const int32_t id = target(1, x, y, z);
        world_data(id)->radius = next(8) * M;
        ids.push_back(id);
    }
    const int32_t origin = make(class_a_mobile, 5120 * M, 20 * M, 2560 * M - 150 * M);
    const Vector from{5120 * M - 100 * M, 0, 2560 * M};
    const Vector to{5120 * M + 100 * M, 0, 2560 * M};
    const std::vector<List*> lists = hit_candidate_lists(0, from, to);
    ASSERT_EQ(lists.size(), 2u);
    struct Ray {
        Vector at, direction;
        int32_t range, limit, skip;
    };
    std::vector<Ray> rays;
    for (int r = 0; r < 400; ++r) {
        const Vector at{5120 * M + (next(300) - 150) * M, 20 * M, 2560 * M + (next(300) - 150) * M};
        const Vector direction{next(2001) - 1000, next(401) - 200, next(2001) - 1000};
        const int32_t range = r % 40 == 0 ? INT32_MAX : (20 + next(300)) * M, limit = next(30) * M + 1;
        rays.push_back({at, direction, range, limit, r % 3 == 0 ? ids[static_cast<size_t>(next(300))] : 0});
    }
    for (const bool packed : {true, false}) {
        SCOPED_TRACE(hit_scan_packed(packed) ? "packed scan" : "list walk");
        int hits = 0;
        for (size_t r = 0; r < rays.size(); ++r) {
            const Ray& ray = rays[r];
            BaseData* o = base_data(origin);
            o->x = ray.at.x;
            o->z = ray.at.z;
            // The ray's own limit, then limits on either side of the
            // nearest distance: a distance one unit out changes the answer.
            int32_t nearest = INT32_MAX;
            Vector ignored{};
            engine_nearest(origin, ray.skip, ray.direction, lists, ray.range, INT32_MAX, &ignored, &nearest);
            std::vector<int32_t> limits{ray.limit};
            if (nearest > 0 && nearest < INT32_MAX - 1) limits.insert(limits.end(), {nearest, nearest + 1});
            for (const int32_t limit : limits) {
                Vector want{}, got{};
                const int32_t expected =
                    engine_nearest(origin, ray.skip, ray.direction, lists, ray.range, limit, &want);
                ASSERT_EQ(nearest_on_lists(origin, ray.skip, ray.direction, lists, ray.range, limit, &got), expected)
                    << "ray " << r << " limit " << limit;
                if (expected != 0) {
                    ++hits;
                    EXPECT_EQ(got, want) << "ray " << r << " limit " << limit;
                }
            }
        }
        EXPECT_GT(hits, 400) << "most rays find something";
    }
    hit_scan_packed(true);
    EXPECT_EQ(nearest_on_lists(origin, 0, Vector{0, 0, 0}, lists, 1000 * M, 100 * M, nullptr), 0) << "no direction";
}

}  // namespace
}  // namespace weapons_test
