// The aircraft type table ("aircraft.dat") and the ".fpo" flight plans.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/ai/aircraft.h"
#include "sim/common/game_setup.h"
#include "sim/weapons/weapon.h"

// Turns two text formats into the tables that aircraft fly by. A type file fills the shared vector
// types, with degrees and file speeds scaled to internal units as the fields are read. A flight
// plan is read line by line, each order line is split into words and parsed into a FlightOrder,
// and the finished list is then checked for take-off and landing pairs. Malformed input ends in
// stop, so callers don't have to handle a half-read result.
const char* const flight_point_names[FLIGHT_POINT_TYPES] = {
    "TAXI_POINT", "START_TAKE_OFF_POINT", "TAKE_OFF_POINT", "FLY_POINT",
    "LAND_POINT", "END_LAND_POINT",       "BOMB_POINT",     "WAIT_POINT"};
// The index is also the number of releases the order starts with: NONE gives 0, LARGE gives 3.
const char* const bomb_level_names[4] = {"NONE", "SMALL", "MEDIUM", "LARGE"};

namespace {

std::vector<AircraftType> types;

constexpr int TEXT_SIZE = 4096;  // names and shape names read whole up to this
constexpr int32_t TYPE_COUNT_MAX = 1000;

struct OpenFile {
    FileHandle* file;
    ~OpenFile() {
        if (file != nullptr) sfclose(file);
    }
};

std::string quoted(FileHandle* file, const char* name) {
    std::string text(TEXT_SIZE, '\0');
    if (!sfread_string(file, text.data(), TEXT_SIZE)) stop("Bad data in %s", name);
    text.resize(std::strlen(text.c_str()));
    return text;
}

int32_t number(FileHandle* file, const char* name) {
    int value = 0;
    if (!sfread_int(file, &value)) stop("Bad data in %s", name);
    return value;
}

// The file holds degrees, degrees per second and speeds in tenths of the
// internal unit; the table keeps 16-bit angles, per-centisecond rates and
// internal speeds.
AircraftType read_type(FileHandle* file, const char* name, std::string type_name) {
    AircraftType t;
    t.name = std::move(type_name);
    // One degree is 182 units, as 65536 / 360 is about 182. The clamp holds the angle within 180
    // degrees either way: 180 * 182 = 32760.
    const auto angle = [](int64_t degrees) { return static_cast<int32_t>(std::clamp<int64_t>(degrees * 182, -32760, 32760)); };
    // 45 degrees per second gives 45 * 182 / 100 = 81 units per centisecond; a negative rate
    // becomes 0.
    const auto rate = [](int64_t degrees) { return static_cast<int32_t>(std::clamp<int64_t>(degrees * 182 / 100, 0, 32760)); };
    const auto speed = [](int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value * 10, 0, 1 << 24)); };
    t.climb_angle = angle(number(file, name));
    t.dive_angle = angle(number(file, name));
    t.take_off_speed = speed(number(file, name));
    t.landing_speed = speed(number(file, name));
    t.taxi_speed = speed(number(file, name));
    t.bank_angle = angle(number(file, name));
    t.roll_rate = rate(number(file, name));
    t.turn_rate = rate(number(file, name));
    t.pitch_rate = rate(number(file, name));
    t.acceleration = speed(number(file, name));
    t.flying_shape = quoted(file, name);
    t.shadow_shape = quoted(file, name);
    return t;
}

// ---- the flight plan's lines

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Accepts a word only if strtoll uses all of it and the value fits 32 bits: -15 passes, 15m fails.
// errno is cleared first because strtoll sets it on overflow but doesn't reset it.
bool integer(const std::string& word, int32_t& out) {
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    if (end == word.c_str() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Extra words are ignored. On failure out may be partly filled, and the callers then stop.
bool integers(const std::vector<std::string>& words, size_t from, int32_t* out, size_t count) {
    if (words.size() < from + count) return false;
    for (size_t i = 0; i < count; ++i)
        if (!integer(words[from + i], out[i])) return false;
    return true;
}

// The index found becomes the enum value, so flight_point_names must keep the order of
// FlightPointType.
int32_t point_type(const std::string& word) {
    for (int32_t k = 0; k < FLIGHT_POINT_TYPES; ++k)
        if (word == flight_point_names[k]) return k;
    return -1;
}

// Needs at least one word in w, which read_flight_plan ensures by skipping blank lines. Point
// kinds that carry only three coordinates leave altitude and speed at 0.
FlightOrder parse_line(const std::string& line, const std::vector<std::string>& w) {
    FlightOrder o{};
    o.kind = point_type(w[0]);
    if (o.kind < 0) stop("Unmatched string %s in .fpo file", w[0].c_str());
    const char* text = line.c_str();
    int32_t v[5] = {};
    switch (o.kind) {
    case FLY_POINT:
        // The pitch law divides by the altitude: a point at 0 has no command.
        if (!integers(w, 1, v, 5) || v[3] == 0) stop("BAD DATA FOR FLY_POINT line = %s", text);
        break;
    case BOMB_POINT: {
        // The size test comes first because words 6 and 7, the weapon and the bomb level, are read
        // below without another check.
        if (w.size() < 8 || !integers(w, 1, v, 5) || v[3] == 0) stop("Bad data for bomb point %s", text);
        o.weapon = get_weapon_index(w[6].c_str());
        if (o.weapon < 0) stop("Unmatched type on line %s", text);
        o.bombs = -1;
        for (int32_t l = 0; l < 4; ++l)
            if (w[7] == bomb_level_names[l]) o.bombs = l;
        if (o.bombs < 0) stop("Unmatched bomb_level type %s", text);
        break;
    }
    case WAIT_POINT:
        if (!integers(w, 1, v, 3)) stop("Bad formate for aircraft point %s", text);
        // Hours, minutes and seconds become centiseconds: 0 1 30 gives 30 * 100 + 6000 = 9000. A
        // negative total becomes 0.
        o.wait = static_cast<int32_t>(std::clamp<int64_t>(
            int64_t{v[2]} * 100 + int64_t{v[1]} * 6000 + int64_t{v[0]} * 360000, 0, INT32_MAX));
        return o;
    default:
        if (!integers(w, 1, v, 3)) stop("BAD DATA IN LINE %s", text);
        break;
    }
    o.point[0] = v[0], o.point[1] = v[1], o.point[2] = v[2];
    o.altitude = v[3];
    o.speed = v[4];
    if (o.kind == BOMB_POINT) o.target[0] = v[0], o.target[2] = v[2];
    return o;
}

// Returns false only when the file ends before a first character, so a last line without a newline
// is still delivered.
bool read_whole_line(FileHandle* file, std::string& line) {
    line.clear();
    int c = sfgetc(file);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = sfgetc(file))
        if (c != '\r') line.push_back(static_cast<char>(c));
    return true;
}

// Needs the whole list, as both rules look at the next order. Landing relies on this to take the
// runway's direction from the order after LAND_POINT.
void check_pairs(const FlightPlan& plan, const char* name) {
    for (size_t i = 0; i < plan.size(); ++i) {
        const bool last = i + 1 == plan.size();
        if (plan[i].kind == START_TAKE_OFF_POINT && (last || plan[i + 1].kind != TAKE_OFF_POINT))
            stop("START_TAKE_OFF_POINT must be followed by TAKE_OFF_POINT in %s", name);
        if (plan[i].kind == LAND_POINT && (last || plan[i + 1].kind != END_LAND_POINT))
            stop("LAND_POINT must be followed by END_LAND_POINT in %s", name);
    }
}

}  // namespace

void read_aircraft_types(FileHandle* file, const char* name, std::vector<AircraftType>& out) {
    out.clear();
    char identifier[16] = {};
    if (!sfread_string(file, identifier, sizeof identifier) || std::strcmp(identifier, "AIRCRAFT") != 0)
        stop("Couldn't find Identifier AIRCRAFT in %s", name);
    const int32_t count = number(file, name);
    if (count < 0 || count > TYPE_COUNT_MAX) stop("Bad data in %s", name);
    while (static_cast<int32_t>(out.size()) < count) {
        std::string type_name = quoted(file, name);
        // A row whose first string starts with # is a remark: the rest of its line is skipped and
        // it doesn't add to count.
        if (!type_name.empty() && type_name[0] == '#') {
            sfskip_line(file);
            continue;
        }
        out.push_back(read_type(file, name, std::move(type_name)));
    }
}

void read_aircraft_data() {
    OpenFile in{sfopen(data_path, AIRCRAFT_DATA_FILE, "r")};
    if (in.file == nullptr) stop("Unable to open aircraft data file : %s", AIRCRAFT_DATA_FILE);
    read_aircraft_types(in.file, AIRCRAFT_DATA_FILE, types);
}

void free_aircraft_data() { types.clear(); }

const std::vector<AircraftType>& aircraft_types() { return types; }
// Pointers and references to earlier rows are invalid after this.
void set_aircraft_types(std::vector<AircraftType> table) { types = std::move(table); }

int32_t aircraft_type_index(const char* name) {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

FlightPlan read_flight_plan(FileHandle* file, const char* name) {
    FlightPlan plan;
    for (std::string line; read_whole_line(file, line);) {
        // The # must be in the first column; after a space it would reach parse_line as an unknown
        // point type and stop.
        if (!line.empty() && line[0] == '#') continue;
        const std::vector<std::string> words = words_of(line);
        if (words.empty()) continue;
        plan.push_back(parse_line(line, words));
    }
    check_pairs(plan, name);
    return plan;
}
