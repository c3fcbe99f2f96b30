// The ground weapon-system table and its reader.
#include <cstdio>
#include <cstring>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/common/game_setup.h"
#include "sim/weapons/ground_weapon.h"
#include "sim/weapons/weapon.h"
#include "sim/weapons/weapon_tables_local.h"

// Holds the ground weapon systems, addressed by index. setup_gr_weapon_systems reads the count,
// then one row at a time into a local vector, and moves that here once the last row is complete;
// bad data stops the program on the way. Each row names a weapon, and derive copies or works out
// the remaining fields from that weapon's row, so weapon_data has to be filled first. Pointers
// from gr_weapon_system hold until the table is next set up or freed.
std::vector<GrWeaponSystem> gr_weapon_table;

namespace {

constexpr int LINE_MAX = 256;
// The highest type routine_for has a case for; derive stops on anything above it.
constexpr int32_t WEAPON_TYPE_MAX = 9;

GrFireRoutine routine_for(int32_t weapon_type) {
    switch (weapon_type) {
    case 1: case 2: case 4: return GrFireRoutine::gun;
    case 3: case 6: return GrFireRoutine::rocket;
    case 8: return GrFireRoutine::guided;
    case 9: return GrFireRoutine::artillery;
    // Types 0, 5 and 7 pass derive's range check and end here, without a fire routine.
    default: return GrFireRoutine::none;
    }
}

bool comment_or_blank(const char* line) {
    while (*line == ' ' || *line == '\t') ++line;
    return *line == '#' || *line == '\0';
}

// The count stands on the first line that is not a comment.
int read_count(FileHandle* file) {
    char line[LINE_MAX];
    while (sfread_line(file, line, sizeof line)) {
        if (comment_or_blank(line)) continue;
        int count = -1;
        // A line that is no number, or a count out of range, leaves the loop for the stop below,
        // as the end of the file does. A count of 0 is accepted and gives an empty table.
        if (std::sscanf(line, "%d", &count) != 1 || count < 0 || count > TABLE_COUNT_MAX) break;
        return count;
    }
    stop("setup_gr_weapon_systems: unable to allocate gr_weapon_table");
}

int32_t read_scaled(FileHandle* file, int32_t unit, const char* system) {
    int value = 0;
    int32_t scaled = 0;
    // The result is in game units: a range of 5 read with unit 1024 becomes 5120.
    if (!sfread_int(file, &value) || !scale_fits(value, unit, &scaled)) stop("file_read_gr_weapon prob <%s>", system);
    return scaled;
}

// The fields that follow from the weapon's row.
void derive(GrWeaponSystem& s) {
    const WeaponRow& row = weapon_data[static_cast<size_t>(s.weapon_index)];
    s.weapon_type = row.type;
    if (s.weapon_type < 0 || s.weapon_type > WEAPON_TYPE_MAX)
        stop("fr illegal weapon type for Gr_weapon <%d>\n", s.weapon_type);
    s.fire = routine_for(s.weapon_type);
    // A system without a real weapon keeps its reload and interval from the file but gets no
    // range, burst or damage. Returning here also spares it the check for an empty cycle.
    if (s.weapon_type == 0) {
        s.burst = s.max_range = s.lower_bound = s.fire_rate = s.lifetime = s.muzzle_speed = s.damage = 0;
        return;
    }
    // Time for one full burst and its reload. With reload 800, burst 4 and interval 50 the cycle
    // is 1000 cs and the rate 4 * 1000 / 1000 = 4 shots per 1000 cs.
    const int64_t cycle = int64_t{s.reload} + int64_t{s.burst} * s.interval;
    if (cycle == 0) stop("no reload time gr weap");
    const int64_t rate = int64_t{s.burst} * 1000 / cycle;
    s.fire_rate = static_cast<int32_t>(rate < INT32_MIN ? INT32_MIN : rate > INT32_MAX ? INT32_MAX : rate);
    s.damage = row.damage;
    s.lifetime = row.lifetime;
    s.muzzle_speed = row.speed;
}

void read_system(FileHandle* file, GrWeaponSystem& s) {
    char word[TABLE_WORD_MAX];
    if (!read_quoted(file, word, sizeof word)) stop("file_read_gr_weapon prob <%s>", word);
    std::memcpy(s.name, word, sizeof s.name);
    if (!read_quoted(file, word, sizeof word)) stop("weapon type not recognised <%s>", word);
    s.weapon_index = get_weapon_index(word);
    if (s.weapon_index < 0) stop("weapon type not recognised <%s>", word);
    s.max_range = read_scaled(file, 1024, s.name);
    s.lower_bound = read_scaled(file, 1024, s.name);
    s.upper_bound = read_scaled(file, 1024, s.name);
    s.burst = read_scaled(file, 1, s.name);
    s.interval = read_scaled(file, 1, s.name);
    // Reload is multiplied by 100 and interval is not, so the file gives the first in seconds and
    // the second in centiseconds.
    s.reload = read_scaled(file, 100, s.name);
    s.aim_at_ground = read_scaled(file, 1, s.name);
    s.accuracy[0] = read_scaled(file, 1, s.name);
    s.accuracy[1] = read_scaled(file, 1, s.name);
    // Comes last because it needs weapon_index, burst, interval and reload, and for type 0
    // overwrites values just read.
    derive(s);
}

}  // namespace

const GrWeaponSystem* gr_weapon_system(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= gr_weapon_table.size()) return nullptr;
    return &gr_weapon_table[static_cast<size_t>(index)];
}

int setup_gr_weapon_systems(const char* file_name) {
    TableFile in{sfopen(data_path, file_name, "r")};
    if (in.file == nullptr) stop("setup_gr_weapons failed <%s> sfopen", file_name);
    std::vector<GrWeaponSystem> table(static_cast<size_t>(read_count(in.file)));
    for (GrWeaponSystem& s : table) {
        s = GrWeaponSystem{};
        read_system(in.file, s);
    }
    // This frees the old rows, so pointers into them must not be kept across a new setup.
    gr_weapon_table = std::move(table);
    return 1;
}

int32_t get_gr_weapon_system(const char* name) {
    const int32_t index = index_by_name(gr_weapon_table, name);
    if (index >= 0) return index;
    stop("failed get_gr_weapon_system <%s> ", name != nullptr ? name : "");
}

// Swapping with an empty vector gives the memory back, which clear() need not do.
void free_gr_weapon_systems() { std::vector<GrWeaponSystem>().swap(gr_weapon_table); }
