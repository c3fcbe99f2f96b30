// The planner seam of the ground units: the ground navigation's planner,
// and a straight-line one whose path is the goal itself. Both keep the
// navigator record in the same state text, read back whole.
#include <cstdio>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/world_local.h"
#include "sim/ai/grunit_local.h"
#include "dunmoss/maths/vector.h"

namespace {

// Clears the record, then fills in the values that check_path demands when a snapshot is read
// back: map size, texel size and half the map as centre offset. A state saved under this planner
// therefore passes the same checks as one from the ground navigation.
void straight_init(GrunitPath* path, int32_t texel_size) {
    if (texel_size != GRUNIT_TEXEL_SIZE) stop("system only been tested for %d size texels", 6);
    *path = GrunitPath{};
    path->size = GRUNIT_MAP_SIZE;
    path->texel_size = texel_size;
    path->centre_offset = GRUNIT_MAP_SIZE / 2;
    // A uniform map, since this planner does not consult the texels. The value must stay within 0
    // to 3, or check_path would stop on loading it.
    for (int32_t& texel : path->texels) texel = 1;
    path->wall_side = -1;
}

// The start position is ignored, and the answer is 1 whatever the goal, so find_path succeeds at
// once with this planner.
int32_t straight_shift(GrunitPath* path, const int32_t*, const int32_t* goal) {
    path->goal_x = goal[0], path->goal_y = goal[1], path->goal_z = goal[2];
    path->goal_texel_x = grunit_texel_of(goal[0]);
    path->goal_texel_z = grunit_texel_of(goal[2]);
    path->head = path->tail = 0;
    return 1;
}

// With one leg there is nothing to move on to. path_finished_or_advance takes the 0 as the end of
// the path.
int32_t straight_advance(GrunitPath*, const int32_t*) { return 0; }

int32_t straight_at_goal(const GrunitPath* path, int32_t x, int32_t z) {
    return path->goal_texel_x == x && path->goal_texel_z == z ? 1 : 0;
}

// The answer 1 tells set_course_on_path that there is no corner after this point, so the second
// point is left unwritten. The height of 0 does no harm there, because set_course looks up the
// ground height itself.
int32_t straight_waypoints(GrunitPath* path, int32_t* first, int32_t*) {
    first[0] = path->goal_x, first[1] = 0, first[2] = path->goal_z;
    return 1;
}

// Both planner tables use this writer, so a snapshot saved under one planner can be read under the
// other. The order of the values is the format: a field added or moved here needs the same change
// in straight_load.
int straight_save(const GrunitPath* p, FileHandle* out) {
    const int32_t head[] = {p->major_direction, p->minor_direction, p->error, p->major_length, p->minor_length,
                            p->origin_x, p->origin_z, p->size, p->texel_size, p->centre_offset};
    for (int32_t v : head)
        if (!world_printf(out, "%ld\n", long{v})) return 0;
    for (int32_t v : p->texels)
        if (!world_printf(out, "%ld\n", long{v})) return 0;
    for (const auto& q : p->queue)
        if (!world_printf(out, "%ld\n%ld\n", long{q.x}, long{q.z})) return 0;
    const int32_t tail[] = {p->head, p->tail, p->free_flag, p->steps_off_wall, p->wall_heading, p->turn_count,
                            p->wall_side};
    for (int32_t v : tail)
        if (!world_printf(out, "%ld\n", long{v})) return 0;
    return world_printf(out, "%ld %ld %ld\n%ld\n%ld\n", long{p->goal_x}, long{p->goal_y}, long{p->goal_z},
                        long{p->goal_texel_x}, long{p->goal_texel_z});
}

// Reads into a local record and copies it over at the end, so a short or malformed text leaves the
// caller's path as it was. Ranges are not checked here; check_path does that once the unit is
// loaded.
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
    // The short circuit keeps x ahead of z, as they were written.
    for (auto& q : v.queue)
        if (!read(&q.x) || !read(&q.z)) return 0;
    int32_t* rest[] = {&v.head, &v.tail, &v.free_flag, &v.steps_off_wall, &v.wall_heading, &v.turn_count,
                       &v.wall_side, &v.goal_x, &v.goal_y, &v.goal_z, &v.goal_texel_x, &v.goal_texel_z};
    for (int32_t* f : rest)
        if (!read(f)) return 0;
    *p = v;
    return 1;
}

void straight_draw(const GrunitPath*, int32_t, int32_t) {}

int32_t straight_blocked_near(GrunitPath*, const int32_t*, int32_t) { return 0; }

// The ground navigation through the seam's points.
int32_t gnav_shift(GrunitPath* path, const int32_t* position, const int32_t* goal) {
    return shift_tmapqueue(path, position[0], position[1], position[2], goal[0], goal[1], goal[2]);
}

int32_t gnav_advance(GrunitPath* path, const int32_t* position) {
    const Vector at{position[0], position[1], position[2]};
    return advance_tmapqueue(path, &at);
}

// Both points start as zeros, so one that the navigation leaves unset reaches the caller as zeros
// and not as stray memory. The count tells which of them to use.
int32_t gnav_waypoints(GrunitPath* path, int32_t* first, int32_t* second) {
    Vector a{}, b{};
    const int32_t n = get_next_waypoints(path, &a, &b);
    first[0] = a.x, first[1] = a.y, first[2] = a.z;
    second[0] = b.x, second[1] = b.y, second[2] = b.z;
    return n;
}

void gnav_draw(const GrunitPath* path, int32_t x, int32_t y) { draw_tmap_debug(const_cast<GrunitPath*>(path), x, y); }

// The point is turned into texels here, while the reach is already a count of texels. Height plays
// no part.
int32_t gnav_blocked_near(GrunitPath* path, const int32_t* point, int32_t reach) {
    return tmap_blocked_near(path, world_to_texel(point[0]), world_to_texel(point[2]), reach);
}

}  // namespace

// The entries are matched to the members of GrunitPlanner by position, so their order must follow
// its declaration.
const GrunitPlanner grunit_straight_planner = {straight_init,      straight_shift, straight_advance,
                                               straight_at_goal,   straight_waypoints, straight_save,
                                               straight_load,      straight_draw,  straight_blocked_near};
// The state text is read by the units' own reader, so that a value out of
// range stops with the unit's handler named.
const GrunitPlanner grunit_gnav_planner = {init_tmap,      gnav_shift,    gnav_advance,  at_goal_texel,
                                           gnav_waypoints, straight_save, straight_load, gnav_draw,
                                           gnav_blocked_near};
// A changeable copy, through which the tasks, the snapshot and the overlay make their planner
// calls. Assigning another table to it switches planners for the units as a whole, not for one
// unit.
GrunitPlanner grunit_planner = grunit_gnav_planner;

int32_t grunit_texel_of(int32_t world) { return world_to_texel(world); }
