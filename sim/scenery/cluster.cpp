// Cluster: a world-file object that names a cluster file and places its
// group at its own position and heading. It lives only while the world file
// is read: its record is kept in the pending list (or read at once with
// ":SetupCluster" / ":Write") and the object is killed.
#include "sim/scenery/cluster.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/common.h"
#include "sim/common/game_settings.h"
#include "sim/scenery/cluster_local.h"
#include "sim/scenery/repeat.h"
#include "sim/scenery/repeat_local.h"
#include "sim/common/user_config.h"

namespace {

// Gathers placements by cluster file name, so that one file is read once for all the places
// waiting for it. Each Cluster line adds an instance to its record, and reading takes the record
// off the list: one record for ":SetupCluster", all of them for ":Write", and whatever is left in
// setup_cluster. The file also decides whether a line of a cluster file applies to the current
// difficulty and detail, and turns an accepted line into a hidden Repeat.
ClassRecord* class_cluster = nullptr;
// One record per file name, in order of first mention, because register_cluster_instance looks for
// the name before adding.
std::vector<cluster_record> cluster_records;

// A name token of a body; bodies are bounded, so any name fits.
using BodyWord = char[RECORD_BODY_CAPACITY + 1];

// Case does not matter. 0 means the word is no level, which both callers rely on.
int level_of_word(const char* word) {
    if (strcasecmp(word, "WEAK") == 0) return 1;
    if (strcasecmp(word, "NORMAL") == 0) return 2;
    if (strcasecmp(word, "STRONG") == 0) return 3;
    return 0;
}

// ":levels": a level word sets the current level and includes the line at
// that difficulty; "+" after a level below the difficulty includes it too.
bool levels_include(RecordBody* body) {
    // At difficulty 2, "WEAK +" includes the line since 1 is below 2, while "WEAK STRONG" does
    // not: neither word equals 2 and there is no "+".
    BodyWord word;
    int current = 0;
    bool include = false;
    while (body_next_word(body, word, sizeof word) && std::strcmp(word, ")") != 0) {
        if (const int level = level_of_word(word); level != 0) {
            current = level;
            include = include || level == difficulty_level;
            continue;
        }
        // A word before the first level has nothing to refer to and stops the program; unknown
        // words after a level are passed over.
        if (current == 0) stop("Illegal difficulty level (%s) in a cluster ", word);
        if (std::strcmp(word, "+") == 0 && current < difficulty_level) include = true;
    }
    return include;
}

// Only an exact match excludes. A "+" has no effect here, unlike in levels_include.
bool notlevels_exclude(RecordBody* body) {
    BodyWord word;
    int current = 0;
    bool exclude = false;
    while (body_next_word(body, word, sizeof word) && std::strcmp(word, ")") != 0) {
        if (const int level = level_of_word(word); level != 0) {
            current = level;
            exclude = exclude || level == difficulty_level;
        } else if (current == 0) {
            stop("Illegal difficulty level (%s) in a cluster", word);
        }
    }
    return exclude;
}

void fill_body(RecordBody* body, const char* text) {
    // Text beyond the capacity is cut off; the terminator goes right after the last byte kept.
    body->size = static_cast<int32_t>(std::min(std::strlen(text), size_t{RECORD_BODY_CAPACITY}));
    std::memcpy(body->text, text, static_cast<size_t>(body->size));
    body->text[body->size] = '\0';
    body->position = 0;
}

// The pointer goes into the vector, so it holds only until a record is added or erased.
cluster_record* find_record(const char* name) {
    for (cluster_record& record : cluster_records) {
        if (record.name == name) return &record;
    }
    return nullptr;
}

// Reads the record and takes it off the pending list.
void read_and_drop(std::vector<cluster_record>::iterator at) {
    // The record is moved out and erased before the file is read, so changes to the pending list
    // during reading cannot pull it away.
    const cluster_record record = std::move(*at);
    cluster_records.erase(at);
    read_cluster_file(record);
}

const char* object_name(int32_t id) {
    const BaseData* base = base_data(id);
    if (base == nullptr || base->symbolic_name == nullptr || base->symbolic_name == sym_nil) return nullptr;
    return base->symbolic_name->name;
}

void register_from_object(int32_t id, const char* file_name) {
    const WorldData* world = world_data(id);
    Angles angles{};
    angles_from_matrix(world->orientation != nullptr ? world->orientation : &world->matrix, angles);
    // Only the heading is stored with an instance, so a pitch or roll would be lost; the program
    // stops instead.
    if (angles.pitch != 0 || angles.roll != 0) {
        const char* name = object_name(id);
        stop("Cluster <%s> has bad angles (don't set x or z angle)", name != nullptr ? name : "nil");
    }
    register_cluster_instance(file_name, id, angles.heading);
}

// The keys are tried in this order and one branch runs, so a body with ":SetupCluster" has its
// ":ClusterFile" ignored.
void read_cluster_keys(int32_t id, RecordBody* body) {
    BodyWord name = {};
    if (reader_find_key(body, ":SetupCluster")) {
        body_next_word(body, name, sizeof name);
        for (auto at = cluster_records.begin(); at != cluster_records.end(); ++at) {
            if (at->name == name) {
                read_and_drop(at);
                // The erase inside read_and_drop makes the iterator invalid, so the loop must end
                // here. A name with no pending record does nothing.
                break;
            }
        }
    } else if (reader_find_key(body, ":Write")) {
        body_next_word(body, name, sizeof name);
        while (!cluster_records.empty()) read_and_drop(cluster_records.begin());
        // Comes after the list is emptied, so every pending cluster has been read before the file
        // is saved.
        save_populate_file(name, repeat_grid().cluster_path, 1);
        clusters_placed = 0;
    } else if (reader_find_key(body, ":ClusterFile")) {
        body_next_word(body, name, sizeof name);
        register_from_object(id, name);
    } else if (const char* own = object_name(id); own != nullptr) {
        stop("Cluster <%s> not got a ClusterFile", own);
    } else {
        stop("There is a Cluster with no ClusterFile");
    }
}

intptr_t cluster_fd_read(int32_t id, intptr_t body, intptr_t, intptr_t, intptr_t) {
    if (scenery_switch != 0 && body != 0) read_cluster_keys(id, reinterpret_cast<RecordBody*>(body));
    // The object goes even when scenery is switched off. It must come last, since registering
    // reads the position and angles from it.
    kill_object(id);
    return id;
}

}  // namespace

// A key that is absent lets the line through. The text is copied to a local body, so searching it
// leaves the caller's text alone.
bool cluster_line_included(const char* text, int32_t* threshold) {
    RecordBody body;
    fill_body(&body, text);
    *threshold = 0;
    if (reader_find_key(&body, ":levels") && !levels_include(&body)) return false;
    if (reader_find_key(&body, ":notlevels") && notlevels_exclude(&body)) return false;
    if (reader_find_key(&body, ":notdetails")) {
        body_next_int(&body, threshold);
        // The line needs a detail above the threshold: with 3 it is left out at detail 3 and kept
        // at 4.
        if (*threshold >= get_world_detail()) return false;
    }
    return true;
}

// Returns 0 for a line that does not apply, which is no error; failing to make the Repeat is one,
// and stops the program.
int32_t make_cluster_repeat(const char* name, const char* text) {
    int32_t threshold = 0;
    if (!cluster_line_included(text, &threshold)) return 0;
    const int32_t id = class_repeat != nullptr ? new_object(class_repeat) : 0;
    RepeatData* data = repeat_data(id);
    if (data == nullptr) stop("Cannot make a Repeat for cluster object %s", name);
    data->detail_threshold = threshold;
    WorldData& world = data->amobile.mobile.world;
    world.shape = get_shape(name, 0);
    data->normal_shape = world.shape;
    set_object_extents(id);
    RecordBody body;
    fill_body(&body, text);
    // The body is a local, so its address is good only during this call.
    send2(id, getsym("fd_read"), reinterpret_cast<intptr_t>(&body));
    // Set after fd_read, so the object is hidden whatever the body says.
    world.render_flags |= RENDER_HIDDEN;
    video_record_object(id);
    attach_object(id);
    return id;
}

void register_cluster_instance(const char* name, int32_t cluster_object, int32_t heading) {
    cluster_record* record = find_record(name);
    if (record == nullptr) record = &cluster_records.emplace_back(cluster_record{name, {}});
    const BaseData* base = base_data(cluster_object);
    if (base == nullptr) return;
    // Position and heading are copied, so the Cluster object may be killed right afterwards.
    record->instances.push_back(cluster_instance{base->x, base->y, base->z, heading});
}

void setup_cluster() {
    std::vector<cluster_record> records;
    // The list is swapped out first, so the loop walks a list that reading cannot change; records
    // registered meanwhile wait in cluster_records.
    records.swap(cluster_records);
    for (const cluster_record& record : records) read_cluster_file(record);
    clusters_placed = 1;
}

// A live view, not a copy: it changes as records are added and read.
const std::vector<cluster_record>& pending_cluster_records() { return cluster_records; }

void clear_cluster_records() { cluster_records.clear(); }

int init_cluster_class() {
    class_cluster = create_class(sizeof(ClassRecord), "Cluster", sizeof(AWorldData), class_a_world);
    if (class_cluster == nullptr) return 0;
    declare_method(class_cluster, "update", 1, nullptr);
    declare_method(class_cluster, "fd_read", 2, cluster_fd_read);
    declare_method(class_cluster, "remove", 1, recycling_remove);
    return 1;
}
