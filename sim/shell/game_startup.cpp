// The game's start-up and shut-down hooks. Classes are created parents
// first; the GUI files load after every class they name exists.
#include "sim/shell/game_startup.h"

#include <filesystem>
#include <system_error>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/gui/widgets.h"
#include "dunmoss/input/input_map.h"
#include "dunmoss/runtime/cpu.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/scene/view_window.h"
#include "dunmoss/sound/cdmusic.h"
#include "dunmoss/sound/sstage.h"
#include "dunmoss/video/movie.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "platform/system.h"
#include "sim/ai/acps.h"
#include "sim/ai/formations.h"
#include "sim/ai/grunit.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/view_detail.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/game_sounds.h"
#include "sim/screens/gui_controller.h"
#include "sim/campaign/campaign_placeholder.h"
#include "sim/heli/hud.h"
#include "sim/heli/overlays.h"
#include "sim/heli/vortak.h"
#include "sim/heli/gunner.h"
#include "sim/heli/scockpit.h"
#include "sim/heli/sensor.h"
#include "sim/heli/head.h"
#include "sim/heli/cockpit.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/controls/controls.h"
#include "sim/weapons/lens_flare.h"
#include "sim/shell/escape.h"
#include "sim/shell/flight_frame.h"
#include "sim/shell/game_modes.h"
#include "sim/shell/game_options.h"
#include "sim/common/game_settings.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/gui_text.h"
#include "sim/common/loading_bar.h"
#include "sim/missions/mission_placeholder.h"
#include "sim/shell/movies.h"
#include "sim/network/letter_receivers.h"
#include "sim/network/network_placeholder.h"
#include "dunmoss/runtime/lists.h"
#include "sim/screens/utahgui_placeholder.h"
#include "sim/controls/options_screen.h"
#include "sim/scenery/cluster.h"
#include "sim/scenery/repeat.h"
#include "sim/scenery/roads.h"
#include "sim/scenery/scenery_lights.h"
#include "sim/scenery/animcult.h"
#include "sim/scenery/rearm_site.h"
#include "sim/common/sim_misc.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/radar_mix.h"
#include "sim/ai/threat.h"
#include "sim/common/user_config.h"
#include "sim/weapons/vk_light.h"
#include "sim/weapons/ground_weapon.h"
#include "sim/weapons/weapons_placeholder.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/ground_textures.h"
#include "sim/objects/animate.h"
#include "sim/objects/anim2d.h"
#include "sim/weapons/explode.h"
#include "sim/scenery/wrecks.h"
#include "sim/dragdrop/dragdrop.h"
#include "sim/screens/textwin.h"
#include "sim/screens/scrollbmp.h"
#include "sim/missions/mplangui_placeholder.h"
#include "sim/campaign/dutygui_placeholder.h"
#include "sim/heli/chasecam.h"

// Brings the game up in stages and takes it down again. The pre-window hook checks the data
// directory, builds the random table and binds Escape, and the window hook passes the screen
// configuration to the user's settings. init_game then does the bulk: data directories, view
// settings, sound, classes, data tables, message symbols, start videos and finally the front end.
// The stages share state through globals such as the directory paths, the symbols below and the
// video choice, so a step may only move if what it reads is still set before it. tidyup_game and
// game_after_exit save the settings and release what was loaded.
uint32_t cpu_mhz = 0;
int32_t cd_audio_flag = 0;
int32_t use_640_videos = 0;

// These stay null until intern_shell_messages runs, which init_game does after the game classes
// and data tables. Code that sends through them must not run earlier.
Symbol* take_damage_symbol = nullptr;
Symbol* am_i_vortak_symbol = nullptr;
Symbol* update_viewpos_symbol = nullptr;
Symbol* special_update_symbol = nullptr;
Symbol* move_head_symbol_symbol = nullptr;
Symbol* do_ff_symbol = nullptr;

namespace {

constexpr int32_t NEAR_CLIP = 500;             // world units
// Distances are in world units, 1024 to the metre: 10,000 m * 1024 = 10,240,000, and the 8000 m
// range below is 8,192,000. The view range is thus 80% of the far clip, and raising it past the
// clip would ask for objects beyond the clip distance.
constexpr int32_t FAR_CLIP = 10240000;         // 10,000 m
constexpr int32_t VIEW_RANGE = 8192000;        // 8000 m
constexpr uint64_t VIDEO_640_MEMORY = 30000000;  // bytes
constexpr uint32_t VIDEO_640_MHZ = 166;

using ClassInit = int (*)();

// Parents before children.
constexpr ClassInit GAME_CLASSES[] = {
    init_a_world_class, init_a_mobile_class, init_chasecam_class, init_minimal_class, init_radar_symbols,
    init_animate_class, init_animcult_class, init_Explode_class, init_Fire_class, init_Command_class,
    init_Allyheli_Command_class, init_groundob_class, init_wpt_class, init_road_class, init_rock_class,
    init_track_class, init_rotate_class, init_target_class, init_Threat_class, init_Sarge_class,
    init_Grunit_class, init_Grall_class, init_Grartil_class, init_Grartic_class, init_Bomber_class,
    init_Eniheli_class, init_Rotor_class, init_cockpit_class, init_weapon_classes, init_Ashell_class,
    init_vrtkwpns_class, init_vortak_class, init_Man_class, init_sensor_class, init_dead_class,
    init_dieing_class, init_Mission_class, init_Allyheli_class, init_colt_class,
    [] { register_sounds(); return 1; },
    [] { init_hud(); return 1; },
    init_head_class, init_Sm_trail_class, init_gunner_class, init_debris_class, init_anim2d_class,
    init_Flashobj_class, init_vk_light_class, init_Aircraft_class, init_Tutor_class, init_BlstWave_class,
    init_dial_class, init_Brownout_class, init_BSmoke_class, init_citylite_class, init_repeat_class,
    init_cluster_class, init_Rope_class, init_Winglite_class, init_runway_lights_class,
    init_Irwhiteout_class, init_clearing_class, init_cluscalc_class, init_dropcam_class, init_Flare_class,
    init_rearm_site_class,
};

// Walked in order by init_gui_classes, core and widget classes first. intern_gui_symbols creates
// no class by its name, but it has the same signature and so keeps its place in the sequence,
// ahead of the screen classes.
constexpr ClassInit GUI_CLASSES[] = {
    init_GUI_core_classes, init_GUI_widget_classes, intern_gui_symbols, init_GUI_Controller_class,
    init_SimGUI_class, init_MplanGUI_class, init_drag_class, init_drop_class, init_droparea_class,
    init_MapIcon_class, init_AcpIcon_class, init_AcpEdit_class, init_Scrollbmp_class, init_InstGUI_class,
    init_CampGUI_class, init_LoadGUI_class, init_SaveGUI_class, init_RecruitGUI_class, init_Camclock_class,
    init_MntGUI_class, init_SopsGUI_class, init_SitRepGUI_class, init_DutyGUI_class, init_PilotGUI_class,
    init_Optscr_class, init_TextWin_class, init_FuelarmGUI_class, init_UnitGUI_class,
    init_clickregion_class, init_UtahGUI_class, init_NetGUI_class, init_Net4GUI_class, init_RankGUI_class,
    init_NewsGUI_class,
};

// init_gui sends the manager one GUI_load for each name, in this order, with the screens last.
constexpr const char* GUI_FILES[] = {"globals.dat",  "fonts.dat",  "tooltips.dat", "cursors.dat",
                                     "mapicons.dat", "sounds.dat", "screens.dat"};

// Blackens both buffers: one clear, a flip to bring the other buffer to the back, then a second
// clear. With a single clear the loading picture could reappear at the next flip. Rows are
// inclusive, so a 480-line screen clears 0 to 479.
void clear_both_buffers() {
    const sColour black{0, 0, 0, 255};
    const int bottom = graphics_state.config.height - 1;
    clear_rows(0, bottom, &black);
    show_frame();
    clear_rows(0, bottom, &black);
}

// Needs gui_path, so it follows setup_data_directories. The clip bounds are inclusive: 640 by 480
// gives 0..639 and 0..479. The picture is not visible until show_frame.
void show_loading_picture() {
    set_clip_window_2d(0, graphics_state.config.width - 1, 0, graphics_state.config.height - 1);
    show_picture(gui_path, "loading.sur");
    show_frame();
}

void start_sound() {
    sstage_init();
    sstage_open();
    sstage_set_sample_dir(wavs_path);
    // The result of opening the CD is only stored; a start without CD audio goes on.
    cd_audio_flag = cd_open();
}

// Fills the tables the game classes work from. Of these steps only the default scores are tested
// here, and without them the start ends in stop. The letter table is set up before the receivers,
// since each register call adds to it.
void read_data_tables() {
    init_cockpit();
    init_scockpit();
    init_component_damage();
    setup_guidance_systems("guide.dat");
    setup_gr_weapon_systems("wattrib.dat");
    init_acp_list();
    init_forms();
    if (read_default_scores() == 0) stop("failed to setup scorer");
    load_fonts();
    initialise_maintenance();
    init_letter_table();
    register_ghost_letter_receivers();
    register_weapon_letter_receivers();
    register_heli_letter_receivers();
    register_command_letter_receivers();
    register_scenery_letter_receivers();
    register_ai_letter_receivers();
}

void intern_shell_messages() {
    take_damage_symbol = getsym("take_damage");
    am_i_vortak_symbol = getsym("am_i_vortak");
    update_viewpos_symbol = getsym("update_viewpos");
    special_update_symbol = getsym("special_update");
    move_head_symbol_symbol = getsym("move_head_symbol");
    do_ff_symbol = getsym("do_ff");
}

// A null video_path skips all the videos. The choice of intro depends on use_640_videos, which is
// 0 until measure_processor has run, so an earlier call would pick the 320 version.
void play_start_videos() {
    if (video_path == nullptr) return;
    play_movie("quenlogo.smk", 1, 1);
    play_movie("tirlogo.smk", 1, 1);
    if (use_640_videos != 0) {
        play_movie("intro640.smk", 1, 1);
    } else {
        play_movie("intro320.smk", 9, 1);
    }
}

// The GUI's directory slots; the font directory is the game's. The GUI's
// sounds live in "wavs/gui": the slot starts as the current directory (the
// GUI classes set it up), where no front-end sound is, so it is always
// replaced, by one path made for the whole run.
void set_gui_directories() {
    // Static, so a second call of init_gui reuses the path instead of making another.
    static FilePath* gui_sounds_path = nullptr;
    // These slots come before any GUI loading: load_gui_strings and the GUI_load messages both
    // read gui_files_dir.
    gui_files_dir = gui_path;
    gui_bitmaps_dir = gui_path;
    gui_animations_dir = gui_path;
    gui_videos_dir = video_path;
    if (gui_sounds_path == nullptr) gui_sounds_path = fileio_new_path("wavs/gui", fileio_current_root);
    gui_sounds_dir = gui_sounds_path;
    gui_fonts_dir = fonts_path;
}

void load_gui_strings() {
    FileHandle* file = sfopen(gui_files_dir, "gui_strs.dat", "rb");
    if (file == nullptr) stop("failed to initialise gui strings");
    read_gui_strings(file);
    sfclose(file);
}

}  // namespace

// All three tests must pass, and the limits differ at the edge: exactly 166 MHz is enough, exactly
// 30,000,000 bytes is not. With MMX, 200 MHz and 33,554,432 bytes give 1; the same machine at 165
// MHz gives 0.
int choose_640_videos(int has_mmx, uint32_t mhz, uint64_t memory) {
    return has_mmx != 0 && mhz >= VIDEO_640_MHZ && memory > VIDEO_640_MEMORY ? 1 : 0;
}

// detect_cpu comes before cpu_has_mmx is read. init_game calls this ahead of play_start_videos,
// which uses the result.
void measure_processor() {
    const uint64_t memory = plat_total_memory();
    detect_cpu();
    cpu_mhz = plat_cpu_mhz();
    use_640_videos = choose_640_videos(cpu_has_mmx, cpu_mhz, memory);
}

// The game reads its data from the directory it starts in. Started anywhere
// else, it says where it looked before any window opens, rather than
// failing later on the first directory it misses.
static void check_data_directory() {
    // The error_code overloads report failure without throwing. A directory that can't be examined
    // counts as missing and reaches stop, which names the first one that fails.
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    for (const char* needed : {"shapes", "gui"}) {
        if (std::filesystem::is_directory(here / needed, error)) continue;
        stop("No game data in %s (it has no '%s' directory): vortak reads its data from the directory it "
             "starts in. Start it from the data directory: cd data && ../build/release/sim/vortak -aoss -W",
             here.c_str(), needed);
    }
}

void game_pre_window_init() {
    check_data_directory();
    build_random_table();
    // The data directories come later (init_game); the maps' own directory
    // is all this needs. Without the file nothing is bound.
    if (FilePath* maps = fileio_new_path("iom", fileio_current_root)) {
        // The path serves this one load and is freed at once; init_game sets up the lasting
        // directories.
        load_map(maps, "default.iom");
        fileio_free_path(maps);
    }
    // Bound outside the test above, so Escape is mapped even when no path for the maps could be
    // made.
    map_button(0, "Escape", escape_pressed, 0);
}

void game_window_created(ScreenConfig* config) {
    detect_cpu();
    init_user_configs(config);
}

// Table order is creation order, so a new class goes after its parent. The return values are not
// looked at: an initialiser that can't go on has to stop the game itself.
void init_game_classes() {
    for (ClassInit init : GAME_CLASSES) init();
}

// The frame counter and the animation list made here are released by free_frame_counter and
// tidy_guianim_list in tidyup_game.
void init_gui_classes() {
    for (ClassInit init : GUI_CLASSES) init();
    init_frame_counter();
    init_guianim_list();
}

// Needs the GUI classes, since the manager and the mouse are objects of them. It returns 1
// whenever it returns; a missing string file or manager goes to stop instead.
int init_gui() {
    set_gui_directories();
    load_gui_strings();
    gui_manager_id = new_object(class_gui_manager);
    if (gui_manager_id == 0) stop("Gui_Manager could not be created");
    send2(gui_manager_id, gui_msg.dbattach, new_object(class_mouse));
    for (const char* file : GUI_FILES) {
        // Message arguments are integers, so the file name and directory travel as pointers cast
        // to intptr_t.
        send3(gui_manager_id, getsym("GUI_load"), reinterpret_cast<intptr_t>(file),
              reinterpret_cast<intptr_t>(gui_files_dir));
    }
    // Sets the line that delete_objects_above_mark uses when a mission returns to the GUI. It has
    // to follow the loads: marked sooner, the front end's own objects would be deleted along with
    // the mission's.
    mark_object_ids();
    send2(gui_manager_id, getsym("GUI_start"), reinterpret_cast<intptr_t>("maingui"));
    return 1;
}

// The order carries the dependencies: directories before the first file is read, classes before
// the tables and the GUI, the processor measured before the videos, and the GUI classes before
// init_gui loads files that name them.
void init_game() {
    movie_init();
    setup_data_directories();
    init_global_lists();
    show_loading_picture();
    init_force_feedback();
    setup_shape("shapes");
    set_terrain_startup_options();
    set_collision_checks(1);
    // The software renderer has its own view detail table, so the renderer must be chosen by now.
    read_view_detail_file(is_software_renderer() ? "t_lev_s.dat" : "t_lev_h.dat", data_path);
    read_sky_params("skytex.dat", data_path);
    read_sky_colours("gamecol.dat", data_path);
    set_far_clip(FAR_CLIP);
    set_view_range(VIEW_RANGE);
    read_game_settings();
    read_language_file(data_path);
    start_sound();
    cockpit_drawing_flag = 0;
    init_game_classes();
    read_data_tables();
    intern_shell_messages();
    init_gui_classes();
    // Removes the loading picture from both buffers before the videos and the front end draw.
    clear_both_buffers();
    measure_processor();
    play_start_videos();
    // Null because there is no flight or GUI map to leave yet; later changes name the map they
    // replace.
    change_io_map(nullptr, "gui.iom");
    // The command line decides the mode: gui_direct_mode is 0 after -aD. With mode 0, gui_frame
    // has to flip whenever the manager drew something.
    gui_front_buffer_mode = gui_direct_mode;
    GUI_front_buffer_on();
    init_gui();
    new_read_heli_data();
    read_eniheli_data();
    read_allyheli_data();
    read_aircraft_data();
    build_flare_falloff();
    setup_lens_flare(6, 2);
}

// The settings are written first, while everything they may draw on is still loaded.
void tidyup_game() {
    write_game_settings();
    movie_tidyup();
    free_guidance_systems();
    free_gr_weapon_systems();
    free_acp_list();
    free_allyheli_acps();
    free_allyheli_types();
    free_eniheli_acps();
    free_eniheli_types();
    free_heli_data();
    free_formations();
    free_mission_scoring();
    free_voice_messages();
    tidy_guianim_list();
    free_abort_box();
    tidyup_loading_bar();
    // A run can end without the terrain ever having been set up, and then there is nothing to
    // free.
    if (ground_textures.set_up_once) free_terrain();
    clear_view();
    // The disc is stopped before its device is closed.
    cd_stop(0);
    cd_close();
    free_repair_list();
    free_aircraft_data();
    free_frame_counter();
    free_cockpit();
    free_text_messages();
    tidyup_editor_mission();
}

// The sound stage closes here, while tidyup_game closes only the CD. The heap report comes last so
// that it doesn't count memory the close gives back.
void game_after_exit() {
    sstage_close();
    print_heap_report("Memory at exit");
}
