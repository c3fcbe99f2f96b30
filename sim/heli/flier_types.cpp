// "new_heli.dat": the autopilot's flight types, their speed tables, and the
// list they are kept in.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/common/game_setup.h"
#include "sim/common/readers.h"
#include "sim/heli/flier.h"

namespace {

// Reads the flight types from a labelled text file, turns knots, seconds and degrees into integer
// game units, and keeps the results in a list for lookup by name or handle. new_read_heli_data
// opens the file and read_heli_data parses it, calling read_type once per type; each type also
// gets a ground and a vertical speed table from build_speed_table. Bad input ends in stop with a
// message instead of a default. The data can be read once, until free_heli_data clears the list
// and the flag.
constexpr const char* HELI_DATA_FILE = "new_heli.dat";
// Speed units in one knot, so 120 knots are stored as 61440. build_speed_table relies on the same
// scale.
constexpr int32_t KNOT = 512;
constexpr int32_t TICK_MS = 10;
constexpr int32_t GROUND_KNOTS_LIMIT = 300;
constexpr int32_t VERTICAL_KNOTS_LIMIT = 100;
constexpr int32_t AIM_RANGE_LIMIT = 20;
constexpr int32_t TILT_DEGREES_LIMIT = 90;
// Angle units in one degree. RATE_FACTOR below is built on it: 182 x 1024 = 186368.
constexpr int32_t DEGREE = 182;
constexpr int64_t RATE_FACTOR = 186368;  // degrees a second into angle units per 1024 ms, x 1000
// Degrees a second whose rate still fits 32 bits.
constexpr int32_t RATE_DEGREES_LIMIT = static_cast<int32_t>(int64_t{INT32_MAX} * 1000 / RATE_FACTOR);

bool heli_data_read = false;
std::vector<std::unique_ptr<FlierType>> flier_types;

// The label must come first, then the number. Callers use the result unchecked, so they depend on
// stop not returning.
int32_t read_value(FileHandle* file, const char* label, const char* file_name) {
    expect_word(file, label, file_name);
    int value = 0;
    if (!sfread_int(file, &value)) stop("No number after <%s> in %s", label, file_name);
    return value;
}

// A label holding its limit ("...(Limit %d):").
int32_t read_limited(FileHandle* file, const char* label_format, int32_t limit, const char* file_name) {
    char label[EXPECT_WORD_SIZE];
    // The limit is part of the text that is expected, for example "(Limit 300):", so changing a
    // limit constant also changes which files are accepted.
    std::snprintf(label, sizeof label, label_format, limit);
    return read_value(file, label, file_name);
}

// Keeps a zero or negative time from reaching the division in per_second.
int32_t at_least_one(int32_t value) { return value < 1 ? 1 : value; }

// A speed in knots, 1 .. limit: FLIER units.
int32_t read_knots(FileHandle* file, const char* label_format, int32_t limit, const char* message,
                   const char* file_name) {
    const int32_t knots = read_limited(file, label_format, limit, file_name);
    if (knots < 1 || knots > limit) stop(message, knots, file_name);
    return knots * KNOT;
}

// value x 1024 / (seconds x 1000), truncated toward zero.
int32_t per_second(int32_t value, int32_t seconds) {
    // 300 knots, 153600 units, reached in 4 seconds gives 153600 x 1024 / 4000 = 39321. Seconds
    // must not be 0; the product is formed in 64 bits.
    return static_cast<int32_t>(int64_t{value} * 1024 / (int64_t{seconds} * 1000));
}

struct AccelLabels {
    const char* seconds;   // to 100 knots at the top acceleration
    const char* too_low;
    const char* ramp;      // seconds to reach the top acceleration
};

// The acceleration to a top speed and the jerk to it; the seconds are
// refused when knots x 10 / (seconds x 1000) comes to 1 or more.
void read_accel(FileHandle* file, const AccelLabels& labels, int32_t top_speed, const char* file_name, int32_t& accel,
                int32_t& jerk) {
    const int32_t seconds = at_least_one(read_value(file, labels.seconds, file_name));
    // In effect the top speed in knots must stay below 100 times the seconds: 300 knots in 3
    // seconds gives 3000 / 3000 = 1 and is refused, while 4 seconds gives 0 and passes.
    if (int64_t{top_speed / KNOT} * 10 / (int64_t{seconds} * 1000) >= 1) stop(labels.too_low, seconds, file_name);
    accel = per_second(top_speed, seconds);
    // Uses the acceleration just worked out: 39321 reached in 2 seconds gives a jerk of 20132.
    jerk = per_second(accel, at_least_one(read_value(file, labels.ramp, file_name)));
}

// A rate in degrees a second (positive and small enough to keep in 32
// bits), then the seconds to reach it (positive): the rate and its
// acceleration.
void read_rate(FileHandle* file, const char* rate_label, const char* rate_message, const char* time_label,
               const char* time_message, const char* file_name, int32_t& rate, int32_t& accel) {
    const int32_t degrees = read_value(file, rate_label, file_name);
    if (degrees <= 0 || degrees > RATE_DEGREES_LIMIT) stop(rate_message, degrees, file_name);
    // 90 degrees a second becomes 90 x 186368 / 1000 = 16773, and reaching it in 2 seconds gives
    // an acceleration of 8587. The limit check above keeps this cast from overflowing.
    rate = static_cast<int32_t>(int64_t{degrees} * RATE_FACTOR / 1000);
    const int32_t seconds = read_value(file, time_label, file_name);
    // Unlike in read_accel, a time below 1 is refused, not raised to 1.
    if (seconds <= 0) stop(time_message, seconds, file_name);
    accel = per_second(rate, seconds);
}

void fill_table(FlierTableRow* table, int32_t max_accel, int32_t jerk, int n, const FlierType& type,
                const char* file_name) {
    // Very small accelerations pass the earlier checks but can never fill a table, so they are
    // caught here, with the type's name in the message.
    if (!build_speed_table(table, max_accel, jerk, n))
        stop("Speed table of AutoFlier Type <%s> never reaches %d knots (acceleration %d, jerk %d) in %s", type.name,
             n, max_accel, jerk, file_name);
}

// The order of the reads is the file format: each label must follow the one before, so a field
// can't be moved here without changing the files. The returned type is not yet in the list; the
// caller adds it.
std::unique_ptr<FlierType> read_type(FileHandle* file, int index, const char* file_name) {
    char label[EXPECT_WORD_SIZE];
    std::snprintf(label, sizeof label, "AutoFlier Type %d", index);
    expect_word(file, label, file_name);
    expect_word(file, "Name Of AutoFlier Type(Max 8 chars):", file_name);
    std::unique_ptr<FlierType> t(new (std::nothrow) FlierType{});
    if (t == nullptr) stop("Cannot allocate memory in new_read_heli_data");
    if (!sfread_string(file, t->name, FLIER_TYPE_NAME))
        stop("Name of AutoFlier Type %d is not a string of at most 8 characters in %s", index, file_name);
    // Searches only the types already stored. The new one is not among them yet, so it can't match
    // itself.
    if (flier_type_handle(t->name) != 0) stop("Used <%s> more than once for AutoFlier Type in %s", t->name, file_name);

    t->max_ground_speed = read_knots(file, "Max ground speed in Knots(Limit %d):", GROUND_KNOTS_LIMIT,
                                     "Invalid max ground speed <%d> in %s", file_name);
    read_accel(file,
               {"Ground 0-100 Knots in ? secs at max acceleration:", "Time to getmax accel <%d s> is too low in %s",
                "Time to get maximum ground acceleration:"},
               t->max_ground_speed, file_name, t->ground_accel, t->ground_jerk);
    // Needs the acceleration and jerk read just above. The table runs up to FLIER_GROUND_TABLE
    // knots whatever the type's own top speed is.
    fill_table(t->ground_table, t->ground_accel, t->ground_jerk, FLIER_GROUND_TABLE, *t, file_name);
    t->max_sideways_speed = read_knots(file, "Max sidewards speed in Knots(Limit %d):", GROUND_KNOTS_LIMIT,
                                       "Invalid max sidewards speed <%d> in %s", file_name);
    t->max_backwards_speed = read_knots(file, "Max backwards speed in Knots(Limit %d):", GROUND_KNOTS_LIMIT,
                                        "Invalid max backwards speed <%d> in %s", file_name);
    t->max_vertical_speed = read_knots(file, "Max vertical speed in Knots(Limit %d):", VERTICAL_KNOTS_LIMIT,
                                       "Invalid max vertical speed <%d> in %s", file_name);
    read_accel(file,
               {"Vertical 0-100 Knots in ? secs at max acceleration:",
                "Time to getmax vertical accel <%d s> is too low in %s", "Time to get maximum vertical acceleration:"},
               t->max_vertical_speed, file_name, t->vertical_accel, t->vertical_jerk);
    fill_table(t->vertical_table, t->vertical_accel, t->vertical_jerk, FLIER_VERTICAL_TABLE, *t, file_name);

    read_rate(file, "Max rate of yaw rotation in degs/sec:", "Invalid max rate of yaw rotation <%d> in %s",
              "Time to get max rate of yaw rotation in secs:", "Invalid time <%d> to get max rate of yaw rotation in %s",
              file_name, t->max_yaw_rate, t->yaw_accel);
    const int32_t pitch = read_value(file, "Max pitch angle in degs:", file_name);
    // 0 is allowed for the angles, unlike for the rates, and gives a type that may not tilt on
    // this axis.
    if (pitch < 0 || pitch > TILT_DEGREES_LIMIT) stop("Invalid max pitch rotation <%d> in %s", pitch, file_name);
    t->max_pitch = pitch * DEGREE;
    const int32_t aim =
        read_limited(file, "Pitch offset range for targetting in degs (Limit %d):", AIM_RANGE_LIMIT, file_name);
    if (aim < 0 || aim > AIM_RANGE_LIMIT) stop("Invalid pitch offset range <%d> in %s", aim, file_name);
    t->pitch_aim_range = aim * DEGREE;
    read_rate(file, "Max rate of pitch rotation in degs/sec:", "Invalid max rate of pitch rotation <%d> in %s",
              "Time to get max rate of pitch rotation in secs:",
              "Invalid time <%d> to get max rate of pitch rotation in %s", file_name, t->max_pitch_rate,
              t->pitch_accel);
    const int32_t roll = read_value(file, "Max roll angle in degs:", file_name);
    if (roll < 0 || roll > TILT_DEGREES_LIMIT) stop("Invalid max roll rotation <%d> in %s", roll, file_name);
    t->max_roll = roll * DEGREE;
    read_rate(file, "Max rate of roll rotation in degs/sec:", "Invalid max rate of roll rotation <%d> in %s",
              "Time to get max rate of roll rotation in secs:", "Invalid time <%d> to get max rate of roll rotation in %s",
              file_name, t->max_roll_rate, t->roll_accel);
    return t;
}

}  // namespace

// Simulates a run from standstill in 10 ms ticks, the acceleration growing by the jerk up to
// max_accel. Row k - 1 receives the negated acceleration and the distance covered at the first
// tick that reaches k knots. Returns 1 once n knots are reached, or 0 with the table zeroed if
// they never would be.
int build_speed_table(FlierTableRow* table, int32_t max_accel, int32_t jerk, int n) {
    for (int i = 0; i < n; ++i) table[i] = {0, 0};
    // A tick that adds nothing to the acceleration, or an acceleration that
    // adds nothing to the speed, would never reach the last index.
    if (int64_t{jerk} * TICK_MS / 1024 <= 0 || int64_t{max_accel} * TICK_MS / 1024 <= 0) return 0;
    int64_t accel = 0, speed = 0, distance = 0;
    int64_t last = 0;
    for (;;) {
        accel = std::min<int64_t>(accel + jerk * int64_t{TICK_MS} / 1024, max_accel);
        speed += accel * TICK_MS / 1024;
        distance += speed * TICK_MS / 1024;
        // The same as speed / 512: a speed of 1536 gives 3 and fills table[2].
        const int64_t index = 2 * speed / 1024;  // knots
        // Starting last at 0 keeps index 0 from writing before the table, and each row is written
        // once. If one tick passes several knots, the rows skipped keep their zeros.
        if (index > last && index <= n) {
            table[index - 1] = {static_cast<int32_t>(-accel), static_cast<int32_t>(std::min<int64_t>(distance, INT32_MAX))};
            last = index;
        }
        if (index >= n) return 1;
    }
}

void read_heli_data(FileHandle* file, const char* file_name) {
    if (heli_data_read) stop("Already read file %s", file_name);
    // Set before parsing, so a second read is refused until free_heli_data has run.
    heli_data_read = true;
    expect_word(file, "AutoFlier Data File v1", file_name);
    const int32_t count = read_value(file, "Number Of AutoFlier Types:", file_name);
    for (int32_t i = 1; i <= count; ++i) {
        std::unique_ptr<FlierType> type = read_type(file, i, file_name);
        // Stored before the next type is read, so that the duplicate name check sees it. Types
        // keep file order, which makes the handle equal to i when the list starts empty.
        flier_types.push_back(std::move(type));
    }
}

void new_read_heli_data() {
    // Checked here as well as in read_heli_data, so that a repeated call stops before it opens the
    // file.
    if (heli_data_read) stop("Already read file %s", HELI_DATA_FILE);
    FileHandle* file = sfopen(data_path, HELI_DATA_FILE, "r");
    if (file == nullptr) stop("Unable to open %s", HELI_DATA_FILE);
    read_heli_data(file, HELI_DATA_FILE);
    sfclose(file);
}

// Pointers handed out by flier_type dangle after this, and old handles may name other types once a
// file is read again.
void free_heli_data() {
    flier_types.clear();
    flier_types.shrink_to_fit();
    heli_data_read = false;
}

int flier_type_count() { return static_cast<int>(flier_types.size()); }

// Returns the position in the list plus one, leaving 0 for a null or unknown name. The match is
// exact, including case.
int32_t flier_type_handle(const char* name) {
    if (name == nullptr) return 0;
    for (size_t i = 0; i < flier_types.size(); ++i)
        if (std::strcmp(flier_types[i]->name, name) == 0) return static_cast<int32_t>(i + 1);
    return 0;
}

// The list keeps ownership. Each type is allocated on its own, so the pointer stays good while
// more types are added, until free_heli_data.
const FlierType* flier_type(int32_t handle) {
    if (handle < 1 || handle > static_cast<int32_t>(flier_types.size())) return nullptr;
    return flier_types[static_cast<size_t>(handle - 1)].get();
}
