// Integer geometry and number helpers shared by the game: the cheap
// horizontal range measure, bearings, moves and rotations with the engine's
// sine table, screen projections, Euler-angle integration, damping, clamped
// steps, a piecewise-linear lookup, guarded terrain heights, class ancestry,
// the shared random table and the clean-up of stale object symbols.
//
// Positions are world units (1/1024 m), angles 16-bit fractions of a turn,
// matrices fixed point with 4096 = 1.0.
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/maths/vector.h"

struct ClassRecord;
struct Symbol;

inline constexpr int32_t NO_GROUND_HEIGHT = INT32_MIN;
inline constexpr int RANDOM_TABLE_SIZE = 1024;
// Beyond this distance a move along a heading divides before it multiplies.
inline constexpr int32_t MOVE_EXACT_LIMIT = 512000;

// 16-bit values from the run time's generator, made by build_random_table.
extern std::array<int32_t, RANDOM_TABLE_SIZE> random_table;
extern int32_t random_table_built;
// Shared by every draw from the table; wraps at the table's end.
extern int32_t random_table_index;

// value x factor, held to the int32 range: values read from data files
// (metres to world units, seconds to centiseconds) can be anything.
int32_t saturating_scale(int32_t value, int32_t factor);
inline int32_t metres_to_units(int32_t metres) { return saturating_scale(metres, 1024); }

int32_t approx_distance_xz(const Vector& v);
int32_t distance_between(const Vector& a, const Vector& b, Vector* difference);
int32_t bearing_to(const Vector& a, const Vector& b);
void move_along_heading(Vector& point, int32_t distance, int32_t heading);
void rotate_about_y(const Vector& in, Vector& out, int32_t angle);
void rotate_about_x(const Vector& in, Vector& out, int32_t angle);
// out = x row0 + y row1 + z row2 + row3 of a 12-int matrix, unscaled.
void transform_point(const Vector& point, Vector& out, const int32_t* matrix);
void aim_matrix_at(const Vector& vector, Vector* unit, Matrix* matrix);
// Integrates body rates (w0 about X, w1 about Y, w2 about Z) into the angles.
void rotate_euler_angles(Angles& angles, const Vector& rates);
void decay_vector(Vector& vector, int32_t damping, int32_t friction, int32_t time_cs);
int32_t add_clamped(int32_t value, int32_t step, int32_t maximum);
int step_toward(int32_t* value, int32_t target, int32_t maximum);
int step_toward_float(float* value, float target, float maximum);
int32_t one_slope_graph(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t x);
int32_t hms_to_centiseconds(int32_t hours, int32_t minutes, int32_t seconds);
int32_t get_height_checked(int32_t x, int32_t z);
int32_t get_grid_height(int32_t x, int32_t z);
int get_object_position(const Symbol* symbol, Vector& out);
int class_is_a(const ClassRecord* object_class, const ClassRecord* ancestor);
int get_screen_coord(const Vector& point, int32_t* x, int32_t* y, int32_t* distance);
int project_point(const Vector& point, int32_t* x, int32_t* y);
int place_on_screen_ring(int32_t* x, int32_t* y);
void build_random_table();
// The entry at the running index, which advances by one.
int32_t next_random_value();
// A map_symbols step.
void unbind_stale_object_symbol(Symbol* symbol, void* data = nullptr);
