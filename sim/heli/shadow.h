// The shadow widget ("SHADWIDG"): a flying object's shadow on the ground.
// In the projected mode the object's flat shadow shape is laid on the
// terrain along the sun, tilted to the slope, squashed by it and fading and
// growing with height; a player helicopter adds a turning rotor disc. In the
// blob mode a flat blob lies under the object. The host installs the widget
// at class-init time and sends `update_objects_shadow` from its update.
#pragma once

#include <cstdint>

#include "dunmoss/maths/matrix.h"

struct ClassRecord;
struct ShapeLOD;
struct ViewElement;
struct ViewPoint;
struct DriverVertex;
struct Vector;

inline constexpr int32_t SHADOW_NONE = 0;
inline constexpr int32_t SHADOW_PROJECTED = 1;
inline constexpr int32_t SHADOW_BLOB = 2;
inline constexpr const char* SHADOW_BLOB_SHAPE = "genshad.fsd";
inline constexpr int64_t SHADOW_SUN_DISTANCE = 1280000;
inline constexpr int32_t SHADOW_FAR = 204800;   // 200 m: gone
inline constexpr int32_t SHADOW_NEAR = 40960;   // 40 m: the steep part of the fade ends
inline constexpr int32_t SHADOW_LIFT = 100;     // laid this far above the ground
inline constexpr int32_t SHADOW_ALPHA_MAX = 180;
inline constexpr int32_t SHADOW_ALPHA_NEAR = 108;

struct ShadowWidgetData {
    ShapeLOD* main_shape;  // none: the projected mode does nothing
    ViewElement* main_instance;
    Matrix main_matrix;
    ShapeLOD* blob_shape;
    ViewElement* blob_instance;
    Matrix blob_matrix;
    ShapeLOD* rotor_shape;  // player helicopters only
    ViewElement* rotor_instance;
    Matrix rotor_matrix;
    float rotor_scale[3];  // applied to the rotor instance's points
    float main_scale[3];   // applied to the main instance's points
    int32_t saved_flag;
    uint8_t alpha;  // 0..180
};

// The live mode (the flight frame sets it before the update pass) and the
// frames flown since the player's helicopter was read (the flight frame
// counts them after each update pass).
extern int32_t shadow_mode;
extern int32_t shadow_frame_count;
// The live mode for a frame: the setting while the sun is up and the sensor
// view is off, else none.
int32_t shadow_mode_for(int32_t setting, int32_t sun_up, int32_t sensor_view);

void setup_shadwidg(ClassRecord* object_class, int32_t offset);
ShadowWidgetData* shadow_data(int32_t id);

// What the projected mode works out for one object (exposed for tests).
struct ShadowFade {
    int32_t alpha;
    float size;
};
// Alpha and size factor for a separation D (world units) from the object.
ShadowFade shadow_fade(int32_t separation);
// Squash factor for a slope angle (16-bit units).
float shadow_squash(int32_t angle);
// The main-rotor angle folded into 0..16384 (the four-blade disc repeats
// every quarter turn).
int32_t fold_rotor_angle(int32_t angle);
// The shadow's offset along the ground from the object: (t, v) for the
// height above the ground and the normalised sun direction d; false when the
// direction has no vertical part.
bool shadow_offset(int64_t height, int32_t dx, int32_t dy, int32_t dz, int32_t& t, int32_t& v);
// Points, radius and centre offset of a shape instance from scale `from` to
// scale `to` (per axis), from the shape's own points.
void rescale_shadow_instance(ViewElement* element, const float* from, const float* to);
// The vertex routine of shadow polygons: black, the polygon's alpha, no fog.
void shadow_vertex_light(ViewPoint* point, const Vector& normal, DriverVertex* vertex);
// The same for both ends of a shadow shape's two-point polygons, which the
// view draws as lines through the line routine rather than the vertex one.
void shadow_line_light(ViewPoint* first, ViewPoint* second, const Vector& direction, DriverVertex* first_vertex,
                       DriverVertex* second_vertex);
