// scenerydemo [--size WxH] <data directory> <output directory>
// The training area's world "mission/utah/DA2.dat" on the demo terrain at
// 21:00, through the software renderer, headless. It scripts the scene and
// writes PCX grabs with a line of report each:
//   scenery_lights.pcx  the runway lights, the road and the clearing under
//                       the city glow, from above the base;
//   scenery_fires.pcx   five fires along the road and a flash, after hits on
//                       the road pieces have split them;
//   scenery_debris.pcx  a burst of debris settled into wrecks, the wreck
//                       that fell from 300 m, a flame sprite on a rock and
//                       the windmills turning;
//   scenery_city.pcx    the camera 900 m away: the city glow has followed it
//                       to the edge of its range;
//   cultural_*.pcx, rearm_*.pcx, explosion_*.pcx  the radar destroyed, a
//                       rearm site shot up and explosions playing their
//                       atlases, by day (tools/scenerydemo/cultural_scenes.h).
// With --ghost-owner <letters file> it flies a helicopter in a turn over the
// base instead, writing the ghost letters by frame (ghost_owner.pcx); with
// --ghost-mirror <letters file> it feeds them to ghosts at the same frames
// (ghost_mirror.pcx) and reports the owner-to-ghost distances. With
// --scene radar|rearm as well, the owner destroys the radar or breaks the
// rearm site instead and both runs grab ghost_<scene>_<owner|mirror>_<k>.pcx.
// The helicopter of the world file stands in as a plain moving object.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/image.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/graphics_setup.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/scene/view_window.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "platform/display.h"
#include "platform/window.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/user_config.h"
#include "sim/environment/horizon.h"
#include "sim/environment/moon.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/time_of_day.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/anim2d.h"
#include "sim/objects/animate.h"
#include "sim/objects/wrecks.h"
#include "sim/objects/emitters.h"
#include "sim/scenery/animcult.h"
#include "sim/scenery/cluster.h"
#include "sim/scenery/rearm_site.h"
#include "sim/scenery/roads.h"
#include "sim/scenery/scenery_lights.h"
#include "sim/scenery/wrecks.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/ground_textures.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/conflag.h"
#include "sim/weapons/explode.h"
#include "sim/weapons/shatter.h"
#include "sim/weapons/vk_light.h"
#include "tools/scenerydemo/ghost_replay.h"
#include "tools/scenerydemo/cultural_scenes.h"

namespace {

constexpr int32_t METRE = 1024;
constexpr int32_t HOUR = 360000;
constexpr int AREA_UTAH = 4;
constexpr int32_t FRAME_CS = 5;

int usage(const char* why) {
    std::fprintf(stderr,
                 "scenerydemo: %s\nusage: scenerydemo [--size WxH] [--ghost-owner|--ghost-mirror <letters file> [--scene turn|radar|rearm]] "
                 "<data directory> <output directory>\n",
                 why);
    return 2;
}

intptr_t window_proc(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return plat_default_window_proc(window, message, wparam, lparam);
}

int32_t object_named(const char* name) {
    const Symbol* s = getsym(name);
    return s->value.tag == TAG_OBJECT ? static_cast<int32_t>(s->value.payload) : 0;
}

int32_t ground_at(int32_t x, int32_t z) {
    const int32_t h = get_terrain_height(x, z);
    return h == NO_HEIGHT ? 0 : h;
}

struct Camera {
    int32_t x, y, z;
    int32_t pitch, heading;
};

// One flight frame's order: the viewer, the city light, the ground, the
// world drawn, the sky and the view; then the world's update, the lights
// and the dead flushed.
void frame(const Camera& c, int32_t clock) {
    Matrix m = identity_matrix;
    matrix_from_angles(&m, {c.pitch, c.heading, 0});
    const Vector viewer{c.x, c.y, c.z};
    move_viewer(viewer, &m);
    terrain.viewer_x = c.x;
    terrain.viewer_z = c.z;
    update_sky_time_of_day(clock, 0);
    update_city_light();
    update_ground(viewer);
    draw_world_objects();
    draw_horizon();
    update_sun(viewer);
    update_moon(viewer);
    draw_view(draw_horizon_band, nullptr);
    frame_delta = FRAME_CS;
    update_world_objects();
    if (const int32_t lights = dynamic_light_manager()) send1(lights, getsym("special_update"));
    flush_world_lists();
}

// Every object of a class now alive.
std::vector<int32_t> objects_of(ClassRecord* c) {
    std::vector<int32_t> out;
    for (int32_t id = 1; id < object_table_size(); ++id) {
        const ObjectRecord* r = object_record(id);
        if (r != nullptr && r->object_class == c && (base_data(id)->flags & OBJ_DYING) == 0) out.push_back(id);
    }
    return out;
}

void report(const char* name, const Camera& c) {
    size_t runway = 0, shown = 0;
    for (int32_t id : objects_of(class_runway_lights))
        for (const runway_el& el : *runway_lights_data(id)->lights) {
            ++runway;
            shown += el.instance != nullptr ? 1 : 0;
        }
    size_t drawn = 0;
    for (ClassRecord* k : {class_road, class_clearing, class_target})
        for (int32_t id : objects_of(k)) drawn += world_data(id)->instance != nullptr ? 1 : 0;
    std::printf("%s: %zu road pieces, clearings and targets drawn; first road at y %d m, ground %d m\n", name, drawn,
                objects_of(class_road).empty() ? 0 : world_data(objects_of(class_road)[0])->base.y / METRE,
                objects_of(class_road).empty() ? 0 : ground_at(world_data(objects_of(class_road)[0])->base.x,
                                                                 world_data(objects_of(class_road)[0])->base.z) / METRE);
    const VkLightLists* lists = light_manager_lists();
    std::printf("%s: camera %d m up at (%d, %d) m; view lights %d; city light %s at (%d, %d, %d) m; "
                "runway lights %zu, %zu shown; road pieces %zu, waypoints %zu; fires %zu, lights bound %zu, "
                "waiting %zu, flashes %zu; debris %zu, wrecks %zu, falling %zu, windmills %zu, sprites %zu\n",
                name, c.y / METRE, c.x / METRE, c.z / METRE, light_count(), city_light_handle() ? "on" : "off",
                city_light_zone.x / METRE, city_light_zone.y / METRE, city_light_zone.z / METRE, runway, shown,
                objects_of(class_road).size(), objects_of(class_wpt).size(), objects_of(class_conflag).size(),
                lists ? lists->active.size() : 0, lists ? lists->waiting.size() : 0,
                lists ? lists->flashes.size() : 0, objects_of(class_debris).size(), objects_of(class_dead).size(),
                objects_of(class_dieing).size(), objects_of(class_animate).size(), objects_of(class_anim2d).size());
}

// A shell that lands at (x, z) on a road piece.
void hit_road(int32_t piece, int32_t x, int32_t z) {
    const int32_t shell = new_object(class_a_world);
    BaseData* b = base_data(shell);
    b->x = x;
    b->z = z;
    b->y = ground_at(x, z);
    send4(piece, getsym("vk_hit"), shell, 100, 0);
    delete_object(shell);
}

}  // namespace

int main(int argc, char** argv) {
    int width = 640, height = 480;
    std::string data_dir, out_dir, ghost_owner, ghost_mirror, scene = "turn";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return usage("bad --size");
        } else if (a == "--ghost-owner" && i + 1 < argc) {
            ghost_owner = argv[++i];
        } else if (a == "--ghost-mirror" && i + 1 < argc) {
            ghost_mirror = argv[++i];
        } else if (a == "--scene" && i + 1 < argc) {
            scene = argv[++i];
            if (scene != "turn" && !is_ghost_scene(scene)) return usage("--scene is turn, radar or rearm");
        } else if (data_dir.empty()) {
            data_dir = a;
        } else if (out_dir.empty()) {
            out_dir = a;
        } else {
            return usage(("unknown argument " + a).c_str());
        }
    }
    if (data_dir.empty() || out_dir.empty()) return usage("give the data and output directories");
    if (width < 64 || height < 48 || width > 4096 || height > 4096) return usage("bad size");
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    std::error_code error;
    std::filesystem::create_directories(out_dir, error);
    const std::string top = std::filesystem::absolute(data_dir).lexically_normal().string() + "/";
    const std::string out = std::filesystem::absolute(out_dir).lexically_normal().string() + "/";

    block_alloc_setup();
    setup_symbols();
    setup_symbol_t();
    setup_trig_tables();
    fileio_setup();
    fileio_current_root = fileio_new_root(top.c_str(), nullptr);
    data_path = fileio_new_path("data", fileio_current_root);
    runway_path = fileio_new_path("runway", fileio_current_root);
    shatter_path = fileio_new_path("shatter", fileio_current_root);  // every object reads a shatter file
    FilePath* shapes = fileio_new_path("shapes", fileio_current_root);
    FilePath* shape_textures = fileio_new_path("shapes\\co", fileio_current_root);
    FilePath* terrain_dir = fileio_new_path("terrain\\utah", fileio_current_root);
    FilePath* mission_dir = fileio_new_path("mission\\utah", fileio_current_root);
    FilePath* output = fileio_new_path(out.c_str(), nullptr);
    anim_path = fileio_new_path("anim", fileio_current_root);
    anim2d_path = fileio_new_path("anim2d", fileio_current_root);

    const PlatWindowDesc desc = {"scenerydemo", PlatWindowStyle::main, width, height, false, true, window_proc};
    PlatWindow* window = plat_create_window(desc);
    if (!window) return usage("no window");
    plat_display_set_layout(PlatPixelLayout::rgb565);
    ScreenConfig config = {SCREEN_TYPE_SOFTWARE, width, height, 16, 0, 0, 2, 4, ""};
    if (!setup_graphics(&config)) return usage("no display");
    set_render_flag(RENDER_FLAG_PERSPECTIVE, 1);
    set_view_range(12000 * METRE);
    set_far_clip(12000 * METRE);
    set_shape_dir(shapes);
    set_shape_texture_dir(shape_textures);
    set_terrain_path(terrain_dir);
    setup_terrain();
    set_ground_enabled(1);
    set_terrain_levels(12, 12, 12, 12, 1);
    set_ground_texture_path(terrain_dir);
    set_ground_texture_tiling(1, 1024, 1024, 512, 512);
    set_ground_texture_count_base(10);
    build_random_table();
    read_sky_params("skytex.dat", data_path);
    read_sky_colours("gamecol.dat", data_path);
    const int32_t clock = 21 * HOUR;
    mission_weather = WEATHER_CLEAR;
    vk_setup_sky(AREA_UTAH, clock);
    tod.last_sky_minute = INT32_MIN;
    update_sky_time_of_day(clock, 0);
    init_lighting();

    // The world's classes: the game bases, the scenery, fires and lights;
    // the helicopter stands in as a plain moving object.
    setup_objects();
    setup_world();
    init_a_world_class();
    init_a_mobile_class();
    init_object_sounds();
    derive_class(class_a_mobile, "Vortak");
    init_cluster_class();
    for (auto init : {init_minimal_class, init_groundob_class, init_wpt_class, init_road_class, init_target_class,
                      init_colt_class, init_citylite_class, init_runway_lights_class, init_clearing_class,
                      init_conflag_class, init_vk_light_class, init_Explode_class, init_anim2d_class,
                      init_animate_class, init_dead_class, init_rock_class, init_dieing_class, init_debris_class,
                      init_animcult_class, init_rearm_site_class})
        init();
    render_switches.runway_lights = 1;  // off on the software renderer; the demo shows them
    render_switches.city_lights = 1;
    render_switches.dynamic_lights = 5;
    create_light_manager();

    const int32_t S = terrain.spacing;
    (void)S;
    const int32_t base_x = 6000 * METRE, base_z = 16500 * METRE;
    terrain.viewer_x = base_x;
    terrain.viewer_z = base_z;
    page_terrain_tiles();
    setup_ground_textures(Vector{base_x, 0, base_z});
    load_worldfile(mission_dir, "DA2.dat", nullptr);
    // Pieces of road and the target stand on the ground here (the world file
    // gives them no height).
    for (ClassRecord* c : {class_road, class_target, class_rock, class_animate}) {
        for (int32_t id : objects_of(c)) {
            WorldData* w = world_data(id);
            w->base.y = ground_at(w->base.x, w->base.z);
        }
    }

    const auto tidy_up = [&] {
        kill_all_objects();
        if (const int32_t lights = dynamic_light_manager()) delete_object(lights);
        clear_lights();
        free_terrain();
        free_moon(1);
        free_sun(1);
        free_sky(1);
        clear_view();
        tidyup_graphics();
        plat_destroy_window(window);
        fileio_tidyup();
    };
    if (!ghost_owner.empty() || !ghost_mirror.empty()) {
        const ReplayFrame draw = [&](int32_t x, int32_t y, int32_t z, int32_t pitch, int32_t heading) {
            frame(Camera{x, y, z, pitch, heading}, 12 * HOUR);  // by day
        };
        const ReplayGrab grab = [&](const char* name) {
            save_screen_pcx(output, name);
            show_frame();
        };
        int result = 0;
        if (scene == "turn")
            result = ghost_owner.empty() ? run_ghost_mirror(ghost_mirror, draw, grab)
                                         : run_ghost_owner(ghost_owner, draw, grab);
        else
            result = ghost_owner.empty() ? run_scene_mirror(scene, ghost_mirror, draw, grab)
                                         : run_scene_owner(scene, ghost_owner, draw, grab);
        tidy_up();
        return result;
    }

    Camera above{base_x - 40 * METRE, 0, base_z - 120 * METRE, -0x0A00, 0};
    above.y = ground_at(above.x, above.z) + 50 * METRE;
    for (int k = 0; k < 10; ++k) frame(above, clock);
    save_screen_pcx(output, "scenery_lights.pcx");
    show_frame();
    report("scenery_lights.pcx", above);

    // Road hits split the pieces; five fires burn along the road and a flash goes off.
    const std::vector<int32_t> pieces = objects_of(class_road);
    for (size_t k = 0; k < pieces.size(); ++k) {
        const WorldData* w = world_data(pieces[k]);
        hit_road(pieces[k], w->base.x, w->base.z + (k % 2 == 0 ? 5 : -5) * METRE);
    }
    for (int k = 0; k < 5; ++k) {
        const int32_t spot = new_object(class_a_world);
        BaseData* b = base_data(spot);
        b->x = base_x + (k % 2 == 0 ? -30 : 30) * METRE;
        b->z = base_z + (k * 90 - 20) * METRE;
        b->y = ground_at(b->x, b->z);
        new_conflag(spot, 6 * METRE, 3000, 10 + k * 10, 1);
        delete_object(spot);
    }
    add_flash_light(Vector{base_x, ground_at(base_x, base_z + 200 * METRE) + 20 * METRE, base_z + 200 * METRE}, 11);
    for (int k = 0; k < 10; ++k) frame(above, clock);
    save_screen_pcx(output, "scenery_fires.pcx");
    show_frame();
    report("scenery_fires.pcx", above);

    // A burst of debris from the road's far end settles into wrecks, the
    // falling wreck reaches the ground, and a flame sprite burns on a rock.
    for (int k = 0; k < 8; ++k) {
        const int32_t at[3] = {base_x + 10 * METRE, ground_at(base_x + 10 * METRE, base_z + 380 * METRE) + 2 * METRE,
                               base_z + 380 * METRE};
        const int32_t velocity[3] = {(k % 4 - 2) * 40, 150 + k * 15, (k / 4 * 2 - 1) * 50};  // units a cs
        const int32_t spin[3] = {300 + k * 40, 200, -150};
        new_debris(k % 2 == 0 ? "debris1.fsd" : "rotshat.fsd", at, nullptr, velocity, spin, 0, 0, 0, 0);
    }
    Camera side{base_x - 120 * METRE, 0, base_z + 300 * METRE, -0x0600, -0x3000};
    side.y = ground_at(side.x, side.z) + 40 * METRE;
    for (int k = 0; k < 290; ++k) frame(side, clock);
    set_shape_texture_dir(shapes);  // the flame atlas lies among the shapes
    if (const int32_t rock = object_named("rock_1")) new_anim2d(rock, "flame.a2d");
    for (int k = 0; k < 4; ++k) frame(side, clock);
    save_screen_pcx(output, "scenery_debris.pcx");
    show_frame();
    report("scenery_debris.pcx", side);

    // Away from the city: its glow waits on the edge of its range.
    Camera away{base_x + 900 * METRE, 0, base_z + 200 * METRE, -0x0500, 0x4000};
    away.y = ground_at(away.x, away.z) + 80 * METRE;
    for (int k = 0; k < 4; ++k) frame(away, clock);
    save_screen_pcx(output, "scenery_city.pcx");
    show_frame();
    report("scenery_city.pcx", away);

    // The destructible scenery, by day.
    cultural_scenes(output, [](const SceneCamera& c) { frame(Camera{c.x, c.y, c.z, c.pitch, c.heading}, 12 * HOUR); });

    tidy_up();
    return 0;
}
