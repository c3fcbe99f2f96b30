// Shared by the ground unit's sources: message names, the task handler
// tables, the course steps and the helpers the update, the tasks and the
// readers use.
#pragma once

#include <cstdint>

#include "sim/ai/grunit.h"

struct Symbol;

struct GrunitMessages {
    Symbol* inform;
    Symbol* outform;
    Symbol* fire_at;
    Symbol* change_anim;
    Symbol* get_anim;
    Symbol* terr_block_update;
    Symbol* who_killed_me;
    Symbol* follow_ground;
    Symbol* do_self_lit;
    Symbol* defend;
    Symbol* kill;
    Symbol* read_parameter;
    Symbol* dw_fd_read;
    Symbol* dw_save;
    Symbol* dw_load;
};
extern GrunitMessages grunit_msg;
void intern_grunit_messages();

// A task handler: 1 finishes the task.
using GrunitTaskHandler = int32_t (*)(int32_t id, GrunitData& unit);
extern const GrunitTaskHandler grunit_start_handlers[TASK_TYPE_COUNT];
extern const GrunitTaskHandler grunit_step_handlers[TASK_TYPE_COUNT];

// Angles wrapped into -32760..32760 by whole turns of 65520.
int32_t grunit_wrap(int64_t angle);
// max + min/4 of the x and z differences.
int32_t grunit_approx(const int32_t* a, const int32_t* b);
// Terrain height without (0) or with (1) ground shapes; GRUNIT_NO_HEIGHT
// where there is no terrain.
int32_t grunit_ground_height(int32_t x, int32_t z, int use_shapes);
// Takes pitch, heading and roll from the matrix.
void grunit_angles_from_matrix(GrunitData& unit);
// The Threater's id (0 when none is alive).
int32_t grunit_threater();

// Course steps (1 arrived / done).
int32_t grunit_steer(int32_t id, GrunitData& unit, const int32_t* point);
int32_t grunit_drive(int32_t id, GrunitData& unit);
int32_t grunit_go_step(int32_t id, GrunitData& unit);

// The unit's position as a point.
void grunit_position(const GrunitData& unit, int32_t* out);
inline int32_t& grunit_speed(GrunitData& unit) { return unit.animate.amobile.mobile.words[GRUNIT_SPEED_WORD]; }
inline int32_t& grunit_turn(GrunitData& unit) { return unit.animate.amobile.mobile.words[GRUNIT_TURN_WORD]; }
inline WorldData& grunit_world(GrunitData& unit) { return unit.animate.amobile.mobile.world; }

// Handlers of the messages, spread over the sources.
intptr_t grunit_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t grunit_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t);
intptr_t grunit_read_parameter(int32_t id, intptr_t file, intptr_t keyword, intptr_t, intptr_t);
intptr_t grunit_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t);
intptr_t grunit_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t);
intptr_t grunit_detail_debug_overlay(int32_t id, intptr_t x, intptr_t y, intptr_t, intptr_t);
// A parameter keyword's value; fatal when it is missing.
int32_t grunit_param_int(FileHandle* file, const char* keyword);
void grunit_param_word(FileHandle* file, const char* keyword, char* out, int size);
// The A_mobile damage value (":GrData"'s second number; 10 after reset).
inline int32_t& grunit_damage_value(GrunitData& unit) { return grunit_world(unit).spare[0]; }
