// Ground navigation: the texel map, its line walker with wall following,
// and the path queue a ground vehicle steers along.
#include "sim/ai/gnav.h"

#include <algorithm>
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/common/mode_state.h"
#include "sim/ai/threat.h"
#include "sim/terrain/terrain.h"

// Every question to the ground about a texel goes through this pointer, so another test can be put
// in its place. It takes world texel coordinates, not map ones, and nonzero means blocked.
TexelBlockedTest gnav_blocked_test = texel_blocked;

namespace {

constexpr int32_t BLOCK_SEARCH_RANGE = 51200;  // 50 m around a texel's centre
constexpr int32_t HALF_TEXEL = TMAP_TEXEL_SIZE / 2;
// Legs of up to 48 reach 24 texels from the start, at worst 1 + 48 * 49 = 2353 tests.
constexpr int32_t GOAL_SPIRAL_LEGS = 48;
constexpr int32_t FILL_ROUNDS = 200;
constexpr int32_t FREE_AFTER_STEPS = 10;
constexpr int32_t SIDE_TRIAL_STEPS = 5;
// One slot of the ring stays unused: with all of them filled, head would equal tail, which means
// empty.
constexpr int32_t QUEUE_FULL = TMAP_QUEUE - 1;
// Loaded values beyond these cannot come from 32-bit world positions.
constexpr int32_t TEXEL_COORD_MAX = 1 << 22;
constexpr int32_t WALKER_MAX = 1 << 24;

// Direction 0 is +z, 1 is +x, 2 is -z and 3 is -x, so adding 2 gives the opposite direction and
// adding or subtracting 1 a quarter turn.
constexpr int32_t STEP_X[4] = {0, 1, 0, -1};
constexpr int32_t STEP_Z[4] = {1, 0, -1, 0};

// The remainder of a negative number is negative in C++, hence the added 4: -1 becomes 3.
int32_t wrap_direction(int32_t d) { return ((d % 4) + 4) % 4; }

void check_direction(int32_t d) {
    if (d < 0 || d > 3) stop("bad direction %d", d);
}

bool on_map(int32_t x, int32_t z) { return x >= 0 && x < TMAP_SIZE && z >= 0 && z < TMAP_SIZE; }

// Takes indices below zero too: -1 is the last slot, which lets callers write head - 1 and head -
// tail without care for the wrap.
int32_t queue_index(int32_t i) { return ((i % TMAP_QUEUE) + TMAP_QUEUE) % TMAP_QUEUE; }

TmapEntry& newest(Tmap* map) { return map->queue[queue_index(map->head - 1)]; }

// The head is the slot after the newest entry. There is no test for a full ring here; callers
// compare the count with QUEUE_FULL first.
void push(Tmap* map, TmapEntry e) {
    map->queue[map->head] = e;
    map->head = queue_index(map->head + 1);
}

// Larger component plus a quarter of the smaller.
int64_t approx_distance(int64_t dx, int64_t dz) {
    // Offsets of 300 and 400 give 400 + 300 / 4 = 475, where the true distance is 500.
    dx = std::llabs(dx);
    dz = std::llabs(dz);
    return std::max(dx, dz) + std::min(dx, dz) / 4;
}

// ---- wall following -------------------------------------------------------

struct WallWalk {
    // The heading is the direction tried first, towards the wall. The turn count is the net number
    // of quarter turns away from the original course; at 0 the wall has been passed.
    int32_t heading, turn_count, side;
};

// One step of wall following from (x, z); `value` answers a texel value for
// map coordinates. Returns -1 stuck, 0 off the map, 1 with (x, z) moved.
template <typename Value>
int32_t follow_wall(WallWalk& w, int32_t& x, int32_t& z, Value value) {
    // Side 1 turns by +1 when blocked and by -1 once the way opens; the other side mirrors this.
    // Say side 1 meets a wall in direction 0 with a count of 1: it moves in direction 1 and keeps
    // heading 0, so each step tests the wall again. When 0 is free it moves there, the heading
    // becomes 3 and the count 0.
    const int32_t round = w.side == 1 ? 1 : -1;
    int32_t v = value(x + STEP_X[w.heading], z + STEP_Z[w.heading]);
    if (v == TEXEL_OFF) return 0;
    if (v == TEXEL_FREE) {
        x += STEP_X[w.heading];
        z += STEP_Z[w.heading];
        w.heading = wrap_direction(w.heading - round);
        --w.turn_count;
        return 1;
    }
    // Two more directions are tried after the heading. The fourth is left out: while a wall is
    // being followed it leads back to the texel just left, so a dead end counts as stuck.
    for (int tries = 1; tries < 3; ++tries) {
        const int32_t d = wrap_direction(w.heading + round);
        v = value(x + STEP_X[d], z + STEP_Z[d]);
        if (v == TEXEL_OFF) return 0;
        if (v == TEXEL_FREE) {
            x += STEP_X[d];
            z += STEP_Z[d];
            return 1;
        }
        // Only a blocked turn changes the heading and the count; a free one moves sideways and
        // keeps facing the wall.
        w.heading = d;
        ++w.turn_count;
    }
    return -1;
}

// Up to five steps of following on each side, texels asked of the ground
// directly: side 1 when it ends nearer the goal line (or as near, sooner).
int32_t choose_wall_side(const Tmap* map, int32_t blocked_direction) {
    const TmapEntry& from = map->queue[queue_index(map->head - 1)];
    int32_t final_turns[2] = {0, 0};
    int64_t sums[2] = {0, 0};
    for (int32_t side = 0; side < 2; ++side) {
        // The same starting state that next_texel sets when it meets a wall, so the trial walks as
        // the real walker would.
        WallWalk w{blocked_direction, 1, side};
        int32_t x = map->origin_x + from.x, z = map->origin_z + from.z;
        for (int32_t step = 0; step < SIDE_TRIAL_STEPS && w.turn_count > 0; ++step) {
            // Takes world texels and never answers TEXEL_OFF, so a trial may run past the map's
            // edge, and it records nothing in the map.
            const auto ground = [](int32_t tx, int32_t tz) {
                return gnav_blocked_test(tx, tz) != 0 ? TEXEL_BLOCKED : TEXEL_FREE;
            };
            if (follow_wall(w, x, z, ground) != 1) break;
            // The sum separates sides that end on the same count: counts of 1, 0 add up to 1 and
            // 1, 1, 0 to 2, so the side that cleared the wall sooner has the smaller sum. A stuck
            // step ends the trial with its count raised by 2.
            sums[side] += w.turn_count;
        }
        final_turns[side] = w.turn_count;
    }
    // A full tie goes to side 0.
    const bool side1 = final_turns[1] < final_turns[0] || (final_turns[1] == final_turns[0] && sums[1] < sums[0]);
    return side1 ? 1 : 0;
}

// ---- the map --------------------------------------------------------------

// Puts the map's origin so that the texel is at the centre, keeping what is
// known when the move is small.
void centre_map(Tmap* map, int32_t texel_x, int32_t texel_z) {
    const int32_t dx = texel_x - TMAP_CENTRE - map->origin_x;
    const int32_t dz = texel_z - TMAP_CENTRE - map->origin_z;
    // From TMAP_SIZE on, the old and new squares share no texel, and tmap_shift would stop, so the
    // map is started afresh instead. The queue is not touched either way; its entries are relative
    // to the origin and are the caller's to move or drop.
    if (std::abs(dx) < TMAP_SIZE && std::abs(dz) < TMAP_SIZE) {
        tmap_shift(map, dx, dz);
        return;
    }
    std::fill(std::begin(map->texels), std::end(map->texels), TEXEL_UNKNOWN);
    map->origin_x = texel_x - TMAP_CENTRE;
    map->origin_z = texel_z - TMAP_CENTRE;
}

// Re-centres on the oldest entry, moving the path with the map; the path
// ends before the first entry that falls off.
void recentre_on_oldest(Tmap* map) {
    // A copy, since the loop below changes the entry itself.
    const TmapEntry first = map->queue[map->tail];
    const int32_t dx = first.x - TMAP_CENTRE, dz = first.z - TMAP_CENTRE;
    // This moves the origin by exactly dx and dz, so taking the same amounts off each entry keeps
    // it on the same world texel.
    centre_map(map, map->origin_x + first.x, map->origin_z + first.z);
    for (int32_t i = map->tail; i != map->head; i = queue_index(i + 1)) {
        TmapEntry& e = map->queue[i];
        e.x -= dx;
        e.z -= dz;
        // The oldest entry lands on the centre, so only later ones can fall off. Everything after
        // the first lost entry goes too, even if it lies on the map, because the path must not
        // have a gap.
        if (!on_map(e.x, e.z)) {
            if (i == map->tail) stop("shift_tmapqueue  shifted off map");
            map->head = i;
            break;
        }
    }
}

// The free texel nearest (x, z) by a square spiral of legs 1, 1, 2, 2, ...
// up to `legs`; `free` tests a texel. False when none.
template <typename Free>
bool spiral_search(int32_t& x, int32_t& z, int32_t legs, Free free) {
    if (free(x, z)) return true;
    int32_t cx = x, cz = z, direction = 0;
    // From (0, 0) the order in (x, z) is (0, 1), (1, 1), (1, 0), (1, -1), (0, -1), (-1, -1) and so
    // on. The caller's x and z change only on success.
    for (int32_t length = 1; length <= legs; ++length)
        for (int leg = 0; leg < 2; ++leg, direction = (direction + 1) % 4)
            for (int32_t s = 0; s < length; ++s) {
                cx += STEP_X[direction];
                cz += STEP_Z[direction];
                if (free(cx, cz)) {
                    x = cx;
                    z = cz;
                    return true;
                }
            }
    return false;
}

// Asks the ground directly in world texels, because the goal may lie far outside the map. A
// blocked goal moves to the first free texel of the spiral.
bool find_goal_texel(Tmap* map) {
    int32_t x = map->goal_texel_x, z = map->goal_texel_z;
    const bool found =
        spiral_search(x, z, GOAL_SPIRAL_LEGS, [](int32_t tx, int32_t tz) { return gnav_blocked_test(tx, tz) == 0; });
    if (!found) return false;
    map->goal_texel_x = x;
    map->goal_texel_z = z;
    const int32_t cx = texel_centre(x), cz = texel_centre(z);
    // A point is at most half a texel from its own texel's centre on each axis, about 0.63 of a
    // texel by this measure, so a goal whose texel was free keeps its exact position. One moved
    // further than a texel takes the new centre.
    if (approx_distance(int64_t{cx} - map->goal_x, int64_t{cz} - map->goal_z) > TMAP_TEXEL_SIZE) {
        map->goal_x = cx;
        map->goal_y = 0;
        map->goal_z = cz;
    }
    return true;
}

bool get_first_texel(Tmap* map) {
    int32_t x = TMAP_CENTRE, z = TMAP_CENTRE;
    // The spiral's outer legs leave the map, so each position is checked before it is looked up.
    // Coordinates here are relative to the map, unlike in the goal search.
    const bool found = spiral_search(x, z, TMAP_SIZE, [map](int32_t mx, int32_t mz) {
        return on_map(mx, mz) && get_texel_value(map, mx, mz) == TEXEL_FREE;
    });
    if (!found) return false;
    if (tmap_queue_count(map) >= QUEUE_FULL) stop("get_first_texel cant add first block!!!!");
    push(map, TmapEntry{x, z});
    return true;
}

// The next texel from the newest entry: -1 stuck, 0 off the map, 1 with the
// texel in `next`.
int32_t next_texel(Tmap* map, TmapEntry& next) {
    const TmapEntry from = newest(map);
    int32_t x = from.x, z = from.z;
    // With no turns outstanding the walker follows the straight line to the goal; otherwise it
    // goes on around the wall it met in an earlier call.
    if (map->turn_count <= 0) {
        const int32_t d = stepper_next(map);
        const int32_t v = get_texel_value(map, x + STEP_X[d], z + STEP_Z[d]);
        if (v == TEXEL_OFF) return 0;
        if (v == TEXEL_FREE) {
            // The line advances only once the step is known to be free, so a step refused by a
            // wall or the map's edge leaves its error term as it was.
            stepper_advance(map);
            next = TmapEntry{x + STEP_X[d], z + STEP_Z[d]};
            // The cap keeps the count within the range load_tmap accepts. The flag comes on at the
            // eleventh straight step in a row.
            map->steps_off_wall = std::min(map->steps_off_wall + 1, WALKER_MAX);
            if (map->steps_off_wall > FREE_AFTER_STEPS) map->free_flag = 1;
            return 1;
        }
        // Chosen at the first wall of a plan and then kept for later walls, until shift_tmapqueue
        // sets it back to -1.
        if (map->wall_side < 0) map->wall_side = choose_wall_side(map, d);
        map->free_flag = 0;
        // From here the same call goes on to take the first step along the wall.
        map->turn_count = 1;
        map->wall_heading = d;
    }
    map->steps_off_wall = 0;
    WallWalk w{map->wall_heading, map->turn_count, map->wall_side};
    const int32_t r = follow_wall(w, x, z, [map](int32_t mx, int32_t mz) { return get_texel_value(map, mx, mz); });
    // The walk worked on copies, so when stuck or off the map the stored heading and count stay as
    // they were and the step can be tried again after the map has moved.
    if (r != 1) return r;
    map->wall_heading = w.heading;
    map->turn_count = w.turn_count;
    next = TmapEntry{x, z};
    // Clear of the wall, the walker is no longer on its old line, so a new one is drawn from this
    // texel to the goal.
    if (map->turn_count == 0)
        stepper_init(map, map->origin_x + x, map->origin_z + z, map->goal_texel_x, map->goal_texel_z);
    return 1;
}

// A texel met again: the loop after its first visit is blocked and dropped.
void cut_loop(Tmap* map) {
    // With a path A, B, C, B the second B matches the first: C is marked blocked, so the walker
    // won't enter that loop again, and the head moves back to leave A, B. Without a match nothing
    // changes.
    const TmapEntry e = newest(map);
    const int32_t last = queue_index(map->head - 1);
    for (int32_t i = map->tail; i != last; i = queue_index(i + 1)) {
        if (map->queue[i].x != e.x || map->queue[i].z != e.z) continue;
        for (int32_t j = queue_index(i + 1); j != last; j = queue_index(j + 1))
            set_texel_value(map, map->queue[j].x, map->queue[j].z, TEXEL_BLOCKED);
        map->head = queue_index(i + 1);
        return;
    }
}

struct TexelCentre {
    int64_t x, z;
};

// An object's square (half width about its position) over the texel.
bool overlaps_texel(int32_t id, const void* context) {
    // The centre is held in 64 bits so that the differences below can't overflow.
    const auto& centre = *static_cast<const TexelCentre*>(context);
    const WorldData* w = world_data(id);
    // Equal to asking, on each axis, whether the distance between centres is less than half a
    // texel plus the object's half width; squares that merely touch don't overlap. An id without
    // world data never blocks.
    return w != nullptr && std::llabs(centre.x - w->base.x) - HALF_TEXEL < w->half_width &&
           std::llabs(centre.z - w->base.z) - HALF_TEXEL < w->half_width;
}

}  // namespace

int32_t world_to_texel(int32_t world) {
    // Division rounds towards zero, so without the extra step down -1 and 1 would share texel 0.
    const int32_t t = world / TMAP_TEXEL_SIZE;
    return world < 0 ? t - 1 : t;
}

int32_t texel_centre(int32_t texel) { return texel * TMAP_TEXEL_SIZE + HALF_TEXEL; }

void init_tmap(Tmap* map, int32_t texel_size) {
    if (texel_size != TMAP_TEXEL_SIZE) stop("system only been tested for %d size texels", 6);
    *map = Tmap{};
    map->size = TMAP_SIZE;
    map->texel_size = TMAP_TEXEL_SIZE;
    map->centre_offset = TMAP_CENTRE;
    map->wall_side = -1;
    std::fill(std::begin(map->texels), std::end(map->texels), TEXEL_UNKNOWN);
}

int32_t texel_blocked(int32_t texel_x, int32_t texel_z) {
    // Without this object there is nobody to ask, and every texel counts as free.
    const int32_t threater = live_object("Threater");
    if (threater == 0) return 0;
    const TexelCentre centre{texel_centre(texel_x), texel_centre(texel_z)};
    // The search is a sphere: centred on the ground there, not at sea level,
    // or nothing standing on ground higher than the search range is found.
    const int32_t ground = get_terrain_height(static_cast<int32_t>(centre.x), static_cast<int32_t>(centre.z));
    const Vector at{static_cast<int32_t>(centre.x), ground == NO_HEIGHT ? 0 : ground, static_cast<int32_t>(centre.z)};
    // The threat model's own walk tests each object's square before asking
    // the object anything: most of a crowded block misses the texel.
    if (threat_data(threater) != nullptr)
        return any_target_in_range(at, BLOCK_SEARCH_RANGE, BLOCK_SIDE0, overlaps_texel, &centre) ? 1 : 0;
    // Otherwise the object is asked by message to fill a list with ids in range, and the same
    // overlap test is applied here afterwards.
    List* objects = list_new();
    send5(threater, getsym("get_targets_in_range"), reinterpret_cast<intptr_t>(&at), BLOCK_SEARCH_RANGE, BLOCK_SIDE0,
          reinterpret_cast<intptr_t>(objects));
    int32_t blocked = 0;
    // The list is circular, with its own head marking the end; the walk stops at the first object
    // that overlaps.
    for (ListNode* n = objects->next; n != objects && blocked == 0; n = n->next)
        blocked = overlaps_texel(static_cast<int32_t>(n->item), &centre) ? 1 : 0;
    list_free(objects);
    return blocked;
}

// The ground is asked once per texel and the answer is kept, so a texel that cut_loop has marked
// blocked stays so until it leaves the map or the map is started afresh.
int32_t get_texel_value(Tmap* map, int32_t x, int32_t z) {
    if (!on_map(x, z)) return TEXEL_OFF;
    int32_t& v = map->texels[x + z * TMAP_SIZE];
    if (v == TEXEL_UNKNOWN) v = gnav_blocked_test(map->origin_x + x, map->origin_z + z) != 0 ? TEXEL_BLOCKED : TEXEL_FREE;
    return v;
}

void set_texel_value(Tmap* map, int32_t x, int32_t z, int32_t value) {
    if (!on_map(x, z)) stop("off square array set_texel_value");
    map->texels[x + z * TMAP_SIZE] = value;
}

void tmap_shift(Tmap* map, int32_t dx, int32_t dz) {
    if (std::abs(dx) >= TMAP_SIZE || std::abs(dz) >= TMAP_SIZE) stop("tmap_shift dont cope with big shifts yet");
    // Built in a second array, as copying in place could overwrite texels still to be read. With
    // dx = 1 column 0 takes the old column 1, and the last column becomes unknown.
    int32_t moved[TMAP_TEXELS];
    for (int32_t z = 0; z < TMAP_SIZE; ++z)
        for (int32_t x = 0; x < TMAP_SIZE; ++x)
            moved[x + z * TMAP_SIZE] =
                on_map(x + dx, z + dz) ? map->texels[(x + dx) + (z + dz) * TMAP_SIZE] : TEXEL_UNKNOWN;
    std::copy(std::begin(moved), std::end(moved), std::begin(map->texels));
    map->origin_x += dx;
    map->origin_z += dz;
}

void stepper_init(Tmap* map, int32_t ax, int32_t az, int32_t bx, int32_t bz) {
    // With no distance to cover there is no line, and the old one is left in place; fill_queue
    // sees that the goal is reached before it asks for a step.
    if (ax == bx && az == bz) return;
    const int32_t dx = bx - ax, dz = bz - az;
    const int32_t x_dir = dx >= 0 ? 1 : 3, z_dir = dz >= 0 ? 0 : 2;
    // The longer axis is the major one, and z when both are equal. Only quarter-turn steps are
    // made, so a diagonal is a mix of the two directions.
    if (std::abs(dx) > std::abs(dz)) {
        map->major_direction = x_dir;
        map->minor_direction = z_dir;
        map->major_length = std::abs(dx);
        map->minor_length = std::abs(dz);
    } else {
        map->major_direction = z_dir;
        map->minor_direction = x_dir;
        map->major_length = std::abs(dz);
        map->minor_length = std::abs(dx);
    }
    map->error = 0;
}

int32_t stepper_next(const Tmap* map) {
    // With lengths 4 and 2 the error runs 0, 2, 4, 0, giving major, major, minor and then the same
    // again: 4 major and 2 minor steps in all. Sums are taken in 64 bits to avoid overflow.
    const bool minor = int64_t{map->major_length} < int64_t{map->error} + map->minor_length;
    const int32_t d = minor ? map->minor_direction : map->major_direction;
    check_direction(d);
    return d;
}

void stepper_advance(Tmap* map) {
    // Must stay the same test as in stepper_next, or the error would be updated for a step other
    // than the one taken.
    const bool minor = int64_t{map->major_length} < int64_t{map->error} + map->minor_length;
    const int64_t e = minor ? int64_t{map->error} - map->major_length : int64_t{map->error} + map->minor_length;
    map->error = static_cast<int32_t>(std::clamp<int64_t>(e, -WALKER_MAX, WALKER_MAX));
}

// Right across the wrap as well: head 2 and tail TMAP_QUEUE - 3 give 5.
int32_t tmap_queue_count(const Tmap* map) { return queue_index(map->head - map->tail); }

TmapEntry tmap_queue_entry(const Tmap* map, int32_t i) { return map->queue[queue_index(map->tail + i)]; }

// Extends the path from its newest entry. The answer is 1 when it reaches the goal, fills the ring
// or comes to the map's edge, and 0 when the walker is stuck or takes too long.
int32_t fill_queue(Tmap* map) {
    for (int32_t round = 0;; ++round) {
        if (round > FILL_ROUNDS) {
            // Walls and loops can keep the walker going round; give up as
            // for no path, and let the caller plan again later.
            debug_trace("GNAV", "fill_queue exceeded count");
            return 0;
        }
        if (tmap_queue_count(map) == 0) stop("hmm empty queue in fill_queue");
        const TmapEntry last = newest(map);
        if (at_goal_texel(map, map->origin_x + last.x, map->origin_z + last.z)) return 1;
        if (tmap_queue_count(map) >= QUEUE_FULL) return 1;
        TmapEntry next{};
        const int32_t r = next_texel(map, next);
        if (r < 0) return 0;
        // The path so far is still good to drive; advance_tmapqueue moves the map along with the
        // vehicle and carries on from its end.
        if (r == 0) return 1;
        push(map, next);
        // Run after each push, so a texel appears at most once in the queue.
        cut_loop(map);
    }
}

// Plans from scratch: the walker's state is cleared, the map is centred on the start, and the goal
// and first texel are settled before the line between them is drawn. The answer is 0 when either
// has no free texel or when filling fails.
int32_t shift_tmapqueue(Tmap* map, int32_t x, int32_t, int32_t z, int32_t goal_x, int32_t goal_y, int32_t goal_z) {
    map->free_flag = 1;
    map->wall_side = -1;
    map->turn_count = 0;
    map->steps_off_wall = 0;
    map->goal_x = goal_x;
    map->goal_y = goal_y;
    map->goal_z = goal_z;
    map->goal_texel_x = world_to_texel(goal_x);
    map->goal_texel_z = world_to_texel(goal_z);
    centre_map(map, world_to_texel(x), world_to_texel(z));
    // Old entries were relative to the origin that has just moved, so they are dropped.
    map->head = map->tail = 0;
    if (!find_goal_texel(map)) return 0;
    if (!get_first_texel(map)) return 0;
    const TmapEntry first = map->queue[map->tail];
    stepper_init(map, map->origin_x + first.x, map->origin_z + first.z, map->goal_texel_x, map->goal_texel_z);
    // The first free texel may lie away from the centre. The line needs no change, since it holds
    // directions and lengths but no map coordinates.
    recentre_on_oldest(map);
    return fill_queue(map);
}

int32_t advance_tmapqueue(Tmap* map, const Vector* position) {
    const int32_t tx = world_to_texel(position->x), tz = world_to_texel(position->z);
    for (int32_t i = map->tail; i != map->head; i = queue_index(i + 1)) {
        // Entries are map coordinates, so the origin is added before comparing with the vehicle's
        // texel.
        if (map->origin_x + map->queue[i].x != tx || map->origin_z + map->queue[i].z != tz) continue;
        // Everything behind the vehicle is dropped, which makes room in the ring and lets the map
        // be centred on where it is now.
        map->tail = i;
        recentre_on_oldest(map);
        return fill_queue(map);
    }
    // The vehicle is not on the path; the map and queue are left untouched.
    return 0;
}

int32_t at_goal_texel(const Tmap* map, int32_t texel_x, int32_t texel_z) {
    return texel_x == map->goal_texel_x && texel_z == map->goal_texel_z ? 1 : 0;
}

int32_t tmap_blocked_near(Tmap* map, int32_t texel_x, int32_t texel_z, int32_t reach) {
    // Taken in 64 bits because the texel may be far from the map. The square is then cut to the
    // map, so whatever lies outside counts as not blocked, while unknown texels inside are asked
    // of the ground.
    const int64_t cx = int64_t{texel_x} - map->origin_x, cz = int64_t{texel_z} - map->origin_z;
    for (int64_t z = std::max<int64_t>(cz - reach, 0); z <= std::min<int64_t>(cz + reach, TMAP_SIZE - 1); ++z)
        for (int64_t x = std::max<int64_t>(cx - reach, 0); x <= std::min<int64_t>(cx + reach, TMAP_SIZE - 1); ++x)
            if (get_texel_value(map, static_cast<int32_t>(x), static_cast<int32_t>(z)) == TEXEL_BLOCKED) return 1;
    return 0;
}

// Gives the next two points to steer for, as world positions: the first two corners of the path,
// made up with its end and the goal when there are fewer.
int32_t get_next_waypoints(Tmap* map, Vector* first, Vector* second) {
    const int32_t count = tmap_queue_count(map);
    if (count == 0) stop("find_corners empty Q !!!");
    TmapEntry corners[2]{};
    int32_t found = 0;
    for (int32_t i = 1; i + 1 < count && found < 2; ++i) {
        const TmapEntry a = tmap_queue_entry(map, i - 1), b = tmap_queue_entry(map, i), c = tmap_queue_entry(map, i + 1);
        // A corner is where the step in differs from the step out: for (0, 0), (0, 1), (1, 1) the
        // steps are (0, 1) and (1, 0), so (0, 1) is one. The oldest entry is never a corner.
        if (b.x - a.x != c.x - b.x || b.z - a.z != c.z - b.z) corners[found++] = b;
    }
    if (count > 1 && found < 2) corners[found++] = tmap_queue_entry(map, count - 1);
    const Vector goal{map->goal_x, map->goal_y, map->goal_z};
    const auto centre = [map](TmapEntry e) {
        return Vector{texel_centre(map->origin_x + e.x), 0, texel_centre(map->origin_z + e.z)};
    };
    // Only a path of a single entry gets here, so the vehicle heads straight for the goal itself.
    if (found == 0) {
        *first = goal;
        *second = goal;
        return 1;
    }
    *first = centre(corners[0]);
    *second = found == 2 ? centre(corners[1]) : goal;
    return 2;
}

// ---- state text -----------------------------------------------------------

namespace {

// The cast to long matches the %ld format whatever type int32_t is.
bool put(FileHandle* file, int32_t value) { return world_printf(file, "%ld\n", long{value}) != 0; }

// Both limits are allowed, and the target is written only when the number is accepted.
bool get(FileHandle* file, int32_t* value, int32_t lowest, int32_t highest) {
    int v = 0;
    if (!sfread_int(file, &v) || v < lowest || v > highest) return false;
    *value = v;
    return true;
}

}  // namespace

// The order of the numbers is the format: load_tmap reads them in the same sequence, so the two
// must change together. After the first failed write nothing more is written.
int32_t save_tmap(const Tmap* map, FileHandle* file) {
    bool ok = put(file, map->major_direction) && put(file, map->minor_direction) && put(file, map->error) &&
              put(file, map->major_length) && put(file, map->minor_length) && put(file, map->origin_x) &&
              put(file, map->origin_z) && put(file, map->size) && put(file, map->texel_size) &&
              put(file, map->centre_offset);
    for (int32_t v : map->texels) ok = ok && put(file, v);
    for (const TmapEntry& e : map->queue) ok = ok && put(file, e.x) && put(file, e.z);
    ok = ok && put(file, map->head) && put(file, map->tail) && put(file, map->free_flag) &&
         put(file, map->steps_off_wall) && put(file, map->wall_heading) && put(file, map->turn_count) &&
         put(file, map->wall_side) &&
         world_printf(file, "%ld %ld %ld\n", long{map->goal_x}, long{map->goal_y}, long{map->goal_z}) != 0 &&
         put(file, map->goal_texel_x) && put(file, map->goal_texel_z);
    return ok ? 1 : 0;
}

int32_t load_tmap(Tmap* map, FileHandle* file) {
    // Read into a local map, so a bad file leaves the caller's map as it was.
    Tmap m{};
    constexpr int32_t ANY = INT32_MAX;
    bool ok = get(file, &m.major_direction, 0, 3) && get(file, &m.minor_direction, 0, 3) &&
              get(file, &m.error, -WALKER_MAX, WALKER_MAX) && get(file, &m.major_length, 0, WALKER_MAX) &&
              get(file, &m.minor_length, 0, WALKER_MAX) && get(file, &m.origin_x, -TEXEL_COORD_MAX, TEXEL_COORD_MAX) &&
              get(file, &m.origin_z, -TEXEL_COORD_MAX, TEXEL_COORD_MAX) && get(file, &m.size, TMAP_SIZE, TMAP_SIZE) &&
              get(file, &m.texel_size, TMAP_TEXEL_SIZE, TMAP_TEXEL_SIZE) &&
              get(file, &m.centre_offset, TMAP_CENTRE, TMAP_CENTRE);
    for (int32_t& v : m.texels) ok = ok && get(file, &v, TEXEL_UNKNOWN, TEXEL_BLOCKED);
    // Slots outside the path may hold anything, so the entries are checked against the map only
    // once head and tail are known.
    for (TmapEntry& e : m.queue) ok = ok && get(file, &e.x, -ANY, ANY) && get(file, &e.z, -ANY, ANY);
    ok = ok && get(file, &m.head, 0, TMAP_QUEUE - 1) && get(file, &m.tail, 0, TMAP_QUEUE - 1) &&
         get(file, &m.free_flag, 0, 1) && get(file, &m.steps_off_wall, 0, WALKER_MAX) && get(file, &m.wall_heading, 0, 3) &&
         get(file, &m.turn_count, 0, WALKER_MAX) && get(file, &m.wall_side, -1, 1) && get(file, &m.goal_x, -ANY, ANY) &&
         get(file, &m.goal_y, -ANY, ANY) && get(file, &m.goal_z, -ANY, ANY) &&
         get(file, &m.goal_texel_x, -TEXEL_COORD_MAX, TEXEL_COORD_MAX) &&
         get(file, &m.goal_texel_z, -TEXEL_COORD_MAX, TEXEL_COORD_MAX);
    if (!ok) return 0;
    // Only the entries between tail and head are in use, and each of them must lie on the map.
    for (int32_t i = m.tail; i != m.head; i = queue_index(i + 1))
        if (!on_map(m.queue[i].x, m.queue[i].z)) return 0;
    *map = m;
    return 1;
}
