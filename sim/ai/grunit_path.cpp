// The planner seam of the ground units, and the straight-line planner they
// use until another is installed: the path is the goal itself, and the
// navigator record is saved and read back whole.
#include <cstdio>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/world_local.h"
#include "sim/ai/grunit_local.h"

namespace {

void straight_init(GrunitPath* path, int32_t texel_size) {
    if (texel_size != GRUNIT_TEXEL_SIZE) stop("system only been tested for %d size texels", 6);
    *path = GrunitPath{};
    path->size = GRUNIT_MAP_SIZE;
    path->texel_size = texel_size;
    path->centre_offset = GRUNIT_MAP_SIZE / 2;
    for (int32_t& texel : path->texels) texel = 1;
    path->wall_side = -1;
}

int32_t straight_shift(GrunitPath* path, const int32_t*, const int32_t* goal) {
    for (int i = 0; i < 3; ++i) path->goal[i] = goal[i];
    path->goal_texel[0] = grunit_texel_of(goal[0]);
    path->goal_texel[1] = grunit_texel_of(goal[2]);
    path->head = path->tail = 0;
    return 1;
}

int32_t straight_advance(GrunitPath*, const int32_t*) { return 0; }

int32_t straight_at_goal(const GrunitPath* path, int32_t x, int32_t z) {
    return path->goal_texel[0] == x && path->goal_texel[1] == z ? 1 : 0;
}

int32_t straight_waypoints(GrunitPath* path, int32_t* first, int32_t*) {
    first[0] = path->goal[0], first[1] = 0, first[2] = path->goal[2];
    return 1;
}

int straight_save(const GrunitPath* p, FileHandle* out) {
    const int32_t head[] = {p->major_direction, p->minor_direction, p->error, p->major_length, p->minor_length,
                            p->origin_x, p->origin_z, p->size, p->texel_size, p->centre_offset};
    for (int32_t v : head)
        if (!world_printf(out, "%ld\n", long{v})) return 0;
    for (int32_t v : p->texels)
        if (!world_printf(out, "%ld\n", long{v})) return 0;
    for (const auto& q : p->queue)
        if (!world_printf(out, "%ld\n%ld\n", long{q[0]}, long{q[1]})) return 0;
    const int32_t tail[] = {p->head, p->tail, p->free_flag, p->steps_off_wall, p->wall_heading, p->turn_count,
                            p->wall_side};
    for (int32_t v : tail)
        if (!world_printf(out, "%ld\n", long{v})) return 0;
    return world_printf(out, "%ld %ld %ld\n%ld\n%ld\n", long{p->goal[0]}, long{p->goal[1]}, long{p->goal[2]},
                        long{p->goal_texel[0]}, long{p->goal_texel[1]});
}

int straight_load(GrunitPath* p, FileHandle* in) {
    GrunitPath v{};
    int32_t* fields[] = {&v.major_direction, &v.minor_direction, &v.error, &v.major_length, &v.minor_length,
                         &v.origin_x, &v.origin_z, &v.size, &v.texel_size, &v.centre_offset};
    auto read = [in](int32_t* out) {
        int value = 0;
        if (!sfread_int(in, &value)) return false;
        *out = value;
        return true;
    };
    for (int32_t* f : fields)
        if (!read(f)) return 0;
    for (int32_t& t : v.texels)
        if (!read(&t)) return 0;
    for (auto& q : v.queue)
        if (!read(&q[0]) || !read(&q[1])) return 0;
    int32_t* rest[] = {&v.head, &v.tail, &v.free_flag, &v.steps_off_wall, &v.wall_heading, &v.turn_count,
                       &v.wall_side, &v.goal[0], &v.goal[1], &v.goal[2], &v.goal_texel[0], &v.goal_texel[1]};
    for (int32_t* f : rest)
        if (!read(f)) return 0;
    *p = v;
    return 1;
}

void straight_draw(const GrunitPath*, int32_t, int32_t) {}

}  // namespace

const GrunitPlanner grunit_straight_planner = {straight_init,  straight_shift, straight_advance, straight_at_goal,
                                               straight_waypoints, straight_save, straight_load, straight_draw};
GrunitPlanner grunit_planner = grunit_straight_planner;

int32_t grunit_texel_of(int32_t world) {
    const int32_t texel = world / GRUNIT_TEXEL_SIZE;
    return world < 0 ? texel - 1 : texel;
}
