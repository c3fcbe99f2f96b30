// What a squad leader does for its ground units and for the debug keys.
// A leader that is no squad leader (a plain object standing in for one) gets
// the calls traced in the stand-ins' log and answers nothing.
#pragma once

#include <cstdint>

// Contacts the unit scans for its squad within the range (world units).
void sarge_update_contacts(int32_t sarge, int32_t unit, int32_t range, int32_t side);
// The unit leaves the squad: a SURVIVORS event; the last member kills the squad.
void remove_squad_member(int32_t sarge, int32_t unit);
// The squad's next member after `after` (0: the first); 0 at the end.
int32_t squad_next_member(int32_t sarge, int32_t after);
// An event of that type and value (no end flag) for the squad.
void post_squad_event(int32_t sarge, int32_t type, int32_t value = 0);
// The unit's task point becomes its next charge point, spoke point or dodge
// point; dodge_step answers 1 when the unit was within 100 m of its saved
// point.
void charge_step(int32_t sarge, int32_t unit);
void scout_step(int32_t sarge, int32_t unit);
int32_t dodge_step(int32_t sarge, int32_t unit);
// The squad debug log: a line about an object.
void squad_debug_line(int32_t unit, const char* text);
// Debug stepping: the next ground unit of the selected squad, the next squad
// leader, after the given one in the world list (0 starts at the beginning).
int32_t next_squad_member(int32_t current);
int32_t next_sarge(int32_t current);
// The selected squad while the squad-leader view is switched on, else 0:
// the squad leader the outside view follows.
int32_t squad_leader_view();
int init_Sarge_class();
