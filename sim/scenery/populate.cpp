// The population file: every Repeat with its placements and their damage,
// written at the end of a campaign mission (or by the cluster tools) and
// read back at the next mission start.
//
// A text file of the token writer: a sequence of entries, each opened by 1,
// ended by 0. An entry: normal shape, dead shape, shatter name (quoted);
// ambient name (quoted) and its attenuation start and end (world units);
// render flags, side, object type, importance; explode radius (world units),
// long and short threat, primary flag; kill message kind, conflag time (cs),
// conflag value, mission category; category given, armour, strength,
// detail threshold; then per placement 1, x, z, heading, damage; then 0.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "dunmoss/files/tokens.h"
#include "dunmoss/files/user_files.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/world.h"
#include "sim/objects/emitters.h"
#include "sim/objects/game_sounds.h"
#include "sim/weapons/weapons_placeholder.h"
#include "sim/weapons/shatter.h"
#include "sim/scenery/repeat_local.h"
#include "sim/common/user_config.h"

namespace {

// Names are held whole; a quoted text longer than this is no name of ours
// and ends the read.
constexpr int NAME_READ_SIZE = 4096;

// One placement as the file stores it. Height, pitch and roll are not saved, so place_entry fills
// them with zero.
struct PopulatePlacement {
    int32_t x, z, heading, damage;
};

// Staging copy of one entry. Nothing is created in the world until read_entry has accepted the
// whole of it, so a malformed entry leaves no half-built object behind.
struct PopulateEntry {
    std::string normal, dead, shatter, ambient;
    int32_t ambient_start = 0, ambient_end = 0;
    int32_t render_flags = 0, side = 0, type = 0, importance = 0;
    int32_t explode_radius = 0, long_threat = 0, short_threat = 0, primary = 0;
    int32_t kill_message = 0, conflag_time = 0, conflag_value = 0, mission_category = 0;
    int32_t category_given = 0, armour = 0, strength = 0, detail_threshold = 0;
    std::vector<PopulatePlacement> placements;
};

// False when the text cannot be read into the buffer. The name is taken up to its terminator,
// which write_entry includes in the length it writes.
bool read_name(FileHandle* file, std::string& out) {
    std::vector<char> buffer(NAME_READ_SIZE);
    if (!sfread_string(file, buffer.data(), NAME_READ_SIZE)) return false;
    out = buffer.data();
    return true;
}

// Reads into the fields in list order and stops at the first failure. Fields before the failing
// one have already been changed, so the caller must discard the entry on false.
bool read_ints(FileHandle* file, std::initializer_list<int32_t*> fields) {
    for (int32_t* field : fields) {
        int value = 0;
        if (!sfread_int(file, &value)) return false;
        *field = value;
    }
    return true;
}

// The upper bound is exclusive: with a count of 3, the values 0, 1 and 2 pass while 3 and -1 fail.
bool in_range(int32_t value, int32_t count) { return value >= 0 && value < count; }

// One entry after its opening 1. False for a malformed one: values that
// index the game's tables must lie in them.
bool read_entry(FileHandle* file, PopulateEntry& e) {
    if (!read_name(file, e.normal) || !read_name(file, e.dead) || !read_name(file, e.shatter) ||
        !read_name(file, e.ambient))
        return false;
    // These eighteen numbers have no labels in the file, so their order is the format. It must
    // match the groups of 2, 4, 4, 4 and 4 that write_entry puts out.
    if (!read_ints(file, {&e.ambient_start, &e.ambient_end, &e.render_flags, &e.side, &e.type, &e.importance,
                          &e.explode_radius, &e.long_threat, &e.short_threat, &e.primary, &e.kill_message,
                          &e.conflag_time, &e.conflag_value, &e.mission_category, &e.category_given, &e.armour,
                          &e.strength, &e.detail_threshold}))
        return false;
    if (!in_range(e.side, 3) || !in_range(e.type, OBTYPE_COUNT) || !in_range(e.kill_message, KILL_MESSAGE_KINDS) ||
        !in_range(e.mission_category, MISSION_CATEGORY_COUNT))
        return false;
    // Ends well only on a 0 marker. Running out of tokens or meeting any marker but 0 and 1 makes
    // the whole entry malformed, including the placements already read.
    for (;;) {
        int marker = 0;
        if (!sfread_int(file, &marker)) return false;
        if (marker == 0) return true;
        if (marker != 1) return false;
        PopulatePlacement p{};
        if (!read_ints(file, {&p.x, &p.z, &p.heading, &p.damage})) return false;
        // Placements over the limit are still read and then dropped, because the next marker can
        // only be found by consuming their four numbers.
        if (e.placements.size() < static_cast<size_t>(REPEAT_PLACEMENTS_MAX)) e.placements.push_back(p);
    }
}

// DEFAULT ignores the attenuation range in the entry, NONE leaves the object's sound as creation
// set it, and any other name is looked up as a sample and played with the saved range.
void set_up_sounds(int32_t id, const PopulateEntry& e, CommonRecord& common) {
    if (e.ambient == "DEFAULT") {
        set_default_ambient_sound(id);
    } else if (e.ambient != "NONE") {
        // The old sound has to go before the pointer is overwritten, as nothing here would hold it
        // afterwards.
        free_object_sound(common.ambient);
        common.ambient = new_ambient_sound(id, get_sound_sample(e.ambient.c_str()), 1.0f, e.ambient_start,
                                           e.ambient_end);
    }
}

// A Repeat made from an entry, hidden and attached; 0 when none could be made.
int32_t make_populated_repeat(const PopulateEntry& e) {
    ShapeLOD* normal = get_shape(e.normal.c_str());
    ShapeLOD* dead = get_shape(e.dead.c_str());
    const int32_t id = class_repeat != nullptr ? new_object(class_repeat) : 0;
    RepeatData* data = repeat_data(id);
    // Covers both a missing Repeat class, where the id stays 0, and an object that could not be
    // created.
    if (data == nullptr) return 0;
    WorldData& world = data->amobile.mobile.world;
    CommonRecord& common = data->amobile.common;
    world.shape = data->normal_shape = normal;
    data->dead_shape = dead;
    // write_entry casts these flags to signed for the number writer, and this cast turns them
    // back. A set top bit travels as a negative number and comes back intact.
    world.render_flags = static_cast<uint32_t>(e.render_flags);
    common.side = e.side;
    common.type = e.type;
    common.importance = e.importance;
    common.explode_radius = e.explode_radius;
    common.long_threat = e.long_threat;
    common.short_threat = e.short_threat;
    common.primary = e.primary;
    common.kill_message = e.kill_message;
    DataWidget& widget = data->widget;
    widget.conflag_time = e.conflag_time;
    widget.conflag_value = e.conflag_value;
    widget.mission_category = e.mission_category;
    widget.category_given = e.category_given;
    widget.armour = e.armour;
    // Long names are cut to leave room for the terminator: a 16-byte field would keep 15
    // characters. std::string::copy writes no terminator itself, so the line after the copy adds
    // it.
    const size_t cut = std::min(e.dead.size(), sizeof widget.dead_shape - 1);
    e.dead.copy(widget.dead_shape, cut);
    widget.dead_shape[cut] = '\0';
    object_strength(world) = e.strength;
    data->detail_threshold = e.detail_threshold;
    // Marks the Repeat so that gather_population picks it up even when not all are asked for.
    // Without it, scenery read from a file would be missing from the next such save.
    data->persistent = 1;
    // The names are kept as the file gave them, DEFAULT and NONE included, because write_entry
    // saves these texts and not the sound or shatter data they led to.
    RepeatNames& names = repeat_names(*data);
    names.shatter = e.shatter;
    names.ambient = e.ambient;
    common.shatter = e.shatter == "DEFAULT" ? get_default_shatter(id) : load_shatter_file(e.shatter.c_str());
    set_up_sounds(id, e, common);
    set_object_extents(id);
    // Set after the flags from the file were stored, so the Repeat is hidden whatever the entry
    // says.
    world.render_flags |= RENDER_HIDDEN;
    video_record_object(id);
    attach_object(id);
    return id;
}

// Turns the placements into a temporary list of location records and hands it to the blocks under
// this Repeat's id. The list serves only that call and is released right after it.
void place_entry(int32_t id, const PopulateEntry& e) {
    List* list = list_new();
    if (list == nullptr) return;
    for (const PopulatePlacement& p : e.placements) {
        Matrix matrix{};
        matrix_from_angles(&matrix, Angles{0, p.heading, 0});
        location_record* record = new_location_record(p.x, 0, p.z, matrix, p.damage);
        // When the append fails, the list does not hold the record, so it is freed here. Records
        // already listed are still placed.
        if (record == nullptr || list_append(reinterpret_cast<ListItem>(record), list) == nullptr) {
            free_location_record(record);
            break;
        }
    }
    normal_inform_blocks_about_object(id, list);
    free_location_list(list);
}

// A directory of the data tree has its writable twin under the user
// directory, made on demand; an absolute directory is used as it is.
std::string user_twin(const FilePath* directory) {
    // An empty result means there is no twin: no directory, an absolute one, or no user directory.
    // Callers must test for it before using the path.
    if (directory == nullptr || !directory->has_roots) return "";
    const std::string user = user_directory();
    if (user.empty()) return "";
    std::string relative = directory->dir;
    // No separator is put between the two parts, so one of them must bring it. With user directory
    // u/ and dir data\maps the result is u/data/maps.
    for (char& c : relative)
        if (c == '\\') c = '/';
    return user + relative;
}

// The copy under the user directory wins over the one in the data tree. The given directory is
// tried when the twin directory is absent, its path cannot be made or the file is not in it.
FileHandle* open_for_reading(const char* name, const FilePath* directory) {
    const std::string twin = user_twin(directory);
    std::error_code error;
    if (!twin.empty() && std::filesystem::is_directory(twin, error)) {
        if (FilePath* path = fileio_new_path(twin.c_str(), nullptr)) {
            FileHandle* file = sfopen(path, name, "r");
            fileio_free_path(path);
            if (file != nullptr) return file;
        }
    }
    return sfopen(directory, name, "r");
}

// The result belongs to the caller, which is why an absolute directory is copied and not returned
// itself. Null means nowhere to write; a data tree directory is never used in place of its twin.
FilePath* path_for_writing(const FilePath* directory) {
    if (directory == nullptr) return nullptr;
    if (!directory->has_roots) return fileio_copy_path(directory);
    const std::string twin = user_twin(directory);
    if (twin.empty()) return nullptr;
    std::error_code error;
    // The error code overload keeps a failure from throwing. The result is not looked at here; a
    // directory that is still missing shows up when the file is opened.
    std::filesystem::create_directories(twin, error);
    return fileio_new_path(twin.c_str(), nullptr);
}

// The counterpart of read_entry, and both must change together. The population list must exist, so
// gather_population has to run first. Returns false as soon as a part fails.
bool write_entry(FileHandle* f, RepeatData& data) {
    WorldData& world = data.amobile.mobile.world;
    const CommonRecord& common = data.amobile.common;
    const DataWidget& widget = data.widget;
    const RepeatNames& names = repeat_names(data);
    const auto quoted = [f](const std::string& text) {
        return sfwrite_string(f, text.c_str(), static_cast<int>(text.size()) + 1);
    };
    // Each value is attempted even after a failure, but one failure clears ok, and then the line
    // is not ended and the chain below stops.
    const auto ints = [f](std::initializer_list<int32_t> values) {
        int ok = 1;
        for (int32_t v : values) ok &= sfwrite_int(f, v);
        return ok && sfwrite_newline(f);
    };
    const char* normal = data.normal_shape != nullptr ? data.normal_shape->name : "nil";
    const char* dead = data.dead_shape != nullptr ? data.dead_shape->name : "nil";
    const ObjectSound* ambient = common.ambient;
    // The order of this chain is the file format. The leading 1 is the marker that
    // read_populate_entries consumes before it calls read_entry.
    bool ok = ints({1}) && quoted(normal) && sfwrite_newline(f) && quoted(dead) && sfwrite_newline(f) &&
              quoted(names.shatter) && sfwrite_newline(f) && quoted(names.ambient) && sfwrite_padded(f, "", 1) &&
              ints({ambient != nullptr ? ambient->attenuation_start : 0, ambient != nullptr ? ambient->attenuation_end : 0}) &&
              ints({static_cast<int32_t>(world.render_flags), common.side, common.type, common.importance}) &&
              ints({common.explode_radius, common.long_threat, common.short_threat, common.primary}) &&
              ints({common.kill_message, widget.conflag_time, widget.conflag_value, widget.mission_category}) &&
              ints({widget.category_given, widget.armour, object_strength(world), data.detail_threshold});
    // The list is circular with its head as sentinel, so reaching the head again is the end.
    for (ListNode* node = data.population->next; ok && node != data.population; node = node->next) {
        const auto* record = reinterpret_cast<const block_record*>(node->item);
        Angles angles{};
        // Only the heading is taken from the matrix. The mask stores it as 0 to 65535, so -16384
        // is written as 49152.
        angles_from_matrix(&record->location.matrix, angles);
        ok = ints({1, record->location.x, record->location.z, static_cast<int32_t>(angles.heading & 0xFFFF),
                   record->location.damage});
    }
    return ok && ints({0});
}

// Every block's placements onto their owners' population lists.
void gather_population(int all) {
    List** blocks = repeat_block_lists();
    const int32_t count = repeat_block_count();
    for (int32_t b = 0; b < count; ++b) {
        for (ListNode* node = blocks[b]->next; node != blocks[b]; node = node->next) {
            auto* record = reinterpret_cast<block_record*>(node->item);
            RepeatData* owner = repeat_data(record->owner);
            // Placements without a living Repeat are passed over. With all at 0, only Repeats
            // marked persistent are gathered.
            if (owner == nullptr || (!all && !owner->persistent)) continue;
            // Made at the first placement found, so a Repeat without placements keeps a null list
            // and gets no entry in the file.
            if (owner->population == nullptr) owner->population = list_new();
            // The block's own record is listed, not a copy. Both lists point at it until the
            // population list is freed.
            list_append(reinterpret_cast<ListItem>(record), owner->population);
        }
    }
}

// Lists of owners the world walk did not reach are let go as well.
void drop_population() {
    List** blocks = repeat_block_lists();
    const int32_t count = repeat_block_count();
    for (int32_t b = 0; b < count; ++b) {
        for (ListNode* node = blocks[b]->next; node != blocks[b]; node = node->next) {
            RepeatData* owner = repeat_data(reinterpret_cast<block_record*>(node->item)->owner);
            if (owner == nullptr || owner->population == nullptr) continue;
            list_free(owner->population);
            // Clearing the pointer matters because an owner is met once per placement, and its
            // second record must not free the list again.
            owner->population = nullptr;
        }
    }
}

}  // namespace

int read_populate_entries(FileHandle* file) {
    int entries = 0;
    int marker = 0;
    // The 0 that ends the file, any other marker and a failed read all end the loop alike.
    while (sfread_int(file, &marker) && marker == 1) {
        PopulateEntry entry;
        // After a malformed entry the position of the next marker is unknown, so reading stops.
        // Repeats made from earlier entries stay.
        if (!read_entry(file, entry)) break;
        // The test comes after the entry is fully read, so the file stands at the next marker. At
        // world detail 2, an entry with threshold 1 is made and those with 2 or 3 are skipped.
        if (entry.detail_threshold >= get_world_detail()) continue;
        const int32_t id = make_populated_repeat(entry);
        if (id == 0) continue;
        place_entry(id, entry);
        ++entries;
    }
    return entries;
}

// Returns 1 once the file was opened, however many entries came out of it, and 0 when scenery is
// switched off or there is no file.
int load_populate_file(const char* name, const FilePath* directory) {
    if (!scenery_switch || name == nullptr) return 0;
    FileHandle* file = open_for_reading(name, directory);
    if (file == nullptr) return 0;
    read_populate_entries(file);
    sfclose(file);
    return 1;
}

// Gathers placements per Repeat, writes one entry for each gathered Repeat in world list order,
// then closes the sequence with 0. Once begun, the write ends in either a commit or an abandon.
void save_populate_file(const char* name, const FilePath* directory, int all) {
    FilePath* path = path_for_writing(directory);
    UserFileWrite write;
    FileHandle* file = user_file_begin(&write, path, name, "w");
    fileio_free_path(path);
    if (file == nullptr) stop("Unable to open %s for writing", name != nullptr ? name : "");
    gather_population(all);
    bool ok = true;
    for (ListNode* node = world_list()->next; node != world_list(); node = node->next) {
        RepeatData* data = repeat_data(static_cast<int32_t>(node->item));
        if (data == nullptr || data->population == nullptr) continue;
        // After a failure no more entries are written, but the loop goes on so that the remaining
        // population lists are still freed.
        ok = ok && write_entry(file, *data);
        list_free(data->population);
        data->population = nullptr;
    }
    drop_population();
    ok = ok && sfwrite_int(file, 0) && sfwrite_newline(file);
    // Checked only after the lists are gone, so the fatal stop leaves no population pointers set.
    if (!ok) {
        user_file_abandon(&write);
        stop("Unable to open %s for writing", name);
    }
    if (!user_file_commit(&write)) stop("Unable to open %s for writing", name);
}
