// The guidance table and its reader.
#include "sim/weapons/guidance.h"

#include <cstring>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/common/game_setup.h"
#include "sim/weapons/weapon_tables_local.h"

// Holds the guidance systems, addressed by index. setup_guidance_systems reads the count and then
// the rows into a local vector, which replaces this one after the last row; bad data stops the
// program before that. Names are turned into indexes by get_guidance_system, and guidance_system
// turns an index into a row, or null outside the table. Such a pointer is good until the next
// setup or free.
std::vector<GuidanceSystem> guidance_table;

namespace {

// The position of a word is its technology number, so the order must match TECH_MANUAL (0) to
// TECH_PASSIVE_RDR (5).
constexpr const char* TECHNOLOGIES[] = {"MANUAL", "RADAR", "LASER", "OPTICAL", "INFR", "PASSIVE_RDR"};

int32_t technology_index(const char* word) {
    for (int32_t i = 0; i < 6; ++i)
        if (std::strcmp(word, TECHNOLOGIES[i]) == 0) return i;
    return -1;
}

// A value of the file times its unit; a number missing or out of range stops
// with the system's name.
int32_t read_scaled(FileHandle* file, int32_t unit, const char* system) {
    int value = 0;
    int32_t scaled = 0;
    if (!sfread_int(file, &value) || !scale_fits(value, unit, &scaled)) stop("file_read_guidance prob <%s>", system);
    return scaled;
}

void read_system(FileHandle* file, GuidanceSystem& g) {
    char word[TABLE_WORD_MAX];
    // The tag in front of each row catches a file that has slipped: one number too many or too few
    // in the row before and the next word is not GSYS.
    if (!read_quoted(file, word, sizeof word) || std::strcmp(word, "GSYS") != 0)
        stop("file_read_guidance prob <%s>", word);
    // The limit is the size of the name field, not of word, so that the copy below takes in the
    // whole name.
    if (!read_quoted(file, word, sizeof g.name)) stop("file_read_guidance prob <%s>", word);
    std::memcpy(g.name, word, sizeof g.name);
    g.scan_interval = read_scaled(file, 100, g.name);
    // File order: normal then suppressed for each of acquire, track and launch. The values are in
    // seconds, so 3 is stored as 300.
    for (int32_t* t : {&g.acquire[0], &g.acquire[1], &g.track[0], &g.track[1], &g.launch[0], &g.launch[1]})
        *t = read_scaled(file, 100, g.name);
    g.night = read_scaled(file, 1, g.name);
    g.range = read_scaled(file, 1024, g.name);
    g.elevation = read_scaled(file, 1024, g.name);
    g.suppression = read_scaled(file, 100, g.name);
    g.radar = read_scaled(file, 1, g.name);
    if (!read_quoted(file, word, sizeof word)) stop("file_read_guidance prob type <%s>", word);
    g.technology = technology_index(word);
    // The comparison is exact, so a word in lower case stops here too.
    if (g.technology < 0) stop("file_read_guidance prob type <%s>", word);
}

}  // namespace

const GuidanceSystem* guidance_system(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= guidance_table.size()) return nullptr;
    return &guidance_table[static_cast<size_t>(index)];
}

int setup_guidance_systems(const char* file_name) {
    TableFile in{sfopen(data_path, file_name, "r")};
    if (in.file == nullptr) stop("setup_guidance_systems failed <%s> sfopen", file_name);
    int count = 0;
    // A count of 0 passes and leaves an empty table, for which guidance_system answers null at any
    // index.
    if (!sfread_int(in.file, &count) || count < 0 || count > TABLE_COUNT_MAX)
        stop("setup_guidance_systems: unable to allocate guidance_table");
    std::vector<GuidanceSystem> table(static_cast<size_t>(count));
    for (GuidanceSystem& g : table) {
        g = GuidanceSystem{};
        read_system(in.file, g);
    }
    guidance_table = std::move(table);
    return 1;
}

int32_t get_guidance_system(const char* name) {
    const int32_t index = index_by_name(guidance_table, name);
    if (index >= 0) return index;
    stop("failed get_guidance_system <%s> ", name != nullptr ? name : "");
}

// The swap releases the storage as well as the rows.
void free_guidance_systems() { std::vector<GuidanceSystem>().swap(guidance_table); }
