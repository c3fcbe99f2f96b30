// The wingman commander: the single `Command` object, named by the symbol
// "Commander", that organises the player's flight of up to six helicopters
// (Vortak1..Vortak6 in three pairs), answers the wingmen's questions for
// their AI and the player's autopilot, walks every helicopter along the
// flight's route, and keeps the formation reference records that the AI
// helicopter groups use too.
//
// Positions are world units (1/1024 m); angles 1/65536 of a turn; order
// timers centiseconds.
#pragma once

#include <cstdint>

struct ClassRecord;

inline constexpr int32_t COMMAND_SLOTS = 6;
inline constexpr int32_t COMMAND_PAIRS = 3;
inline constexpr int32_t COMMAND_ROUTE_POINTS = 15;
inline constexpr int32_t COMMAND_CLASSES = 5;  // significance classes 0..4

// A trail point 20 m behind a leader, with the leader's velocity and
// position and the heading from the trail point to the leader.
struct FormationReference {
    int32_t trail[3];
    int32_t velocity[3];
    int32_t heading;  // 16-bit angle
    int32_t leader[3];
};

void init_formation_reference(int32_t leader, FormationReference& reference);
void update_formation_reference(int32_t leader, FormationReference& reference);

// Radio orders a slot can hold.
enum : int32_t {
    PLAYER_ORDER_NONE = 0,
    PLAYER_ORDER_FOLLOW_ME = 1,
    PLAYER_ORDER_HELP_PAIR = 2,
    PLAYER_ORDER_WAIT = 3,
    PLAYER_ORDER_SUPPRESS = 4,
};

extern ClassRecord* class_command;

// Game start: the class and the names of the messages it sends.
int init_Command_class();
// Mission set-up: a new commander, initialised and bound to "Commander".
// Fatal when the class is missing.
int32_t new_commander();
void init_commander(int32_t id);
// The commander bound to "Commander", 0 none.
int32_t wingman_commander();

// The helicopter the outside cameras follow while the player's is dead: the
// lead pair's leader while it lives, else the first live slot; 0 none.
int32_t designated_helicopter();

// The flight's route as the commander walks it: its length and point i as
// its 39 words; none outside the route.
int32_t commander_route_length();
const int32_t* commander_route_point(int32_t i);

// Route steps for one helicopter (a Vortak).
// The next route point becomes its current one; 0 when there was none (the
// last stays).
int32_t advance_route_point(int32_t helicopter);
// Whether its current route point is done (and then recorded for the mission).
int32_t have_I_completed_acp(int32_t helicopter);
// 0; 1 a target near an attack point; 2 near a landing point.
int32_t route_point_status(int32_t helicopter);
// The helicopter's route at point n: past the last point the route is
// finished; a negative n changes nothing.
void set_leader_acp(int32_t helicopter, int32_t commander, int32_t n);

// Where the commander's radio calls and replies go: (message, value,
// speaker type, speaker slot, kind). The voice queue unless a test records.
using CommandVoiceSink = void (*)(int32_t message, int32_t value, int32_t type, int32_t slot, int32_t kind);
extern CommandVoiceSink command_voice;
void command_voice_to_queue(int32_t message, int32_t value, int32_t type, int32_t slot, int32_t kind);

// Whether a lit city light lies within twice its range of the point on every
// axis (the wingmen then fly at 200 m). Installed by the mission set-up; none
// means no light.
using CityLightTest = int32_t (*)(int32_t x, int32_t y, int32_t z);
extern CityLightTest command_city_light_near;

// The commander's network letter (46): the route point number the host sees
// for the receiver's helicopter.
inline constexpr int32_t COMMAND_LETTER = 46;
inline constexpr int32_t COMMAND_LETTER_LENGTH = 10;
void pack_command_letter(uint8_t* letter, int32_t sender, int32_t route_point);
int32_t command_letter_handler(const uint8_t* letter, int32_t length);
