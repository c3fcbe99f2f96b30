// The frame hook: GUI pacing, the frame of the current mode, then the mode
// change that the frame asked for. Requests are only stored inside a frame;
// the change runs after it, so no frame ever sees half a mode.
#include "sim/shell/game_modes.h"

#include "sim/common/mode_state.h"

#include <algorithm>

#include "sim/objects/emitters.h"

#include "sim/heli/ticker.h"
#include "sim/heli/cockpit.h"
#include "sim/heli/vortak_placeholder.h"

#include "dunmoss/app/framework.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/gui/gui_manager.h"
#include "dunmoss/gui/widgets.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/sound/cdmusic.h"
#include "dunmoss/sound/sstage.h"
#include "dunmoss/world/objects.h"
#include "platform/input.h"
#include "platform/system.h"
#include "dunmoss/input/device_io.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view.h"
#include "sim/controls/controls.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/world.h"
#include "dunmoss/video/movie.h"
#include "sim/screens/utahgui_placeholder.h"
#include "sim/environment/moon.h"
#include "sim/weapons/rain.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/radar_mix.h"
#include "sim/ai/threat.h"
#include "sim/weapons/weapons_placeholder.h"
#include "sim/weapons/shatter.h"
#include "sim/campaign/campaign_placeholder.h"
#include "sim/controls/controls.h"
#include "sim/shell/flight_frame.h"
#include "sim/shell/frame_profile.h"
#include "sim/shell/game_options.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/shell/movies.h"
#include "sim/missions/mission_placeholder.h"
#include "sim/objects/animate.h"
#include "sim/network/network_placeholder.h"
#include "dunmoss/netplay/netplay.h"
#include "sim/controls/pointer_placeholder.h"
#include "sim/common/sim_misc.h"
#include "sim/scenery/repeat.h"
#include "sim/common/user_config.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_shapes.h"

namespace {

constexpr uint32_t GUI_FRAME_MS = 10;
constexpr int32_t MIN_FLIGHT_FRAME_CS = 2, MAX_FLIGHT_FRAME_CS = 15;
constexpr int32_t SCREEN_FLAG_MOUSE_EDGE = 0x4;
constexpr int32_t MOUSE_EDGE_MARGIN = 5;

intptr_t send_manager(const char* message) {
    const int32_t manager = gui_manager_object();
    return manager != 0 ? send1(manager, getsym(message)) : 0;
}

// Whether the manager has posted anything to draw in this frame.
int manager_has_parts(int32_t manager) {
    const ObjectRecord* record = object_record(manager);
    if (record == nullptr || !class_is_a(record->object_class, class_gui_manager)) return 0;
    const GuiManagerData* m = gui_manager_data(manager);
    if (m == nullptr || m->updates == nullptr) return 0;
    for (ListNode* n = m->updates->next; n != m->updates; n = n->next) {
        const auto* s = reinterpret_cast<const UpdateStruct*>(n->item);
        if (s->parts != nullptr && list_count(s->parts) > 0) return 1;
    }
    return 0;
}

void refresh_current_screen() {
    const int32_t manager = gui_manager_object();
    if (manager == 0) return;
    const auto screen = static_cast<int32_t>(send1(manager, getsym("GUI_get_current_screen")));
    if (screen == 0) return;
    const GuiBaseData* data = gui_base_data(screen);
    if (data != nullptr && data->manager != 0) send2(data->manager, gui_msg.GUI_reset_draw, screen);
    send1(screen, gui_msg.GUI_redraw);
}

void end_network_game_screens() {
    if (network_game_over == 0) return;
    if (network_game_kind == 1) {
        if (score_sheet_ready == 0) return;
        enter_screen("net5gui");
        send_to_screen("netgui", "hscore");
    } else {
        if (network_results_in == 0) return;
        enter_screen("debrief");
        send_to_screen("netgui", "cscore");
    }
    network_game_flag = 0;
    netplay_shutdown();
    network_game_over = 0;
}

// The trace names each screen the front end enters.
void trace_screen_change() {
    static int32_t traced = 0;
    const int32_t manager = gui_manager_object();
    if (manager == 0) return;
    const auto screen = static_cast<int32_t>(send1(manager, getsym("GUI_get_current_screen")));
    if (screen != traced && screen != 0) debug_trace("GUI", "screen %s", gui_object_name(screen));
    traced = screen;
}

void flight_map_frame() {
    update_gui();
    sstage_update_replay();
    update_object_sounds();
    show_frame();
}

void run_mode_frame() {
    switch (game_update) {
    case GAME_MODE_GUI: gui_frame(); break;
    case GAME_MODE_FLIGHT: do_flight_frame(); break;
    case GAME_MODE_FLIGHT_MAP: flight_map_frame(); break;
    case GAME_MODE_NETWORK:
        flight_flag = 1;
        do_network_frame(first_flight_frame);
        first_flight_frame = 0;
        break;
    default: stop("do_game_frame: invalid game_update %d", game_update);
    }
}

// The display, input map and front buffer of the GUI, from flight.
void switch_to_gui_display() {
    select_global_list(1);
    apply_display_config(2);
}

void options_from_flight() {
    flush_voice_messages();
    switch_to_gui_display();
    GUI_front_buffer_on();
    change_io_map("flight.iom", "gui.iom");
    enter_screen("optgui");
    saved_game_update = game_update;
    game_update = GAME_MODE_GUI;
}

void back_to_flight(int apply_display) {
    cockpit_shape_reselect = 1;
    if (const int32_t simwin = live_object("simwin")) send1(simwin, gui_msg.GUI_enter);
    GUI_front_buffer_off();
    if (apply_display) apply_display_config(1);
    change_io_map("gui.iom", "flight.iom");
    bind_flight_controls();
    select_global_list(2);
}

void quit_game() {
    flush_voice_messages();
    quit_flag = 1;
    write_ini_options();
    print_heap_report("Leaving game");
}

void fly_mission(const char* screen) {
    send_to_screen(screen, "fly_mission");
    mission_clock = 0;
}

void back_from_flight_map() {
    game_update = saved_game_update;
    if (const int32_t simwin = live_object("simwin")) send1(simwin, gui_msg.GUI_enter);
    GUI_front_buffer_off();
    change_io_map("gui.iom", "flight.iom");
    bind_flight_controls();
    apply_display_config(1);
    select_global_list(2);
    saved_game_update = game_update;
    game_update = GAME_MODE_FLIGHT;
}

// A symbol left naming an object that is gone: beyond the object table, or
// below its end (the return deletes the mission's objects but the table
// keeps its size), where a later object given the same id would answer to
// the old name.
void unbind_dead_object_symbol(Symbol* symbol, void* context) {
    unbind_stale_object_symbol(symbol, context);
    if (symbol->value.tag != TAG_OBJECT) return;
    const auto id = static_cast<int32_t>(symbol->value.payload);
    if (object_record(id) == nullptr) symbol->value = sym_nil->value;
}

// The mission world goes (everything made since the GUI was loaded), the
// GUI's display, input map and front buffer come back, and the next GUI
// frame opens the debrief.
void return_to_gui() {
    flush_voice_messages();
    clear_message_ticker();
    mission_started = 0;
    if (game_update == GAME_MODE_NETWORK) {
        announce_network_result();
        end_network_game();
        flush_voice_messages();
        return;
    }
    if (const int32_t threater = live_object("Threater")) write_results_file(threater, "result.dat");
    free_sky(1);
    free_sun(1);
    free_moon(1);
    // The ground's view records go too: the next mission builds its own, and
    // a return holds the same whatever the flight's last position was.
    remove_all_ground_shapes();
    free_ground_mesh();
    free_repeat_blocks();
    kill_all_objects();
    delete_objects_above_mark();
    free_animations();
    free_shatter_files();
    tidyup_rain();
    free_eniheli_targets();
    free_radar_helis();
    map_symbols(unbind_dead_object_symbol, nullptr);
    select_global_list(1);
    // The panel's own mode goes first: the GUI's mode may equal the user's
    // flight mode, and then nothing else would switch.
    leave_cockpit_screen_mode();
    apply_display_config(2);
    change_io_map("flight.iom", "gui.iom");
    const sColour black{0, 0, 0, 255};
    const int32_t bottom = get_screen_config()->height - 1;
    clear_rows(0, bottom, &black);
    show_frame();
    clear_rows(0, bottom, &black);
    GUI_front_buffer_on();
    debrief_pending = 1;
    game_update = GAME_MODE_GUI;
    flush_voice_messages();
}

// The pause key's change: a pause silences the sound stage and leaves only
// the pause key mapped; its end restores both.
void change_pause_input() {
    if (game_paused != 0) {
        sstage_set_master_volume(0.0f);
        enter_pause_input("flight.iom");
    } else {
        sstage_set_master_volume(1.0f);
        leave_pause_input("flight.iom");
        bind_flight_controls();
    }
    pause_changed = 0;
}

// A paused frame draws, simulates and shows nothing; the renderer is only
// taken through a 3D scene with no texture, as a drawn frame would.
void paused_frame() {
    matrix_push();
    matrix_transpose(&view_state.viewer_matrix, current_matrix());
    set_draw_mode(SCENE_3D);
    graphics_ops.set_texture(nullptr, 0);
    set_draw_mode(SCENE_2D);
    matrix_pop();
}

// With screen flag 4 the pointer is held 5 pixels inside the right and
// bottom edges.
void keep_mouse_inside_edges() {
    if ((get_screen_config()->screen_flags & SCREEN_FLAG_MOUSE_EDGE) == 0) return;
    int32_t x = 0, y = 0;
    if (read_pointer_position(&x, &y) == 0) return;
    const int32_t right = get_screen_config()->width - MOUSE_EDGE_MARGIN;
    const int32_t bottom = get_screen_config()->height - MOUSE_EDGE_MARGIN;
    if (x <= right && y <= bottom) return;
    mouse_send_event(PLAT_MOUSE_MOVE | PLAT_MOUSE_ABSOLUTE, std::min(x, right), std::min(y, bottom));
}

// Simulated time moves 2..15 cs a flight frame: slow machines slow the
// simulation down instead of letting it jump.
void clamp_frame_time() {
    if (frame_delta < MIN_FLIGHT_FRAME_CS) {
        frame_delta = MIN_FLIGHT_FRAME_CS;
        frame_ms = MIN_FLIGHT_FRAME_CS * 10;
    } else if (frame_delta > MAX_FLIGHT_FRAME_CS) {
        frame_delta = MAX_FLIGHT_FRAME_CS;
        frame_ms = MAX_FLIGHT_FRAME_CS * 10;
    }
}

}  // namespace

int update_gui() {
    const int32_t manager = gui_manager_object();
    if (manager == 0) return 0;
    send_manager("lock");
    send_manager("update");
    send_manager("GUI_construction");
    const int drew = manager_has_parts(manager);
    send_manager("draw");
    send_manager("GUI_tidy");
    send_manager("unlock");
    if (campaign_clock_flag != 0) {
        if (const int32_t campaign = live_object("campaign")) send1(campaign, getsym("update_cam"));
    }
    return drew;
}

void route_debrief() {
    switch (mission_type) {
    case 5:
    case 7:
        enter_screen("instdebrief");
        send_to_screen("instgui", "score");
        instant_action_flag = 0;
        clear_instant_enemies();
        break;
    case 9:
    case 11:
    case 30:
    case 32:
        enter_screen("debrief");
        send_to_screen("simgui", "score");
        break;
    case 13:
    case 15: {
        const int outcome = get_campaign_outcome();
        if (campaign_lost_mark != 0 && campaign_end_skip == 0) {
            send_to_screen2("campaign", "end_campaign", 2);
            campaign_lost_mark = 0;
        } else if (outcome != 0 && campaign_end_skip == 0) {
            send_to_screen2("campaign", "end_campaign", outcome);
        } else {
            enter_screen("debrief");
            send_to_screen("campaign", "score");
        }
        break;
    }
    case 21:  // the training screen's flights in the first area (the range)
    case 24:
        enter_screen("lessonsgui");
        send_to_screen("lessonsgui", "GUI_redraw");
        break;
    default: stop("Invalid mission type <%d> don't know where to go from here.", mission_type);
    }
    debrief_pending = 0;
}

void gui_frame() {
    if (pending_story_video > 0 && video_path != nullptr) {
        // Cleared before the try: a video that still finds no disc defers
        // itself again and the next GUI frame retries it.
        const int32_t video = pending_story_video;
        pending_story_video = 0;
        play_story_video(video);
    }
    if (network_popup_request != 0) {
        enter_screen("popup73");
        network_popup_request = 0;
    }
    if (host_lobby_running != 0) {
        host_lobby_tick();
    } else if (guest_lobby_running != 0) {
        guest_lobby_tick();
    }
    if (network_players_shown != 0) show_network_players();
    end_network_game_screens();
    if (gui_refresh_pending != 0) {
        refresh_current_screen();
        gui_refresh_pending = 0;
    }
    const int drew = update_gui();
    sstage_update_replay();
    update_object_sounds();
    cd_update();
    if (debrief_pending != 0) route_debrief();
    first_flight_frame = 1;
    trace_screen_change();
    // Drawn into the back buffer: without front-buffer drawing nothing else
    // would ever show it.
    if (drew != 0 && gui_front_buffer_mode == 0) show_frame();
}

void change_game_update() {
    switch (mode_change_flag) {
    case REQUEST_RETURN_TO_GUI: return_to_gui(); break;
    case REQUEST_CAMPAIGN_MISSION:
        launch_campaign_mission(campaign_mission_number);
        campaign_mission_number = 0;
        mission_clock = 0;
        break;
    case REQUEST_SINGLE_MISSION: fly_mission("simgui"); break;
    case REQUEST_INSTANT_ACTION: fly_mission("instgui"); break;
    case REQUEST_TRAINING: fly_mission("lessonsgui"); break;
    case REQUEST_HOST_NETGAME:
        mission_clock = 0;
        create_new_netgame();
        break;
    case REQUEST_JOIN_NETGAME:
        guest_lobby_running = 0;
        join_netgame();
        mission_clock = 0;
        break;
    case REQUEST_OPTIONS_FROM_FLIGHT: options_from_flight(); break;
    case REQUEST_OPTIONS_TO_FLIGHT: back_to_flight(1); break;
    case REQUEST_OPTIONS_TO_FLIGHT_APPLIED: back_to_flight(0); break;
    case REQUEST_FLIGHT_MAP: flitemap_screen(); break;
    case REQUEST_FLIGHT_MAP_BACK: back_from_flight_map(); break;
    case REQUEST_QUIT: quit_game(); break;
    default: break;  // the help key's request and 14 have no change: the game goes on
    }
    mode_change_flag = REQUEST_NONE;
}

void do_game_frame() {
    if (game_update == GAME_MODE_GUI) {
        const uint32_t now = plat_tick_count();
        if (now - last_gui_frame_ticks < GUI_FRAME_MS) return;
        gui_frame_elapsed_ms = static_cast<int32_t>(now - last_gui_frame_ticks);
        gui_frame_ms = gui_frame_elapsed_ms;
        last_gui_frame_ticks = now;
    }
    frame_collective = user_settings[CFG_REVERSE_THROTTLE] != 0 ? -ControlT : ControlT;
    if (pause_changed != 0) {
        change_pause_input();
    } else if (game_paused != 0) {
        paused_frame();
        return;
    }
    keep_mouse_inside_edges();
    if (game_update != GAME_MODE_GUI) clamp_frame_time();
    if (mission_result != 0) {
        end_campaign_mission(mission_result);
        if (game_update == GAME_MODE_FLIGHT || game_update == GAME_MODE_NETWORK) {
            mode_change_flag = REQUEST_RETURN_TO_GUI;
        }
        mission_result = 0;
    }
    frame_profile_mark(FRAME_STAGE_START);
    in_frame = 1;
    run_mode_frame();
    in_frame = 0;
    frame_profile_mark(FRAME_STAGE_SHOW);
    ControlY = 0;
    if (mode_change_flag != REQUEST_NONE) change_game_update();
    const int32_t helicopter = live_object("Vortak1");
    if (helicopter == 0 || send1(helicopter, getsym("do_ff")) == 0) set_ff_forces(0, 0, 0, 0);
    frame_profile_mark(FRAME_STAGE_CHANGE);
}

void game_activated() {
    acquire_ff_joystick();
    if (game_update == GAME_MODE_GUI) gui_refresh_pending = 1;
}
