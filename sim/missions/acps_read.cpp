/*
 * Turns a mission's text route file into the flight's list of route points. init_mission_acps
 * frees the old route, then pulls values strictly in file order through RouteFile, whose readers
 * stop with the file's name when a value is missing or out of range. read_point builds each point
 * for the list, and read_landing then completes the last one in place. Leg times, corridors and
 * the state copy follow once the list is complete.
 */
#include "sim/missions/acps_read.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/ai/acps.h"
#include "sim/missions/mission_placeholder.h"

char route_name[32] = "";
int32_t num_legs = 0;

namespace {

constexpr const char* ROUTE_HEADER = "ACP FILE MK2";
constexpr const char* LANDING_OPEN = "LANDING POSITIONS FOR FINAL ACP";
constexpr const char* LANDING_CLOSE = "END OF LANDING POSITION INFO";
constexpr const char* STATE_COPY = "acps.dat";
constexpr int HEADER_SIZE = 32;  // 31 characters and the terminator
constexpr int LABEL_SIZE = 80;
constexpr int32_t UNITS_PER_METRE = 1024;
constexpr int32_t UNITS_PER_KNOT = 5;
// 2147483647 / 1024 = 2097151 metres, which scales to 2147482624 and still fits.
constexpr int32_t METRE_LIMIT = INT32_MAX / UNITS_PER_METRE;  // a position that still fits in world units
constexpr int32_t KNOT_LIMIT = INT32_MAX / UNITS_PER_KNOT;

constexpr const char* ACTION_NAMES[ACP_ACTION_COUNT] = {
    "TRANSIT", "ATTACK", "LAND", "DEPLOY_MEN", "WAIT_FOR_MEN", "WAIT_FOR_VORTAK", "PICKUP_VORTAK", "PUTDOWN_VORTAK",
};
constexpr const char* ENGAGEMENT_NAMES[ACP_ENGAGEMENT_COUNT] = {"", "BYPASS", "SUPPRESS", "ENGAGE", "IGNORE"};

// The reader's defaults of a point read from a file.
constexpr int32_t FILE_SPARE_ORDERS[5] = {4, 1, 20, 20, 20};

// Pairs the open file with its name for the messages; closing the file is left to
// init_mission_acps.
struct RouteFile {
    FileHandle* file;
    const char* name;

    int32_t integer(const char* what) {
        int value = 0;
        if (!sfread_int(file, &value)) stop("init_mission_acps: no %s in <%s>", what, name);
        return value;
    }
    // A position in metres into world units.
    int32_t metres(const char* what, int32_t point) {
        const int32_t value = integer(what);
        // Tested before scaling, as the product itself could overflow.
        if (value > METRE_LIMIT || value < -METRE_LIMIT)
            stop("init_mission_acps: %s <%d> out of range in <%s> for acp <%d>", what, value, name, point);
        return value * UNITS_PER_METRE;
    }
    void text(char* buffer, int size, const char* what) {
        if (!sfread_string(file, buffer, size)) stop("init_mission_acps: no %s in <%s>", what, name);
    }
    void label(const char* expected) {
        char word[LABEL_SIZE] = "";
        // A failed read becomes an empty word, so a file that ends early gets the same mismatch
        // message.
        if (!sfread_string(file, word, LABEL_SIZE)) word[0] = '\0';
        if (std::strcmp(word, expected) != 0)
            stop("Found <%s> not <%s> when reading file <%s>\n", word, expected, name);
    }
};

// The calls follow the file's order: x, y, z, speed, action, threat order, target order. Moving
// one changes the format that is accepted. Fields the file does not carry get fixed defaults at
// the end.
Acp read_point(RouteFile& in, int32_t index, int32_t count) {
    Acp point{};
    point.x = in.metres("x", index);
    point.y = in.metres("y", index);
    point.z = in.metres("z", index);
    const int32_t knots = in.integer("speed");
    if (knots == 0) stop("Cannot have speed 0 in acp data <%s> for acp <%d>", in.name, index);
    if (knots < 0 || knots > KNOT_LIMIT)
        stop("init_mission_acps: speed <%d> out of range in acp data <%s> for acp <%d>", knots, in.name, index);
    point.speed = knots * UNITS_PER_KNOT;
    char word[HEADER_SIZE] = "";
    in.text(word, sizeof word, "action");
    point.action = get_acp_action_index(word);
    if (point.action < 0) stop("Wrong action string <%s> in <%s>", word, in.name);
    // ACTION_NAMES holds eight names, but a route file may use only these three.
    if (point.action != ACP_TRANSIT && point.action != ACP_ATTACK && point.action != ACP_LAND)
        stop("Incorrect acp action <%s> for acp <%d> in <%s>", word, index, in.name);
    // The final point need not be LAND; init_mission_acps reads landing positions for it either
    // way.
    if (point.action == ACP_LAND && index != count - 1)
        stop("%s : LAND action for acp <%d>, can only have LAND for final acp", in.name, index + 1);
    for (int32_t* order : {&point.threat_order, &point.target_order}) {
        in.text(word, sizeof word, "engagement order");
        *order = get_acp_engagement_index(word);
        if (*order < 0) stop("Wrong engagement order string <%s> in <%s>", word, in.name);
    }
    point.wait = 0;
    point.origin = 1;
    std::strcpy(point.formation, "TRANSIT");
    std::strcpy(point.alt_formation, "TRANSIT");
    std::memcpy(point.spare_orders, FILE_SPARE_ORDERS, sizeof point.spare_orders);
    return point;
}

// The approximate distance of (dx, dz): the larger plus half the smaller.
uint64_t near_distance(int64_t dx, int64_t dz) {
    // 300 and 400 give 700 - 150 = 550, where the true distance is 500; the estimate never falls
    // below the true one. The inputs are 64-bit because two in-range coordinates can differ by
    // more than an int32_t holds.
    const uint64_t a = static_cast<uint64_t>(std::llabs(dx));
    const uint64_t b = static_cast<uint64_t>(std::llabs(dz));
    return a + b - (a < b ? a : b) / 2;
}

void read_landing(RouteFile& in, Acp& last) {
    in.label(LANDING_OPEN);
    uint64_t farthest = 0;
    for (auto& position : last.landing) {
        position[0] = in.metres("landing x", last.id);
        position[1] = in.metres("landing z", last.id);
        const uint64_t d = near_distance(int64_t{position[0]} - last.x, int64_t{position[1]} - last.z);
        if (d > farthest) farthest = d;
    }
    // Adds a tenth, multiplying first so that the division loses less: 550 gives 605. Positions
    // far apart can exceed int32_t, hence the cap on the next line.
    const uint64_t radius = farthest * 11 / 10;
    last.landing_radius = radius > INT32_MAX ? INT32_MAX : static_cast<int32_t>(radius);
    last.final = 1;
    in.label(LANDING_CLOSE);
}

}  // namespace

const char* acp_action_name(int32_t index) {
    return index >= 0 && index < ACP_ACTION_COUNT ? ACTION_NAMES[index] : nullptr;
}

const char* acp_engagement_name(int32_t value) {
    return value >= 0 && value < ACP_ENGAGEMENT_COUNT ? ENGAGEMENT_NAMES[value] : nullptr;
}

int32_t get_acp_engagement_index(const char* name) {
    if (name == nullptr) return -1;
    // Starts at 1 so that an empty word is unknown instead of matching the empty entry 0.
    for (int32_t i = 1; i < ACP_ENGAGEMENT_COUNT; ++i)
        if (std::strcmp(name, ENGAGEMENT_NAMES[i]) == 0) return i;
    return -1;
}

int init_mission_acps(const char* file_name, const FilePath* directory, const FilePath* state_directory) {
    const char* name = file_name != nullptr ? file_name : "";
    // A null name leaves file null and ends in the same stop as a file that cannot be opened.
    FileHandle* file = file_name != nullptr ? sfopen(directory, file_name, "r") : nullptr;
    if (file == nullptr) stop("init_mission_acps: unable to open source ACP file <%s>", name);
    // Closed on every way out, a refusal of the file's contents included.
    const std::unique_ptr<FileHandle, decltype(&sfclose)> closer(file, &sfclose);
    // Done only after the file has opened, so a missing file stops with the old route still in
    // place; a bad header or value stops after it is gone.
    if (num_acps > 0) free_acp_list();
    RouteFile in{file, name};
    char header[HEADER_SIZE] = "";
    if (!sfread_string(file, header, sizeof header) || std::strcmp(header, ROUTE_HEADER) != 0)
        stop("init_mission_acps: header mismatch, wrong version of ACP file");
    in.text(route_name, sizeof route_name, "route name");
    route_start[0] = in.metres("start x", -1);
    route_start[1] = in.metres("start y", -1);
    route_start[2] = in.metres("start z", -1);
    const int32_t count = in.integer("number of acps");
    if (count > MAX_ACPS) stop("Too many acps in <%s>", name);
    if (count <= 0) stop("No acps in <%s>", name);
    for (int32_t i = 0; i < count; ++i) {
        if (append_acp(read_point(in, i, count)) == nullptr) stop("init_mission_acps: unable to allocate acp memory");
    }
    // The count test guarantees at least one point, so a last one exists; the landing data goes
    // into the list's own entry.
    read_landing(in, *acp_at(num_acps - 1));
    compute_leg_times();
    num_legs = num_acps;
    if (num_legs != 0) build_route_corridors();
    open_destination_acp(STATE_COPY, state_directory);
    std::strcpy(sop_formation, "TRANSIT");
    std::strcpy(alt_sop_formation, "TRANSIT");
    return 1;
}
