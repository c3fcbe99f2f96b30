// The flight frame. The world is drawn before it is updated within a frame,
// so what shows is the state the last frame left; the first frame after the
// GUI is built but not shown (its view detail is forced and the ground is
// still filling in).
#include "sim/shell/flight_frame.h"
#include "sim/shell/frame_profile.h"

#include <algorithm>
#include <cstdint>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/input/device_io.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/sun.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/shape_texture.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/scene/view_window.h"
#include "dunmoss/sound/cdmusic.h"
#include "dunmoss/sound/sstage.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/controls/controls.h"
#include "sim/common/mode_state.h"
#include "sim/weapons/vk_light.h"
#include "sim/weapons/weapons_placeholder.h"
#include "sim/environment/horizon.h"
#include "sim/environment/moon.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/time_of_day.h"
#include "sim/environment/view_detail.h"
#include "sim/environment/wind.h"
#include "sim/objects/emitters.h"
#include "sim/objects/game_sounds.h"
#include "sim/heli/hud.h"
#include "sim/heli/shadow.h"
#include "sim/heli/overlays.h"
#include "sim/heli/sensor.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/shell/game_modes.h"
#include "sim/common/game_setup.h"
#include "sim/common/gui_text.h"
#include "sim/common/loading_bar.h"
#include "sim/missions/mission_placeholder.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/threat.h"
#include "sim/scenery/repeat.h"
#include "sim/scenery/scenery_lights.h"
#include "sim/common/user_config.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_textures.h"
#include "sim/terrain/terrain.h"
#include "sim/heli/chasecam.h"
#include "sim/heli/vortak_views.h"

// Runs one frame of flight from input to page flip, with do_flight_frame calling the helpers here
// in a fixed order. Pending reloads are dealt with first, then place_view settles the camera, and
// the ground, sky and world are drawn from that one position. simulate moves the world only after
// the drawing, and the overlays and abort box go on top last. Much of the control runs through
// shared flags such as first_flight_frame, mission_started, area_changed and abort_question, which
// are set in one place and cleared in another, so the order of the steps matters.
int32_t cockpit_layout_index = -1;
int32_t flight_frame_counter = 0;
// Starts at -2 so that hat_switch's test for a glance in the previous frame fails at frame 0; a
// start of -1 would match there, since -1 + 1 is 0.
int32_t last_glance_frame = -2;

namespace {

constexpr int32_t ABORT_BOX_HALF_WIDTH = 150, ABORT_BOX_HALF_HEIGHT = 75;
constexpr int32_t HAT_CENTRED = -1;
constexpr int32_t START_CALL_OUT = 0, SPEAKER_TYPE_START = 3, START_CALL_OUT_KIND = 9;

// Loaded on first use and kept between frames; free_abort_box releases it and sets it back to
// null, so a later draw loads it again.
sSurface* abort_box = nullptr;
int ground_changed = 0;  // update_ground's answer, for the cloud shadows

// An id of 0 means there is no such object; the message is then skipped and the answer is 0.
intptr_t send_named(int32_t id, const char* message) { return id != 0 ? send1(id, getsym(message)) : 0; }

int screen_width() { return get_screen_config()->width; }
int screen_height() { return get_screen_config()->height; }

// The clip edges are inclusive, hence the - 1: a screen of 800 by 600 is clipped to 0..799 and
// 0..599, with its centre at 400, 300.
void whole_screen_window() {
    set_clip_window(0, screen_width() - 1, 0, screen_height() - 1);
    set_view_centre(screen_width() / 2, screen_height() / 2);
}

// Glances from the hat: with the option, left and right glances held one
// frame; without it, head moves (a diagonal sends two).
void hat_switch(int32_t viewer) {
    // This comes before the centred test, so a hat that has just been let go still has last
    // frame's glance taken back.
    if (last_glance_frame + 1 == flight_frame_counter) set_glance_view(2, 0);
    if (POV == HAT_CENTRED) return;
    const int32_t hat = POV & 0xFFFF;
    if (hat_glance_option != 0) {
        if (hat >= 0x2000 && hat <= 0x6000) {
            set_glance_view(3, 1);
        } else if (hat >= 0xA000 && hat <= 0xE000) {
            set_glance_view(2, 1);
        }
        last_glance_frame = flight_frame_counter;
        return;
    }
    Symbol* move_head = getsym("move_head_symbol");
    // The ranges share their end values, which is how a diagonal sends two moves: 0x2000 meets
    // both this test and the one for 3, while 0x4000 meets only the one for 3. The upward range
    // wraps through 0, so it needs "or" where the others use "and".
    if (hat >= 0xE000 || hat <= 0x2000) send2(viewer, move_head, 0);
    if (hat >= 0x6000 && hat <= 0xA000) send2(viewer, move_head, 1);
    if (hat >= 0x2000 && hat <= 0x6000) send2(viewer, move_head, 3);
    if (hat >= 0xA000 && hat <= 0xE000) send2(viewer, move_head, 2);
}

// The texture-detail option's reload: a picture (or black) while it runs.
void reload_textures() {
    const sColour black{0, 0, 0, 255};
    if (sSurface* picture = create_SUR_surface(gui_path, "reload.sur", 0)) {
        stretch_blit_surface(picture, 0, 0, picture->width, picture->height, nullptr, 0, 0, screen_width(),
                             screen_height());
        free_SUR_surface(picture);
    } else {
        clear_rows(0, screen_height() - 1, &black);
    }
    // The picture has to be flipped to the screen before the reload starts, as nothing else is
    // shown until it ends.
    show_frame();
    reload_SUR_surfaces(texture_reduction_mode);
    texture_reload = 0;
}

// After a change of area every shape texture is read again (from the
// current area's directory), with the loading bar's last stage meanwhile.
void reload_area_shape_textures() {
    const List* cache = texture_cache();
    // With no cache or an empty one the loop below does not run, so the divisions by n are not
    // reached with n at 0.
    const int32_t n = cache != nullptr ? list_count(const_cast<List*>(cache)) : 0;
    sSurface* background = create_SUR_surface(gui_path, loading_bar.background_name.c_str(), 0);
    int32_t shown_step = -1;
    int32_t i = 0;
    // The list is circular with the cache itself as its head, so coming back to the head ends the
    // walk.
    for (ListNode* node = cache != nullptr ? cache->next : nullptr; node != nullptr && node != cache;
         node = node->next, ++i) {
        const auto* entry = reinterpret_cast<const TextureEntry*>(node->item);
        if (entry->kind == TEXTURE_KIND_SUR) reload_SUR_surface(entry->surface);
        // Without a background picture there is no progress to draw, but the textures are still
        // read again.
        if (background == nullptr) continue;
        // Multiplying before dividing keeps the integer result from dropping to 0: with n at 200,
        // entry 100 adds half a stage to the bar.
        const int32_t width = LOADING_BAR_FULL + LOADING_BAR_STAGE * i / n;
        if (loading_bar.bar != nullptr)
            blit_surface(loading_bar.bar, 0, 0, std::min<int>(width, loading_bar.bar->width),
                         std::min<int>(LOADING_BAR_HEIGHT, loading_bar.bar->height), background, LOADING_BAR_X,
                         LOADING_BAR_Y, 0);
        stretch_blit_surface(background, 0, 0, 800, 600, nullptr, 0, 0, screen_width(), screen_height());
        // The flip is limited to 60 steps over the whole list, so 600 textures show a frame for
        // every tenth one. Starting shown_step at -1 makes the first entry count as a new step.
        if (60 * i / n != shown_step) {
            shown_step = 60 * i / n;
            show_frame();
        }
    }
    if (background != nullptr) free_SUR_surface(background);
    area_changed = 0;
}

// The viewer's place for the view; below the ground (after the first frame)
// the chase camera takes the view instead.
void place_view(int32_t viewer) {
    Symbol* update_viewpos = getsym("update_viewpos");
    const auto move_to_viewer = [](int32_t id) {
        if (WorldData* w = world_data(id)) {
            const Vector at{w->base.x, w->base.y, w->base.z};
            move_viewer(at, w->orientation != nullptr ? w->orientation : &w->matrix);
        }
    };
    ir_view = 0;  // the viewer's camera sets it again when it looks in thermal colours
    // A viewer that answers 0 has not placed the camera itself, so the camera is put at the
    // object's own position, turned by its orientation or, when that is null, by its matrix.
    if (send1(viewer, update_viewpos) == 0) move_to_viewer(viewer);
    const WorldData* w = world_data(viewer);
    if (w == nullptr || first_flight_frame != 0) return;
    const int32_t ground = get_terrain_height(w->base.x, w->base.z);
    if (w->base.y >= ground) return;
    if (const int32_t chasecam = get_chasecam()) send2(chasecam, getsym("camera_change_mode"), 1);
    // The first placing was done before the chase camera changed mode, so the viewer is asked
    // again; without this the frame would still be drawn from below the ground.
    if (send1(viewer, update_viewpos) == 0) move_to_viewer(viewer);
}

// Draws the horizon and dials without the world. The transpose of a pure rotation is its inverse,
// so the viewer's matrix becomes the turn from world to view. The matrix pushed here is popped at
// the end, and the draw mode goes back to 2D for what follows.
void draw_instruments_only() {
    matrix_push();
    matrix_transpose(&view_state.viewer_matrix, current_matrix());
    set_draw_mode(SCENE_3D);
    if (cockpit_panel_shown != 0) {
        draw_artificial_horizon();
    } else {
        // With neither world nor panel drawn, the viewport must be cleared, or the old picture
        // would stay in it.
        graphics_ops.clear_viewport(1, &graphics_state.background_colour);
    }
    matrix_set_translation(0, 0, 0);
    if (cockpit_panel_shown != 0) draw_cockpit_dials();
    graphics_ops.set_texture(nullptr, 0);
    set_draw_mode(SCENE_2D);
    matrix_pop();
}

// The shadow mode is settled before the objects update. The listener and the object sounds come
// after it, so they follow the places the objects have just moved to.
void simulate(int32_t viewer) {
    purge_threat_lists();
    shadow_mode = shadow_mode_for(shadow_setting, sun_state().direction.y > 0, get_sensor_view());
    update_world_objects();
    ++shadow_frame_count;
    update_repeat_objects();
    set_sound_listener(viewer);
    sstage_update_replay();
    update_object_sounds();
    update_ff_effects();
    if (const int32_t lights = dynamic_light_manager()) send_named(lights, "special_update");
}

}  // namespace

int32_t cockpit_layout_for_screen() {
    // The order sets the priority: the panel wins over the virtual view, and that over the split
    // view.
    if (cockpit_panel_shown != 0) return 3;
    // The view flags, which the toggle keys set without the state number.
    if (cockpit_view.virtual_flag != 0) return 4;
    if (cockpit_view.split_flag != 0) {
        switch (screen_width()) {
        case 512: return 0;
        case 640: return 1;
        case 800: return 2;
        default: return -1;
        }
    }
    return -1;
}

void draw_abort_box() {
    if (abort_box == nullptr) abort_box = create_SUR_surface(gui_path, "abort.sur", 0);
    // If the picture cannot be loaded nothing is drawn, and the next call tries again; the
    // question itself stays open.
    if (abort_box == nullptr) return;
    blit_surface(abort_box, 0, 0, abort_box->width, abort_box->height, nullptr,
                 screen_width() / 2 - ABORT_BOX_HALF_WIDTH, screen_height() / 2 - ABORT_BOX_HALF_HEIGHT, 0);
}

void free_abort_box() {
    if (abort_box != nullptr) free_SUR_surface(abort_box);
    abort_box = nullptr;
}

// Takes one character a call; one that is neither answer is used up and the question stays. N
// closes it in each language, while yes is Y, O or J, with the small letter found by adding 32.
void answer_abort_question() {
    const int32_t c = get_queued_char();
    if (c == 'N' || c == 'n') {
        abort_question = 0;
        return;
    }
    int32_t yes = 'Y';
    if (game_language == LANGUAGE_FRENCH) yes = 'O';
    if (game_language == LANGUAGE_GERMAN) yes = 'J';
    if (c == yes || c == yes + ('a' - 'A')) {
        check_mission_end(0, 4);
        abort_question = 0;
    }
}

void do_flight_frame() {
    flight_flag = 1;
    in_flight = 1;
    update_key_controls();
    update_wind();
    hat_switch(viewer_object());
    if (texture_reload != 0) reload_textures();
    // mission_started is set only at the end of a first flight frame, so these resets come before
    // the mission's first drawing.
    if (mission_started == 0) {
        clear_warning_lights();
        draw_damage_status(-1);
        reset_cockpit_view();
    }
    if (first_flight_frame != 0) {
        update_view_detail(1);
        cockpit_view.zoom_level = 2;
    } else {
        // The mission clock does not advance in the first frame, so the time spent building it is
        // not counted as flight.
        mission_clock += frame_delta;
        const int32_t player = player_helicopter();
        // The request stays pending while there is no player helicopter, since the textures are
        // chosen by its position.
        if (ground_texture_reload != 0 && player != 0) {
            const WorldData* w = world_data(player);
            setup_ground_textures(Vector{w->base.x, w->base.y, w->base.z});
            ground_texture_area = mission_area;
            ground_texture_reload = 0;
        }
    }
    if (area_changed != 0) reload_area_shape_textures();
    cd_update();
    cockpit_layout_index = cockpit_layout_for_screen();
    if (instant_action_flag != 0) check_inst_action();
    frame_profile_mark(FRAME_STAGE_INPUT);

    int32_t viewer = viewer_object();
    // A viewer without data is replaced by the player's helicopter. The id is read again because
    // the message changes who the viewer is, and a second failure is fatal.
    if (object_data(viewer) == nullptr) {
        send_named(player_helicopter(), "become_viewer");
        viewer = viewer_object();
        if (object_data(viewer) == nullptr) stop("do_game_frame: no viewer and no player");
    }
    place_view(viewer);
    if (const int32_t mission = mission_object()) send_named(mission, "special_update");
    frame_profile_mark(FRAME_STAGE_VIEW);

    // Copied after place_view, so the ground, sky, sun and moon work from the same final camera
    // position.
    const Vector at = view_state.viewer_position;
    update_city_light();
    ground_changed = update_ground(at);
    if (ground_changed != 0) hud_state.ground_rebuilt = 1;
    if (render_switches.cloud_shadows != 0 && active_fog != 0) animate_cloud_shadows();
    draw_world_objects();
    update_ground_markers();
    update_terrain_ambient_sound();
    if (sky_state.set_up) update_sky(at);
    check_if_viewer_above_clouds();
    update_sun(at);
    update_moon(at);
    frame_profile_mark(FRAME_STAGE_SCENE);

    const int32_t player = player_helicopter();
    const bool player_views = player != 0 && viewer == player;
    panel_drawn = 0;
    const float zoom = get_sensor_view() != 0 && player_views ? static_cast<float>(get_sensor_zoom()) : 1.0f;
    if (cockpit_panel_shown != 0 || cockpit_view.state != 0) update_dials();
    whole_screen_window();
    if (cockpit_panel_shown != 0) {
        update_cockpit_screen_mode();
        // Set again so that the blits start from the whole screen, whatever window the cockpit
        // mode update leaves.
        whole_screen_window();
        set_view_zoom(2.0f);
        if (player_views) {
            draw_blits();
            panel_drawn = 1;
        }
    } else {
        set_view_zoom(2.0f * zoom);
    }

    drawing_3d = 1;
    if (object_data(player) == nullptr) stop("do_game_frame() : Could not get DATA for Player Vortak");
    // Only the player's own view can go without the world, and only when no sensor picture is
    // shown and the cockpit is not in state 2 or a sensor view is on. A view from any other object
    // takes the branch that draws the world.
    if (sensor_picture_flag == 0 && (cockpit_view.state != 2 || get_sensor_view() != 0) && player_views) {
        draw_instruments_only();
    } else {
        set_view_window();
        draw_horizon();
        draw_view(draw_view_background, draw_view_overlays);
    }
    // With the panel up, the sensor's factor is applied only after the view is drawn; a sensor
    // zoom of 4 gives 8.
    if (cockpit_panel_shown != 0 && player_views) set_view_zoom(2.0f * zoom);
    // Copied after draw_view, so a change to or from thermal colours in this frame's place_view
    // reaches the drawing routines afterwards.
    ir_draw_routines = ir_view != 0 ? 1 : 0;
    own_view_overlays = cockpit_view.split_flag != 0 && player_views ? 1 : 0;
    frame_profile_mark(FRAME_STAGE_DRAW);

    simulate(viewer);
    send_named(get_chasecam(), "special_update");
    flush_world_lists();
    frame_profile_mark(FRAME_STAGE_SIMULATE);

    whole_screen_window();
    drawing_3d = 0;
    draw_screen_overlays();
    draw_threat_debug_overlay();
    if (abort_question != 0) draw_abort_box();
    draw_scockpit_dials();
    ++flight_frame_counter;
    // The flag is still set here in the first frame and is cleared just below, which is what keeps
    // that frame off the screen.
    if (first_flight_frame == 0) show_frame();
    update_view_detail(0);
    if (first_flight_frame != 0) {
        first_flight_frame = 0;
        if (mission_started == 0) {
            queue_voice_message(START_CALL_OUT, -1, SPEAKER_TYPE_START, 0, START_CALL_OUT_KIND, 0);
            mission_started = 1;
        }
    }
    // Read after the page flip, so the box drawn above is normally on screen before a key is taken
    // as its answer.
    if (abort_question != 0) answer_abort_question();
}
