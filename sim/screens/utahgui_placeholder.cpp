// The training-lesson screen's mission start: the training variant of the
// mission start, without the groups, scoring and commander checks that
// later modules bring.
#include "sim/screens/utahgui_placeholder.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include "sim/common/placeholder_log.h"

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/sound/sstage.h"
#include "dunmoss/scene/view_window.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/worldfile.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/files/user_files.h"
#include "sim/ai/allyheli.h"
#include "sim/ai/eniheli.h"
#include "sim/campaign/groups.h"
#include "sim/controls/controls.h"
#include "sim/heli/ticker.h"
#include "sim/environment/sky_data.h"
#include "sim/scenery/cluster.h"
#include "sim/scenery/repeat.h"
#include "sim/objects/common.h"
#include "sim/common/game_settings.h"
#include "sim/common/mode_state.h"
#include "sim/common/game_setup.h"
#include "sim/common/loading_bar.h"
#include "sim/screens/mission_start.h"
#include "sim/common/readers.h"
#include "sim/missions/mission_placeholder.h"
#include "sim/missions/acps_read.h"
#include "sim/heli/vortak.h"

ClassRecord* class_utahgui = nullptr;

namespace {

constexpr int32_t TRAINING_DIFFICULTY = 2;
constexpr int NARROW_SCREEN = 320;  // pixels; the zoom is halved at and below

void loading_bar_step() { update_loading_bar(); }

intptr_t set_lesson(int32_t id, intptr_t lesson, intptr_t, intptr_t, intptr_t) {
    UtahGuiData* d = utahgui_data(id);
    if (d == nullptr) return 0;
    d->lesson = lesson >= 1 && lesson <= TRAINING_LESSONS ? static_cast<int32_t>(lesson) : DEFAULT_LESSON;
    return id;
}

// A flight of its own for the next start; unknown numbers fly the lesson.
intptr_t set_flight(int32_t id, intptr_t flight, intptr_t, intptr_t, intptr_t) {
    UtahGuiData* d = utahgui_data(id);
    if (d == nullptr) return 0;
    d->flight = flight > FLIGHT_LESSON && flight < static_cast<intptr_t>(TRAINING_FLIGHTS.size())
                    ? static_cast<int32_t>(flight)
                    : FLIGHT_LESSON;
    return id;
}

// Set when a lesson's flight started; the next entry of the screen is the
// return from it.
int32_t flight_started = 0;

intptr_t utahgui_enter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t entered = class_chain_send1(class_screen, id);
    if (flight_started && game_update == GAME_MODE_GUI) {
        flight_started = 0;
        const ResourceCounts counts = resource_counts();
        debug_trace("FLIGHT", "returned heap=%zu objects=%d view=%d lights=%d sounds=%d", counts.heap_bytes,
                    counts.objects, counts.view_records, counts.lights, counts.sound_instances);
    }
    return entered;
}

void whole_screen_clip() {
    const ScreenConfig* screen = get_screen_config();
    set_clip_window(0, screen->width - 1, 0, screen->height - 1);
}

}  // namespace

UtahGuiData* utahgui_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_utahgui == nullptr || record->object_class != class_utahgui) return nullptr;
    return static_cast<UtahGuiData*>(object_data(id));
}

ResourceCounts resource_counts() {
    ResourceCounts counts{};
    size_t free_bytes = 0;
    block_alloc_totals(&counts.heap_bytes, &free_bytes);
    counts.objects = live_object_count();
    const ViewPoolCounts pools = view_pool_counts();
    for (const ViewPoolCount& pool : {pools.points, pools.polygons, pools.elements, pools.instances})
        counts.view_records += pool.records - pool.free;
    counts.lights = light_count();
    counts.sound_instances = sstage_instance_count();
    return counts;
}

int32_t lesson_time(int32_t lesson) {
    if (lesson < 1 || lesson > TRAINING_LESSONS) lesson = DEFAULT_LESSON;
    return LESSON_TIMES[static_cast<size_t>(lesson - 1)];
}

namespace {

// The enemy and allied helicopters' routes of the flight ("<code>.eni" and
// "<code>.ali" beside its world), with their state copies in the user
// directory's "camp"; before the world is read, whose helicopters join them.
void read_flight_routes(const char* code) {
    char name[32];
    std::snprintf(name, sizeof name, "%s.eni", code);
    const std::string camp = user_directory().empty() ? std::string() : user_directory() + "camp/";
    std::error_code error;
    if (!camp.empty()) std::filesystem::create_directories(camp, error);
    FilePath* copy = camp.empty() || error ? nullptr : fileio_new_path(camp.c_str(), nullptr);
    init_eniheli_acps(name, mission_path, copy);
    std::snprintf(name, sizeof name, "%s.ali", code);
    init_ally_acps(name, mission_path, copy);
    if (copy != nullptr) fileio_free_path(copy);
}

}  // namespace

namespace {

// The mission's unit groups: the three lists of the mission directory, each
// one that is there.
void read_mission_groups() {
    free_groups();
    const std::pair<const char*, int32_t> lists[] = {
        {"friends.lst", GROUP_FRIEND}, {"enemies.lst", GROUP_ENEMY}, {"neutrals.lst", GROUP_NEUTRAL}};
    for (const auto& [name, side] : lists) {
        FileHandle* file = mission_path != nullptr ? sfopen(mission_path, name, "r") : nullptr;
        if (file == nullptr) continue;
        sfclose(file);
        read_groups_file(name, mission_path, side);
    }
}

}  // namespace

intptr_t utahgui_fly_mission(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    UtahGuiData* d = utahgui_data(id);
    if (d == nullptr) return 0;
    // Within a frame only the request: the shell sends fly_mission again
    // once the frame has ended.
    if (in_frame) {
        mode_change_flag = REQUEST_TRAINING;
        return id;
    }
    difficulty_level = TRAINING_DIFFICULTY;
    clear_message_ticker();
    select_random_moon();
    const int32_t chosen = d->flight > FLIGHT_LESSON && d->flight < static_cast<int32_t>(TRAINING_FLIGHTS.size())
                               ? d->flight
                               : FLIGHT_LESSON;
    const TrainingFlight& flight = TRAINING_FLIGHTS[static_cast<size_t>(chosen)];
    const int32_t time = chosen == FLIGHT_LESSON ? lesson_time(d->lesson) : d->time > 0 ? d->time - 1 : flight.time;
    d->flight = FLIGHT_LESSON;  // the next start flies the lesson again
    d->time = 0;
    mission_code = flight.code;
    // The route is read with the flight's choice, before the mission makes
    // its commander, which takes the route's formations when it is made.
    const std::string route_file = std::string(flight.code) + ".acp";
    FilePath* route_directory =
        fileio_new_path(mission_directory_name(TRAINING_GAME_TYPE, flight.area).c_str(), fileio_current_root);
    init_mission_acps(route_file.c_str(), route_directory, route_directory);
    fileio_free_path(route_directory);
    setup_game(flight.area, 0, nullptr, TRAINING_GAME_TYPE, time);
    read_flight_routes(flight.code);
    change_io_map("gui.iom", "flight.iom");
    bind_flight_controls();
    whole_screen_clip();
    read_mission_groups();
    start_loading_bar(count_world_objects(mission_path, world_file_name) + count_group_units(), "loading2.sur",
                      LOADING_BAR_COUNTED);
    load_worldfile(mission_path, world_file_name, nullptr);
    load_group_units();
    load_populate_file("populate.dat", mission_path);
    setup_cluster();
    const int32_t player = player_helicopter();
    if (player == 0) stop("No player in world.kvr");
    send1(player, getsym("become_viewer"));
    const ScreenConfig* screen = get_screen_config();
    whole_screen_clip();
    set_view_centre(screen->width / 2, screen->height / 2);
    if (const int32_t viewer = viewer_object()) {
        if (screen->width > NARROW_SCREEN) {
            set_view_zoom_range(2.0f, 16.0f);
        } else {
            set_view_zoom_range(1.0f, 8.0f);
        }
        set_loading_bar_timed();
        set_SUR_load_hook(loading_bar_step);
        vortak_startup_ground(viewer);
        place_vortaks_on_ground();
        set_SUR_load_hook(nullptr);
        graphics_ops.set_texture(nullptr, 0);
    }
    game_update = GAME_MODE_FLIGHT;
    check_all_ambient_sounds();
    flight_started = 1;
    return id;
}

int init_UtahGUI_class() {
    class_utahgui = create_class(sizeof(ClassRecord), "UtahGUI", sizeof(UtahGuiData), class_screen);
    declare_gui_action(class_utahgui, "fly_mission", 1, utahgui_fly_mission);
    declare_gui_action(class_utahgui, "set_lesson", 2, set_lesson);
    declare_gui_action(class_utahgui, "set_flight", 2, set_flight);
    declare_gui_action(class_utahgui, "GUI_enter", 1, utahgui_enter);
    return 1;
}

