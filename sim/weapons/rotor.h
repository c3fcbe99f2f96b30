// Rotor blades as an object of their own: spun at an offset on an owner by
// the owner's special_update, hidden from the inside views of the player's
// helicopter. Only world files make them (by class name); nothing in the
// game sets their speed.
#pragma once

#include <cstdint>

#include "sim/objects/a_mobile.h"

struct ClassRecord;

inline constexpr uint32_t ROTOR_HIDDEN_FLAG = 4;  // render flag: not drawn
inline constexpr int32_t ROTOR_TAIL_STEP = 3;     // a tail rotor turns three steps per update

struct RotorData {
    AMobileData mobile;
    int32_t offset[3];  // in the owner's frame
    int32_t tail;       // nonzero: spins about its x axis, else about y
    int32_t speed;      // angle step per update (not saved)
    int32_t owner;
};

extern ClassRecord* class_rotor;
int init_Rotor_class();
// The rotor's fields, or none for an id that holds no rotor.
RotorData* rotor_data(int32_t id);
