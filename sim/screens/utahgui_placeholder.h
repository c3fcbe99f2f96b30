// The training-lesson screen until the training module exists: a Screen
// ("lessonsgui") whose "fly_mission" starts the lesson's flight over the
// training area, and "set_lesson" picks the lesson (1..6, each with its own
// time of day); "set_flight" picks, for the next start only, a flight of its
// own instead of the lesson (the weapons range, the lake's shore, the
// wingmen's flight, the encounter with enemy air, the effects flight). Every flight reads its route "<code>.acp"
// beside its world file.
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

// The flights the screen starts besides the lessons: the world file's code,
// the area and the time of day (hhmm).
struct TrainingFlight {
    const char* code;
    int32_t area;
    int32_t time;
};
inline constexpr int32_t FLIGHT_LESSON = 0;
inline constexpr int32_t FLIGHT_RANGE = 1;  // "mission\co\RANGE.dat"
inline constexpr int32_t FLIGHT_LAKE = 2;   // "mission\co\LAKE.dat"
inline constexpr int32_t FLIGHT_WING = 3;   // "mission\utah\WING.dat": the player with three wingmen
inline constexpr int32_t FLIGHT_ENCOUNTER = 4;  // "mission\co\ENCOUNT.dat": the flight against enemy air
inline constexpr int32_t FLIGHT_EFFECTS = 5;    // "mission\co\EFFECTS.dat": smoke, dust, blasts, the cable lift
inline constexpr std::array<TrainingFlight, 6> TRAINING_FLIGHTS = {{
    {"DA2", TRAINING_AREA, 0},  // the lessons: their own times
    {"RANGE", 1, 1200},
    {"LAKE", 1, 1200},
    {"WING", TRAINING_AREA, 1200},
    {"ENCOUNT", 1, 1200},
    {"EFFECTS", 1, 2200},
}};

struct UtahGuiData {
    ScreenData screen;
    int32_t lesson;  // 1..6
    int32_t flight;  // FLIGHT_LESSON, or a flight of TRAINING_FLIGHTS for the next start
    int32_t time;    // hhmm + 1 for the next start of a flight of its own, 0: the flight's own time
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

