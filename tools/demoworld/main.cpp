// demoworld [--frames N] [--size WxH] [--world NAME] <data directory> <output directory>
// Loads the world file NAME (default demo.wld) of the data directory with
// the shapes of its shapes/ directory, attaches its objects and, on a 5-6-5
// and on a 5-5-5 display (L = 565, 555), writes:
//   flyL_<i>.pcx     the flight past every crate, i = 0 .. N - 1 (default 24)
//   killLb.pcx       the last view before the kill
//   killLd.pcx       the frame during which one object is killed: still there
//   killLa.pcx       the next frame: gone
//   savedL.wld       the world saved after the kill
//   reloadL.pcx      the same frame drawn from the saved file, reloaded
// It fails when a crate kept one detail level for the whole flight, when
// the killed object left before its frame ended or outlived it, or when a
// file could not be written or read.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/image.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/scene/graphics_setup.h"
#include "dunmoss/world/worldfile.h"
#include "tools/demokit/demo_host.h"
#include "tools/demoworld/world_scene.h"
#include "tools/worldkit/demo_classes.h"

void register_program_drivers() {
    soft_register_driver();
}

namespace {

using demokit::Layout;

int usage(const char* why) {
    std::fprintf(stderr,
                 "demoworld: %s\nusage: demoworld [--frames N] [--size WxH] [--world NAME] "
                 "<data directory> <output directory>\n",
                 why);
    return 2;
}

struct Paths {
    FilePath* data;
    FilePath* shapes;
    FilePath* output;
};

// Loads a world file and attaches what it made (objects that joined the
// world as they were read stay as they are); the number attached.
int load_and_attach(const FilePath* path, const char* name) {
    List* loaded = list_new();
    load_worldfile(path, name, loaded);
    for (const ListNode* n = loaded->next; n != loaded; n = n->next) attach_object(static_cast<int32_t>(n->item));
    list_free(loaded);
    return list_count(world_list());
}

Vector position_of(int32_t id) {
    const WorldData* d = world_data(id);
    return {d->base.x, d->base.y, d->base.z};
}

void grab(const Paths& paths, const std::string& name) {
    save_screen_pcx(paths.output, name.c_str());
    show_frame();
}

// The flight: every crate must be drawn at two detail levels at least.
bool fly(const Paths& paths, const Layout& layout, int frames) {
    const std::vector<int32_t> crates = demoworld::objects_of(get_shape("crate.fsd"));
    std::vector<Vector> places;
    for (int32_t id : crates) places.push_back(position_of(id));
    const std::vector<Vector> route = demoworld::flight_waypoints(places, 150 * demoworld::METRE);
    std::map<int32_t, std::set<const ShapeLOD*>> levels;
    for (int i = 0; i < frames; ++i) {
        demoworld::place_viewer_on_flight(route, i, frames);
        demoworld::draw_world_frame();
        for (int32_t id : crates) {
            const ViewElement* e = world_data(id)->instance;
            if (e != nullptr) levels[id].insert(e->source);
        }
        char name[64];
        std::snprintf(name, sizeof name, "fly%s_%02d.pcx", layout.name, i);
        grab(paths, name);
    }
    bool every = !crates.empty();
    for (int32_t id : crates) {
        std::printf("crate %d: %zu detail levels\n", id, levels[id].size());
        every = every && levels[id].size() >= 2;
    }
    if (!every) std::fprintf(stderr, "demoworld: a crate kept one detail level (or there is none)\n");
    return every;
}

// The viewer 14 m before the object, looking at it.
void face(int32_t id) {
    const Vector p = position_of(id);
    Matrix m = identity_matrix;
    matrix_from_angles(&m, {600, 0, 0});
    move_viewer({p.x, demoworld::EYE_HEIGHT + 2 * demoworld::METRE, p.z - 14 * demoworld::METRE}, &m);
}

// Kills one object during a frame: drawn in that frame,
// deleted when the frame's passes are over, absent from the next.
bool kill_one(const Paths& paths, const Layout& layout, int32_t victim) {
    const std::string l = layout.name;
    face(victim);
    demoworld::draw_world_frame();
    grab(paths, "kill" + l + "b.pcx");

    update_world_objects();
    kill_object(victim);
    demoworld::draw_world_frame();
    const bool drawn_while_dying = world_data(victim) != nullptr && world_data(victim)->instance != nullptr;
    grab(paths, "kill" + l + "d.pcx");
    flush_world_lists();
    const bool gone = object_record(victim) == nullptr;

    demoworld::draw_world_frame();
    grab(paths, "kill" + l + "a.pcx");
    std::printf("object %d: drawn while dying %d, gone after its frame %d\n", victim, drawn_while_dying, gone);
    return drawn_while_dying && gone;
}

// The sign when the world has one, else the last attached object with a
// shape; 0 when none has.
int32_t pick_victim() {
    const std::vector<int32_t> signs = demoworld::objects_of(get_shape("sign.fsd"));
    if (!signs.empty()) return signs.front();
    int32_t last = 0;
    const List* list = world_list();
    for (const ListNode* n = list->next; n != list; n = n->next) {
        const auto id = static_cast<int32_t>(n->item);
        if (world_data(id) != nullptr && world_data(id)->shape != nullptr) last = id;
    }
    return last;
}

// One layout's run; false on any failure.
bool run_layout(const demokit::Options& o, const Paths& paths, const Layout& layout) {
    // Smoothing allowed (filter 2), mip-maps by distance (4).
    ScreenConfig config = {SCREEN_TYPE_SOFTWARE, o.width, o.height, 16, 0, 0, 2, 4, ""};
    if (!setup_graphics(&config)) return false;
    set_render_flag(RENDER_FLAG_PERSPECTIVE, 0);
    demoworld::set_up_world_engine(worldkit::make_demo_classes);
    const std::string& world = o.named.at("world");
    const int attached = load_and_attach(paths.data, world.c_str());
    std::printf("%s: %d objects attached\n", world.c_str(), attached);

    bool ok = attached > 0 && fly(paths, layout, o.frames);
    const int32_t victim = pick_victim();
    ok = ok && kill_one(paths, layout, victim);

    const std::string saved = std::string("saved") + layout.name + ".wld";
    save_worldfile(paths.output, saved.c_str(), nullptr);
    kill_all_objects();
    const int reloaded = load_and_attach(paths.output, saved.c_str());
    std::printf("%s: %d objects attached again\n", saved.c_str(), reloaded);
    ok = ok && reloaded == attached - 1;
    demoworld::draw_world_frame();
    grab(paths, std::string("reload") + layout.name + ".pcx");

    kill_all_objects();
    clear_view();
    tidyup_graphics();
    // The graphics tidy-up freed the textures: the next layout reads afresh.
    release_shapes();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    demokit::Options o;
    o.frames = 24;
    o.named["world"] = "demo.wld";
    const std::string error = demokit::parse_options(argc, argv, o);
    if (!error.empty()) return usage(error.c_str());
    if (o.positional.size() != 2 || o.frames < 2) return usage("bad arguments");

    demokit::start_engine();
    const std::string data = std::filesystem::absolute(o.positional[0]).string() + "/";
    Paths paths{fileio_new_path(data.c_str(), nullptr), demoworld::use_shape_directory(data + "shapes/"),
                demokit::directory_path(o.positional[1])};
    if (!paths.data || !paths.shapes || !paths.output) return usage("cannot use the directories");
    const int status = demokit::run_both_layouts("demoworld", o.width, o.height,
                                                 [&](const Layout& layout) { return run_layout(o, paths, layout); });
    for (FilePath* p : {paths.data, paths.shapes, paths.output}) fileio_free_path(p);
    fileio_tidyup();
    return status;
}
