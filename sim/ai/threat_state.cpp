// The Threat's snapshot text and its results record ("result.dat"): one
// value a line, lists as a count and their items, the results after the
// quoted label "RESULTS".
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "dunmoss/files/user_files.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/threat.h"
#include "sim/ai/threat_local.h"
#include "sim/common/state_lists.h"

namespace {

// Turns a Threat into lines of text and back by pairs of writers and readers that must agree on
// order, since apart from the results label nothing in the text says which value a line holds.
// Save and load run the A_world part first, then the Threat's own fields, slot by slot, then the
// man entries, the radar list and the results. The results writer also serves the separate results
// file. Short input makes the readers return failure, while impossible values stop the program.
constexpr const char* RESULTS_LABEL = "RESULTS";
constexpr int LABEL_MAX = 79;

bool put(FileHandle* file, int32_t value) { return world_printf(file, "%ld\n", long{value}) != 0; }

// The list is a ring whose head holds no item, so the walk starts at next and ends on meeting the
// head again. A null list has to return after its count line, before the walk would read through
// it.
bool put_list(FileHandle* file, const List* list) {
    const int count = list_count(list);
    if (!put(file, count)) return false;
    if (list == nullptr) return true;
    for (const ListNode* n = list->next; n != list; n = n->next)
        if (!put(file, static_cast<int32_t>(n->item))) return false;
    return true;
}

// The target is written only after a successful read, so a failed one leaves the caller's value as
// it was.
bool get(FileHandle* file, int32_t* value) {
    int v = 0;
    if (!sfread_int(file, &v)) return false;
    *value = v;
    return true;
}

// A count and its items appended to the list; false when a value is missing
// or the count is beyond what a writer writes.
bool get_list(FileHandle* file, List* list) {
    int32_t count = 0;
    // The count is checked before the loop, so a damaged one cannot drive a long run of appends.
    // The list is not emptied here: callers must pass an empty one or the old items stay in front.
    if (!get(file, &count) || count < 0 || count > STATE_INT_LIST_MAX) return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t item = 0;
        if (!get(file, &item) || list_append(item, list) == nullptr) return false;
    }
    return true;
}

// Reads in the order write_threat_results writes. The reset comes first because get_list appends
// to active_squads. A missing label is a plain failure, but a different one is fatal, as the
// values after it would land in the wrong fields.
bool read_results(FileHandle* file, ThreatResults& r) {
    init_threat_results(r);
    char label[LABEL_MAX + 1];
    if (read_quoted(label, LABEL_MAX, file) < 0) return false;
    if (std::strcmp(label, RESULTS_LABEL) != 0) stop("results file error,should be <%s> is <%s>", RESULTS_LABEL, label);
    if (!get(file, &r.header)) return false;
    for (auto& row : r.rows)
        for (int32_t& value : row)
            if (!get(file, &value)) return false;
    return get_list(file, r.active_squads) && get(file, &r.active_total) && get(file, &r.active_since);
}

// The items are pointers to separately allocated entries, so dropping the nodes alone would leak
// them. The list itself stays, empty, for reuse.
void free_man_entries(ThreatData& t) {
    if (t.man_list == nullptr) return;
    while (list_count(t.man_list) != 0)
        block_free(reinterpret_cast<void*>(list_pop_first(t.man_list)), sizeof(ThreatManEntry));
}

}  // namespace

int write_threat_results(FileHandle* file, ThreatResults& r) {
    // While squads are active, the running stretch is added to the total and its start moved to
    // now, so a second write counts no time twice. With total 500, start 1000 and time 1600 this
    // gives total 1100 and start 1600; a write at 1700 adds just 100 more.
    if (r.active_squads != nullptr && list_count(r.active_squads) != 0) {
        r.active_total += game_time - r.active_since;
        r.active_since = game_time;
    }
    if (!write_quoted_line(RESULTS_LABEL, file) || !put(file, r.header)) return 0;
    for (const auto& row : r.rows)
        for (int32_t value : row)
            if (!put(file, value)) return 0;
    return put_list(file, r.active_squads) && put(file, r.active_total) && put(file, r.active_since) ? 1 : 0;
}

void write_results_file(int32_t threater, const char* file_name) {
    ThreatData* t = threat_data(threater);
    if (t == nullptr || file_name == nullptr) return;
    FilePath* path = fileio_working_path();
    UserFileWrite write{};
    FileHandle* file = path != nullptr ? user_file_begin(&write, path, file_name, "w") : nullptr;
    if (file == nullptr) {
        fileio_free_path(path);
        stop("couldn't find %s result\n", file_name);
    }
    const int written = write_threat_results(file, t->results);
    // A failed write is abandoned and skips the commit through the short circuit below. The path
    // is freed after either outcome and before the fatal stop.
    if (!written) user_file_abandon(&write);
    const int placed = written && user_file_commit(&write);
    fileio_free_path(path);
    if (!placed) stop("couldn't find %s result\n", file_name);
}

intptr_t threat_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    ThreatData* t = threat_data(id);
    if (t == nullptr) stop("error in threat_save");
    if (class_chain_send2(class_a_world, id, file) == 0) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (t->man_count != 0 && t->man_list == nullptr) stop("trying to save empty man list");
    // The loader rebuilds the list from man_count alone, so a count that differs from the list's
    // length would shift what is read after it.
    if (t->man_count != list_count(t->man_list)) stop("error in threat_save");
    bool ok = put(out, t->reserved1) && put(out, t->reserved2) && put(out, t->heli_count);
    // The first failed write clears ok, which ends the loop and skips the remaining parts, so the
    // result becomes 0 instead of the id.
    for (int i = 0; ok && i < THREAT_SLOTS; ++i)
        ok = put(out, t->selected_weapon[i]) && put(out, t->reserved3[i]) && put(out, t->assigned_flag[i]) &&
             put(out, t->weapon_technology[i]) && put(out, t->assigned_threat[i]) && put(out, t->assigned_time[i]) &&
             put(out, t->assigned_distance[i]) && put(out, t->heli[i]) && put_list(out, t->threat_list[i]);
    ok = ok && put(out, t->man_count);
    if (ok && t->man_count != 0)
        for (ListNode* n = t->man_list->next; ok && n != t->man_list; n = n->next) {
            const auto* entry = reinterpret_cast<const ThreatManEntry*>(n->item);
            ok = put(out, entry->sequence) && put(out, entry->value);
        }
    ok = ok && put_list(out, t->radar_list) && write_threat_results(out, t->results);
    return ok ? id : 0;
}

intptr_t threat_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    ThreatData* t = threat_data(id);
    if (t == nullptr) stop("error in threat_load");
    if (class_chain_send2(class_a_world, id, file) == 0) return 0;
    // The record is looked up again after the A_world handler has run, so nothing below depends on
    // the pointer fetched before it.
    t = threat_data(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (!get(in, &t->reserved1) || !get(in, &t->reserved2) || !get(in, &t->heli_count)) return 0;
    if (t->heli_count < 0 || t->heli_count > THREAT_SLOTS) stop("error in threat_load");
    for (int i = 0; i < THREAT_SLOTS; ++i) {
        if (!get(in, &t->selected_weapon[i]) || !get(in, &t->reserved3[i]) || !get(in, &t->assigned_flag[i]) ||
            !get(in, &t->weapon_technology[i]) || !get(in, &t->assigned_threat[i]) ||
            !get(in, &t->assigned_time[i]) || !get(in, &t->assigned_distance[i]) || !get(in, &t->heli[i]))
            return 0;
        // A fresh list replaces the old one because get_list appends; otherwise loading into a
        // used Threat would mix old and new threats.
        list_free(t->threat_list[i]);
        t->threat_list[i] = list_new();
        if (!get_list(in, t->threat_list[i])) return 0;
    }
    int32_t men = 0;
    if (!get(in, &men)) return 0;
    if (men < 0) stop("error in threat_load");
    free_man_entries(*t);
    // The count restarts at 0 and grows with each append, so it matches the list even when a read
    // fails halfway, which is what saving insists on.
    t->man_count = 0;
    if (t->man_list == nullptr) t->man_list = list_new();
    for (int32_t i = 0; i < men; ++i) {
        // Both values are read into a local before the block is allocated, so input that ends here
        // leaves no entry without an owner.
        ThreatManEntry values{};
        if (!get(in, &values.sequence) || !get(in, &values.value)) return 0;
        auto* entry = static_cast<ThreatManEntry*>(block_alloc(sizeof(ThreatManEntry)));
        if (entry == nullptr) stop("threat_load_state:unable to allocate mdata");
        *entry = values;
        if (list_append(reinterpret_cast<ListItem>(entry), t->man_list) == nullptr) {
            block_free(entry, sizeof(ThreatManEntry));
            stop("threat_load_state:unable to allocate mdata");
        }
        ++t->man_count;
    }
    list_clear(t->radar_list);
    if (!get_list(in, t->radar_list) || !read_results(in, t->results)) return 0;
    // Reached only when the whole snapshot was read; the failure returns above leave this call
    // out.
    empty_threat_lists();
    return id;
}
