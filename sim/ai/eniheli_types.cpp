// The enemy helicopters' labelled data: the type table "eniheli.dat" and the
// group routes of a mission (".eni"), with the state copy "acps.eni".
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/files/user_files.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/ai/eniheli.h"
#include "sim/common/game_setup.h"
#include "sim/common/readers.h"
#include "sim/objects/common.h"
#include "sim/weapons/ground_weapon.h"
#include "sim/weapons/guidance.h"

namespace {

constexpr const char* TYPES_FILE = "eniheli.dat";
constexpr const char* STATE_COPY = "acps.eni";
constexpr int LABEL_SIZE = 40;   // the writer's labels: 39 characters and the terminator
constexpr int32_t METRE = 1024;
// File speeds are multiplied by this on reading and divided by it on writing, so 100 in the file
// is 500 in memory.
constexpr int32_t SPEED_SCALE = 5;
// Seconds in the file become the centiseconds that eniheli_route_step counts down.
constexpr int32_t WAIT_SCALE = 100;

// Set while the table is filled; a second read stops until free_eniheli_types has run.
bool types_loaded = false;
std::vector<EniheliType> types;
// Holds the routes and also the members and progress of each group, so it changes during play.
// Only the first group_count entries were read from the file.
std::array<EniheliGroup, ENIHELI_GROUPS> groups;
int32_t group_count = 0;

// Closes the file however the reading ends, a fatal stop included.
struct FileCloser {
    void operator()(FileHandle* file) const { sfclose(file); }
};
using OpenFile = std::unique_ptr<FileHandle, FileCloser>;

int32_t read_int(FileHandle* file, const char* label, const char* file_name) {
    return read_labelled_int(file, label, file_name);
}

int32_t scaled(int32_t value, int32_t unit, const char* label, const char* file_name) {
    return scale_labelled_value(value, unit, label, file_name);
}

int32_t read_scaled(FileHandle* file, const char* label, int32_t unit, const char* file_name) {
    return read_labelled_scaled(file, label, unit, file_name);
}

std::string read_name(FileHandle* file, const char* label, const char* file_name) {
    return read_labelled_name(file, label, file_name);
}

// Answers for the types read so far. The type being read joins the list after read_type returns,
// so it cannot match itself.
bool known_type(const char* name) { return find_eniheli_type(name) != nullptr; }

// The name "None" ends the entry at once: the range and ammunition labels must then be absent from
// the file, or the next expected word will not match.
void read_weapon(FileHandle* file, EniheliType& t, int slot, const char* weapon_class) {
    expect_word(file, weapon_class, TYPES_FILE);
    const std::string name = read_name(file, "Weapon System Name(Enter 'None' if not wanted):", TYPES_FILE);
    if (name == "None") {
        // A system of -1 marks the slot empty, and slot_armed refuses it.
        t.weapon_system[slot] = -1;
        t.min_range[slot] = 0;
        t.ammunition[slot] = 0;
        return;
    }
    t.weapon_system[slot] = get_gr_weapon_system(name.c_str());
    // Kept in world units: 500 m becomes 512000.
    t.min_range[slot] = read_scaled(file, "Min Range(m):", METRE, TYPES_FILE);
    t.ammunition[slot] = read_int(file, "Num Ammo(-1 for unlimited):", TYPES_FILE);
}

// Reads the labels in a fixed order. The index counts from 1 and must agree with the number in the
// file's heading.
EniheliType read_type(FileHandle* file, int index) {
    char label[EXPECT_WORD_SIZE];
    std::snprintf(label, sizeof label, "Eniheli Type %d", index);
    expect_word(file, label, TYPES_FILE);
    EniheliType t;
    read_aiheli_type_head(file, t, "Eniheli", TYPES_FILE, known_type);
    const std::string guidance = read_name(file, "Guidance System Name(as in guide.dat):", TYPES_FILE);
    // Looked up by name here, so the guidance systems have to be loaded before the helicopter
    // types.
    t.guidance = get_guidance_system(guidance.c_str());
    if (t.guidance < 0) stop("No entry for <%s> in guide.dat", guidance.c_str());
    expect_word(file, "Weapons (Names as in wattrib.dat)", TYPES_FILE);
    // The slot numbers matter: the target range tests in the update code take slot 1 as the
    // missile and fall back to slot 0.
    read_weapon(file, t, 0, "GUN");
    read_weapon(file, t, 1, "MISSILE");
    t.flier_type = read_name(file, "Auto Flier Type:", TYPES_FILE);
    return t;
}

// Clears routes and progress but leaves the members alone; init_eniheli_acps resets those itself.
void free_routes() {
    for (EniheliGroup& g : groups) {
        g.route.clear();
        g.has_route = false;
        // Marks a route not yet begun; eniheli_route_step turns it into 0 and loads the first
        // wait.
        g.current = -1;
        g.wait_timer = 0;
    }
    group_count = 0;
}

// Reads one route point. The numbers must run from 1 without a gap, since the label is built from
// the expected number.
EniheliAcp read_point(FileHandle* file, int32_t k, const char* file_name) {
    char label[EXPECT_WORD_SIZE];
    std::snprintf(label, sizeof label, "ACP %d:", k);
    expect_word(file, label, file_name);
    EniheliAcp p;
    p.number = k;
    expect_word(file, "Pos (x,z):", file_name);
    int x = 0, z = 0;
    // Two bare numbers follow the one label, so they are read without labels of their own.
    if (!sfread_int(file, &x) || !sfread_int(file, &z)) stop("No position for acp <%d> in %s", k, file_name);
    p.x = scaled(x, METRE, "Pos (x,z):", file_name);
    p.z = scaled(z, METRE, "Pos (x,z):", file_name);
    p.height = read_scaled(file, "Height:", METRE, file_name);
    const int32_t speed = read_int(file, "Speed:", file_name);
    if (speed == 0) stop("Cannot have speed 0 in acp data <%s> for acp <%d>", file_name, k);
    p.speed = scaled(speed, SPEED_SCALE, "Speed:", file_name);
    p.wait = read_scaled(file, "Wait Time:", WAIT_SCALE, file_name);
    // Compared exactly, capitals included. ON lets the group engage while it heads for this point;
    // OFF limits it to suppression.
    const std::string mode = read_name(file, "Attack Mode(ON/OFF):", file_name);
    if (mode == "ON")
        p.attack = 1;
    else if (mode == "OFF")
        p.attack = 0;
    else
        stop("Attack mode should be ON or OFF, not <%s>", mode.c_str());
    return p;
}

// Takes a group number from 0, while the file's headings count from 1.
void read_group(FileHandle* file, int32_t g, const char* file_name) {
    char label[EXPECT_WORD_SIZE];
    std::snprintf(label, sizeof label, "Group %d Info", g + 1);
    expect_word(file, label, file_name);
    EniheliGroup& group = groups[static_cast<size_t>(g)];
    // Each group may be read once after free_routes; without that call the new points would be
    // added behind the old route.
    if (group.has_route) stop("init_eniheli_acps: eniheli_acp_list[%d] not NULL", g);
    group.has_route = true;
    const int32_t count = read_int(file, "Num ACP's:", file_name);
    // A count of 0 leaves an empty route, which is accepted here but stops the program when the
    // group first tries to fly it.
    for (int32_t k = 1; k <= count; ++k) group.route.push_back(read_point(file, k, file_name));
    expect_word(file, "Formation Info", file_name);
    // All the formation places must be in the file, even if fewer helicopters join the group.
    for (int h = 1; h <= ENIHELI_MEMBERS; ++h) {
        std::snprintf(label, sizeof label, "Heli %d", h);
        expect_word(file, label, file_name);
        auto& slot = group.formation[static_cast<size_t>(h - 1)];
        // The third value has no label in the file and stays 0.
        slot = {0, 0, 0};
        if (h == 1) {
            expect_word(file, "Formation Leader - No Offsets Needed", file_name);
            continue;
        }
        // Degrees and metres are kept unscaled, so write_group puts them back as they are.
        slot[0] = read_int(file, "Angle offset from Heli 1:", file_name);
        slot[1] = read_int(file, "Distance from Heli 1:", file_name);
    }
}

void read_routes(const char* file_name, const FilePath* directory) {
    OpenFile file(sfopen(directory, file_name, "r"));
    if (!file) stop("init_eniheli_acps: unable to open file <%s>", file_name);
    expect_word(file.get(), "Eniheli ACP data: Version 1", file_name);
    const int32_t n = read_int(file.get(), "Number of eniheli groups:", file_name);
    // Tested before the loop, because read_group indexes the fixed array with these numbers.
    if (n > ENIHELI_GROUPS) stop("Can only have %d groups", ENIHELI_GROUPS);
    for (int32_t g = 0; g < n; ++g) read_group(file.get(), g, file_name);
    // Set after the last group has been read, so a reading that stops halfway leaves the count at
    // the 0 set by free_routes.
    group_count = n < 0 ? 0 : n;
}

bool put_label(FileHandle* file, const char* label) { return sfwrite_string(file, label, LABEL_SIZE) != 0; }
bool put_labelled(FileHandle* file, const char* label, int32_t value) {
    return put_label(file, label) && sfwrite_int(file, value) != 0;
}

// Writes what read_group and read_point expect, so a label changed here must be changed there too.
// The first failed write makes ok false and skips the rest.
bool write_group(FileHandle* file, int32_t g) {
    const EniheliGroup& group = groups[static_cast<size_t>(g)];
    char label[LABEL_SIZE];
    std::snprintf(label, sizeof label, "Group %d Info", g + 1);
    bool ok = put_label(file, label) && sfwrite_newline(file) && sfwrite_newline(file) &&
              put_labelled(file, "Num ACP's:", static_cast<int32_t>(group.route.size())) && sfwrite_newline(file);
    for (size_t k = 0; ok && k < group.route.size(); ++k) {
        const EniheliAcp& p = group.route[k];
        std::snprintf(label, sizeof label, "ACP %d:", static_cast<int>(k + 1));
        // Undoes the reader's scaling without loss, as the stored values are whole metres: -5 m is
        // kept as -5120, and -5120 >> 10 is -5 again.
        ok = put_label(file, label) && put_label(file, "Pos (x,z):") && sfwrite_int(file, p.x >> 10) &&
             sfwrite_int(file, p.z >> 10) && put_labelled(file, "Height:", p.height >> 10) &&
             put_labelled(file, "Speed:", p.speed / SPEED_SCALE) &&
             put_labelled(file, "Wait Time:", p.wait / WAIT_SCALE) && put_label(file, "Attack Mode(ON/OFF):") &&
             put_label(file, p.attack ? "ON" : "OFF") && sfwrite_newline(file);
    }
    ok = ok && sfwrite_newline(file) && put_label(file, "Formation Info") && sfwrite_newline(file);
    for (int h = 1; ok && h <= ENIHELI_MEMBERS; ++h) {
        std::snprintf(label, sizeof label, "Heli %d", h);
        const auto& slot = group.formation[static_cast<size_t>(h - 1)];
        ok = put_label(file, label) &&
             (h == 1 ? put_label(file, "Formation Leader - No Offsets Needed")
                     : put_labelled(file, "Angle offset from Heli 1:", slot[0]) &&
                           put_labelled(file, "Distance from Heli 1:", slot[1])) &&
             sfwrite_newline(file);
    }
    return ok && sfwrite_newline(file) && sfwrite_newline(file);
}

}  // namespace

// The file is opened before the table is marked as loaded, so a missing file leaves the mark
// clear.
void read_eniheli_types(const FilePath* directory, const char* file_name) {
    if (types_loaded) stop("eniheli_details not a NULL list at start of read_eniheli_data");
    OpenFile file(sfopen(directory, file_name, "r"));
    if (!file) stop("Unable to open eniheli.dat data file");
    types_loaded = true;
    expect_word(file.get(), "Eniheli Type Data File v1", file_name);
    const int32_t count = read_int(file.get(), "Number Of Eniheli Types:", file_name);
    for (int32_t i = 1; i <= count; ++i) types.push_back(read_type(file.get(), i));
}

void read_eniheli_data() { read_eniheli_types(data_path, TYPES_FILE); }

// Ends the life of the entries, so pointers from find_eniheli_type and references into the list
// must not be used afterwards.
void free_eniheli_types() {
    types.clear();
    types.shrink_to_fit();
    types_loaded = false;
}

const std::vector<EniheliType>& eniheli_types() { return types; }

// Exact match, first entry wins. The pointer goes into the table's own storage, where reading
// further types can move the entries.
const EniheliType* find_eniheli_type(const char* name) {
    if (name == nullptr) return nullptr;
    for (const EniheliType& t : types)
        if (t.name == name) return &t;
    return nullptr;
}

// Begins a mission's routes and empties the groups, so helicopters have to join after this call.
// Errors stop the program; it does not return a failure.
int init_eniheli_acps(const char* file_name, const FilePath* directory, const FilePath* copy_directory) {
    free_routes();
    read_routes(file_name, directory);
    // With a copy directory, the routes just read are also written out under the state name.
    if (copy_directory != nullptr) write_eniheli_acps(STATE_COPY, copy_directory);
    for (EniheliGroup& g : groups) {
        g.member_count = 0;
        g.members.fill(0);
    }
    return 1;
}

// Reloads the routes but keeps the members, unlike init_eniheli_acps. Progress is back at -1, so
// each group starts again from its first point.
int read_eniheli_acps(const char* file_name, const FilePath* directory) {
    free_routes();
    read_routes(file_name, directory);
    return 1;
}

void write_eniheli_acps(const char* file_name, const FilePath* directory) {
    // Checked before the output is begun, so that this stop leaves no half-written file.
    for (int32_t g = 0; g < group_count; ++g)
        if (!groups[static_cast<size_t>(g)].has_route) stop("Error write_eniheli_acp");
    UserFileWrite write{};
    FileHandle* file = user_file_begin(&write, directory, file_name, "w");
    if (file == nullptr) stop("error: write_eniheli_acps");
    bool ok = put_label(file, "Eniheli ACP data: Version 1") && sfwrite_newline(file) &&
              put_labelled(file, "Number of eniheli groups:", group_count) && sfwrite_newline(file) &&
              sfwrite_newline(file);
    for (int32_t g = 0; ok && g < group_count; ++g) ok = write_group(file, g);
    // A begun write must end in a commit or an abandon; it is given up here before the stop.
    if (!ok) {
        user_file_abandon(&write);
        stop("error: write_eniheli_acps");
    }
    if (!user_file_commit(&write)) stop("error: write_eniheli_acps");
}

void free_eniheli_acps() { free_routes(); }

int32_t eniheli_group_count() { return group_count; }

// The number is used as an index without a test: callers must keep it within 0..ENIHELI_GROUPS -
// 1, and -1 for an ungrouped helicopter is not allowed.
EniheliGroup& eniheli_group(int32_t group) { return groups[static_cast<size_t>(group)]; }
