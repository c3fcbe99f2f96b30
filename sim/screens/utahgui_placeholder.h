// The training-lesson screen until the training module exists: a Screen
// ("lessonsgui") whose "fly_mission" starts the lesson's flight over the
// training area, and "set_lesson" picks the lesson (1..6, each with its own
// time of day).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dunmoss/gui/widgets.h"

inline constexpr int32_t TRAINING_LESSONS = 6;
inline constexpr int32_t DEFAULT_LESSON = 3;
// Each lesson's time of day, hhmm.
inline constexpr std::array<int32_t, TRAINING_LESSONS> LESSON_TIMES = {700, 1000, 1300, 1600, 1900, 2300};
inline constexpr int32_t TRAINING_AREA = 4;
inline constexpr int32_t TRAINING_GAME_TYPE = 20;

struct UtahGuiData {
    ScreenData screen;
    int32_t lesson;  // 1..6
};

extern ClassRecord* class_utahgui;

// What a finished mission must have given back: the allocator's bytes in
// use, live objects, view-pool records in use, light slots and sound
// instances. Reported in the trace on each return to the screen.
struct ResourceCounts {
    size_t heap_bytes;
    int32_t objects, view_records, lights, sound_instances;
};
ResourceCounts resource_counts();

int init_UtahGUI_class();
UtahGuiData* utahgui_data(int32_t id);
// The time of day (hhmm) of a lesson; lessons out of range count as the default.
int32_t lesson_time(int32_t lesson);
// The training mission start, outside a frame; inside one only the request.
intptr_t utahgui_fly_mission(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);

