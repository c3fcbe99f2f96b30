// Unit groups: the named groups of ground units a campaign or mission
// carries from one mission to the next, their lists, state reports and unit
// files, the kill times of their units, and the queries the mission scripts
// make of them.
//
// A group's symbol is bound to its record (TAG_GROUP); a unit's symbol
// keeps its kill time (centiseconds, 0 alive) in its spare value, and while
// the unit's object exists its value is the object.
//
// Group lists ("friends.lst", "enemies.lst", "neutrals.lst") are text, one
// group a line: name, kill time, visible, d:h:m:s, state, then unit names
// each followed by its kill time when the character after the blank that
// ends the name is a digit. Report "<group>_<state>.rep": a label and a
// report number, then x and z in metres and an optional flag. Units
// "<group>_<state>.dat": a world file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FilePath;
struct Symbol;

inline constexpr int GROUP_LABEL_MAX = 16;

enum GroupSide : int32_t { GROUP_NEUTRAL = 0, GROUP_ENEMY = 1, GROUP_FRIEND = 2 };

struct GroupRecord {
    int32_t kill_time;  // centiseconds, 0 alive
    int32_t visible;
    int32_t time;  // centiseconds, the list's d:h:m:s
    int32_t state;
    int32_t unit_count;
    std::vector<Symbol*> units;
    Symbol* symbol;
    int32_t loaded_state;  // whose report was read; state + 1 for none
    int32_t position[3];   // metres; y stays 0
    int32_t report_number;
    int32_t side;
    std::string label;  // at most GROUP_LABEL_MAX characters
    int32_t report_flag;
};

// Where reports, unit files and "deadobjs.dat" are read from; none: the
// mission directory.
extern FilePath* group_report_path;
extern FilePath* group_unit_path;
extern FilePath* group_camp_path;

void init_groups();
void free_groups();
// Every group of every side, in reading order.
const std::vector<GroupRecord*>& group_list();
// The group record a symbol is bound to, or none.
GroupRecord* group_of(const Symbol* symbol);

// Fatal when the file is missing. Lines are taken whole whatever their
// length; a line whose numbers do not fit is refused (logged).
void read_groups_file(const char* name, const FilePath* directory, int32_t side);
// Written to the user directory, CR LF line ends; fatal when it cannot be.
void write_groups_file(const char* name, int32_t side);
void load_group_state(GroupRecord* group);
void load_group_units();
int32_t count_group_units();
void update_group_kill_times();

// The mission scripts' queries and changes.
int32_t unit_killed_tm(const Symbol* unit);
// kill_unit (unit symbol, kill time) is declared with the object bases'
// callers in sim/ai/ai_placeholder.h.
int32_t group_damage(Symbol* group);
int32_t group_killed_tm(Symbol* group);
int32_t group_altstate(Symbol* group);
int32_t group_setaltstate(int32_t state, Symbol* group);
int32_t group_visible(Symbol* group);
void group_setvisible(Symbol* group, int32_t value);
void group_kill(int32_t kill_time, Symbol* group);
