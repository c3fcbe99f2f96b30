/*
 * Prepares the program for a mission: it checks the game type, area and weather, points the shared
 * directories at the area's data, and sets up palettes, terrain, sky, rain, effect shapes and the
 * path network. setup_game runs these steps in a fixed order and records its choices in globals
 * that later steps read; setup_palettes, for one, takes the area from mission_area.
 * vortak_startup_ground comes afterwards and loads the ground textures only while
 * ground_texture_area is 0. Values that fit no case end in stop.
 */
#include "sim/shell/mission_setup.h"

#include <cstdio>
#include <cstring>

#include "dunmoss/app/framework.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/image/palette_file.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/world.h"
#include "sim/ai/voice_messages.h"
#include "sim/common/mode_state.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/video/movie.h"
#include "sim/common/game_settings.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/time_of_day.h"
#include "sim/environment/view_detail.h"
#include "sim/environment/wind.h"
#include "sim/objects/game_sounds.h"
#include "sim/scenery/repeat.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/shell/game_modes.h"
#include "sim/common/game_setup.h"
#include "sim/missions/mission_placeholder.h"
#include "sim/network/network_placeholder.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/threat.h"
#include "sim/common/user_config.h"
#include "sim/weapons/ground_weapon.h"
#include "sim/weapons/weapons_placeholder.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/ground_textures.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/rain.h"

std::array<ShapeLOD*, EFFECT_SHAPE_SLOTS> effect_shapes{};
int32_t ir_palette_mode = 0;
int32_t ir_view_set_up = 0;
int32_t terrain_set_up = 0;

namespace {

// 60 seconds of 100 centiseconds each.
constexpr int32_t CENTISECONDS_PER_MINUTE = 6000;

struct EffectShape {
    const char* name;
    const char* software;  // the software renderer's variant, or none
    // Passed to get_shape as its second argument. It belongs to the slot, not the file: slot 11
    // loads its flame with 1, slot 30 with 0.
    int flag;
};

// In slot order; an entry without a name is an empty slot.
constexpr std::array<EffectShape, EFFECT_SHAPE_SLOTS> EFFECT_TABLE = {{
    {"stinger.fsd", nullptr, 0},
    {"hydra2.fsd", "shydra2.fsd", 0},
    {nullptr, nullptr, 0},
    {"hel00.fsd", "shel00.fsd", 0},
    {"hel01.fsd", "shel01.fsd", 0},
    {"hel02.fsd", "shel02.fsd", 0},
    {"hel03.fsd", "shel03.fsd", 0},
    {"hel04.fsd", "shel04.fsd", 0},
    {"bomb.FSD", nullptr, 0},
    {"tracer.FSD", nullptr, 0},
    {"vktrace.FSD", nullptr, 0},
    {"FLAME.FSD", nullptr, 1},
    {"flare.fsd", nullptr, 0},
    {"M_sti.fsd", nullptr, 0},
    {"M_hel.fsd", nullptr, 0},
    {"M_hyd.fsd", nullptr, 0},
    {"tracer.FSD", nullptr, 0},
    {"hyd_subm.FSD", nullptr, 0},
    {nullptr, nullptr, 0},
    {"trail.fsd", nullptr, 0},
    {"trail2.fsd", nullptr, 0},
    {"trail3.fsd", nullptr, 0},
    {"trail4.fsd", nullptr, 0},
    {"smokenew.fsd", nullptr, 0},
    {"sm_flame.fsd", nullptr, 0},
    {"trail.fsd", nullptr, 0},
    {"vkglow.fsd", nullptr, 0},
    {"misglow.fsd", nullptr, 0},
    // Entries 8 to 13 of the explosion table.
    {"BANG.FSD", nullptr, 0},
    {"BANG2.FSD", nullptr, 0},
    {"flame.FSD", nullptr, 0},
    {"plume.FSD", nullptr, 0},
    {"water.FSD", nullptr, 0},
    {"chaff.FSD", nullptr, 0},
}};

// Shape directory of an area's objects and its palette.
const char* shape_area_code(int32_t area) {
    // Area 4 falls to the default and shares the shapes of area 1, although area_code gives it a
    // terrain directory of its own.
    switch (area) {
    case 2: return "me";
    case 3: return "ru";
    default: return "co";
    }
}

// A path object of the data tree; the previous holder of the slot gave it up.
FilePath* tree_path(const std::string& name) { return fileio_new_path(name.c_str(), fileio_current_root); }

// The setter takes over the new path and hands back the old one, which is freed here. This suits
// only setters that own a path made by fileio_new_path.
void replace_path(FilePath* (*setter)(FilePath*), const std::string& name) {
    fileio_free_path(setter(tree_path(name)));
}

}  // namespace

const char* effect_shape_name(int slot, int software) {
    if (slot < 0 || slot >= EFFECT_SHAPE_SLOTS) return nullptr;
    const EffectShape& e = EFFECT_TABLE[static_cast<std::size_t>(slot)];
    // Slot 1 gives "shydra2.fsd" for the software renderer and "hydra2.fsd" otherwise; slot 0 has
    // no variant and gives "stinger.fsd" for both.
    return software && e.software != nullptr ? e.software : e.name;
}

const char* area_code(int32_t area) {
    switch (area) {
    case 1: return "co";
    case 2: return "me";
    case 3: return "ru";
    case 4: return "utah";
    default: return nullptr;
    }
}

// An empty string reports an unknown type or area, which setup_game turns into a stop. A campaign
// in area 3 gives "camp\ru\mis", and an instant game in area 2 gives "instact\me".
std::string mission_directory_name(int32_t type, int32_t area) {
    const char* directory = nullptr;
    switch (type) {
    case GAME_TYPE_INSTANT: directory = "instact"; break;
    case GAME_TYPE_SINGLE:
    case GAME_TYPE_TRAINING:
    case GAME_TYPE_25: directory = "mission"; break;
    case GAME_TYPE_CAMPAIGN: directory = "camp"; break;
    // Network games of a kind other than 1 are the cooperative ones and use the single missions'
    // directory.
    case GAME_TYPE_NETWORK: directory = network_game_kind == 1 ? "network" : "mission"; break;
    case GAME_TYPE_EDITOR: directory = "creator"; break;
    default: return "";
    }
    const char* code = area_code(area);
    if (code == nullptr) return "";
    return std::string(directory) + "\\" + code + (type == GAME_TYPE_CAMPAIGN ? "\\mis" : "");
}

int setup_palettes() {
    const std::string shapes = std::string("shapes\\") + shape_area_code(mission_area);
    const char* terrain_code = area_code(mission_area);
    // An area outside 1 to 4 falls back to "co", so this can run before a mission area is chosen.
    const std::string ground = std::string("terrain\\") + (terrain_code != nullptr ? terrain_code : "co");
    const ScreenConfig* screen = get_screen_config();
    const bool ir = ir_palette_mode && screen != nullptr && screen->depth == 8 && ir_view_set_up;
    FilePath* shape_textures = tree_path(shapes);
    // The palette is read through the new path before set_shape_texture_dir takes that path over;
    // the path freed next is the previous one.
    load_palette_file(shape_textures, ir ? "IR.FCD" : "COLS.FCD", 0, 255);
    fileio_free_path(set_shape_texture_dir(shape_textures));
    replace_path(set_ground_texture_path, ground);
    return 1;
}

void load_effect_shapes() {
    const int software = is_software_renderer();
    for (int slot = 0; slot < EFFECT_SHAPE_SLOTS; ++slot) {
        const char* name = effect_shape_name(slot, software);
        effect_shapes[static_cast<std::size_t>(slot)] =
            name != nullptr ? get_shape(name, EFFECT_TABLE[static_cast<std::size_t>(slot)].flag) : nullptr;
    }
}

// Can run again for each mission, so it releases or replaces what the last one left. The steps
// depend on their order: the area is recorded before the palettes load, and textures of another
// area go before new terrain is set up.
void setup_game(int32_t area, int32_t weather, const WindRecord* wind_record, int32_t type, int32_t time) {
    cockpit_panel_shown = 0;
    if (weather < 0 || weather > 7) stop("Incorrect weather type <%d> in setup_game", weather);
    setup_wind(wind_record);
    mission_weather = weather;
    // The time is written as hours and minutes in one number: 1430 gives 30 + 60 * 14 = 870
    // minutes, or 5220000 centiseconds.
    mission_start_time = (time % 100 + 60 * (time / 100)) * CENTISECONDS_PER_MINUTE;

    free_gr_weapon_systems();
    const bool cooperative = type == GAME_TYPE_NETWORK && network_game_kind != 1;
    // Difficulty 3 changes the weapon table only in single and cooperative games; campaign and
    // training missions keep the normal one.
    const bool hard = (type == GAME_TYPE_SINGLE || cooperative) && difficulty_level == 3;
    setup_gr_weapon_systems(hard ? "wattribh.dat" : "wattrib.dat");

    // Area 1 is known to be valid, so an empty answer here can only mean a bad game type. The next
    // call uses the real area, and an empty answer there means a bad area.
    if (mission_directory_name(type, 1).empty()) stop("Incorrect game_type <%d> in setup_game", type);
    const std::string directory = mission_directory_name(type, area);
    if (directory.empty()) stop("Incorrect area <%d> in setup_game", area);

    setup_world_blocks(area);
    setup_repeat_blocks(area);
    // The game types lie at least 4 apart and areas run from 1 to 4, so each sum stands for one
    // pair: campaign 12 in area 3 gives 15, network 16 in area 1 gives 17.
    mission_type = type + area;
    game_type = type;
    fileio_free_path(mission_path);
    mission_path = tree_path(directory);
    std::snprintf(world_file_name, sizeof world_file_name, "%s.dat", mission_code.c_str());

    // A last area of -1 means no earlier set-up, so the first mission does not count as a change
    // of area.
    if (last_setup_area != -1 && last_setup_area != area) area_changed = 1;
    last_setup_area = area;
    // Must be set before setup_palettes below, which builds its directories from it.
    mission_area = area;

    replace_path(set_shape_dir, "shapes");
    const char* code = area_code(area);
    if (code == nullptr) stop("setup_game: invalid mission area");
    replace_path(set_terrain_path, std::string("terrain\\") + code);

    ir_view = 0;
    setup_palettes();
    // Textures loaded for another area are dropped. The 0 makes vortak_startup_ground load the new
    // area's set, while a second mission in the same area keeps what is loaded.
    if (ground_texture_area != 0 && ground_texture_area != area) {
        free_terrain();
        clear_view();
        ground_texture_area = 0;
    }
    vk_setup_sky(area, mission_start_time);

    if (const int32_t simwin = live_object("simwin")) send1(simwin, gui_msg.GUI_enter);
    GUI_front_buffer_off();
    if (const int32_t manager = gui_manager_object()) send1(manager, getsym("update"));
    apply_display_config(1);
    select_global_list(2);

    new_mission();

    if (selected_driver == RENDERER_SW_MMX || selected_driver == RENDERER_SW_16BIT) {
        ground_mode = 2;
        ground_texture_inset = 2;
    }
    if (!terrain_set_up) {
        set_ground_texture_count_base(10);
        setup_terrain();
        terrain_set_up = 1;
    }
    terrain_area = area;

    if (render_switches.cloud_shadows && active_fog) {
        // Only weather 1 uses the tinted vertex lighting. The rebuild request makes the ground
        // mesh pick up the lighting chosen here.
        set_ground_lighting(weather == 1 ? light_vertex_tinted : light_vertex, light_line_vertices);
        tod.pending_cloud_shadows = 1;
        ground_mesh.rebuild_request = true;
    }

    // Weather 0, 1, 2 and 7 start no rain.
    switch (weather) {
    case 3: init_rain(0, 300, 50, 0); break;
    case 4: init_rain(0, 300, 100, 1); break;
    case 5: init_rain(0, 300, 0, 1); break;
    case 6: init_rain(1, 300, 100, 0); break;
    default: break;
    }
    reset_pilot_messages(0);

    load_needle_shape();
    load_brownout_shapes();
    load_effect_shapes();
    if (!build_pathnet()) stop("Unable to build path network");
    reset_text_messages();
}

void set_area_ground_tiling(int32_t area) {
    if (area == 1 || area == 3) set_ground_texture_tiling(1, 2048, 1024, 512, 512);
    if (area == 4) set_ground_texture_tiling(1, 1024, 1024, 512, 512);
}

int32_t vortak_startup_ground(int32_t object) {
    // setup_game has to run first, since it is what records the mission area.
    if (mission_area == 0) stop("no mission area in vortak_startup_ground");
    if (ground_texture_area == 0) {
        set_area_ground_tiling(mission_area);
        const BaseData* b = base_data(object);
        // The textures are set up around the object's position, or around the origin when it has
        // no base data.
        setup_ground_textures(b != nullptr ? Vector{b->x, b->y, b->z} : Vector{0, 0, 0});
        ground_texture_reload = 0;
        // Marks the textures as loaded, so further calls return at once until setup_game clears it
        // for another area.
        ground_texture_area = mission_area;
        load_area_sound_set(mission_area);
    }
    return ground_texture_area;
}
