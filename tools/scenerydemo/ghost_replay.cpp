// The ghost replay: owner and mirror runs over the same frames.
#include "tools/scenerydemo/ghost_replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/mode_state.h"
#include "sim/network/letter_receivers.h"
#include "sim/network/net_record.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/ghosts.h"
#include "sim/terrain/terrain.h"

namespace {

// Measures how closely a ghost follows its owner, in two runs joined by a text file. The owner run
// flies a scripted path and writes "O frame x y z" for positions and "L frame type hex" for
// captured letters, so it has to come first. The mirror run loads the file, delivers the letters
// at the same frame numbers, steps the ghosts and compares positions. Both advance the clock by
// the same fixed step and aim the camera at the owner's recorded position, so their pictures can
// be laid side by side. The network flag, player id and clock are globals; the flag is cleared
// again when a run completes.
constexpr int32_t METRE = 1024;
constexpr int32_t FRAME_CS = 5;
constexpr int32_t OWNER_PLAYER = 1;
constexpr int32_t MIRROR_PLAYER = 2;
constexpr double PI = 3.14159265358979323846;

// Over the base, 60 m above the ground, at 40 m/s; from frame 60 a right
// turn of 30 degrees a second, banked, for 140 frames (7 s), then straight.
constexpr int32_t START_X = 6000 * METRE, START_Z = 16300 * METRE;
// 40 * 1024 * 5 / 100 = 2048 units, exactly 2 m a frame.
constexpr int32_t SPEED = 40 * METRE * FRAME_CS / 100;  // units a frame
constexpr int TURN_FROM = 60, TURN_TO = 200;
// Integer steps: 65536 * 30 / 360 = 5461, then * 5 / 100 = 273, about 1.5 degrees. Over the 140
// turning frames that adds up to 38220, nearly 210 degrees.
constexpr int32_t TURN_RATE = 0x10000 * 30 / 360 * FRAME_CS / 100;  // a frame
constexpr int32_t BANK = 0x0C00;

int32_t ground_at(int32_t x, int32_t z) {
    const int32_t h = get_terrain_height(x, z);
    return h == NO_HEIGHT ? 0 : h;
}

// A position in world units, 1024 to the metre, as the "O" lines carry it.
struct Point {
    int32_t x, y, z;
};

// The camera 12 m behind-left of and 4 m above the owner's position,
// looking at it: the same in both runs.
void draw_looking_at(const ReplayFrame& frame, const Point& at) {
    // The offset is fixed along the world's axes and doesn't turn with the helicopter. In the
    // mirror run the camera still aims at the owner, so a ghost that lags shows up off centre.
    const int32_t cx = at.x - 9 * METRE, cy = at.y + 4 * METRE, cz = at.z - 9 * METRE;
    const int64_t dx = int64_t{at.x} - cx, dy = int64_t{at.y} - cy, dz = int64_t{at.z} - cz;
    // The mask folds a negative heading into 0 to 0xFFFF. Pitch is left signed; with the camera 4
    // m higher, dy is negative and the view tilts down.
    const int32_t heading = atan2_angle(-dx, dz) & 0xFFFF;
    const int32_t pitch = atan2_angle(dy, static_cast<int64_t>(std::hypot(double(dx), double(dz))));
    frame(cx, cy, cz, pitch, heading);
}

// Two digits a byte, with no separator, so the letter stays one word for the mirror's stream
// reading: bytes 10 and 255 become "0aff".
std::string hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

// Inverse of hex(). The i + 1 test handles an empty text and leaves out an odd last digit; stoi
// throws on a pair that doesn't start as a number.
std::vector<uint8_t> unhex(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// Simulated time moves 5 cs a frame however long drawing takes, which keeps frame f at the same
// point of both runs. It comes first in the loop, before anything is sent or stepped.
void next_frame() {
    ++clock_frames;
    frame_delta = FRAME_CS;
    game_time += FRAME_CS;
}

// The mirror hands each letter to network play's letter table, which picks
// the receiver by its type.
int32_t dispatch(int32_t type, const std::vector<uint8_t>& letter) {
    // Looked up beforehand only to report a type without a receiver; receive_letter() gets the
    // bytes alone.
    if (letter_receiver(type) == nullptr) {
        std::printf("ghost replay: letter %d has no receiver here\n", type);
        return 0;
    }
    const int32_t taken = receive_letter(letter.data(), static_cast<int32_t>(letter.size()));
    if (taken == 0 && type == GHOST_UPDATE_LETTER)
        std::printf("ghost replay: an update for an object not announced (a request would go back)\n");
    return taken;
}

}  // namespace

// Creates the helicopter, moves it by script and records what network play captures in each frame.
// The height is set once, 60 m above the ground at the start, and isn't changed by the terrain
// passed over.
int run_ghost_owner(const std::string& letters_file, const ReplayFrame& frame, const ReplayGrab& grab) {
    std::ofstream out(letters_file);
    if (!out) {
        std::printf("ghost replay: cannot write %s\n", letters_file.c_str());
        return 1;
    }
    network_game_flag = 1;
    local_player_id = OWNER_PLAYER;
    net_record = NetRecord{};
    reset_ghost_timing();
    const int32_t id = new_object(class_a_mobile);
    WorldData* w = world_data(id);
    w->base.x = START_X;
    w->base.z = START_Z;
    w->base.y = ground_at(START_X, START_Z) + 60 * METRE;
    // The orientation must point at the object's own matrix before the loop writes angles through
    // it.
    w->orientation = &w->matrix;
    w->shape = get_shape("hel00.fsd");
    set_object_extents(id);
    attach_object(id);
    int32_t heading = 0;
    int sent = 0;
    for (int f = 0; f < GHOST_REPLAY_FRAMES; ++f) {
        next_frame();
        const bool turning = f >= TURN_FROM && f < TURN_TO;
        if (turning) heading = (heading + TURN_RATE) & 0xFFFF;
        // 32768 is half a turn, so this gives radians. Heading 0 flies along +z, and the step is
        // rounded to whole units on each axis.
        const double a = heading * PI / 32768.0;
        w->base.x += static_cast<int32_t>(std::lround(SPEED * std::sin(a)));
        w->base.z += static_cast<int32_t>(std::lround(SPEED * std::cos(a)));
        matrix_set_angles(w->orientation, Angles{0, heading, turning ? -BANK : 0});
        // Its own flight moves its element, as a ghost's step does.
        if (w->instance != nullptr) move_view_element(w->instance, Vector{w->base.x, w->base.y, w->base.z}, w->orientation);
        const Point at{w->base.x, w->base.y, w->base.z};
        draw_looking_at(frame, at);
        if (f == GHOST_REPLAY_GRAB_FRAME) grab("ghost_owner.pcx");
        // Cleared after the drawing, so the "L" lines hold only what the two sends below produce.
        net_record.captured.clear();
        // The announcement goes ahead of the first update, because the mirror can't place an
        // update for an object it hasn't been told of.
        if (f == 0) send2(id, getsym("inform_new_object"), 0);
        send2(id, getsym("broadcast_ghost_update"), 0);
        out << "O " << f << ' ' << at.x << ' ' << at.y << ' ' << at.z << '\n';
        // An update is offered each frame, but only captured letters are written; sent counts
        // those that are ghost updates, leaving out the announcement.
        for (const CapturedLetter& l : net_record.captured) {
            out << "L " << f << ' ' << l.type << ' ' << hex(l.bytes) << '\n';
            sent += l.type == GHOST_UPDATE_LETTER;
        }
    }
    std::printf("ghost replay owner: %d frames, %d updates sent\n", GHOST_REPLAY_FRAMES, sent);
    network_game_flag = 0;
    return out.good() ? 0 : 1;
}

// Reads the whole file first, then replays it frame by frame. Returns 1 if no frame could be
// measured, for instance when no ghost ever appeared.
int run_ghost_mirror(const std::string& letters_file, const ReplayFrame& frame, const ReplayGrab& grab) {
    std::ifstream in(letters_file);
    if (!in) {
        std::printf("ghost replay: cannot read %s\n", letters_file.c_str());
        return 1;
    }
    std::map<int, Point> owner;
    // A multimap keeps entries with equal keys in insertion order, so letters of one frame are
    // delivered as they were written, the announcement before the update.
    std::multimap<int, std::pair<int32_t, std::vector<uint8_t>>> letters;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        int f = 0;
        words >> kind >> f;
        if (kind == "O") {
            Point p{};
            words >> p.x >> p.y >> p.z;
            owner[f] = p;
        } else if (kind == "L") {
            int32_t type = 0;
            std::string bytes;
            words >> type >> bytes;
            letters.emplace(f, std::make_pair(type, unhex(bytes)));
        }
    }
    network_game_flag = 1;
    local_player_id = MIRROR_PLAYER;
    clear_remote_ids();
    // The receivers must be registered before the loop, since dispatch() drops a letter whose type
    // has none.
    register_ghost_letter_receivers();
    register_weapon_letter_receivers();
    register_scenery_letter_receivers();
    double largest = 0, total = 0;
    int measured = 0, largest_at = 0;
    for (int f = 0; f < GHOST_REPLAY_FRAMES; ++f) {
        next_frame();
        const auto [first, last] = letters.equal_range(f);
        for (auto l = first; l != last; ++l) dispatch(l->second.first, l->second.second);
        // The world list is a ring closed by its head node, and its items are object ids stored as
        // pointers. Ghosts are stepped after the frame's letters arrive and before drawing, so the
        // picture shows the new state.
        for (ListNode* n = world_list()->next; n != world_list(); n = n->next) {
            const auto ghost = static_cast<int32_t>(reinterpret_cast<intptr_t>(n->item));
            if (send1(ghost, getsym("is_ghost"))) send1(ghost, getsym("update_ghost"));
        }
        // A frame without an "O" line is still drawn, from the start point at height 0, but is
        // left out of the figures below.
        const Point at = owner.count(f) ? owner[f] : Point{START_X, 0, START_Z};
        draw_looking_at(frame, at);
        if (f == GHOST_REPLAY_GRAB_FRAME) grab("ghost_mirror.pcx");
        int32_t found = 0;
        for (ListNode* n = world_list()->next; n != world_list(); n = n->next) {
            const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(n->item));
            // The last ghost in the list wins; the replay expects just one.
            if (send1(id, getsym("is_ghost"))) found = id;
        }
        if (found == 0 || !owner.count(f)) continue;
        const BaseData* g = base_data(found);
        // The sums are done in double because squares outgrow 32 bits: 50 m is 51200 units,
        // squared over 2.6 billion. Offsets of 3 m and 4 m on two axes give 5 m.
        const double d = std::sqrt(std::pow(double(g->x) - at.x, 2) + std::pow(double(g->y) - at.y, 2) +
                                   std::pow(double(g->z) - at.z, 2)) / METRE;
        total += d;
        ++measured;
        if (d > largest) largest = d, largest_at = f;
        if (f % 20 == 0 || f == GHOST_REPLAY_GRAB_FRAME)
            std::printf("ghost replay frame %d: owner to ghost %.2f m\n", f, d);
    }
    std::printf("ghost replay mirror: %d frames measured, mean %.2f m, largest %.2f m at frame %d\n", measured,
                measured ? total / measured : 0.0, largest, largest_at);
    network_game_flag = 0;
    return measured > 0 ? 0 : 1;
}
