// Cluscalc: walks an area on a 1600 m grid, keeps the grid points whose four
// surrounding points (400 m away along both axes) lie on accepted ground
// types, and writes a world-file fragment of Cluster lines for them, grouped
// by a 6 x 6 pattern of cluster files. One exists at a time; it works across
// frames (special_update) until done and then stays idle.
#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/files/user_files.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "sim/objects/a_mobile.h"
#include "sim/scenery/cluster.h"
#include "sim/common/geometry.h"
#include "sim/terrain/terrain.h"

namespace {

// Uses the object's own position as the cursor of the walk, which is how the work carries over
// from frame to frame. Reading the record selects the area, puts the cursor on the first grid
// point and makes an empty list. Each update then tests points until the terrain has no height at
// the cursor or the last row is passed, and in the latter case sorts the kept points into classes
// and writes the file. The area and the current id are shared by the whole file, which is why a
// second object is turned away.
constexpr int32_t METRE = 1024;
constexpr int32_t GRID_STEP = 1600 * METRE;
// Half a step, so points sit in the middle of their cells: 800 m, 2400 m, 4000 m and so on from
// the origin.
constexpr int32_t GRID_START = 800 * METRE;  // first point from the origin
constexpr int32_t TYPE_PROBE = 400 * METRE;
constexpr int CELL_PATTERN = 6;             // classes repeat every 6 cells
constexpr int CLASS_COUNT = CELL_PATTERN * CELL_PATTERN;

struct CluscalcLocation {
    int32_t x, y, z;  // y always 0
};

// The object owns the list: cluscalc_fd_read makes it and cluscalc_destroy deletes it.
struct CluscalcData {
    AMobileData mobile;
    int32_t done;
    std::vector<CluscalcLocation>* locations;  // none until the record was read
    int32_t rejected;
};

struct AreaKey {
    const char* key;
    CluscalcArea area;
};
constexpr std::array<AreaKey, 3> AREA_KEYS = {{
    {":Colombia", {1, 51200 * METRE, -25600 * METRE, 0, 65, "Col_Test.dat"}},
    {":Russia", {3, 76800 * METRE, -51200 * METRE, -25600 * METRE, 97, "Rus_Test.dat"}},
    {":Utah", {4, 25600 * METRE, 0, 0, 33, "Uta_Tets.dat"}},
}};

// There are 36 classes and 8 files, so files are shared: classes 0, 8, 16, 24 and 32 use the first
// one.
constexpr std::array<const char*, 8> CLUSTER_FILES = {"hse1_L1.dat",  "tree1_L1.dat", "tree2_L1.dat",
                                                      "hse2_L1.dat",  "tree3_L1.dat", "tree4_L1.dat",
                                                      "hse3_L1.dat",  "tree5_L1.dat"};

constexpr std::array<int32_t, 6> AREA1_TYPES = {2, 7, 18, 19, 20, 35};
constexpr std::array<int32_t, 9> AREA3_TYPES = {1, 4, 5, 10, 11, 17, 24, 27, 28};

ClassRecord* class_cluscalc = nullptr;
int32_t current = 0;
CluscalcArea area{};
const FilePath* output_path = nullptr;

CluscalcData* cluscalc_data(int32_t id) { return instance_as<CluscalcData>(id); }

bool type_accepted(int32_t x, int32_t z) {
    // Only the low byte is compared with the tables.
    const int32_t type = get_terrain_type(x, z) & 0xFF;
    switch (area.area) {
    case 1: return std::find(AREA1_TYPES.begin(), AREA1_TYPES.end(), type) != AREA1_TYPES.end();
    case 3: return std::find(AREA3_TYPES.begin(), AREA3_TYPES.end(), type) != AREA3_TYPES.end();
    case 4: return false;
    default: stop("error this_is_valid_position");
    }
}

bool this_is_valid_position(int32_t x, int32_t z) {
    // Keeps the same list of areas as type_accepted; a new area must be added to both or the
    // program stops.
    if (area.area != 1 && area.area != 3 && area.area != 4) stop("error this_is_valid_position");
    // The probes are the corners of an 800 m square around the point, and the first refused corner
    // settles it.
    for (const int32_t dz : {-TYPE_PROBE, TYPE_PROBE}) {
        for (const int32_t dx : {-TYPE_PROBE, TYPE_PROBE}) {
            if (!type_accepted(x + dx, z + dz)) return false;
        }
    }
    return true;
}

// Division turns the offset into a cell and the remainders fold it into the pattern. A point 12000
// m along x and 2400 m along z is in cell 7, 1 and gets class 1 + 6 * 1 = 7.
int class_of(const CluscalcLocation& location) {
    const int32_t cx = (location.x - area.x_origin) / GRID_STEP;
    const int32_t cz = (location.z - area.z_origin) / GRID_STEP;
    if (cx < 0 || cx >= area.cells_per_side) stop("error1");
    if (cz < 0 || cz >= area.cells_per_side) stop("error2");
    return cx % CELL_PATTERN + CELL_PATTERN * (cz % CELL_PATTERN);
}

// One formatted line of the output; true when all of it was written.
__attribute__((format(printf, 2, 3))) bool put_text(FileHandle* out, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length the line needed, so a line of 512 or more characters counts as
    // a failure instead of being written cut off.
    if (length < 0 || length >= static_cast<int>(sizeof text)) return false;
    return sfwrite_block(out, text, 1, static_cast<size_t>(length)) != 0;
}

// Whole metres toward minus infinity, as the world file takes them.
double whole_metres(int32_t units) { return static_cast<double>(units >> 10); }

// Writes the points of class k and takes them off the list, then closes the group with a
// ":SetupCluster" line. On reading, that line makes Cluster place the group at once, so a later
// class with the same file starts a fresh record. After a failed write it still goes through the
// rest and returns false.
bool write_class(FileHandle* out, std::vector<CluscalcLocation>& locations, int k) {
    const char* file = CLUSTER_FILES[static_cast<size_t>(k) % CLUSTER_FILES.size()];
    bool ok = true;
    auto at = locations.begin();
    while (at != locations.end()) {
        if (class_of(*at) != k) {
            ++at;
            continue;
        }
        // A random quarter turn. Only the middle angle is set, because Cluster stops on a line
        // with pitch or roll.
        const int32_t heading = 90 * (next_random_value() % 4);
        ok = put_text(out, "Cluster nil\n") &&
             put_text(out, "%f 0.000000 %f 0 %d 0 nil ( (:ClusterFile %s))\n", whole_metres(at->x),
                          whole_metres(at->z), heading, file) &&
             put_text(out, "\n") && ok;
        // erase gives the element after the removed one, so the iterator must not be advanced
        // again here.
        at = locations.erase(at);
    }
    return put_text(out, "Cluster nil\n") &&
           put_text(out, "0.000000 0.000000 0.000000 0 0 0 nil ( (:SetupCluster %s))\n", file) &&
           put_text(out, "\n") && ok;
}

void write_output(std::vector<CluscalcLocation>& locations) {
    // The working path is fetched only when no path was set, and only that one is freed at the
    // end; output_path stays the caller's.
    FilePath* user = output_path == nullptr ? fileio_working_path() : nullptr;
    const FilePath* path = output_path != nullptr ? output_path : user;
    UserFileWrite write{};
    if (path != nullptr && user_file_begin(&write, path, area.output_name, "w") != nullptr) {
        bool ok = true;
        // write_class stands before the && so that it runs for every class even after a failure.
        for (int k = 0; k < CLASS_COUNT; ++k) ok = write_class(write.file, locations, k) && ok;
        // The file is committed only if all classes were written; one failed line abandons the
        // whole output.
        if (ok) {
            if (!user_file_commit(&write)) debug_trace("WARNING", "cluscalc: %s not written", area.output_name);
        } else {
            debug_trace("WARNING", "cluscalc: %s abandoned", area.output_name);
            user_file_abandon(&write);
        }
    } else {
        debug_trace("WARNING", "cluscalc: cannot write %s", area.output_name);
    }
    if (user != nullptr) fileio_free_path(user);
}

// One grid point: kept or counted; false when the terrain has no height there yet.
bool test_point(CluscalcData* data) {
    BaseData& base = data->mobile.mobile.world.base;
    const int32_t y = get_terrain_height(base.x, base.z);
    // The cursor has not moved, so the same point is tried again on the next update.
    if (y == NO_HEIGHT) return false;
    base.y = y;
    if (this_is_valid_position(base.x, base.z)) {
        try {
            data->locations->push_back(CluscalcLocation{base.x, 0, base.z});
        } catch (const std::bad_alloc&) {
            stop("Cannot allocate memory in update_cluscalc.");
        }
    } else {
        ++data->rejected;
    }
    return true;
}

// The next grid point; true when the walk has passed the area's last row.
bool advance(BaseData& base) {
    base.x += GRID_STEP;
    if (base.x <= area.x_origin + area.grid_size) return false;
    base.x = area.x_origin + GRID_START;
    base.z += GRID_STEP;
    return base.z > area.z_origin + area.grid_size;
}

intptr_t update_cluscalc(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    CluscalcData* data = cluscalc_data(id);
    if (data == nullptr || data->locations == nullptr) stop("not got location list");
    // Takes as many points in one frame as have terrain heights, so a single update may finish the
    // area and write the file.
    while (data->done == 0 && test_point(data)) {
        if (advance(data->mobile.mobile.world.base)) {
            write_output(*data->locations);
            data->done = 1;
        }
    }
    // Done on each update, finished or not; the object's position is the point now waiting to be
    // tested.
    set_viewer_object(id);
    return id;
}

intptr_t cluscalc_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // A rejected second object is destroyed too, and must not clear the claim of the one still
    // working.
    if (id == current) current = 0;
    if (CluscalcData* data = cluscalc_data(id)) {
        delete data->locations;
        data->locations = nullptr;
    }
    return class_chain_send1(class_a_mobile, id);
}

intptr_t cluscalc_fd_read(int32_t id, intptr_t body, intptr_t, intptr_t, intptr_t) {
    // Refused before the base class reads the body, and before the shared area could be
    // overwritten.
    if (current != 0 && current != id) {
        send1(id, getsym("kill"));
        return id;
    }
    current = id;
    // Runs before the position is set below, so whatever the base class reads cannot replace the
    // start of the walk.
    class_chain_send2(class_a_mobile, id, body);
    auto* record = reinterpret_cast<RecordBody*>(body);
    const AreaKey* found = nullptr;
    // Keys are tried in table order and the first one present wins.
    for (const AreaKey& key : AREA_KEYS) {
        if (record != nullptr && reader_find_key(record, key.key)) {
            found = &key;
            break;
        }
    }
    if (found == nullptr) stop("Error2 reading cluscalc");
    area = found->area;
    CluscalcData* data = cluscalc_data(id);
    data->mobile.mobile.world.base.x = area.x_origin + GRID_START;
    data->mobile.mobile.world.base.z = area.z_origin + GRID_START;
    data->done = 0;
    data->rejected = 0;
    // Reading a record again throws away the earlier points; deleting a null list is harmless.
    delete data->locations;
    data->locations = new std::vector<CluscalcLocation>;
    return id;
}

}  // namespace

int32_t current_cluscalc() { return current; }
const CluscalcArea& cluscalc_area() { return area; }
// Only the pointer is kept, so the path must outlive the writing of the file. Null goes back to
// the working path.
void set_cluscalc_output_path(const FilePath* path) { output_path = path; }

int cluscalc_done(int32_t id) {
    const CluscalcData* data = cluscalc_data(id);
    return data != nullptr ? data->done : 0;
}
// Counts the points now in the list. write_class takes them out as it writes, so the figure
// belongs to the time before the output.
int32_t cluscalc_kept(int32_t id) {
    const CluscalcData* data = cluscalc_data(id);
    return data != nullptr && data->locations != nullptr ? static_cast<int32_t>(data->locations->size()) : 0;
}
int32_t cluscalc_rejected(int32_t id) {
    const CluscalcData* data = cluscalc_data(id);
    return data != nullptr ? data->rejected : 0;
}

int init_cluscalc_class() {
    class_cluscalc = create_class(sizeof(ClassRecord), "Cluscalc", sizeof(CluscalcData), class_a_mobile);
    if (class_cluscalc == nullptr) return 0;
    current = 0;
    declare_method(class_cluscalc, "update", 1, nullptr);
    // The work hangs on special_update; the plain update is declared with no function.
    declare_method(class_cluscalc, "special_update", 1, update_cluscalc);
    declare_method(class_cluscalc, "destroy", 1, cluscalc_destroy);
    declare_method(class_cluscalc, "fd_read", 2, cluscalc_fd_read);
    return 1;
}
