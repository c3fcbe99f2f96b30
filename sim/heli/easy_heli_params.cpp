// "easyheli.dat": the flight model's parameter set, one "KEY value" a line.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/common/game_setup.h"
#include "sim/heli/easy_heli.h"

// Turns the text of a parameter file into the numbers the flight model steps with. Reading first
// stores defaults, then takes the text line by line, finds each key by name and writes its value
// to the field of that key. When the text ends, the raw values are converted in place, and lift,
// drag and the climb draft speed are derived from them. That conversion must run once, after the
// last line, because it overwrites fields that it reads. A value that can't be used stops the
// program with the file and the key named.
EasyHeliParams simple_flight_params{};

namespace {

// The values index KEY_NAMES, so both lists must keep the same order. Keys with a float field come
// before K_BASE_STABILITY and keys with an integer field from there on; read_line picks the parser
// and the field by that split.
enum Key : int {
    K_MAX_G,
    K_GND_EFFECT_MULT,
    K_ROT_BASE_DRAG,
    K_ROT_PROPORTIONAL_DRAG,
    K_ROT_WATER_BASE_DRAG,
    K_ROT_WATER_PROP_DRAG,
    K_CYCLIC_MULTIPLIER,
    K_PEDAL_MULTIPLIER,
    K_PITCH_INTO_WIND,
    K_YAW_INTO_WIND,
    K_BOUNCE_TORQUE,
    K_MAX_PITCH_RATE,
    K_MAX_ROLL_RATE,
    K_MAX_YAW_RATE,
    K_BASE_STABILITY,
    K_GND_EFFECT_HEIGHT,
    K_MAX_SPEED,
    K_DRAFT_SPEED,
};
constexpr int FIRST_INT_KEY = K_BASE_STABILITY;

constexpr const char* KEY_NAMES[EASYHELI_KEY_COUNT] = {
    "MAX_G",          "GND_EFFECT_MULT",  "ROT_BASE_DRAG",   "ROT_PROPORTIONAL_DRAG", "ROT_WATER_BASE_DRAG",
    "ROT_WATER_PROP_DRAG", "CYCLIC_MULTIPLIER", "PEDAL_MULTIPLIER", "PITCH_INTO_WIND", "YAW_INTO_WIND",
    "BOUNCE_TORQUE",  "MAX_PITCH_RATE",   "MAX_ROLL_RATE",   "MAX_YAW_RATE",          "BASE_STABILITY",
    "GND_EFFECT_HEIGHT", "MAX_SPEED",     "DRAFT_SPEED",
};

// Rates in whole degrees a second times 182 stay in 32 bits below this.
constexpr double RATE_DEGREES_LIMIT = 1.0e7;
// Metres that still fit in world units shifted by 10.
constexpr int32_t HEIGHT_METRES_LIMIT = (INT32_MAX >> 10);

// A carriage return counts as blank, so lines that end in CR LF read like the others.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Ignores case. Both texts must end together, so MAX_G does not match MAX_G2.
bool same_key(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// The longest leading decimal floating-point number of the text (0 when
// there is none): sign, digits, a point and digits, an exponent.
double leading_float(const char* s) {
    // The number is measured by hand and only that stretch goes to strtod, which would otherwise
    // accept hex, inf and nan as well. So 3.5x gives 3.5 and 0x10 gives 0.
    const char* p = s;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    bool any = p != digits;
    if (*p == '.') {
        const char* fraction = ++p;
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
        any = any || p != fraction;
    }
    if (!any) return 0.0;
    // An exponent counts only with a digit behind it: 2e-3 is taken whole, while 2e- gives 2.
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (std::isdigit(static_cast<unsigned char>(*e))) {
            while (std::isdigit(static_cast<unsigned char>(*e))) ++e;
            p = e;
        }
    }
    return std::strtod(std::string(s, p).c_str(), nullptr);
}

// The longest leading decimal integer, held to the 32-bit range.
int32_t leading_int(const char* s) {
    const char* p = s;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    int64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + (*p - '0');
        // Held at 2147483648, one above INT32_MAX, so the next multiplication by ten stays within
        // 64 bits and -2147483648 can still be reached. The positive case is cut to INT32_MAX
        // after the loop.
        if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
    }
    value = negative ? -value : value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

// Clears the whole set but carries the tables, their counts and the shatter pointer across, since
// no key could bring them back. The defaults are in the file's own units (degrees a second,
// metres), because they go through the same conversion as values read. draft_speed stays 0: the
// file has to give it.
void store_defaults(EasyHeliParams* p) {
    ContactPoint* contacts = p->contact_table;
    BuoyancyPoint* buoyancy = p->buoyancy_table;
    const int32_t contact_count = p->contact_count, buoyancy_count = p->buoyancy_count;
    ShatterDesc* shatter = p->ground_shatter;
    *p = EasyHeliParams{};
    p->contact_table = contacts;
    p->buoyancy_table = buoyancy;
    p->contact_count = contact_count;
    p->buoyancy_count = buoyancy_count;
    p->ground_shatter = shatter;
    p->max_g = 3.5f;
    p->gnd_effect_mult = 0.2f;
    p->rot_water_base_drag = 6.5e-5f;
    p->rot_water_prop_drag = 4e-5f;
    p->cyclic_multiplier = 4e-6f;
    p->pedal_multiplier = 4e-6f;
    p->pitch_into_wind = 0.0005f;
    p->yaw_into_wind = 0.0001f;
    p->max_pitch_rate = p->max_roll_rate = p->max_yaw_rate = 40.0f;
    p->max_speed = 160;
    p->gnd_effect_height = 20;
    p->base_stability = 1024;
}

// Meant for keys below FIRST_INT_KEY only; the default branch would hand max_yaw_rate to anything
// else.
float* float_field(EasyHeliParams* p, int key) {
    switch (key) {
    case K_MAX_G: return &p->max_g;
    case K_GND_EFFECT_MULT: return &p->gnd_effect_mult;
    case K_ROT_BASE_DRAG: return &p->rot_base_drag;
    case K_ROT_PROPORTIONAL_DRAG: return &p->rot_proportional_drag;
    case K_ROT_WATER_BASE_DRAG: return &p->rot_water_base_drag;
    case K_ROT_WATER_PROP_DRAG: return &p->rot_water_prop_drag;
    case K_CYCLIC_MULTIPLIER: return &p->cyclic_multiplier;
    case K_PEDAL_MULTIPLIER: return &p->pedal_multiplier;
    case K_PITCH_INTO_WIND: return &p->pitch_into_wind;
    case K_YAW_INTO_WIND: return &p->yaw_into_wind;
    case K_BOUNCE_TORQUE: return &p->bounce_torque;
    case K_MAX_PITCH_RATE: return &p->max_pitch_rate;
    case K_MAX_ROLL_RATE: return &p->max_roll_rate;
    default: return &p->max_yaw_rate;
    }
}

int32_t* int_field(EasyHeliParams* p, int key) {
    switch (key) {
    case K_BASE_STABILITY: return &p->base_stability;
    case K_GND_EFFECT_HEIGHT: return &p->gnd_effect_height;
    case K_MAX_SPEED: return &p->max_speed;
    default: return &p->draft_speed;
    }
}

[[noreturn]] void refuse(const char* file_name, int key) {
    stop("Reading %s: parameter %s has a value the flight model cannot fly with", file_name, KEY_NAMES[key]);
}

// One line of the file; 1 when it gave DRAFT_SPEED.
int read_line(const char* file_name, std::string& line, EasyHeliParams* p) {
    // The line is cut up in place. Quotes count as separators around the key, and the character
    // that ends it becomes a terminator.
    char* s = line.data();
    while (is_blank(*s) || *s == '"') ++s;
    if (*s == '\0') return 0;
    char* key = s;
    while (*s != '\0' && !is_blank(*s) && *s != '"') ++s;
    if (*s != '\0') *s++ = '\0';
    while (is_blank(*s)) ++s;
    if (*s == '\0') stop("Reading %s: no value for parameter %s", file_name, key);
    for (int k = 0; k < EASYHELI_KEY_COUNT; ++k) {
        if (!same_key(key, KEY_NAMES[k])) continue;
        if (k < FIRST_INT_KEY) {
            const double value = leading_float(s);
            // Tested as a float, since 1e39 is finite as a double but not in the field's type.
            if (!std::isfinite(static_cast<float>(value))) refuse(file_name, k);
            *float_field(p, k) = static_cast<float>(value);
        } else {
            *int_field(p, k) = leading_int(s);
        }
        return k == K_DRAFT_SPEED ? 1 : 0;
    }
    stop("%s not understood in %s", key, file_name);
}

}  // namespace

// Each step refuses what would overflow or divide by zero further on. The order matters: max_speed
// is halved and max_lift set before the drag is worked out from them.
static void derive_easyheli_params(const char* file_name, EasyHeliParams* p, int draft_speed_given) {
    const int32_t centre[3] = {0, 800, -1000}, fin[3] = {0, 1048, -10450}, hub[3] = {0, 2100, -1000};
    for (int i = 0; i < 3; ++i) p->centre_of_mass[i] = centre[i], p->tail_fin[i] = fin[i], p->rotor_hub[i] = hub[i];
    p->rotor_radius = 7500;
    if (p->gnd_effect_height <= 0 || p->gnd_effect_height > HEIGHT_METRES_LIMIT) refuse(file_name, K_GND_EFFECT_HEIGHT);
    // Metres become world units: the default 20 gives 20480.
    p->gnd_effect_height <<= 10;
    p->spare <<= 10;
    if (p->max_speed < 2) refuse(file_name, K_MAX_SPEED);
    p->max_speed /= 2;
    const double ground_effect = double{p->gnd_effect_mult} * 256.0;
    if (!(std::fabs(ground_effect) < 2147483647.0)) refuse(file_name, K_GND_EFFECT_MULT);
    // A fixed-point factor with 256 as 1.0, so the default 0.2 becomes 51.
    p->ground_effect = static_cast<int32_t>(ground_effect);
    const double lift = double{p->max_g} * 512.0 * 0.5;
    if (!(lift >= 1.0 && lift < 2147483647.0)) refuse(file_name, K_MAX_G);
    // The default 3.5 gives 896, against a gravity of 512.
    p->max_lift = static_cast<int32_t>(lift);
    const int keys[3] = {K_MAX_PITCH_RATE, K_MAX_ROLL_RATE, K_MAX_YAW_RATE};
    float* rates[3] = {&p->max_pitch_rate, &p->max_roll_rate, &p->max_yaw_rate};
    int32_t* whole[3] = {&p->max_pitch_rate_i, &p->max_roll_rate_i, &p->max_yaw_rate_i};
    float* negatives[3] = {&p->min_pitch_rate, &p->min_roll_rate, &p->min_yaw_rate};
    for (int i = 0; i < 3; ++i) {
        // The whole rate must be taken before the float one is overwritten. 40 degrees a second
        // becomes 7280 angle units a second and 7.28 a millisecond, with -7.28 as the lower limit.
        if (!(std::fabs(double{*rates[i]}) < RATE_DEGREES_LIMIT)) refuse(file_name, keys[i]);
        *whole[i] = static_cast<int32_t>(*rates[i]) * 182;
        *rates[i] = static_cast<float>(*rates[i] * 0.182);
        *negatives[i] = -*rates[i];
    }
    if (!draft_speed_given || p->draft_speed == 0) stop("Reading %s: no value for parameter %s", file_name, "DRAFT_SPEED");
    p->climb_draft_speed = static_cast<int32_t>(int64_t{p->draft_speed} * 42 / 100);
    // Draft speeds from -2 to 2 shrink to 0 here and are refused, because rotor_lift divides by
    // this value.
    if (p->climb_draft_speed == 0) refuse(file_name, K_DRAFT_SPEED);
    // G' = G + (-10 G S) / D, wide enough for any 32-bit G, S and D.
    const __int128 g = p->max_lift, s = p->max_speed, d = p->draft_speed;
    // The lift left at full collective when the speed along the rotor axis is 10 S a cs. With G
    // 896, S 80 and a draft speed of 2000 it is 896 - 358 = 538. Below 512 it could not hold the
    // weight, and the square root below would get a negative number.
    const __int128 g_dash = g + (-10 * g * s) / d;
    if (g_dash < EASYHELI_GRAVITY || g_dash > INT64_MAX) refuse(file_name, K_DRAFT_SPEED);
    const double gd = static_cast<double>(static_cast<int64_t>(g_dash));
    // The sideways part of that lift once its upright part carries gravity, spread over the speed:
    // the root of 538² - 512² is about 165, and divided by 80 gives a drag of about 2.07.
    const double drag = std::sqrt(gd * gd - double{EASYHELI_GRAVITY} * EASYHELI_GRAVITY) / static_cast<double>(s);
    if (!std::isfinite(static_cast<float>(drag))) refuse(file_name, K_MAX_SPEED);
    p->drag = static_cast<float>(drag);
}

void read_easyheli_file(FileHandle* file, const char* file_name, EasyHeliParams* params) {
    store_defaults(params);
    int draft_speed_given = 0;
    std::string line;
    // The end of the file also closes a line, so a last line without a newline still counts. When
    // a key appears twice, the later line wins.
    for (int c = sfgetc(file);; c = sfgetc(file)) {
        if (c == EOF || c == '\n') {
            // Read whole: a line longer than the old 128-character buffer
            // is still one line.
            if (read_line(file_name, line, params) != 0) draft_speed_given = 1;
            line.clear();
            if (c == EOF) break;
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    derive_easyheli_params(file_name, params, draft_speed_given);
}

void read_easyheli_params(const char* file_name, EasyHeliParams* params) {
    if (file_name == nullptr) stop("Unable to read params from %s", "Unknown file");
    FileHandle* file = sfopen(data_path, file_name, "r");
    if (file == nullptr) stop("Could not open variables file %s\n", file_name);
    read_easyheli_file(file, file_name, params);
    sfclose(file);
}
