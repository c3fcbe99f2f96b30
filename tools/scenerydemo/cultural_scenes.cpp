// The destructible scenery's scenes: the radar "radar_1" of the training
// world is destroyed (the "DYING" animation folds its mast over, self-lit,
// then it explodes into a wreck and burns) and the friendly rearm site
// "pad_friendly" is shot up into its broken shape.
#include "tools/scenerydemo/cultural_scenes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dunmoss/image/image.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/scenery/animcult.h"
#include "sim/scenery/rearm_site.h"
#include "sim/scenery/wrecks.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/conflag.h"
#include "sim/weapons/explode.h"
#include "sim/weapons/explosion.h"
#include "sim/weapons/vk_light.h"

namespace {

// Stages three destruction scenes in the loaded world, photographs them and prints the measured
// state beside the pictures. Each scene finds an object by its world name, sets it on the ground,
// fixes a camera, steps the world through the caller's frame function, then grabs the screen and
// reports. Damage goes out as a "vk_hit" message and is given further frames to unfold. The scenes
// share one world and run in sequence, so a later one meets what an earlier one left. A scene
// whose object is absent returns without a picture or a report.
constexpr int32_t METRE = 1024;
// Only turns frame counts into times for the report, so it has to match the step that the caller's
// frame function takes.
constexpr int32_t FRAME_CS = 5;

// Gives 0 when the symbol holds something other than an object; the scenes take that as "not in
// this world".
int32_t named(const char* name) {
    const Symbol* s = getsym(name);
    return s->value.tag == TAG_OBJECT ? static_cast<int32_t>(s->value.payload) : 0;
}

// NO_HEIGHT becomes 0 here, so the marker value never ends up in a position.
int32_t ground(int32_t x, int32_t z) {
    const int32_t h = get_terrain_height(x, z);
    return h == NO_HEIGHT ? 0 : h;
}

// The object stands on the ground; the camera looks at it from (dx, up, dz)
// metres away.
SceneCamera facing(int32_t id, int32_t dx, int32_t up, int32_t dz, int32_t pitch) {
    // The viewer is moved to the object and the tiles are paged before ground() is asked, so the
    // heights of object and camera come from terrain around this scene.
    BaseData* b = base_data(id);
    terrain.viewer_x = b->x;
    terrain.viewer_z = b->z;
    page_terrain_tiles();
    b->y = ground(b->x, b->z);
    // Heading 0 looks along +z; a positive heading turns toward -x.
    const auto heading = static_cast<int32_t>(std::atan2(-dx, -dz) * 32768.0 / 3.141592653589793);
    // The camera's height counts from the ground under the camera, not under the object. With dx =
    // 0 and dz = -120 the heading comes out as 0, along +z.
    SceneCamera c{b->x + dx * METRE, 0, b->z + dz * METRE, pitch, heading};
    c.y = ground(c.x, c.z) + up * METRE;
    return c;
}

// Ids start at 1 because 0 means no object. Empty slots and objects marked OBJ_DYING are passed
// over, and the class must be exactly c.
int count_of(ClassRecord* c) {
    int n = 0;
    for (int32_t id = 1; id < object_table_size(); ++id) {
        const ObjectRecord* r = object_record(id);
        if (r != nullptr && r->object_class == c && (base_data(id)->flags & OBJ_DYING) == 0) ++n;
    }
    return n;
}

// Accepts an id whose record has gone, which the radar's last report relies on.
const char* class_of(int32_t id) {
    const ObjectRecord* r = object_record(id);
    return r != nullptr && r->object_class != nullptr ? r->object_class->name : "(gone)";
}

void grab(FilePath* output, const char* name) {
    save_screen_pcx(output, name);
    show_frame();
}

void radar_scenes(FilePath* output, SceneFrame frame) {
    const int32_t radar = named("radar_1");
    if (radar == 0) return;
    // The negative pitch looks down: 0x0A00 of 0x10000 to the turn is about 14 degrees.
    const SceneCamera camera = facing(radar, 0, 40, -120, -0x0A00);
    for (int k = 0; k < 20; ++k) frame(camera);
    grab(output, "cultural_radar.pcx");
    WorldData* w = world_data(radar);
    std::printf("cultural_radar.pcx: radar %s, strength %d, at (%d, %d, %d) m, %s; camera at (%d, %d, %d) m\n",
                class_of(radar), object_strength(*w), w->base.x / METRE, w->base.y / METRE, w->base.z / METRE,
                w->instance != nullptr ? "drawn" : "not drawn", camera.x / METRE, camera.y / METRE, camera.z / METRE);
    // The report after these 40 frames (2 s) reads the radar's world data and current animation
    // directly, so the radar must still exist then, in mid-animation.
    send4(radar, getsym("vk_hit"), 0, 1000, 1);
    for (int k = 0; k < 40; ++k) frame(camera);
    grab(output, "cultural_radar_dying.pcx");
    std::printf("cultural_radar_dying.pcx: radar %s, self-lit %d, animation %s\n", class_of(radar),
                (world_data(radar)->render_flags & RENDER_SELF_LIT) != 0 ? 1 : 0,
                animcult_data(radar)->animate.current->link->name.c_str());
    // Starts at 40 to include the frames already run since the hit. The loop ends when the radar's
    // record disappears; the limit of 400 frames (20 s) ends it if that never happens.
    int frames = 40;
    while (object_record(radar) != nullptr && frames < 400) frame(camera), ++frames;
    for (int k = 0; k < 40; ++k) frame(camera);  // its explosion played out (16 cells of 100 ms)
    grab(output, "cultural_radar_wreck.pcx");
    std::printf("cultural_radar_wreck.pcx: radar %s after %d cs, wrecks %d, fires %d\n", class_of(radar),
                frames * FRAME_CS, count_of(class_dead), count_of(class_conflag));
}

void rearm_scenes(FilePath* output, SceneFrame frame) {
    const int32_t pad = named("pad_friendly");
    if (pad == 0) return;
    const SceneCamera camera = facing(pad, 0, 40, -110, -0x0C00);
    for (int k = 0; k < 40; ++k) frame(camera);
    grab(output, "rearm_ready.pcx");
    const BaseData* b = base_data(pad);
    std::printf("rearm_ready.pcx: site mode %d, shape %s, at (%d, %d, %d) m; camera at (%d, %d, %d) m, heading %d\n",
                rearm_site_data(pad)->mode, world_data(pad)->shape->name, b->x / METRE, b->y / METRE, b->z / METRE,
                camera.x / METRE, camera.y / METRE, camera.z / METRE, camera.heading);
    send4(pad, getsym("vk_hit"), 0, 1000, 1);
    // Five frames are 25 cs after the hit. Unlike the radar, the site is expected to stay in the
    // table, since its mode and shape are read next.
    for (int k = 0; k < 5; ++k) frame(camera);
    grab(output, "rearm_broken.pcx");
    std::printf("rearm_broken.pcx: site mode %d, shape %s\n", rearm_site_data(pad)->mode, world_data(pad)->shape->name);
}

// A large explosion (fireball), a ground burst (dust plume) and a chaff
// cloud 60 m ahead of the camera, grabbed early and late in their 16 atlas
// cells.
void explosion_scenes(FilePath* output, SceneFrame frame) {
    const int32_t pad = named("pad_friendly");
    if (pad == 0) return;
    const SceneCamera camera = facing(pad, 0, 12, -140, -0x0300);
    frame(camera);
    const BaseData* b = base_data(pad);
    const int32_t kinds[] = {EXPLOSION_LARGE, EXPLOSION_GROUND, EXPLOSION_CHAFF};
    int32_t ids[3] = {};
    for (int k = 0; k < 3; ++k) {
        // k = 0, 1, 2 gives x offsets of -30, 0 and 30 m. The row lies 60 m from the pad on the
        // camera's side, so 80 m in front of the camera.
        const int32_t x = b->x + (k - 1) * 30 * METRE, z = b->z - 60 * METRE;
        const int32_t at[3] = {x, ground(x, z) + (k == 1 ? 5 : 14) * METRE, z};
        const float size = 1.0f;
        ids[k] = new_explosion(at, nullptr, &size, kinds[k], 10, 0);  // 100 ms a cell
    }
    const char* names[] = {"explosion_early.pcx", "explosion_late.pcx"};
    const int frames[] = {4, 16};  // 5 cs each: cells 2 and 10
    for (int g = 0; g < 2; ++g) {
        // The second count adds to the first: 4 frames make 20 cs, cell 2, and 16 more make 100
        // cs, cell 10.
        for (int k = 0; k < frames[g]; ++k) frame(camera);
        grab(output, names[g]);
        int shown = 0, cell = -1;
        for (const int32_t id : ids) {
            // An explosion without data is skipped, so the cell printed is that of the last one
            // still present, or -1 if none is. The max keeps a frame time of 0 from dividing.
            if (const ExplodeData* e = explode_data(id)) {
                shown += world_data(id)->instance != nullptr ? 1 : 0;
                cell = e->elapsed / std::max(e->frame_time, 1);
            }
        }
        std::printf("%s: explosions made %d, drawn %d, atlas cell %d\n", names[g],
                    (ids[0] != 0) + (ids[1] != 0) + (ids[2] != 0), shown, cell);
    }
}

}  // namespace

// count_of() searches the whole object table, so running the radar first keeps the later scenes
// out of its wreck and fire counts.
void cultural_scenes(FilePath* output, SceneFrame frame) {
    radar_scenes(output, frame);
    rearm_scenes(output, frame);
    explosion_scenes(output, frame);
}
