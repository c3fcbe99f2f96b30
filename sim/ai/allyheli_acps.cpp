// The allied route: the mission's ".ali" file (labelled text), its state
// copy "acps.ali" (plain integers), moving on along it and the landing sets.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/files/user_files.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/ai/acps.h"
#include "sim/ai/allyheli.h"
#include "sim/ai/allyheli_local.h"
#include "sim/common/geometry.h"
#include "sim/common/readers.h"
#include "sim/heli/vortak_placeholder.h"

// Holds the one allied route and everything that fills, copies and moves along it. The labelled
// mission file is parsed into ally_route in world units, with planned times worked out leg by leg,
// and is then written out as plain integers that can be read back without the labels. As the
// commander advances, the route picks the landing places that apply to the new point. Malformed
// input is fatal, so no error codes come back. Writer and reader of the copy must list the same
// values in the same order, and loading starts from an emptied route.
AllyRoute ally_route{};

namespace {

constexpr int32_t METRE = 1024;
constexpr int32_t SPEED_SCALE = 5;
constexpr int32_t MAX_POINTS = 1000;  // far beyond any route; a count past it is refused
// The limit keeps the conversion inside 32 bits: 2000000 * 1024 is 2048000000, just below the
// largest int32_t, 2147483647.
constexpr int32_t MAX_METRES = 2000000;  // positions and distances within 2000 km
constexpr int32_t LANDING_RADIUS = 102400;
// A full turn is 65536, and 65536 / 360 is 182.04, cut to a whole number. 90 degrees thus becomes
// 16380, not 16384.
constexpr int32_t ANGLE_PER_DEGREE = 182;
constexpr int NAME_SIZE = 64;

struct FileCloser {
    void operator()(FileHandle* file) const { sfclose(file); }
};
using OpenFile = std::unique_ptr<FileHandle, FileCloser>;

// For a number that follows its own label; plain_int is for further numbers under a label already
// read, and uses the label just for its message.
int32_t read_int(FileHandle* file, const char* label, const char* file_name) {
    expect_word(file, label, file_name);
    int value = 0;
    if (!sfread_int(file, &value)) stop("No number after <%s> in %s", label, file_name);
    return value;
}

int32_t plain_int(FileHandle* file, const char* label, const char* file_name) {
    int value = 0;
    if (!sfread_int(file, &value)) stop("No number after <%s> in %s", label, file_name);
    return value;
}

// Metres into world units; a value beyond our world is refused.
int32_t metres(int32_t value, const char* label, const char* file_name) {
    if (value < -MAX_METRES || value > MAX_METRES) stop("Value <%d> after <%s> out of range in %s", value, label, file_name);
    return value * METRE;
}

// Estimates a length without a square root as the longer side plus a quarter of the shorter, then
// shifts by 10 to get metres. Sides of 3000 m and 4000 m give 4750, where the true length is 5000.
// The arguments are 64-bit because two positions can lie further apart than an int32_t holds.
int32_t approx_metres(int64_t dx, int64_t dz) {
    const int64_t ax = std::llabs(dx), az = std::llabs(dz);
    return static_cast<int32_t>(std::min<int64_t>((std::max(ax, az) + std::min(ax, az) / 4) >> 10, INT32_MAX));
}

// Reads point k, counted from 1 in the file but stored with number k - 1. previous is null for the
// first point, whose leg then begins at the route's start at time 0.
AllyAcp read_point(FileHandle* file, int32_t k, const char* file_name, const AllyAcp* previous) {
    char label[EXPECT_WORD_SIZE];
    std::snprintf(label, sizeof label, "ACP %d:", k);
    expect_word(file, label, file_name);
    AllyAcp p{};
    expect_word(file, "Pos (x,z):", file_name);
    p.x = metres(plain_int(file, "Pos (x,z):", file_name), "Pos (x,z):", file_name);
    p.z = metres(plain_int(file, "Pos (x,z):", file_name), "Pos (x,z):", file_name);
    p.height = metres(read_int(file, "Height:", file_name), "Height:", file_name);
    const int32_t speed = read_int(file, "Speed:", file_name);
    // The speed divides the leg below, so 0 has to be refused. The upper bound in the next test
    // keeps the multiplication by SPEED_SCALE within an int32_t.
    if (speed == 0) stop("Cannot have speed 0 in acp data <%s> for acp <%d>", file_name, k);
    if (speed < 0 || speed > INT32_MAX / SPEED_SCALE) stop("Value <%d> after <%s> out of range in %s", speed, "Speed:", file_name);
    p.speed = speed * SPEED_SCALE;
    expect_word(file, "Action:", file_name);
    char action[NAME_SIZE] = {};
    if (!sfread_token(file, action, sizeof action)) stop("Wrong action string <%s> in <%s>", action, file_name);
    p.action = get_acp_action_index(action);
    // A negative index means an unknown action word. ATTACK is a known one but is refused for
    // allied routes.
    if (p.action < 0 || p.action == ACP_ATTACK) stop("Wrong action string <%s> in <%s>", action, file_name);
    p.number = k - 1;
    const int64_t from_x = previous != nullptr ? previous->x : ally_route.start[0];
    const int64_t from_z = previous != nullptr ? previous->z : ally_route.start[2];
    // Shifting by 10 turns metres back into world units, which the speed divides into
    // centiseconds. A leg of 4750 m at a file speed of 50, stored as 250, takes 4864000 / 250 =
    // 19456 cs.
    const int64_t leg = (int64_t{approx_metres(p.x - from_x, p.z - from_z)} << 10) / p.speed;
    const int64_t arrive = (previous != nullptr ? previous->depart_time : 0) + leg;
    p.arrive_time = static_cast<int32_t>(std::min<int64_t>(arrive, INT32_MAX));
    // A waiting point adds its 12000 cs to the departure, so an arrival at 19456 leaves at 31456.
    // Both times are capped at INT32_MAX, and the next leg counts on from the capped departure.
    const int64_t depart = arrive + (p.action == ACP_WAIT_FOR_VORTAK ? ALLYHELI_WAIT_TIME : 0);
    p.depart_time = static_cast<int32_t>(std::min<int64_t>(depart, INT32_MAX));
    return p;
}

void read_formation(FileHandle* file, const char* file_name) {
    expect_word(file, "Formation Info", file_name);
    char label[EXPECT_WORD_SIZE];
    for (int h = 1; h <= ALLYHELI_MEMBERS; ++h) {
        std::snprintf(label, sizeof label, "Heli %d", h);
        expect_word(file, label, file_name);
        auto& slot = ally_route.formation[static_cast<size_t>(h - 1)];
        slot = {0, 0, 0};
        // The leader has a fixed phrase in place of the two numbers, so its offsets stay 0 and the
        // others are measured from it.
        if (h == 1) {
            expect_word(file, "Formation Leader - No Offsets Needed", file_name);
            continue;
        }
        slot[0] = read_int(file, "Angle offset from Heli 1:", file_name);
        slot[1] = read_int(file, "Distance from Heli 1:", file_name);
        if (slot[1] < 0 || slot[1] > MAX_METRES)
            stop("Value <%d> after <%s> out of range in %s", slot[1], "Distance from Heli 1:", file_name);
        // A running maximum, which depends on the route having been cleared to 0 before the file
        // is read.
        ally_route.max_distance = std::max(ally_route.max_distance, slot[1]);
    }
}

// Needs at least one point, because the radius is measured from the last one; read_route returns
// earlier when the route is empty.
void read_landing(FileHandle* file, const char* file_name) {
    expect_word(file, "LANDING POSITIONS FOR FINAL ACP", file_name);
    char label[EXPECT_WORD_SIZE];
    const AllyAcp& last = ally_route.points.back();
    int64_t furthest = 0;
    for (int h = 1; h <= ALLYHELI_MEMBERS; ++h) {
        std::snprintf(label, sizeof label, "Heli %d", h);
        expect_word(file, label, file_name);
        auto& at = ally_route.file_landing[static_cast<size_t>(h - 1)];
        at[0] = metres(plain_int(file, label, file_name), label, file_name);
        at[1] = metres(plain_int(file, label, file_name), label, file_name);
        furthest = std::max<int64_t>(furthest, approx_distance_xz(Vector{at[0] - last.x, 0, at[1] - last.z}));
    }
    ally_route.file_loaded = 1;
    // The radius is the furthest landing place plus a tenth: 50000 units become 55000. The product
    // is made in 64 bits before it is capped.
    ally_route.file_radius = static_cast<int32_t>(std::min<int64_t>(furthest * 11 / 10, INT32_MAX));
    expect_word(file, "END OF LANDING POSITION INFO", file_name);
}

void read_route(const char* file_name, const FilePath* directory) {
    OpenFile file(sfopen(directory, file_name, "r"));
    if (!file) stop("init_ally_acps: unable to open file <%s>", file_name);
    expect_word(file.get(), "Allyheli ACP", file_name);
    expect_word(file.get(), "Approx Start Pos:", file_name);
    ally_route.start[0] = metres(plain_int(file.get(), "Approx Start Pos:", file_name), "Approx Start Pos:", file_name);
    ally_route.start[1] = 0;
    ally_route.start[2] = metres(plain_int(file.get(), "Approx Start Pos:", file_name), "Approx Start Pos:", file_name);
    const int32_t n = read_int(file.get(), "Num ACP's:", file_name);
    if (n < 0 || n > MAX_POINTS) stop("Value <%d> after <%s> out of range in %s", n, "Num ACP's:", file_name);
    for (int32_t k = 1; k <= n; ++k) {
        const AllyAcp* previous = ally_route.points.empty() ? nullptr : &ally_route.points.back();
        // The point is returned by value and appended afterwards. push_back may move the vector's
        // storage, so previous must be taken anew on each turn and not kept.
        const AllyAcp p = read_point(file.get(), k, file_name, previous);
        ally_route.points.push_back(p);
    }
    // A route without points ends here, so no formation or landing section is expected and
    // file_loaded stays 0.
    if (n == 0) return;
    read_formation(file.get(), file_name);
    read_landing(file.get(), file_name);
}

// ---- the state copy -------------------------------------------------------------------

bool put(FileHandle* file, int32_t value) { return sfwrite_int(file, value) != 0 && sfwrite_newline(file) != 0; }

// Reads the plain integers of the copy one after another. Both functions stop on a missing number,
// and ranged accepts its two bounds as well.
struct CopyReader {
    FileHandle* file;
    const char* name;
    int32_t get() {
        int value = 0;
        if (!sfread_int(file, &value)) stop("read_allyheli_acps: no number in <%s>", name);
        return value;
    }
    int32_t ranged(int32_t low, int32_t high, const char* what) {
        const int32_t value = get();
        if (value < low || value > high) stop("read_allyheli_acps: %s <%d> out of range in <%s>", what, value, name);
        return value;
    }
};

}  // namespace

// The old route is dropped first because read_point's results are appended. The copy is written
// right after the reading, so it holds the route before anything has moved along it. The answer is
// 1, as failures do not return.
int init_ally_acps(const char* file_name, const FilePath* directory, const FilePath* copy_directory) {
    free_allyheli_acps();
    read_route(file_name, directory);
    if (copy_directory != nullptr) write_allyheli_acps(ALLYHELI_STATE_COPY, copy_directory);
    return 1;
}

void write_allyheli_acps(const char* file_name, const FilePath* directory) {
    UserFileWrite write{};
    FileHandle* file = user_file_begin(&write, directory, file_name, "w");
    if (file == nullptr) stop("init_mission_acps: unable to open destination ACP file <%s>", file_name);
    const AllyRoute& r = ally_route;
    // Once a write fails, ok stays false and the later writes are skipped. A route of n points
    // gives 51 + 8n numbers, so two points make 67; a value added here needs its partner at the
    // same place in read_allyheli_acps.
    bool ok = sfwrite_int(file, r.start[0]) && sfwrite_int(file, r.start[1]) && sfwrite_int(file, r.start[2]) &&
              sfwrite_newline(file) && put(file, static_cast<int32_t>(r.points.size()));
    for (const AllyAcp& p : r.points)
        ok = ok && sfwrite_int(file, p.x) && sfwrite_int(file, p.y) && sfwrite_int(file, p.z) && sfwrite_newline(file) &&
             put(file, p.height) && put(file, p.speed) && put(file, p.action) && put(file, p.arrive_time) &&
             put(file, p.depart_time);
    ok = ok && put(file, r.file_loaded) && put(file, r.active);
    for (size_t i = 0; ok && i < ALLYHELI_MEMBERS; ++i)
        ok = put(file, r.file_landing[i][0]) && put(file, r.file_landing[i][1]) && put(file, r.active_landing[i][0]) &&
             put(file, r.active_landing[i][1]) && put(file, r.formation[i][0]) && put(file, r.formation[i][1]) &&
             put(file, r.formation[i][2]);
    ok = ok && put(file, r.file_radius) && put(file, r.active_radius) && put(file, r.max_distance);
    if (!ok) {
        // The unfinished write is given up before the fatal stop, since stop would leave no later
        // chance to do it.
        user_file_abandon(&write);
        stop("init_mission_acps: unable to open destination ACP file <%s>", file_name);
    }
    if (!user_file_commit(&write)) stop("init_mission_acps: unable to open destination ACP file <%s>", file_name);
}

void read_allyheli_acps(const char* file_name, const FilePath* directory) {
    OpenFile file(sfopen(directory, file_name, "r"));
    if (!file) stop("read_allyheli_acps: unable to open source allyheli ACP file <%s>", file_name);
    // Follows the opening of the file, so a missing copy is reported before the present route is
    // emptied.
    free_allyheli_acps();
    CopyReader in{file.get(), file_name};
    AllyRoute& r = ally_route;
    for (int32_t& v : r.start) v = in.get();
    const int32_t n = in.get();
    if (n < 0 || n > MAX_POINTS) stop("read_allyheli_acps: unable to allocate acp memory");
    for (int32_t k = 0; k < n; ++k) {
        AllyAcp p{};
        // The comma operator runs from left to right, so the three reads keep the file's order.
        // The values are already in world units and the speed already multiplied, so nothing is
        // scaled again.
        p.x = in.get(), p.y = in.get(), p.z = in.get();
        p.height = in.get();
        p.speed = in.get();
        p.action = in.ranged(ACP_TRANSIT, ACP_PUTDOWN_VORTAK, "action");
        // ATTACK needs a test of its own, as the range check alone does not rule it out. The
        // point's number is not in the copy and is set from its place in the list.
        if (p.action == ACP_ATTACK) stop("read_allyheli_acps: action <%d> out of range in <%s>", p.action, file_name);
        p.arrive_time = in.get(), p.depart_time = in.get();
        p.number = k;
        r.points.push_back(p);
    }
    r.file_loaded = in.ranged(0, 1, "landing flag");
    r.active = in.ranged(0, 1, "active landing flag");
    for (size_t i = 0; i < ALLYHELI_MEMBERS; ++i) {
        for (int32_t& v : r.file_landing[i]) v = in.get();
        for (int32_t& v : r.active_landing[i]) v = in.get();
        for (int32_t& v : r.formation[i]) v = in.get();
    }
    r.file_radius = in.get();
    r.active_radius = in.get();
    r.max_distance = in.get();
    // Progress is not part of the copy: a route read back starts unfinished, with no member marked
    // done.
    r.done.fill(0);
    r.finished = 0;
}

void free_allyheli_acps() {
    // The swap releases the points' memory, and the assignment then sets the other fields to 0,
    // including the maximum distance and the landing flags.
    std::vector<AllyAcp>().swap(ally_route.points);
    ally_route = AllyRoute{};
}

// ---- moving on ------------------------------------------------------------------------

namespace {

// Each slot's landing place round a point that is not the last.
void spread_landing(const AllyAcp& point, const int32_t* from) {
    AllyRoute& r = ally_route;
    r.active = 1;
    r.active_radius = LANDING_RADIUS;
    // The z part is raised to at least one metre, so the bearing is not taken from a zero vector
    // when two points coincide. Both parts are held within 2 to the power of 30 to fit the 32-bit
    // vector.
    const int64_t dz = std::max<int64_t>(int64_t{point.z} - from[2], METRE);
    const int32_t direction = bearing_to(Vector{0, 0, 0}, Vector{static_cast<int32_t>(std::clamp<int64_t>(
                                                                     int64_t{point.x} - from[0], -(1 << 30), 1 << 30)),
                                                                 0, static_cast<int32_t>(std::min<int64_t>(dz, 1 << 30))});
    for (size_t i = 0; i < ALLYHELI_MEMBERS; ++i) {
        const int64_t d = int64_t{r.formation[i][1]} * METRE;
        // Formation angles are relative to the direction of the leg, hence the subtraction. The
        // sine and cosine are scaled by 4096: with direction 0, a member at 90 degrees and 100 m
        // lands about 102400 units further along x. A leader at distance 0 lands on the point
        // itself.
        const int32_t angle = static_cast<int32_t>(int64_t{r.formation[i][0]} * ANGLE_PER_DEGREE - direction);
        r.active_landing[i][0] = static_cast<int32_t>(point.x + d * sin_angle(angle) / 4096);
        r.active_landing[i][1] = static_cast<int32_t>(point.z + d * cos_angle(angle) / 4096);
        // The radius starts at 102400, which is 100 m, and grows to twice the largest formation
        // distance. A member at 40 m leaves it alone, while one at 80 m raises it to 163840.
        r.active_radius = static_cast<int32_t>(std::max<int64_t>(r.active_radius, int64_t{r.formation[i][1]} * 2 * METRE));
    }
}

// The index must name an existing point. Other actions just switch the landing set off; the old
// places stay in the array but active says not to use them.
void choose_landing_set(int32_t index) {
    AllyRoute& r = ally_route;
    const AllyAcp& point = r.points[static_cast<size_t>(index)];
    if (point.action != ACP_LAND && point.action != ACP_PUTDOWN_VORTAK) {
        r.active = 0;
        return;
    }
    // The last point takes the places listed in the file, and active follows file_loaded so that
    // an unread section does not count.
    if (index + 1 == static_cast<int32_t>(r.points.size())) {
        r.active = r.file_loaded;
        r.active_landing = r.file_landing;
        r.active_radius = r.file_radius;
        return;
    }
    // spread_landing reads this pointer as x, y, z in a row, so those must remain the first three
    // fields of AllyAcp, in the same layout as start.
    const int32_t* from = index > 0 ? &r.points[static_cast<size_t>(index - 1)].x : r.start;
    spread_landing(point, from);
}

}  // namespace

// Must be called with the commander's member list up to date, since the distances are measured for
// the first c.count members. On an empty route current stays at -1 and no landing set is chosen.
void advance_ally_route(AllyCommandData& c) {
    AllyRoute& r = ally_route;
    // Taken before current changes, to know which point is being left. The pointer stays valid
    // because the points themselves are not altered here.
    const AllyAcp* left = ally_current_point(c);
    const bool from_wait = left != nullptr && left->action == ACP_WAIT_FOR_VORTAK;
    c.waiting = 0;
    c.action_timer = 0;
    const auto size = static_cast<int32_t>(r.points.size());
    if (c.current < 0 && size > 0) {
        c.current = 0;
    } else if (c.current >= 0 && c.current + 1 < size) {
        ++c.current;
    } else if (c.current >= 0) {
        // There is no further point, so current stays on the last one and the route is marked
        // finished. With three points, current goes from 1 to 2, and the next call leaves it at 2.
        set_allies_returned();
        r.finished = 1;
    }
    // Marks and distances belong to the point just left, so they are renewed before the members
    // act on the new one.
    r.done.fill(0);
    const AllyAcp* now = ally_current_point(c);
    if (now == nullptr) return;
    for (int32_t i = 0; i < c.count; ++i) ally_measure_distance(c.members[static_cast<size_t>(i)], *now);
    choose_landing_set(c.current);
    // Spoken for the flight as a whole when it leaves a waiting point. At the end of the route
    // left and now are the same point, so a wait there brings no message.
    if (from_wait && left != now) allyheli_voice(32, -1, 0);
}
