// Animated cultural objects: buildings, bunkers, radar masts, fuel dumps that
// stand alone. `Animcult` plays a looping "NORMAL" animation, takes hits
// through its armour, and on death turns into a `Dyingcult` that plays
// "DYING" (self-lit), then explodes into a wreck. `Cultural` is the still
// kind placed by world files (not on the update list: its picture is chosen
// again from draw at most every 100 ms); `Scud` is a Cultural by another
// name. Other players see them as ghosts made from the animcult letter.
#pragma once

#include <cstdint>

#include "sim/objects/animate.h"
#include "sim/objects/datawidg.h"

struct ClassRecord;
struct FileHandle;

inline constexpr int32_t NEW_ANIMCULT_GHOST_LETTER = 20;
inline constexpr int32_t ANIMCULT_LETTER_LENGTH = 133;
inline constexpr int32_t OBJECT_MESSAGE_LETTER = 45;
inline constexpr int32_t OBJECT_MESSAGE_LENGTH = 23;
inline constexpr int ANIMCULT_NAME_FIELD = 13;  // 12 characters and the terminator
inline constexpr int32_t ANIMCULT_GHOST_SILENCE = 4500;  // cs
inline constexpr int32_t CULTURAL_REFRESH_MS = 100;

struct AnimcultData {
    AnimateData animate;
    int32_t initial_strength;
    int32_t dying_timer;  // cs
    DataWidget widget;
    int32_t big;      // 1: drawn as separately sorted polygons
    int32_t anim2d;   // attached sprite animation, 0 none
    int32_t refresh_ms;  // Cultural.draw's countdown
};

extern ClassRecord* class_animcult;
extern ClassRecord* class_cultural;
extern ClassRecord* class_dyingcult;
extern ClassRecord* class_scud;

int init_animcult_class();
// The instance of an Animcult or any class derived from it; none otherwise.
AnimcultData* animcult_data(int32_t id);

// One ground data entry of an open text file (instant action's
// "CULTURALS"): a new enemy Cultural, attached; fatal on a missing keyword.
int32_t file_read_animcult(FileHandle* file);

// The letter announcing the object; 0 when it cannot be announced (no data,
// a ghost, a shape or animation name that does not fit its field).
int fill_animcult_letter(int32_t id, uint8_t* letter);
// The ghost of an announcement letter; 0 (and no ghost) for another type, a
// short letter, an unterminated name, a side or type out of range, or a
// shape or animation file that is not there.
int32_t new_animcult_ghost(const uint8_t* letter, int32_t length);
// The animation switch letter for a ghost: `set_anim` with its text; 0 for
// another type, a short letter or an unterminated text.
intptr_t animcult_object_message(int32_t ghost, const uint8_t* letter, int32_t length);
