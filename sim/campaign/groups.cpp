// Unit groups: lists, reports, unit files and the scripts' queries.
#include "sim/campaign/groups.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <optional>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/user_files.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/campaign/campaign_log.h"
#include "sim/common/game_setup.h"
#include "sim/common/readers.h"
#include "sim/missions/mission_placeholder.h"

// Keeps the campaign's unit groups as records bound to script symbols, and moves them between text
// lists, report files and the world. Reading a list creates a record per valid line, points the
// group's symbol at it and stores unit kill times in the unit symbols. Loading then brings in the
// unit files of living groups that are wanted at their position and kills the units recorded as
// dead. The script queries find the record through the symbol, and writing a list saves one side
// back in the form the reader takes.
FilePath* group_report_path = nullptr;
FilePath* group_unit_path = nullptr;
FilePath* group_camp_path = nullptr;

namespace {

// Owns the records: add_group allocates them and free_groups deletes them. The pointer is null
// until init_groups has run.
std::vector<GroupRecord*>* groups = nullptr;

// The largest metre value, 2097151, that can be multiplied by 1024 within 32 bits, as group_taken
// does with report positions.
constexpr int32_t METRES_MAX = std::numeric_limits<int32_t>::max() / 1024;
constexpr const char* DEAD_OBJECTS = "deadobjs.dat";

const FilePath* reports_dir() { return group_report_path != nullptr ? group_report_path : mission_path; }
const FilePath* units_dir() { return group_unit_path != nullptr ? group_unit_path : mission_path; }

// A symbol whose value is nil counts as unused, which is the condition for taking it as a new
// group's name.
bool is_plain(const Symbol* symbol) {
    return symbol->value.tag == TAG_SYMBOL && symbol->value.payload == reinterpret_cast<intptr_t>(sym_nil);
}

void set_plain(Symbol* symbol) { symbol->value = make_symbol_value(sym_nil); }

// ---- reading text ------------------------------------------------------------------

// The whole file as text; none when it cannot be opened.
std::optional<std::string> read_text(const FilePath* directory, const char* name) {
    FileHandle* file = directory != nullptr ? sfopen(directory, name, "rb") : nullptr;
    if (file == nullptr) return std::nullopt;
    std::string text;
    for (int c = sfgetc(file); c != EOF; c = sfgetc(file)) text.push_back(static_cast<char>(c));
    sfclose(file);
    return text;
}

// Empty lines are kept so that line numbers in the log match the file. A carriage return stays on
// the line and is later skipped as a blank, and a last line without a newline still counts.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Words of one line: separated by blanks, a word may be double-quoted.
struct LineWords {
    // Held by reference, so the string must outlive the reader.
    const std::string& line;
    size_t at = 0;

    bool next(std::string& word) {
        while (at < line.size() && is_blank(line[at])) ++at;
        // At the end of the line the word is left untouched, so a caller's fresh string stays
        // empty when its field is missing.
        if (at >= line.size()) return false;
        word.clear();
        if (line[at] == '"') {
            const size_t close = line.find('"', at + 1);
            // An unclosed quote takes the rest of the line as one word. Otherwise reading goes on
            // after the closing quote, so "Red Hill" gives one word without its quotes.
            const size_t end = close == std::string::npos ? line.size() : close;
            word = line.substr(at + 1, end - at - 1);
            at = close == std::string::npos ? end : close + 1;
            return true;
        }
        while (at < line.size() && !is_blank(line[at])) word.push_back(line[at++]);
        return true;
    }
    // The character right after the blank that ended the last word.
    bool digit_follows() const {
        // Only the one character after the blank is looked at. In "tank1 500 tank2" the 5 marks
        // 500 as the kill time of tank1, while the t after 500 begins a new unit.
        return at + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[at + 1])) != 0;
    }
};

bool to_int(const std::string& word, int32_t& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    if (end == word.c_str()) return false;
    // strtoll saturates on huge input, so this check refuses it too. Digits followed by other
    // characters are accepted: "12ab" gives 12. On failure the value is left unchanged.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// ---- unit kill times ---------------------------------------------------------------

void set_kill_time(Symbol* unit, int32_t time) { unit->spare = make_int_value(time); }

// ---- the group list ----------------------------------------------------------------

struct ListLine {
    std::string name;
    int32_t kill_time = 0, visible = 0, time = 0, state = 0;
    std::vector<std::pair<std::string, std::optional<int32_t>>> units;
};

// One line of a list; none (logged) when a number does not fit.
std::optional<ListLine> parse_list_line(const std::string& line, int number) {
    ListLine out;
    LineWords words{line};
    std::string word, time_word, state_word, kill_word, visible_word;
    // The fields have a fixed order. "alpha 0 1 00:01:00:00 2 tank1 500 tank2" gives kill time 0,
    // visible 1, time 360000, state 2, tank1 killed at 500 and tank2 without a time.
    words.next(out.name);
    words.next(kill_word);
    words.next(visible_word);
    words.next(time_word);
    words.next(state_word);
    // The wide form lets a time too large for 32 signed bits be refused instead of wrapping: 248
    // days fit, 249 days make 2151360000 and do not.
    const int64_t time = timestr_to_ctime_wide(time_word.c_str());
    const bool fits = (kill_word.empty() || to_int(kill_word, out.kill_time)) &&
                      (visible_word.empty() || to_int(visible_word, out.visible)) && time >= 0 &&
                      time <= std::numeric_limits<int32_t>::max() &&
                      (state_word.empty() || to_int(state_word, out.state));
    out.time = static_cast<int32_t>(time);
    while (fits && words.next(word)) {
        std::optional<int32_t> killed;
        if (words.digit_follows()) {
            std::string tm;
            int32_t value = 0;
            if (!words.next(tm) || !to_int(tm, value)) {
                campaign_log("Line %d group %s:  Kill time of unit %s out of range.", number, out.name.c_str(),
                             word.c_str());
                return std::nullopt;
            }
            killed = value;
        }
        out.units.emplace_back(word, killed);
    }
    if (!fits) {
        campaign_log("Line %d group %s:  Numbers out of range.", number, out.name.c_str());
        return std::nullopt;
    }
    return out;
}

void add_group(const ListLine& line, int32_t side) {
    auto* group = new GroupRecord{};
    group->side = side;
    group->kill_time = line.kill_time;
    group->visible = line.visible;
    group->time = line.time;
    group->state = line.state;
    group->symbol = getsym(line.name.c_str());
    // The symbol holds a raw pointer to the record, so it has to be unbound before the record is
    // deleted.
    group->symbol->value = TaggedValue{TAG_GROUP, reinterpret_cast<intptr_t>(group)};
    for (const auto& [name, killed] : line.units) {
        Symbol* unit = getsym(name.c_str());
        // A unit name may be unused or already stand for a world object. With another kind of
        // value, such as a group, the unit is left out but the group is still added.
        if (!is_plain(unit) && unit->value.tag != TAG_OBJECT) {
            campaign_log("Unable to add unit %s", name.c_str());
            continue;
        }
        // A kill time already stored for the unit wins over the one in this line, so a unit listed
        // twice keeps its first non-zero time.
        if (killed.has_value() && unit_killed_tm(unit) == 0) set_kill_time(unit, *killed);
        group->units.push_back(unit);
        ++group->unit_count;
    }
    groups->push_back(group);
    // Makes the loaded state differ from the current one, because load_group_state returns at once
    // when they are equal.
    group->loaded_state = group->state + 1;
    load_group_state(group);
}

std::string state_file(const GroupRecord& group, const char* extension) {
    // Group alpha in state 2 with ".rep" gives "alpha_2.rep".
    return group.symbol->name + std::string("_") + std::to_string(group.state) + extension;
}

// Line 2 of a report: x and z in metres and an optional flag; false when
// it is a comment or its metres do not fit in world units.
bool read_report_position(GroupRecord& group, const std::string& line) {
    if (line.empty() || line[0] == '#' || line[0] == 0x1A) return false;
    LineWords words{line};
    std::string x, z, flag;
    int32_t vx = 0, vz = 0, vf = 0;
    words.next(x);
    words.next(z);
    // Widening to 64 bits before abs matters for the lowest 32-bit value, whose magnitude does not
    // fit in 32 bits. A missing or non-numeric coordinate is refused here as well, leaving the old
    // position in place.
    if (!to_int(x, vx) || !to_int(z, vz) || std::abs(int64_t{vx}) > METRES_MAX ||
        std::abs(int64_t{vz}) > METRES_MAX) {
        campaign_log("Group %s report position out of range", group.symbol->name);
        return false;
    }
    if (words.next(flag) && !to_int(flag, vf)) vf = 0;
    group.position[0] = vx;
    group.position[1] = 0;
    group.position[2] = vz;
    group.report_flag = vf;
    return true;
}

const char* class_name_of(int32_t id) {
    const ObjectRecord* record = object_record(id);
    return record != nullptr && record->object_class != nullptr ? record->object_class->name : "Nothing";
}

void log_loaded_unit(int32_t id) {
    const BaseData* base = base_data(id);
    if (base != nullptr && base->symbolic_name != nullptr && base->symbolic_name != sym_nil)
        campaign_log("    Unit %d: %s %s", id, class_name_of(id), base->symbolic_name->name);
    else
        campaign_log("    Unit %d has an un-named %s ", id, class_name_of(id));
}

bool file_exists(const FilePath* directory, const char* name) {
    FileHandle* file = directory != nullptr ? sfopen(directory, name, "rb") : nullptr;
    if (file == nullptr) return false;
    sfclose(file);
    return true;
}

void load_unit_file(const GroupRecord& group) {
    const std::string name = state_file(group, ".dat");
    // Probing first turns a missing file into a line in both logs, and the group is skipped
    // without calling the loader.
    if (!file_exists(units_dir(), name.c_str())) {
        campaign_log("Cannot find .dat file for group %5s in state %2d (%s)", group.symbol->name, group.state,
                     name.c_str());
        missing_log("Cannot find .dat file for group %5s in state %2d (%s)", group.symbol->name, group.state,
                    name.c_str());
        return;
    }
    // The list only collects the loaded ids so that they can be logged, and is freed afterwards.
    List* loaded = list_new();
    load_worldfile(units_dir(), name.c_str(), loaded);
    campaign_log("Loaded units from group file %s", name.c_str());
    for (ListItem item = list_first(loaded); item != 0; item = list_next(item, loaded))
        log_loaded_unit(static_cast<int32_t>(item));
    list_free(loaded);
}

bool group_taken(const GroupRecord& group) {
    const bool editor = game_type == 30 || game_type == 32;
    // In the editor's game types, groups of the enemy and friend sides are taken wherever they
    // are; a group of another side still has to pass the corridor test.
    if (editor && (group.side == GROUP_ENEMY || group.side == GROUP_FRIEND)) return true;
    // Report positions are metres and the corridor test takes world units, 1024 to the metre: 1500
    // m becomes 1536000.
    const int32_t at[3] = {group.position[0] * 1024, 0, group.position[2] * 1024};
    return test_route_corridors(at, 1) != 0;
}

bool campaign_with_dead_objects() { return game_type == 13 || game_type == 15; }

int32_t killed_units(const GroupRecord& group, int32_t* latest) {
    int32_t killed = 0;
    *latest = 0;
    // The latest time is the moment the last unit fell, which the callers use as the group's own
    // kill time once no unit is left.
    for (const Symbol* unit : group.units) {
        const int32_t t = unit_killed_tm(unit);
        if (t == 0) continue;
        ++killed;
        *latest = std::max(*latest, t);
    }
    return killed;
}

}  // namespace

void init_groups() {
    if (groups == nullptr) groups = new std::vector<GroupRecord*>;
    getsym("be_dead");
    getsym("is_cultural");
}

void free_groups() {
    // With no list yet, this only creates an empty one, so the list exists after the call in
    // either case.
    if (groups == nullptr) {
        init_groups();
        return;
    }
    for (GroupRecord* group : *groups) {
        // A unit whose object is still in the world keeps its name.
        for (Symbol* unit : group->units) {
            if (unit->value.tag != TAG_OBJECT) set_plain(unit);
            // Clearing the stored kill time keeps a unit of the same name in the next list from
            // starting out dead.
            unit->spare = make_symbol_value(sym_nil);
        }
        // Unbound before the delete, so that group_of cannot hand out a pointer to a freed record.
        set_plain(group->symbol);
        group->symbol->spare = make_symbol_value(sym_nil);
        delete group;
    }
    groups->clear();
}

const std::vector<GroupRecord*>& group_list() {
    // Gives callers something to loop over before init_groups has run.
    static const std::vector<GroupRecord*> none;
    return groups != nullptr ? *groups : none;
}

GroupRecord* group_of(const Symbol* symbol) {
    // The tag is checked before the payload is cast. The script queries rely on the null answer
    // for symbols that name no group.
    if (symbol == nullptr || symbol->value.tag != TAG_GROUP) return nullptr;
    return reinterpret_cast<GroupRecord*>(symbol->value.payload);
}

void read_groups_file(const char* name, const FilePath* directory, int32_t side) {
    // Creates the list if needed but does not empty it, so several files, for example one per
    // side, add up.
    init_groups();
    const std::optional<std::string> text = read_text(directory, name);
    // An unreadable file is fatal, while a bad line further down is only logged and skipped.
    if (!text.has_value()) stop("Unable to read groups file %s", name);
    int number = 0;
    for (const std::string& line : split_lines(*text)) {
        ++number;
        std::string first;
        LineWords words{line};
        if (line.empty() || line[0] == 0x1A || !words.next(first)) continue;
        // This also catches a group name repeated in the file: the first line has bound the
        // symbol, so the second is logged and dropped.
        if (!is_plain(getsym(first.c_str()))) {
            campaign_log("Line %d group %s:  Symbol already in use.", number, first.c_str());
            continue;
        }
        if (const std::optional<ListLine> parsed = parse_list_line(line, number)) add_group(*parsed, side);
    }
}

void write_groups_file(const char* name, int32_t side) {
    FilePath* path = fileio_working_path();
    UserFileWrite write{};
    FileHandle* file = path != nullptr ? user_file_begin(&write, path, name, "wb") : nullptr;
    fileio_free_path(path);
    if (file == nullptr) stop("Unable to write groups file %s", name);
    std::string text;
    for (const GroupRecord* group : group_list()) {
        if (group->side != side) continue;
        // The fields go out in the order parse_list_line reads them, with one blank between them.
        // Each unit gets its kill time, even 0, directly after that blank, where digit_follows
        // looks for it.
        text += group->symbol->name + (" " + std::to_string(group->kill_time)) + " " +
                std::to_string(group->visible) + " ";
        text += ctime_to_timestr(static_cast<uint32_t>(group->time)) + (" " + std::to_string(group->state)) + " ";
        for (const Symbol* unit : group->units)
            text += unit->name + (" " + std::to_string(unit_killed_tm(unit))) + " ";
        text += "\r\n";
    }
    // With no group on this side there is nothing to write, and the file is committed empty.
    const bool written = text.empty() || sfwrite_block(file, text.data(), 1, text.size()) != 0;
    if (!written) user_file_abandon(&write);
    // The short circuit keeps a write that was just abandoned from being committed.
    if (!written || !user_file_commit(&write)) stop("Unable to write groups file %s", name);
}

void load_group_state(GroupRecord* group) {
    // The report is read once per state; a change of state makes the two values differ and
    // triggers a new read.
    if (group == nullptr || group->loaded_state == group->state) return;
    const std::string name = state_file(*group, ".rep");
    const std::optional<std::string> text = read_text(reports_dir(), name.c_str());
    // A missing report leaves label and position as they were. The loaded state is not updated, so
    // the next call tries again.
    if (!text.has_value()) {
        missing_log("Unable to read group file %s", name.c_str());
        return;
    }
    const std::vector<std::string> lines = split_lines(*text);
    if (!lines.empty()) {
        LineWords words{lines[0]};
        std::string label, number;
        words.next(label);
        words.next(number);
        group->label = label.substr(0, GROUP_LABEL_MAX);
        if (!to_int(number, group->report_number)) group->report_number = 0;
    }
    // Only a readable position marks the state as loaded; a report without one is read again on
    // the next call.
    if (lines.size() > 1 && read_report_position(*group, lines[1])) group->loaded_state = group->state;
    campaign_log("Group %s (state %2d) at %4d,%4d", group->label.c_str(), group->state, group->position[0],
                 group->position[2]);
}

void load_group_units() {
    for (GroupRecord* group : group_list()) {
        // A group with a kill time is dead as a whole, so neither its report nor its unit file is
        // loaded.
        if (group->kill_time != 0) continue;
        load_group_state(group);
        if (group_taken(*group)) load_unit_file(*group);
    }
    // Killing waits until all groups are loaded, since a unit's object may come from another
    // group's file. Names that stand for no object are passed over.
    for (const GroupRecord* group : group_list())
        for (const Symbol* unit : group->units)
            if (unit_killed_tm(unit) != 0 && unit->value.tag == TAG_OBJECT)
                kill_object(static_cast<int32_t>(unit->value.payload));
    if (campaign_with_dead_objects() && file_exists(group_camp_path, DEAD_OBJECTS))
        load_worldfile(group_camp_path, DEAD_OBJECTS, nullptr);
}

int32_t count_group_units() {
    int32_t count = 0;
    for (const GroupRecord* group : group_list()) {
        const std::string name = state_file(*group, ".dat");
        // These conditions mirror load_group_units and must change together with it, or the count
        // will not match what is loaded. The report is not refreshed here, so the test uses the
        // position read last.
        if (group->kill_time == 0 && group_taken(*group) && file_exists(units_dir(), name.c_str()))
            count += count_world_objects(units_dir(), name.c_str());
    }
    if (campaign_with_dead_objects() && file_exists(group_camp_path, DEAD_OBJECTS))
        count += count_world_objects(group_camp_path, DEAD_OBJECTS);
    return count;
}

void update_group_kill_times() {
    for (GroupRecord* group : group_list()) {
        if (group->kill_time != 0) continue;
        int32_t latest = 0;
        // Units killed at 500 and 900 give the group 900. A group without units also passes the
        // test, but its latest time is 0, so it stays alive.
        if (killed_units(*group, &latest) >= group->unit_count) group->kill_time = latest;
    }
}

int32_t unit_killed_tm(const Symbol* unit) {
    // A symbol without an integer in its spare value was never given a time; 0 therefore means
    // alive throughout.
    if (unit == nullptr || unit->spare.tag != TAG_INT) return 0;
    return static_cast<int32_t>(unit->spare.payload);
}

void kill_unit(Symbol* unit, int32_t kill_time) {
    // The first kill time stands, and later calls for the same unit change nothing.
    if (unit == nullptr || unit == sym_nil || unit_killed_tm(unit) != 0) return;
    set_kill_time(unit, kill_time);
}

int32_t group_damage(Symbol* symbol) {
    GroupRecord* group = group_of(symbol);
    // Anything that is not a group, is already dead or has no units counts as fully damaged.
    if (group == nullptr || group->kill_time != 0 || group->unit_count == 0) return 100;
    int32_t latest = 0;
    const int32_t killed = killed_units(*group, &latest);
    // Rounded down, so 1 of 3 gives 33 and 100 is not reached while a unit lives. The 64-bit
    // product avoids overflow.
    if (killed < group->unit_count) return static_cast<int32_t>(int64_t{killed} * 100 / group->unit_count);
    // The query also records the group's death the first time it finds all units killed.
    group->kill_time = latest;
    return 100;
}

int32_t group_killed_tm(Symbol* symbol) {
    GroupRecord* group = group_of(symbol);
    if (group == nullptr) return 0;
    // Called for its side effect: it fills in the kill time if the last unit has died since. A
    // group with survivors still answers 0.
    if (group->kill_time == 0) group_damage(symbol);
    return group->kill_time;
}

int32_t group_altstate(Symbol* symbol) {
    const GroupRecord* group = group_of(symbol);
    return group != nullptr && group->kill_time == 0 ? group->state : 0;
}

int32_t group_setaltstate(int32_t state, Symbol* symbol) {
    GroupRecord* group = group_of(symbol);
    if (group == nullptr || group->kill_time != 0) return 0;
    group->state = state;
    // Refreshes label and position for the new state but loads no units. The state stays changed
    // even if its report is missing.
    load_group_state(group);
    return group->state;
}

int32_t group_visible(Symbol* symbol) {
    const GroupRecord* group = group_of(symbol);
    return group != nullptr ? group->visible : 0;
}

void group_setvisible(Symbol* symbol, int32_t value) {
    if (GroupRecord* group = group_of(symbol)) group->visible = value;
}

void group_kill(int32_t kill_time, Symbol* symbol) {
    GroupRecord* group = group_of(symbol);
    if (group == nullptr) return;
    // The group's time is overwritten even if it was dead already, while units killed earlier keep
    // their own times.
    group->kill_time = kill_time;
    for (Symbol* unit : group->units)
        if (unit_killed_tm(unit) == 0) set_kill_time(unit, kill_time);
}
