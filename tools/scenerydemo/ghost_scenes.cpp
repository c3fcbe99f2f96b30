// The ghost replay's scenery scenes: the radar "radar_1" destroyed and the
// rearm site "pad_friendly" broken on the owner, the letters replaying them
// on the mirror, one fixed camera for both.
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/mode_state.h"
#include "sim/network/letter_receivers.h"
#include "sim/network/net_record.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/animate.h"
#include "sim/objects/ghosts.h"
#include "sim/scenery/animcult.h"
#include "sim/scenery/rearm_site.h"
#include "sim/scenery/wrecks.h"
#include "sim/terrain/terrain.h"
#include "tools/scenerydemo/ghost_replay.h"

namespace {

// Replays the destruction of a scenery object across two runs joined by a letters file. The owner
// run hits the object, then writes captured letters as "L frame type hex" and killed ghosts as "K
// frame id". The mirror run removes its own copy of the object, delivers those letters and kills
// at the same frames, and steps the ghosts they create. Both take a fixed camera from the object's
// place in the world file, so the grabs can be compared. They print the object's state whenever it
// changes, which gives two logs to set side by side.
constexpr int32_t METRE = 1024;
constexpr int32_t FRAME_CS = 5;
constexpr int32_t OWNER_PLAYER = 1;
constexpr int32_t MIRROR_PLAYER = 2;
// One second in. The rearm site's grabs at 10 and 40 thus show it before and after the hit; the
// radar's at 60 and 310 come 2 s and 14.5 s after it.
constexpr int HIT_FRAME = 20;

// The grab frames must be below the frame count, or the loop ends before taking them.
struct Scene {
    const char* object;  // the world file's name of the object shot
    int frames;
    int grabs[2];        // frames grabbed: "<scene>_<side>_<k>.pcx"
};

// The keys also become part of the picture names. Both runs look scenes up with at(), which throws
// for an unknown name, so is_ghost_scene() is to be asked first.
const std::map<std::string, Scene> scenes = {
    {"radar", {"radar_1", 320, {60, 310}}},
    {"rearm", {"pad_friendly", 80, {10, 40}}},
};

// 0 means that the world has no such object; both runs then stop with a message.
int32_t named(const char* name) {
    const Symbol* s = getsym(name);
    return s->value.tag == TAG_OBJECT ? static_cast<int32_t>(s->value.payload) : 0;
}

// A place without terrain height counts as 0.
int32_t ground(int32_t x, int32_t z) {
    const int32_t h = get_terrain_height(x, z);
    return h == NO_HEIGHT ? 0 : h;
}

struct Camera {
    int32_t x, y, z, pitch, heading;
};

// The object set on the ground, the camera 120 m south of it and 40 m up,
// looking north at it: the same in both runs.
Camera stand_and_face(int32_t id) {
    // Tiles around the object are paged in before the heights are read. The result is a plain
    // value, so the mirror can go on using it after deleting the object.
    BaseData* b = base_data(id);
    terrain.viewer_x = b->x;
    terrain.viewer_z = b->z;
    page_terrain_tiles();
    b->y = ground(b->x, b->z);
    Camera c{b->x, 0, b->z - 120 * METRE, -0x0A00, 0};
    c.y = ground(c.x, c.z) + 40 * METRE;
    return c;
}

// Both runs step the clock by this same amount, so a frame number in the letters file means the
// same moment in either.
void next_frame() {
    ++clock_frames;
    frame_delta = FRAME_CS;
    game_time += FRAME_CS;
}

// Unbroken hex keeps a letter to one word of its "L" line.
std::string hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

// Takes digits in pairs, so "0aff" gives 10 and 255; an empty text gives no bytes and a single
// last digit is left out.
std::vector<uint8_t> unhex(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

std::vector<int32_t> wrecks() {
    std::vector<int32_t> out;
    for (int32_t id = 1; id < object_table_size(); ++id) {
        const ObjectRecord* r = object_record(id);
        if (r != nullptr && r->object_class == class_dead && (base_data(id)->flags & OBJ_DYING) == 0)
            out.push_back(id);
    }
    return out;
}

// The tests run in this order so that the flags are read only for an id with a record. An object
// marked OBJ_DYING already counts as gone, though its record remains.
bool alive(int32_t id) {
    return id != 0 && object_record(id) != nullptr && (base_data(id)->flags & OBJ_DYING) == 0;
}

// What the scene's object shows now: "<class> <animation or mode> <shape>",
// or "gone".
std::string state_of(int32_t id) {
    // Needed before the record is used below; it also covers id 0, which the mirror passes until
    // its ghost exists.
    if (!alive(id)) return "gone";
    std::string out = object_record(id)->object_class->name;
    // The data an object has decides the middle part: an animation name, a mode number, or nothing
    // for other classes such as a wreck.
    if (const AnimcultData* a = animcult_data(id)) {
        const AnimSlot* now = a->animate.current;
        out += ' ';
        out += now != nullptr && now->link != nullptr ? now->link->name : "none";
    } else if (const RearmSiteData* r = rearm_site_data(id)) {
        out += " mode " + std::to_string(r->mode);
    }
    const WorldData* w = world_data(id);
    out += ' ';
    out += w != nullptr && w->shape != nullptr ? w->shape->name : "noshape";
    return out;
}

// For example "ghost_radar_owner_0.pcx"; k is the index of the grab, not its frame number.
std::string grab_name(const std::string& scene, const char* side, int k) {
    return "ghost_" + scene + "_" + side + "_" + std::to_string(k) + ".pcx";
}

// Network play steps a ghost with "update_ghost" instead of "update": the
// world's update pass leaves it alone.
void off_the_update_list(int32_t ghost) {
    // Clearing the flag isn't enough for an attached object, which already sits in the world
    // lists. It leaves them with true, its old setting, and joins again with false, the new one. A
    // second call finds the flag clear and does nothing.
    BaseData* b = base_data(ghost);
    if (b == nullptr || (b->flags & OBJ_WANTS_UPDATES) == 0) return;
    b->flags &= ~OBJ_WANTS_UPDATES;
    if ((b->flags & OBJ_ATTACHED) != 0) {
        leave_world_lists(ghost, true);
        join_world_lists(ghost, false);
    }
}

void draw(const ReplayFrame& frame, const Camera& c) { frame(c.x, c.y, c.z, c.pitch, c.heading); }

}  // namespace

bool is_ghost_scene(const std::string& scene) { return scenes.count(scene) != 0; }

// Checks for the object before opening the file, so a world without it leaves an earlier letters
// file untouched.
int run_scene_owner(const std::string& scene, const std::string& letters_file, const ReplayFrame& frame,
                    const ReplayGrab& grab) {
    const Scene& s = scenes.at(scene);
    const int32_t id = named(s.object);
    if (id == 0) {
        std::printf("ghost replay: the world has no %s\n", s.object);
        return 1;
    }
    std::ofstream out(letters_file);
    if (!out) {
        std::printf("ghost replay: cannot write %s\n", letters_file.c_str());
        return 1;
    }
    const Camera camera = stand_and_face(id);
    network_game_flag = 1;
    local_player_id = OWNER_PLAYER;
    net_record = NetRecord{};
    reset_ghost_timing();
    const bool rearm = scene == "rearm";
    std::string last;
    for (int f = 0; f < s.frames; ++f) {
        next_frame();
        // Cleared at the top of the frame, not after drawing, so that whatever the announcement,
        // the hit, the update or the drawing captures is written under this frame.
        net_record.captured.clear();
        net_record.killed_ghosts.clear();
        if (f == 0) send2(id, getsym("inform_new_object"), 0);
        if (f == HIT_FRAME) send4(id, getsym("vk_hit"), 0, 1000, 1);
        // Only the rearm site is offered updates from here, and only while it is alive. The
        // radar's letters have to come from its own messages and the frames drawn.
        if (rearm && alive(id)) send2(id, getsym("broadcast_ghost_update"), 0);
        draw(frame, camera);
        // Written after draw(), letters before kills; the mirror applies them in the same order
        // within a frame.
        for (const CapturedLetter& l : net_record.captured) out << "L " << f << ' ' << l.type << ' ' << hex(l.bytes) << '\n';
        for (int32_t killed : net_record.killed_ghosts) out << "K " << f << ' ' << killed << '\n';
        const std::string now = state_of(id);
        // last starts empty, so the state at frame 0 is printed too, and after that only changes.
        if (now != last) std::printf("ghost replay owner frame %d: %s %s\n", f, s.object, now.c_str());
        last = now;
        for (int k = 0; k < 2; ++k)
            if (f == s.grabs[k]) grab(grab_name(scene, "owner", k).c_str());
    }
    std::printf("ghost replay owner: %d frames, wrecks %zu\n", s.frames, wrecks().size());
    network_game_flag = 0;
    return out.good() ? 0 : 1;
}

// Needs the object in its own world as well, to work out the owner's camera. Returns 0 once a
// ghost of the object was made, whatever became of it later.
int run_scene_mirror(const std::string& scene, const std::string& letters_file, const ReplayFrame& frame,
                     const ReplayGrab& grab) {
    const Scene& s = scenes.at(scene);
    const int32_t own = named(s.object);
    std::ifstream in(letters_file);
    if (own == 0 || !in) {
        std::printf("ghost replay: cannot read %s or the world has no %s\n", letters_file.c_str(), s.object);
        return 1;
    }
    // Must come before the deletion, since it reads the object's position.
    const Camera camera = stand_and_face(own);
    // Only the owner's object shows here: the mirror's copy from the world
    // file goes.
    delete_object(own);
    // Letters with the same frame keep their file order, so a ghost's creation is handled before
    // later letters about it.
    std::multimap<int, std::pair<int32_t, std::vector<uint8_t>>> letters;
    std::multimap<int, int32_t> kills;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        int f = 0;
        words >> kind >> f;
        if (kind == "L") {
            int32_t type = 0;
            std::string bytes;
            words >> type >> bytes;
            letters.emplace(f, std::make_pair(type, unhex(bytes)));
        } else if (kind == "K") {
            int32_t id = 0;
            words >> id;
            kills.emplace(f, id);
        }
    }
    network_game_flag = 1;
    local_player_id = MIRROR_PLAYER;
    clear_remote_ids();
    register_ghost_letter_receivers();
    register_weapon_letter_receivers();
    register_scenery_letter_receivers();
    int32_t ghost = 0;
    std::string last;
    for (int f = 0; f < s.frames; ++f) {
        next_frame();
        const auto [first, end] = letters.equal_range(f);
        for (auto l = first; l != end; ++l) {
            // A result other than 0 is used as the id of the object made. The two types excluded
            // below are not handled as creations, so their result is not taken off the update
            // list.
            const int32_t made = receive_letter(l->second.second.data(), static_cast<int32_t>(l->second.second.size()));
            if (made != 0 && l->second.first != REARM_SITE_UPDATE_LETTER && l->second.first != OBJECT_MESSAGE_LETTER)
                off_the_update_list(made);
            // The first ghost of the scene's object is followed to the end. When it dies its state
            // reads "gone"; the wreck is a separate ghost, reported by the line below.
            if (ghost == 0 && made != 0 && (l->second.first == NEW_ANIMCULT_GHOST_LETTER ||
                                            l->second.first == NEW_REARM_SITE_GHOST_LETTER))
                ghost = made;
            if (l->second.first == NEW_WORLD_GHOST_LETTER && made != 0)
                std::printf("ghost replay mirror frame %d: ghost %s made\n", f, state_of(made).c_str());
        }
        const auto [k_first, k_end] = kills.equal_range(f);
        // The file holds the owner's ids. remote_object() turns one into the id used here, and a
        // kill without a match is skipped.
        for (auto k = k_first; k != k_end; ++k)
            if (const int32_t g = remote_object(k->second, OWNER_PLAYER)) send1(g, getsym("kill_ghost"));
        // Stepping comes after the letters and kills and before draw(), so the grab shows what
        // this frame's messages did.
        for (ListNode* n = world_list()->next; n != world_list(); n = n->next) {
            const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(n->item));
            if (send1(id, getsym("is_ghost"))) send1(id, getsym("update_ghost"));
        }
        draw(frame, camera);
        const std::string now = state_of(ghost);
        if (now != last) std::printf("ghost replay mirror frame %d: %s ghost %s\n", f, s.object, now.c_str());
        last = now;
        for (int k = 0; k < 2; ++k)
            if (f == s.grabs[k]) grab(grab_name(scene, "mirror", k).c_str());
    }
    // The ghosts standing where the object stood: its wreck's, once it died.
    int ghosts_there = 0;
    // The object itself was deleted, so its place is worked back from the camera: same x, and z
    // 120 m further on. Ghosts less than 30 m away on both axes count, so one 10 m off in z (10240
    // units against 30720) is included.
    for (int32_t id = 1; id < object_table_size(); ++id) {
        if (!alive(id) || send1(id, getsym("is_ghost")) == 0) continue;
        const BaseData* b = base_data(id);
        if (std::llabs(int64_t{b->x} - camera.x) < 30 * METRE && std::llabs(int64_t{b->z} - camera.z - 120 * METRE) < 30 * METRE)
            std::printf("ghost replay mirror: ghost %s stands there\n", state_of(id).c_str()), ++ghosts_there;
    }
    std::printf("ghost replay mirror: %d frames, %d ghosts there at the end\n", s.frames, ghosts_there);
    network_game_flag = 0;
    return ghost != 0 ? 0 : 1;
}
