// The user configuration: the GUI and sim screen configurations, the 22
// settings and their file "vrtkcfgs.dat" in the user directory.
#include "sim/common/user_config.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dunmoss/files/tokens.h"
#include "dunmoss/files/user_files.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/scene/graphics_setup.h"
#include "sim/common/game_settings.h"
#include "sim/common/mode_state.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/world.h"
#include "dunmoss/video/movie.h"

namespace {

constexpr const char* CONFIG_FILE_NAME = "vrtkcfgs.dat";

// The values each setting may take; anything else in a file takes the
// setting's default.
struct SettingRange {
    int32_t low, high;
    // The list counts only inside low to high, so the -1 that fills it cannot be matched by a
    // value.
    int32_t only[3];  // when only[0] >= 0: the allowed values (-1 ends)
};
// One entry per setting in the order of the CFG_ numbers, which is also the order in the file. {0,
// 3, {0, 3, -1}} accepts 0 and 3 but refuses 1 and 2.
constexpr SettingRange SETTING_RANGES[CFG_SETTING_COUNT] = {
    {2, 4, {-1}}, {1, 5, {-1}}, {1, 4, {-1}}, {1, 5, {-1}}, {0, 1, {-1}}, {0, 1, {-1}},
    {0, 1, {-1}}, {0, 5, {-1}}, {0, 2, {-1}}, {0, 5, {-1}}, {0, 2, {-1}}, {0, 1, {-1}},
    {0, 7, {0, 6, 7}}, {0, 3, {0, 3, -1}}, {0, 6, {0, 6, -1}}, {0, 1, {-1}}, {0, 1, {-1}},
    {0, 1, {-1}}, {0, 1, {-1}}, {0, 1, {-1}}, {0, 1, {-1}}, {0, 1, {-1}},
};

constexpr DisplayMode FALLBACK_MODE = {640, 480, 16};

// Both are null until init_user_configs allocates them; they are then kept and reused by later
// calls.
ScreenConfig* gui_config = nullptr;
ScreenConfig* sim_config = nullptr;
GraphicsDriver* config_driver = nullptr;

// Relies on the four hardware constants being consecutive.
bool is_hardware() {
    return selected_driver >= RENDERER_HW_SECONDARY_NATIVE && selected_driver <= RENDERER_HW_PRIMARY_D3D;
}

bool in_range(int setting, int32_t value) {
    const SettingRange& r = SETTING_RANGES[setting];
    if (value < r.low || value > r.high) return false;
    if (r.only[0] < 0) return true;
    return std::find(std::begin(r.only), std::end(r.only), value) != std::end(r.only);
}

// The value set_config gives a setting, or its start value where set_config
// leaves it alone.
int32_t setting_default(int setting) {
    const bool software = is_software_renderer();
    switch (setting) {
    case CFG_EFFECTS_DETAIL:
    // Software renderers start at the lowest detail, hardware ones at the highest.
    case CFG_WORLD_DETAIL: return software ? 1 : 5;
    case CFG_ZBUFFER: return 0;
    case CFG_VIDEO_MEMORY: return selected_driver == RENDERER_OWN_SOFTWARE ? 1 : 0;
    default: return USER_SETTINGS_START[static_cast<size_t>(setting)];
    }
}

// Level 5 gives 1.0 and level 3 gives 0.6; level 0 gives 0.001, so the result does not reach zero.
float master_volume(int32_t level) { return std::max(static_cast<float>(level) * 0.2f, 0.001f); }

}  // namespace

// Copies the three realism settings to game_settings; it has to run again after one of them
// changes in user_settings.
void sync_realism_settings() {
    game_settings[GS_WEAPON_ACCURACY] = user_settings[CFG_WEAPON_ACCURACY];
    game_settings[GS_UNLIMITED_AMMO] = user_settings[CFG_UNLIMITED_AMMO];
    game_settings[GS_RADAR_JAMMING] = user_settings[CFG_RADAR_JAMMING];
}

namespace {

// Brings the values computed from user_settings up to date. Code that changes those settings in
// bulk calls it last, or the volumes and levels would still follow the old ones.
void update_derived_values() {
    const int32_t world = user_settings[CFG_WORLD_DETAIL];
    // World detail 4 gives terrain detail 1, 5 gives 2, and lower levels give 0.
    terrain_detail = world == 4 ? 1 : world == 5 ? 2 : 0;
    sfx_master_volume = master_volume(user_settings[CFG_SFX_VOLUME]);
    radio_master_volume = master_volume(user_settings[CFG_RADIO_VOLUME]);
    sound_effects_level = user_settings[CFG_SFX_LEVEL];
    radio_speech_level = user_settings[CFG_RADIO_LEVEL];
    sync_realism_settings();
    // Starts the pending values equal to the current ones, so that no display change is seen at
    // this point.
    pending_display_settings = {user_settings[CFG_VIDEO_MEMORY], user_settings[CFG_ZBUFFER],
                                user_settings[CFG_FOG]};
}

// A setting missing from the file, or not starting with a digit or sign,
// reads as 0; a value the setting cannot take is replaced by its default.
void read_settings(FileHandle* file) {
    for (int s = 0; s < CFG_SETTING_COUNT; ++s) {
        int value = 0;
        sfread_int(file, &value);
        // Validation is per setting, so one bad number does not discard the others. The first
        // setting takes 2 to 4, so a 0 from a missing number becomes its default.
        user_settings[static_cast<size_t>(s)] = in_range(s, value) ? value : setting_default(s);
    }
    update_derived_values();
}

// Width, height and depth must all match one listed mode; no driver or no mode list counts as not
// having it.
bool driver_has_mode(const GraphicsDriver* driver, const DisplayMode& mode) {
    if (!driver || !driver->display_modes) return false;
    for (ListNode* n = driver->display_modes->next; n != driver->display_modes; n = n->next) {
        const auto* m = reinterpret_cast<const DisplayMode*>(n->item);
        if (m->width == mode.width && m->height == mode.height && m->depth == mode.depth) return true;
    }
    return false;
}

// Reads one saved mode and keeps it if the present driver offers it. "800 600 16" becomes 640 x
// 480 at 16 bits when the driver does not list that mode, as can happen after a change of
// renderer.
DisplayMode read_mode_line(FileHandle* file) {
    unsigned v[3] = {0, 0, 0};
    for (unsigned& value : v) sfread_uint(file, &value);
    const DisplayMode mode = {static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]),
                              static_cast<int32_t>(v[2])};
    // The limits are tested on the unsigned values, since a huge number could turn negative in the
    // cast.
    if (v[0] > 0xFFFF || v[1] > 0xFFFF || v[2] > 32 || !driver_has_mode(config_driver, mode))
        return FALLBACK_MODE;
    return mode;
}

// Changes the mode fields and leaves the flags and other fields of the configuration alone.
void store_mode(ScreenConfig* config, const DisplayMode& mode) {
    config->width = mode.width;
    config->height = mode.height;
    config->depth = mode.depth;
}

// Returns null when the file cannot be opened. The path is released here; closing the file is left
// to the caller.
FileHandle* open_config_for_reading() {
    FilePath* path = fileio_working_path();
    FileHandle* file = sfopen(path, CONFIG_FILE_NAME, "r");
    fileio_free_path(path);
    return file;
}

// "GUI_enable" or "GUI_disable" to the overlay over the 800 x 600 button,
// through the GUI manager. At start-up there is no manager and no overlay
// yet, and then nothing is sent.
void set_ov800(bool enable) {
    const Symbol* name = getsym("ov800");
    if (!gui_manager_object() || !name || name->value.tag != TAG_OBJECT) return;
    send_to_screen("ov800", enable ? "GUI_enable" : "GUI_disable");
}

// Fills the slots by resolution: 2 for 512 x 384, 3 for 640 x 480 and 4 for 800 x 600, at 16 bits
// only. The table is cleared first, so a mode this driver lacks reads as zeros and not as the
// previous driver's.
void refill_resolution_table(const GraphicsDriver* driver, int64_t texture_limit) {
    resolution_table.fill(DisplayMode{0, 0, 0});
    if (!driver->display_modes) return;
    for (ListNode* n = driver->display_modes->next; n != driver->display_modes; n = n->next) {
        const auto& m = *reinterpret_cast<const DisplayMode*>(n->item);
        if (m.depth != 16) continue;
        if (m.width == 512 && m.height == 384) resolution_table[2] = m;
        if (m.width == 640 && m.height == 480) resolution_table[3] = m;
        if (m.width != 800 || m.height != 600) continue;
        // The MMX and 16-bit renderers leave slot 4 empty even when the driver lists the mode, and
        // the overlay is enabled.
        if (is_mmx_or_16bit_renderer()) {
            set_ov800(true);
        } else {
            resolution_table[4] = m;
            // Here the mode is stored in either case, and the texture limit decides the overlay
            // alone.
            set_ov800(texture_limit != -1);
        }
    }
}

// Returns the screen flags for the selected renderer and, on the way, sets zbuffer_capable for it.
// An unknown renderer goes to stop.
int32_t mode_flags_for_driver(const GraphicsDriver* driver) {
    switch (selected_driver) {
    case RENDERER_HW_SECONDARY_NATIVE:
    case RENDERER_HW_SECONDARY_D3D:
    case RENDERER_HW_PRIMARY_NATIVE:
    case RENDERER_HW_PRIMARY_D3D:
        // Needs bit 0x2000000 and at least one of the three bits in 0x1C000000.
        zbuffer_capable = (driver->capability_flags & 0x2000000) != 0 &&
                          (driver->capability_flags & 0x1C000000) != 0;
        return selected_driver == RENDERER_HW_SECONDARY_NATIVE ||
                       selected_driver == RENDERER_HW_SECONDARY_D3D
                   ? 0x8C
                   : 0x88;
    case RENDERER_SW_MMX: zbuffer_capable = 0; return 0x60;
    case RENDERER_SW_16BIT: zbuffer_capable = 0; return 0x40;
    case RENDERER_OWN_SOFTWARE:
        zbuffer_capable = 0;
        // The flags returned here contain 0x80, which init_user_configs uses for video memory, so
        // the setting is made to agree.
        user_settings[CFG_VIDEO_MEMORY] = 1;
        return 0x90;
    default: stop("set_config: didn't recognise selected_driver <%d>", selected_driver);
    }
}

// Restores the listed settings to their start values. Effects and texture detail, z-buffer, video
// memory and fog are not among them, and world detail changes for software renderers only.
void reset_settings_to_defaults() {
    for (int s : {CFG_RESOLUTION, CFG_SFX_VOLUME, CFG_RADIO_VOLUME, CFG_ENGINE_NOISE,
                  CFG_WEAPON_ACCURACY, CFG_UNLIMITED_AMMO, CFG_RADAR_JAMMING, CFG_HUD_RADAR,
                  CFG_TARGET_INFO, CFG_EXTRA_STABILITY, CFG_GROUND_EFFECT, CFG_WIND_EFFECTS,
                  CFG_BLAST_EFFECTS, CFG_REVERSE_THROTTLE})
        user_settings[static_cast<size_t>(s)] = USER_SETTINGS_START[static_cast<size_t>(s)];
    if (is_software_renderer()) {
        user_settings[CFG_WORLD_DETAIL] = 1;
        render_switches.runway_lights = 0;
        render_switches.cloud_shadows = 0;
        scenery_switch = 0;
    } else {
        scenery_switch = 1;
    }
    update_derived_values();
}

}  // namespace

std::array<int32_t, CFG_SETTING_COUNT> user_settings = USER_SETTINGS_START;
PendingDisplaySettings pending_display_settings = {0, 0, 1};
int32_t terrain_detail = 2;
float sfx_master_volume = 1.0f;
float radio_master_volume = 1.0f;
int32_t sound_effects_level = 2;
int32_t radio_speech_level = 2;
std::array<DisplayMode, 5> resolution_table{};

// Rebuilds a configuration from the driver and resets most user settings with it, so saved
// settings must be read again afterwards. The order matters: capabilities and detail settings are
// stored before the functions that read them are called.
void set_config(ScreenConfig* config, GraphicsDriver* driver) {
    // Bits 0x1000 and 0x02 are picked up before the structure is cleared and survive the rebuild.
    const int32_t kept = config->screen_flags & (0x1000 | 0x02);
    std::memset(config, 0, sizeof *config);
    config->screen_type = driver->screen_type;
    config->screen_flags = mode_flags_for_driver(driver) | kept | 0x2000;
    // Must come before apply_render_detail, which works out active_fog from it.
    fog_capable = (driver->capability_flags & 0xC0000) != 0;
    std::memcpy(config->description, driver->description, sizeof config->description);
    config->screen_flags |= SCREEN_FLAG_VALID;
    const int64_t texture_limit = get_free_texture_memory();
    // Forced to the lowest level before apply_render_detail reads it; hardware renderers keep the
    // level they have.
    if (is_software_renderer()) user_settings[CFG_EFFECTS_DETAIL] = 1;
    apply_render_detail(driver, config);
    // Level 2 is for hardware with a limit other than -1; everything else gets the full level 4.
    user_settings[CFG_TEXTURE_DETAIL] = is_hardware() && texture_limit != -1 ? 2 : 4;
    set_texture_detail();
    refill_resolution_table(driver, texture_limit);
    user_settings[CFG_RESOLUTION] = 3;
    // Every driver offers 640 x 480 at 16 bits.
    store_mode(config, FALLBACK_MODE);
    reset_settings_to_defaults();
}

// Writes the GUI mode, the sim mode and then the settings, the order read_user_configs expects.
// After a failure the remaining values are still attempted, but the result stays 0.
int write_user_configs(FileHandle* file) {
    int ok = 1;
    for (const ScreenConfig* c : {gui_config, sim_config}) {
        ok &= sfwrite_uint(file, static_cast<unsigned>(c->width));
        ok &= sfwrite_uint(file, static_cast<unsigned>(c->height));
        ok &= sfwrite_uint(file, static_cast<unsigned>(c->depth));
        ok &= sfwrite_newline(file);
    }
    for (int32_t value : user_settings) ok &= sfwrite_int(file, value);
    return ok;
}

// Both configurations and config_driver must exist already. The render detail is applied once the
// settings are in, and to the sim configuration; init_user_configs later gives both the same
// flags.
int read_user_configs(FileHandle* file) {
    store_mode(gui_config, read_mode_line(file));
    store_mode(sim_config, read_mode_line(file));
    read_settings(file);
    set_texture_detail();
    apply_render_detail(config_driver, sim_config);
    return 1;
}

// Returns 0 when the file cannot be opened or a write fails; in the second case the write is
// abandoned, not committed.
int save_user_configs() {
    FilePath* path = fileio_working_path();
    UserFileWrite write;
    FileHandle* file = user_file_begin(&write, path, CONFIG_FILE_NAME, "wt");
    fileio_free_path(path);
    if (!file) return 0;
    if (!write_user_configs(file)) {
        user_file_abandon(&write);
        return 0;
    }
    return user_file_commit(&write);
}

// Finds the driver, builds the framework configuration and derives the GUI and sim ones from it.
// The settings file is read twice, before and after set_config, because that call depends on some
// saved settings and resets others.
void init_user_configs(ScreenConfig* framework_config) {
    config_driver = find_renderer_driver();
    if (FileHandle* file = open_config_for_reading()) {
        unsigned ignored = 0;
        // Steps over the two saved modes, three numbers each, to reach the settings. On hardware
        // the saved effects detail then shapes the render flags in set_config.
        for (int i = 0; i < 6; ++i) sfread_uint(file, &ignored);
        read_settings(file);
        sfclose(file);
    }
    set_config(framework_config, config_driver);
    if (!gui_config) gui_config = new (std::nothrow) ScreenConfig;
    if (!sim_config) sim_config = new (std::nothrow) ScreenConfig;
    if (!gui_config || !sim_config)
        stop("init_user_configs: unable to allocate gui/sim config structures");
    *gui_config = *framework_config;
    *sim_config = *framework_config;
    if (FileHandle* file = open_config_for_reading()) {
        // Brings back the saved values that set_config has just reset, now with the modes as well.
        read_user_configs(file);
        // With no file to read, one is written from the defaults.
        sfclose(file);
    } else if (!save_user_configs()) {
        stop("init_user_configs: unable to open vrtkcfgs.dat to write");
    }
    // The switches were left pending by the detail functions; at start-up they take effect at
    // once.
    apply_pending_render_switches();
    if (is_hardware()) {
        framework_config->screen_flags &= ~0xF0000;
        framework_config->render_flags &= ~0x300;
    } else {
        user_settings[CFG_ZBUFFER] = 0;
    }
    if (is_software_renderer()) {
        const bool video = user_settings[CFG_VIDEO_MEMORY] != 0;
        // Exactly one of 0x80 and 0x40 is left set: 0x80 with video memory, 0x40 without.
        framework_config->screen_flags |= video ? 0x80 : 0x40;
        framework_config->screen_flags &= video ? ~0x40 : ~0x80;
    } else {
        user_settings[CFG_VIDEO_MEMORY] = 0;
    }
    // Width, height and depth stay as read from the file; just the flags are made the same in
    // both.
    for (ScreenConfig* c : {gui_config, sim_config}) {
        c->screen_flags = framework_config->screen_flags;
        c->render_flags = framework_config->render_flags;
    }
}

namespace {

// Compares the listed fields one by one, so padding plays no part. The whole description array is
// compared, including bytes after its terminator.
bool configs_equal(const ScreenConfig& a, const ScreenConfig& b) {
    return a.screen_type == b.screen_type && a.screen_flags == b.screen_flags &&
           a.render_flags == b.render_flags && a.filter_mode == b.filter_mode &&
           a.mipmap_mode == b.mipmap_mode && a.width == b.width && a.height == b.height &&
           a.depth == b.depth &&
           std::memcmp(a.description, b.description, sizeof a.description) == 0;
}

// Four of the switches and three settings count as display changes; a difference in another
// switch, such as shatter, is not reported.
bool pending_display_changes() {
    const RenderSwitches& p = pending_render_switches;
    const RenderSwitches& l = render_switches;
    return p.rain != l.rain || p.rotor_dust != l.rotor_dust || p.blast_waves != l.blast_waves ||
           p.lightning != l.lightning ||
           pending_display_settings.video_memory != user_settings[CFG_VIDEO_MEMORY] ||
           pending_display_settings.zbuffer != user_settings[CFG_ZBUFFER] ||
           pending_display_settings.fog != user_settings[CFG_FOG];
}

}  // namespace

// Kind 1 compares with the sim configuration and also counts pending changes; kind 2 compares with
// the GUI one and does not.
int is_new_config(const ScreenConfig* config, int kind) {
    if (kind == 1) return !configs_equal(*config, *sim_config) || pending_display_changes();
    if (kind == 2) return !configs_equal(*config, *gui_config);
    stop("is_new_config: incorrect config type switch <%d>", kind);
}

// Unlike is_new_config with kind 1, this ignores pending changes.
int config_differs(const ScreenConfig* config) { return !configs_equal(*config, *sim_config); }

// Does nothing while the two configurations are equal, which spares a needless display change.
// Otherwise 1 applies the sim configuration and 2 the GUI one.
void apply_display_config(int which) {
    if (!gui_config || !sim_config || configs_equal(*gui_config, *sim_config)) return;
    if (which == 1) config_graphics(sim_config);
    if (which == 2) config_graphics(gui_config);
}

ScreenConfig* get_sim_config() { return sim_config; }
ScreenConfig* get_gui_config() { return gui_config; }
int32_t get_effects_detail() { return user_settings[CFG_EFFECTS_DETAIL]; }

// Levels 4 and 5 both give 4; they differ in terrain_detail instead. Values outside 2 to 5 give 1.
int32_t get_world_detail() {
    switch (user_settings[CFG_WORLD_DETAIL]) {
    case 2: return 2;
    case 3: return 3;
    case 4:
    case 5: return 4;
    default: return 1;
    }
}

// A range test, so the three software constants must stay consecutive, from RENDERER_SW_MMX to
// RENDERER_OWN_SOFTWARE.
int is_software_renderer() {
    return selected_driver >= RENDERER_SW_MMX && selected_driver <= RENDERER_OWN_SOFTWARE;
}

int is_mmx_or_16bit_renderer() {
    return selected_driver == RENDERER_SW_MMX || selected_driver == RENDERER_SW_16BIT;
}
