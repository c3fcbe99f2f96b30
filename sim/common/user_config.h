// The game's display and game options: the renderer chosen with -ao, the
// screen configurations of the front end (GUI) and of flight (sim), the 22
// user settings kept in "vrtkcfgs.dat" in the user directory, the
// effects-detail table that turns one number into render flags and effect
// switches, and the texture detail.
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/graphics/graphics.h"

struct FileHandle;

// Renderer types (the letters after -ao).
enum : int32_t {
    RENDERER_NONE = 0,
    RENDERER_HW_SECONDARY_NATIVE = 1,  // HSN
    RENDERER_HW_PRIMARY_NATIVE = 2,    // HPN
    RENDERER_HW_SECONDARY_D3D = 3,     // HSD
    RENDERER_HW_PRIMARY_D3D = 4,       // HPD
    RENDERER_SW_MMX = 5,               // SM
    RENDERER_SW_16BIT = 6,             // SR (and no choice)
    RENDERER_OWN_SOFTWARE = 7,         // SS: this program's software renderer
    RENDERER_TYPE_COUNT = 8,
};

extern int32_t renderer_type;    // from -ao; RENDERER_NONE without the option
extern int32_t selected_driver;  // the renderer type in use
extern std::array<GraphicsDriver*, RENDERER_TYPE_COUNT> renderer_drivers;

// The 22 settings, in file order.
enum UserSetting : int {
    CFG_RESOLUTION,
    CFG_EFFECTS_DETAIL,
    CFG_TEXTURE_DETAIL,
    CFG_WORLD_DETAIL,
    CFG_ZBUFFER,
    CFG_FOG,
    CFG_VIDEO_MEMORY,
    CFG_SFX_VOLUME,
    CFG_SFX_LEVEL,
    CFG_RADIO_VOLUME,
    CFG_RADIO_LEVEL,
    CFG_ENGINE_NOISE,
    CFG_WEAPON_ACCURACY,
    CFG_UNLIMITED_AMMO,
    CFG_RADAR_JAMMING,
    CFG_HUD_RADAR,
    CFG_TARGET_INFO,
    CFG_EXTRA_STABILITY,
    CFG_GROUND_EFFECT,
    CFG_WIND_EFFECTS,
    CFG_BLAST_EFFECTS,
    CFG_REVERSE_THROTTLE,
    CFG_SETTING_COUNT,
};
extern std::array<int32_t, CFG_SETTING_COUNT> user_settings;
// The values before any file was read.
inline constexpr std::array<int32_t, CFG_SETTING_COUNT> USER_SETTINGS_START = {
    3, 5, 4, 5, 0, 1, 0, 5, 2, 5, 2, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0};

// What the options screen edits before it applies them.
struct PendingDisplaySettings {
    int32_t video_memory, zbuffer, fog;
};
extern PendingDisplaySettings pending_display_settings;

// Derived values.
extern int32_t terrain_detail;       // 0..2 from the world detail
extern float sfx_master_volume;      // never below 0.001
extern float radio_master_volume;
extern int32_t sound_effects_level;  // copies of the two level settings
extern int32_t radio_speech_level;

// Effect switches; the options and apply_render_detail write the pending
// set, apply_pending_render_switches makes it live.
struct RenderSwitches {
    int32_t blast_waves, rain, lightning, rotor_dust, cockpit_instruments, cockpit_overlay,
        ir_sources, lens_flare, shatter, flare_particles, dynamic_lights, city_lights,
        runway_lights, cloud_shadows;
    friend bool operator==(const RenderSwitches&, const RenderSwitches&) = default;
};
inline constexpr RenderSwitches RENDER_SWITCHES_START = {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 5, 1, 1, 1};
extern RenderSwitches render_switches;
extern RenderSwitches pending_render_switches;
// The shadows chosen: 0 none, 1 projected on the ground, 2 a blob beneath.
extern int32_t shadow_setting;
extern int32_t ground_detail_switch;
extern int32_t active_fog;
extern int32_t fog_capable;
extern int32_t zbuffer_capable;
extern int32_t scenery_switch;

// Texture detail switches.
extern int32_t reduced_ground_textures;
extern int32_t ground_texture_reload;
extern int32_t texture_reduction_mode;  // mip levels dropped at a reload: 0 or 1
extern int32_t texture_reload;
extern int32_t load_time_texture_reduction;
extern int32_t in_flight;

// Display modes offered for the sim configuration: entries 2..4 are
// 512 x 384, 640 x 480 and 800 x 600 at 16 bits when the driver has them.
extern std::array<DisplayMode, 5> resolution_table;

// Renderer choice.
void parse_renderer_option(const char* letters);
int driver_meets_minimum(const GraphicsDriver* driver);
GraphicsDriver* find_renderer_driver();  // fatal when the chosen kind is missing

void init_user_configs(ScreenConfig* framework_config);
void set_config(ScreenConfig* config, GraphicsDriver* driver);
void apply_render_detail(GraphicsDriver* driver, ScreenConfig* config);
void set_texture_detail();
// What the detail options change at once besides their numbers: the texture
// detail's reductions and reload requests, the picture loaders' dropped mip
// level and the effects detail's ground switch. The options screen keeps a
// copy to put back when the user cancels.
struct DetailEffects {
    int32_t reduced_ground_textures, ground_texture_reload, texture_reduction_mode, texture_reload;
    int32_t load_time_texture_reduction, texture_detail, ground_detail_switch;
};
DetailEffects current_detail_effects();
void restore_detail_effects(const DetailEffects& effects);
// The options' weapon accuracy, unlimited ammunition and radar jamming into
// the realism settings, where the flight model and the weapons read them.
void sync_realism_settings();
int write_user_configs(FileHandle* file);
int read_user_configs(FileHandle* file);
// Writes "vrtkcfgs.dat" into the user directory as a whole; 1 when in place.
int save_user_configs();
void apply_pending_render_switches();
int is_new_config(const ScreenConfig* config, int kind);
int config_differs(const ScreenConfig* config);
void apply_display_config(int which);

ScreenConfig* get_sim_config();
ScreenConfig* get_gui_config();
int32_t get_effects_detail();
int32_t get_world_detail();
int is_software_renderer();
int is_mmx_or_16bit_renderer();
