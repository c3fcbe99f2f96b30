// demosky [--frames N] [--size WxH] [--data DIR] <output directory>
// Writes sky565_<i>.pcx and sky555_<i>.pcx, i = 0 .. N - 1 (default 8
// frames at 640 x 480, 0.4 s of game time apart), and reports on standard
// output, frame by frame, what the ray from the screen centre hits and the
// state of the sky.
#include <cstdio>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/draw2d.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/image.h"
#include "dunmoss/maths/sun.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/graphics_setup.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/ray.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view_draw.h"
#include "tools/demokit/demo_host.h"
#include "tools/demosky/sky_scene.h"

// Flies one short camera path on a 5-6-5 and then a 5-5-5 display, saving each picture and
// printing what the centre ray hits and how the sky stands. main turns the arguments into path
// objects and hands draw_frames to the shared layout loop, which calls it once per display. That
// call sets graphics up, builds its own Scene, then lets draw_one pose, update and draw each
// frame. Horizon, sky, sun and ground state live in the engine, outside the Scene, so draw_frames
// sets their starting values before its first frame.
void register_program_drivers() { soft_register_driver(); }

namespace {

using namespace demosky;

constexpr int32_t FRAME_MS = 400;
// Enough for the poses 7 m from the crate; from those 100 m up or higher, neither the crate nor
// the floor is within reach.
constexpr int32_t RAY_LENGTH = 60 * METRE;

int usage(const char* why) {
    std::fprintf(stderr, "demosky: %s\nusage: demosky [--frames N] [--size WxH] [--data DIR] <output directory>\n",
                 why);
    return 2;
}

struct Paths {
    FilePath* output;
    FilePath* shapes;
    FilePath* sky;
};

// A clear afternoon: blue sky over a pale horizon and green ground, with a
// light haze.
void set_clear_sky() {
    horizon_state.colours = {0xFF96C8EBu, 0xFFDCDCD2u, 0xFF508C50u};
    horizon_state.flags = HORIZON_NO_GROUND | HORIZON_FOLLOW_TERRAIN | HORIZON_ABOVE_CLOUD;
    build_horizon_colour_table();
    // The fog has the horizon's colour, so distant ground fades into the horizon.
    set_fog(SKY_FOG_KIND, 0xFFDCDCD2u, 200 * METRE, 900 * METRE, 0);
    set_sun_colour(0xFFFFFFFFu);
}

// Called at setup, and again when a frame finds the ground enabled and a rebuild requested.
// Clearing the request keeps the next frame from appending another floor.
void show_floor(Scene& s) {
    ViewElement* floor = new_polygon_group(&s.floor_geometry, {0, 0, 0}, nullptr, 0, 0);
    if (floor != nullptr) list_append(reinterpret_cast<ListItem>(floor), ground_elements());
    ground_rebuild_requested = 0;
}

// The ray along the viewer's forward axis; a red ring at the screen centre
// when it hits the crate, a grey cross otherwise.
void pick_from_centre(const Scene& s, int frame, int width, int height) {
    const Matrix& m = view_state.viewer_matrix;
    const Vector forward = {m.m[6], m.m[7], m.m[8]};
    Vector hit{};
    const ViewElement* e = ray_test_view(view_state.viewer_position, forward, RAY_LENGTH, hit, nullptr);
    // The null test keeps a miss from counting as a hit while the crate has no element.
    const bool crate = e != nullptr && e == s.crate_element;
    std::printf("frame %d: the ray from the screen centre hits %s at (%d, %d, %d)\n", frame,
                crate ? "the crate" : e != nullptr ? "something" : "nothing", hit.x, hit.y, hit.z);
    const int cx = width / 2, cy = height / 2;
    const sColour red = {30, 30, 240, 255}, grey = {160, 160, 160, 255};
    const sColour* c = crate ? &red : &grey;
    if (crate) {
        draw_circle(cx, cy, 6, c);
        draw_circle(cx, cy, 7, c);
    }
    // The cross is drawn in either case, in red through the ring on a hit.
    draw_line(cx - 10, cy, cx + 10, cy, c);
    draw_line(cx, cy - 10, cx, cy + 10, c);
}

void report_sky(int frame, const Frame& f) {
    const char* where = f.y < CLOUD_BOTTOM ? "below the cloud" : f.y < CLOUD_TOP ? "inside the cloud" : "above the cloud";
    std::printf("frame %d: viewer %d m up %s, %s, ground %s, sun %s\n", frame, f.y / METRE, where,
                sky_state.blending ? "colours blended" : "clear colours",
                ground_enabled() ? "on" : "off",
                sun_disc.instance == nullptr || (sun_disc.instance->flags & ELEMENT_HIDDEN) ? "hidden"
                                                                                           : "shown");
}

void draw_one(Scene& s, const Frame& f, int i, int width, int height) {
    frame_ms = FRAME_MS;
    Matrix m = looking(f.look_up);
    const Vector viewer = {0, f.y, f.z};
    move_viewer(viewer, &m);
    set_sun_direction(f.sun_pitch, 0);
    set_animation_time(s.animation, f.animation_time);
    // The first frame passes a null element and keeps the one returned, which later frames hand in
    // again. The animation moves the points of that element, so its update has to come second.
    s.crate_element = update_shape_instance_own_points(&s.crate, {0, 0, 0}, nullptr, s.crate_element);
    update_animation_points(s.animation, s.crate_element);
    // Runs after move_viewer, with the same position, and before the floor and background are
    // chosen, so a rebuild request or a blended sky colour takes effect in this frame.
    update_sky(viewer);
    update_sun(viewer);
    if (ground_enabled() && ground_rebuild_requested) show_floor(s);
    const sColour background = sky_unpack(horizon_state.colours[0]);
    set_view_background(1, &background);
    draw_view(nullptr, nullptr);
    pick_from_centre(s, i, width, height);
    report_sky(i, f);
}

bool draw_frames(const demokit::Layout& layout, int width, int height, int count, const Paths& paths) {
    ScreenConfig config = {SCREEN_TYPE_SOFTWARE, width, height, 16, 0, 0, 2, 4, ""};
    if (!setup_graphics(&config)) return false;
    set_render_flag(RENDER_FLAG_PERSPECTIVE, 0);
    set_clear_sky();
    set_shape_dir(paths.shapes);
    set_ground_texture_path(paths.sky);

    // Each layout needs a Scene of its own, because tidyup_graphics frees the textures that the
    // last one points to.
    Scene scene;
    build_crate(scene);
    build_floor(scene);
    scene.animation = load_shape_animation(&scene.crate, "crate.fkf");
    if (scene.animation == nullptr) {
        std::fprintf(stderr, "demosky: no crate.fkf in the shapes directory\n");
        return false;
    }
    show_floor(scene);
    // The drift outlasts a layout's run; zeroing it starts both runs from the same cloud position.
    sky_state.drift_offset_x = sky_state.drift_offset_z = 0;
    load_skytop_texture("skytop.sur");
    setup_sky(CLOUD_BOTTOM, CLOUD_TOP, SKY_TILE, SKY_TILES, SKY_REPEAT, "cloud.sur", 100, 0);
    setup_sun(SUN_SIZE, SUN_DISTANCE, "sun.sur");
    enable_sun(1);

    const std::vector<Frame> frames = frames_of(count);
    for (int i = 0; i < count; ++i) {
        draw_one(scene, frames[static_cast<size_t>(i)], i, width, height);
        const std::string name = std::string("sky") + layout.name + "_" + std::to_string(i) + ".pcx";
        save_screen_pcx(paths.output, name.c_str());
        show_frame();
    }
    free_sun(1);
    free_sky(1);
    free_animation(scene.animation);
    clear_view();
    // The ground list outlives this call, but its floor elements were made from geometry inside
    // the local scene, so they must be out of the list before scene goes.
    List* ground = ground_elements();
    while (list_count(ground) > 0) list_pop_first(ground);
    // The last poses may leave the ground switched off; the next layout has to start with it on.
    set_ground_enabled(1);
    tidyup_graphics();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    demokit::Options o;
    o.frames = 8;
    // parse_options accepts --data only because the name is already in this map. The frame count
    // needs its default too, since 0 is refused.
    o.named["data"] = "data";
    const std::string error = demokit::parse_options(argc, argv, o);
    if (!error.empty()) return usage(error.c_str());
    if (o.positional.size() != 1) return usage("give one output directory");
    if (o.frames > 64) return usage("bad frame count or size");

    demokit::start_engine();
    const std::string data = o.named["data"];
    // directory_path needs the file layer that start_engine sets up. It also creates missing
    // directories, so a mistyped --data passes the check below and shows up later, when crate.fkf
    // cannot be loaded.
    const Paths paths = {demokit::directory_path(o.positional[0]), demokit::directory_path(data + "/shapes"),
                         demokit::directory_path(data + "/sky")};
    if (!paths.output || !paths.shapes || !paths.sky) return usage("cannot use the directories");
    const int status = demokit::run_both_layouts("demosky", o.width, o.height, [&](const demokit::Layout& layout) {
        return draw_frames(layout, o.width, o.height, o.frames, paths);
    });
    for (FilePath* p : {paths.output, paths.shapes, paths.sky}) fileio_free_path(p);
    fileio_tidyup();
    return status;
}
