// The AI helicopters' choice of behaviour: the AIWIDGET widget, the records
// its host fills each update, the ten modes with their scores and steering
// commands, and "weight.dat", which gives each mode's hysteresis bonus and
// its five score parameters.
//
// Each update the widget scores every mode of its class's table, keeps the
// current mode unless another scores clearly better (the current one's score
// counts a bonus that decays to 0 over the mode's bonus duration), and runs
// the chosen mode's perform routine, which steers the FLIER widget.
#pragma once

#include <cstddef>
#include <cstdint>

struct ClassRecord;
struct FileHandle;

inline constexpr int AI_MODES = 10;
inline constexpr int AI_PARAM_WORDS = 10;
inline constexpr int AI_ORDER_WORDS = 22;
inline constexpr int AI_SIGNIFICANCE_CLASSES = 5;
inline constexpr int AI_WEIGHT_PARAMETERS = 5;
inline constexpr int AI_WIDGET_WORDS = 64;

// The modes, in table order.
enum AiMode : int32_t {
    STAND_BY = 0,
    TAKE_OFF = 1,
    FLY_TO = 2,
    FOLLOW_FORMATION = 3,
    NORMAL_BYPASS = 4,
    SUPPRESS_BYPASS = 5,
    AVOID_MISSILE = 6,
    WAIT = 7,
    LAND = 8,
    FREE_FIGHT = 9,
};

// How significant a target is.
enum AiSignificance : int32_t {
    NO_SIGNIF = 0,
    TGT_OF_OP = 1,
    M_PRIME = 2,
    ATTACK = 3,
    THREAT = 4,
};

// What to do about a target of a significance class.
enum AiEngagement : int32_t {
    ENGAGE_NONE = 0,
    ENGAGE_BYPASS = 1,
    ENGAGE_SUPPRESS = 2,
    ENGAGE_ENGAGE = 3,
    ENGAGE_IGNORE = 4,
};

// The order kinds.
enum AiOrderKind : int32_t {
    AI_ORDER_ROUTE = 0,
    AI_ORDER_LAND = 1,
    AI_ORDER_WAIT = 2,
    AI_ORDER_BYPASS = 3,
};

// What the host tells the widget about the helicopter (10 words).
struct AiParams {
    int32_t threat_pressure;
    int32_t skill;             // 0..100, 100 the best
    int32_t leader;            // 1 when leading its formation
    int32_t height;            // above ground, world units
    int32_t target;            // object id, 0 none
    int32_t previous_target;
    int32_t target_class;      // AiSignificance of the target
    int32_t previous_class;
    int32_t incoming_missile;  // object id, 0 none
    int32_t previous_missile;  // the incoming missile of the previous update
};
static_assert(sizeof(AiParams) == AI_PARAM_WORDS * sizeof(int32_t));

// What the helicopter has been told to do (22 words; words 0..16 are the
// route autopilot's record).
struct AiOrders {
    int32_t kind;                   // AiOrderKind
    int32_t dest[3];                // x, y (0), z, world units
    int32_t height;                 // flight height above ground, world units
    int32_t speed;                  // route-point units, passed on to the flier
    int32_t formation;              // 1: keep a formation slot
    int32_t reference[3];           // formation reference point
    int32_t reference_velocity[3];  // world units per cs
    int32_t heading;                // formation heading, 16-bit angle in the low half
    int32_t slot[3];                // own slot: bearing in degrees, distance in metres, spare
    int32_t engagement[AI_SIGNIFICANCE_CLASSES];  // AiEngagement per significance class
};
static_assert(sizeof(AiOrders) == AI_ORDER_WORDS * sizeof(int32_t));

// A mode's routines (any may be absent) and its hysteresis bonus.
using AiPriorityRoutine = int32_t (*)(int32_t id, const AiParams* params, const AiOrders* orders);
using AiModeRoutine = intptr_t (*)(int32_t id);
struct AiModeEntry {
    AiPriorityRoutine priority;
    AiModeRoutine enter;
    AiModeRoutine perform;
    AiModeRoutine exit;
    int32_t bonus_weight;    // percent x 1024
    int32_t bonus_duration;  // cs, at least 1
};

// The widget record at its host's instance offset (64 words). The mode
// table's address is kept in two words so that the record needs no more
// than word alignment.
struct AiWidgetData {
    int32_t scores[AI_MODES];
    AiParams params;
    AiOrders orders;
    int32_t current_mode;  // AiMode
    int32_t mode_changed;  // 1 when the last update switched mode
    int32_t bonus;         // percent x 1024, decaying to 0
    int32_t table_words[2];
    int32_t spare[AI_WIDGET_WORDS - AI_MODES - AI_PARAM_WORDS - AI_ORDER_WORDS - 5];
};
static_assert(sizeof(AiWidgetData) == AI_WIDGET_WORDS * sizeof(int32_t));
static_assert(sizeof(const AiModeEntry*) <= 2 * sizeof(int32_t));

const AiModeEntry* ai_mode_table(const AiWidgetData& ai);
void set_ai_mode_table(AiWidgetData& ai, const AiModeEntry* table);

// A wingman's own values the commander and the modes keep between updates
// (the last field of the helicopter's record; not saved).
struct WingmanRecord {
    int32_t acp_distance;      // to the current route point, world units
    int32_t attack_timer;      // cs
    int32_t no_target_time;    // cs without a target
    int32_t previous_missile;  // the incoming missile of the previous update
    int32_t acp_status;        // the last route-point status
    int32_t chaff_side;        // 0 chaff to the left (from creation), 1 to the right
};
// The record of a Vortak, none for any other object.
WingmanRecord* wingman_record(int32_t id);

// One record of "weight.dat".
struct AiWeightRecord {
    int32_t bonus_weight;    // percent x 1024
    int32_t bonus_duration;  // cs
    int32_t p[AI_WEIGHT_PARAMETERS];
};

// The ten records as read (all 0 before reading or without the file).
extern AiWeightRecord ai_weights[AI_MODES];
// The mode names as "weight.dat" spells them.
extern const char* const ai_mode_names[AI_MODES];

// Reads "weight.dat" from the data directory and builds the wingmen's mode
// table; interns the messages the modes send.
void init_ai_modes();
// Reads the ten records from a file already open (its name for the messages).
void read_ai_weights(FileHandle* file, const char* file_name);
// The wingmen's table of ten modes (bonuses from "weight.dat").
const AiModeEntry* wingman_mode_table();

// Installs the field AIWIDGET and its messages (fatal for a missing class
// or a taken field name).
void setup_aiwidget(ClassRecord* object_class, int32_t offset);
AiWidgetData* ai_widget_data(int32_t id);
// The do-nothing handler: answers its receiver (the widget's save and load,
// and other classes' messages that need no work).
intptr_t return_self(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
// One update of the helicopter's AI: scores, choice, the mode's routine;
// answers the perform routine's answer (0 when nothing ran).
intptr_t do_ai(int32_t id);
// The slot that orders with the formation flag keep: the reference plus the
// slot's offset turned by its bearing from the formation heading (x, z), at
// the orders' height above the ground (y).
void formation_slot_of(const AiOrders& orders, int32_t slot[3]);
