// What the AI helicopters (the enemy `Eniheli` and the allied `Allyheli`)
// share: the type fields both type files hold and their labelled reader,
// the three-part body (body, rotor 1, rotor 2) drawn through one custom
// view element, its ray test, the engine sound and the smoke of a hit that
// brings one down. A class keeps its body record at the "AIHELI_BODY" field.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

struct AMobileData;
struct AiOrders;
struct BaseData;
struct ClassRecord;
struct FileHandle;
struct ObjectSound;
struct ShapeLOD;
struct ViewElement;
struct WorldData;
struct DataWidget;

// The fields both helicopter type files give, in their order.
struct AiHeliType {
    std::string name;
    int32_t category = 0;
    int32_t strength = 0;
    std::string shape, dead_shape, shadow;
    std::array<std::string, 2> rotor_shape;  // "NONE": no rotor
    std::array<std::array<int32_t, 3>, 2> rotor_offset{};  // mm
    std::array<int32_t, 2> rotor_is_tail{};
    int32_t spare = 0;
    std::string flier_type;
    int32_t centre_height = 0;  // mm
    int32_t landed_pitch = 0;   // angle units
};

// Labelled values of the helicopter type and route files: the label, then
// the value; a missing value is fatal. Names keep their whole text.
int32_t read_labelled_int(FileHandle* file, const char* label, const char* file_name);
std::string read_labelled_name(FileHandle* file, const char* label, const char* file_name);
// A value times its unit; one whose product leaves 32 bits is fatal.
int32_t scale_labelled_value(int32_t value, int32_t unit, const char* label, const char* file_name);
int32_t read_labelled_scaled(FileHandle* file, const char* label, int32_t unit, const char* file_name);

// The rows from "Name Of <kind> Type(Max 8 chars):" to the second rotor's
// tail flag; `known` answers whether a name is already taken (fatal).
void read_aiheli_type_head(FileHandle* file, AiHeliType& t, const char* kind, const char* file_name,
                           bool (*known)(const char* name));

struct AiHeliPart {
    int32_t changed;
    ShapeLOD* shape;
    int32_t offset[3];
    int32_t angles[3];  // about x, y, z
    int32_t spin;       // 1 x, 2 y, 4 z
    ViewElement* element;
    int32_t smooth;
};

struct AiHeliParts {
    int32_t changed;
    const int32_t* order;
    AiHeliPart part[3];  // body, rotor 1, rotor 2
};

struct AiHeliBody {
    AiHeliParts parts;
    ViewElement* element;  // the custom element the parts are drawn through
    // Low over water or mud the parts are cut at the surface: the plane
    // (normal x, y, z with 4096 = 1.0, offset) while `water_clip` is set.
    int32_t water_clip;
    int32_t clip_plane[4];
    ObjectSound* rotor_sound;
};

inline constexpr const char* AIHELI_BODY_FIELD = "AIHELI_BODY";
inline constexpr int32_t AIHELI_SINK_DEPTH = 10240;  // cut at the surface below 10 m over water

void declare_aiheli_body(ClassRecord* object_class, int32_t offset);
AiHeliBody* aiheli_body(int32_t id);

// The type's shapes, shadow, rotor parts, object type and strength, and the
// flier's data; `has_rotor` tells which rotors the type has.
void aiheli_apply_type(int32_t id, const AiHeliType& t, AMobileData& a, DataWidget& dead, AiHeliBody& b,
                       int32_t* has_rotor);
// The draw order for the viewer, the water cut, then each part placed.
void aiheli_draw(int32_t id, WorldData& w, AiHeliBody& b, int32_t ground);
void aiheli_set_water_clip(AiHeliBody& b, const BaseData& at, int32_t ground);
void aiheli_move_element(AiHeliBody& b, const WorldData& w);
// The part instances, the element and the sound go.
void aiheli_remove_body(AiHeliBody& b);
// The ray against the drawn parts until one is hit; nothing drawn: a start
// within 8 m is a hit.
intptr_t aiheli_collide_check(AiHeliBody& b, const BaseData& at, intptr_t start, intptr_t direction, intptr_t length);
// The looping rotor sound refreshed for this frame.
void aiheli_engine_sound(int32_t id, AiHeliBody& b, const BaseData& at);
// The four smoke columns of a helicopter going down.
void aiheli_smoke_columns(int32_t id, const BaseData& at);

// A steering command to the FLIER widget (`new_auto_fly`).
struct AiHeliSteer {
    bool has_dest = false, has_face = false;
    int32_t dest[3]{}, face[3]{};
    int32_t aim = 0, climb = 1, speed = -1, weave = 0;
};
intptr_t aiheli_fly(int32_t id, const AiHeliSteer& s);
// A member's formation slot about the leader's position and its facing
// point: the slot while far from it, else well ahead on the formation's
// heading. False without a formation order.
bool aiheli_formation_steer(const BaseData& at, const AiOrders& o, const int32_t* leader, AiHeliSteer& s);

// The type name kept in the instance's record: cleared, and copied only
// when it fits with its terminator (a longer one names no type).
void aiheli_set_type_name(char* field, size_t size, const char* name);
// Level at the heading, at rest.
void aiheli_set_level(AMobileData& a, int32_t heading);
// Snapshot values, one "%ld" line each; false when one fails.
bool aiheli_save_values(FileHandle* out, std::initializer_list<int32_t> values);
bool aiheli_load_values(FileHandle* in, std::initializer_list<int32_t*> values);
