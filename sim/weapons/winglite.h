// Wing lights: a glow at an offset on an owner, turned to the camera and
// blinking with a half-period of its own. The owner updates it each frame
// and draws it among its parts through refresh_object_state.
#pragma once

#include <cstdint>

#include "sim/objects/a_mobile.h"

struct ClassRecord;
struct Matrix;
struct Vector;

inline constexpr uint32_t WINGLITE_RENDER_FLAG = 8;
inline constexpr uint32_t WINGLITE_HIDDEN_FLAG = 4;
inline constexpr const char* WINGLITE_SHAPE = "vkglow.fsd";

struct WingliteData {
    AMobileData mobile;
    int32_t offset[3];  // in the owner's frame
    int32_t period;     // blink half-period, cs
    int32_t phase;      // cs into the current half-period
    int32_t on;         // 0 at creation: a light starts dark
    int32_t type;       // only 0 is known
};

extern ClassRecord* class_winglite;
int init_Winglite_class();
WingliteData* winglite_data(int32_t id);

// (offset, half-period cs, type, phase): the light's id; 0 when the offset
// is missing or no object could be made. A type other than 0 is fatal.
int32_t new_winglite(const int32_t* offset, int32_t period, int32_t type, int32_t phase);
// Places, turns to the camera and blinks the light; shown while enabled and
// on. The light's id (0 for id 0).
int32_t update_winglite(int32_t light, const Vector& owner_position, const Matrix* owner_matrix, int32_t enabled);
// Rebuilds the object's shape instance and draws it at once (nothing for an
// object without data or shape).
void refresh_object_state(int32_t id);
