// The duty roster's screen and the campaign's mission text until they are
// built.
//
// `DutyGUI` (a Screen) keeps which crew item sits in the slot of each
// (position, type) as its slots report it (change_drag_object) and answers
// their question on entry (get_drag_object). Items out of every slot wait
// in the pool (the droparea named by ":pool"): in the first free pool slot
// of their type, a row per type; an item held by a slot is hidden, its
// slot shows it.
//
// The mission text list: the paragraphs the campaign's mission-text reader
// fills; here tests and demos fill it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dunmoss/gui/widgets.h"

inline constexpr int32_t DUTY_POSITIONS = 16;  // position numbers 0..15
inline constexpr int32_t DUTY_TYPES = 8;       // type numbers 0..7
inline constexpr int32_t DUTY_POOL_SLOTS = 8;  // pool slots of each type
inline constexpr int32_t DUTY_POOL_GAP = 8;    // pixels around pool slots

struct DutyGuiData {
    ScreenData screen;
    int32_t items[DUTY_TYPES][DUTY_POSITIONS];  // 0 for an empty slot
    std::string* pool_name;                     // ":pool"
};

extern ClassRecord* class_dutygui;
int init_DutyGUI_class();
DutyGuiData* dutygui_data(int32_t id);

// The mission text list: a count and the paragraphs in order.
struct MissionText {
    int32_t count;
    std::vector<std::string> paragraphs;
};
extern MissionText mission_text;
// Fills the list (here: from the given paragraphs); the number read.
int32_t read_mission_text(const std::vector<std::string>& paragraphs);
