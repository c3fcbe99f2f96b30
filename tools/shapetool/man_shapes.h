// The infantryman: one level of six boxes, each moved by its own node of
// the key-frame sets ("man.fsd"): the torso (the root, pivoting at the
// hips), then the head, the left arm, the right arm with the rifle and the
// two legs, hanging from it. He carries the rifle muzzle down beside his
// right arm, so that the arm raised level aims it. His body ("man_d.fsd") lies on its back. The
// animation sets, one file a link ("man_sta.fkf" ...), are written from
// poses: each node's angle about the x axis (degrees: a negative angle
// swings a hanging limb forward and leans the torso back; the rotation keys
// count the other way) and the
// torso's height, at given keys (tenths of a second). Time 0 is always the
// shape as modelled, standing. Coordinates are file units (2048 a metre),
// y up, the front toward +z. Header only: tests write the same files.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/shapetool/range_shapes.h"

namespace mankit {

using rangekit::box;
using rangekit::new_level;
using rangekit::one_level;
using shapekit::DemoFile;
using shapekit::FILE_METRE;
using shapekit::ShapeLevel;
using shapekit::ShapeModel;

inline constexpr uint16_t UNIFORM = rangekit::cube(2, 2, 1);
inline constexpr uint16_t TROUSERS = rangekit::cube(1, 2, 1);
inline constexpr uint16_t SKIN = rangekit::cube(4, 3, 2);
inline constexpr uint16_t HELMET = rangekit::cube(1, 1, 0);
inline constexpr uint16_t RIFLE = 0x0C;
inline constexpr uint16_t BLOOD = rangekit::cube(3, 0, 0);

inline constexpr int32_t HIP = FILE_METRE;           // the torso's pivot above the feet
inline constexpr int32_t SHOULDER = 45 * FILE_METRE / 100;  // above the hips
inline constexpr int32_t NECK = FILE_METRE / 2;
inline constexpr int32_t ARM_X = 28 * FILE_METRE / 100;
inline constexpr int32_t LEG_X = 11 * FILE_METRE / 100;

// The nodes in the order of their points.
enum ManNode { TORSO, HEAD, LEFT_ARM, RIGHT_ARM, LEFT_LEG, RIGHT_LEG, MAN_NODES };
struct NodeLayout {
    const char* name;
    int32_t points;
    std::array<int32_t, 3> pivot;  // the torso's from the feet, the others' from the hips
};
inline constexpr std::array<NodeLayout, MAN_NODES> MAN_LAYOUT = {{
    {"torso", 8, {0, HIP, 0}},
    {"head", 8, {0, NECK, 0}},
    {"larm", 8, {-ARM_X, SHOULDER, 0}},
    {"rarm", 16, {ARM_X, SHOULDER, 0}},
    {"lleg", 8, {-LEG_X, 0, 0}},
    {"rleg", 8, {LEG_X, 0, 0}},
}};

inline ShapeModel man() {
    const int32_t m = FILE_METRE, c = m / 100;
    ShapeLevel level = new_level(1500);
    box(level, 0, HIP, 0, 20 * c, 25 * c, 12 * c, UNIFORM);                         // torso
    box(level, 0, HIP + NECK, 0, 11 * c, 14 * c, 12 * c, HELMET);                  // head
    box(level, -ARM_X, HIP + SHOULDER - 50 * c, 0, 6 * c, 25 * c, 6 * c, UNIFORM);  // left arm
    box(level, ARM_X, HIP + SHOULDER - 50 * c, 0, 6 * c, 25 * c, 6 * c, UNIFORM);   // right arm
    box(level, ARM_X + 9 * c, HIP - 40 * c, 8 * c, 3 * c, 40 * c, 4 * c, RIFLE);  // the rifle, muzzle down
    box(level, -LEG_X, 0, 0, 8 * c, 48 * c, 9 * c, TROUSERS);                       // left leg
    box(level, LEG_X, 0, 0, 8 * c, 48 * c, 9 * c, TROUSERS);                        // right leg
    return one_level(level);
}

// Lying on his back, head toward -z, arms out, the rifle beside him.
inline ShapeModel body() {
    const int32_t m = FILE_METRE, c = m / 100;
    ShapeLevel level = new_level(800);
    box(level, 0, 0, -25 * c, 20 * c, 12 * c, 25 * c, UNIFORM);
    box(level, 0, 0, -64 * c, 11 * c, 12 * c, 14 * c, HELMET);
    box(level, 0, 0, -25 * c, 22 * c, m / 100, 30 * c, BLOOD);
    for (int32_t x : {-45 * c, 45 * c}) box(level, x, 0, -40 * c, 25 * c, 6 * c, 6 * c, UNIFORM);
    for (int32_t x : {-LEG_X, LEG_X}) box(level, x, 0, 48 * c, 8 * c, 9 * c, 48 * c, TROUSERS);
    box(level, 70 * c, 0, 0, 4 * c, 3 * c, 45 * c, RIFLE);
    return one_level(level);
}

// A pose at a key: each node's angle and the torso's height (file units).
struct Pose {
    int32_t key;
    std::array<int32_t, MAN_NODES> angle;
    int32_t hip;
};

// The set file: per node its rest position, the torso's height at each
// pose, and its rotation keys as steps from one pose to the next (the
// reader accumulates them), in the keys' sense.
inline std::string animation(int32_t length, const std::vector<Pose>& poses) {
    std::string text = "KVRAnimation 1 " + std::to_string(MAN_NODES) + " 0 " + std::to_string(length) + "\n";
    for (int n = 0; n < MAN_NODES; ++n) {
        const NodeLayout& node = MAN_LAYOUT[static_cast<size_t>(n)];
        text += std::string(n == TORSO ? "n" : "n.n") + " \"" + node.name + "\" " + std::to_string(node.points) +
                " 0 0 0 0\n";
        text += "0 0 " + std::to_string(node.pivot[0]) + " " + std::to_string(node.pivot[1]) + " " +
                std::to_string(node.pivot[2]) + "\n";
        if (n == TORSO) {
            for (const Pose& p : poses)
                if (p.key > 0) text += std::to_string(p.key) + " 0 0 " + std::to_string(p.hip) + " 0\n";
        }
        text += "0 2 0 0 0\n";
        int32_t last = 0;
        for (const Pose& p : poses) {
            if (p.key == 0) continue;
            const int32_t a = p.angle[static_cast<size_t>(n)];
            text += std::to_string(p.key) + " 2 " + std::to_string(last - a) + " 0 0\n";
            last = a;
        }
        text += "0 End\n";
    }
    return text;
}

inline constexpr std::array<int32_t, MAN_NODES> STILL = {0, 0, 0, 0, 0, 0};
// Crouched to fire: the rifle arm up level, the left arm under it, one leg
// forward, one back, the torso leaning in.
inline constexpr std::array<int32_t, MAN_NODES> AIMING = {10, -10, -70, -90, -35, 30};
// Prone: the torso face down, the arms forward along the ground.
inline constexpr std::array<int32_t, MAN_NODES> PRONE = {90, -60, -90, -90, 0, 0};
// Dead on his back, the arms thrown up.
inline constexpr std::array<int32_t, MAN_NODES> FALLEN = {-90, 20, -150, -120, -10, 15};
inline constexpr int32_t CROUCH_HIP = 80 * FILE_METRE / 100;
inline constexpr int32_t GROUND_HIP = 15 * FILE_METRE / 100;

// A stride: the legs and the left arm swing by `swing` degrees each way
// over `length` keys, starting and ending together.
inline std::vector<Pose> stride(int32_t length, int32_t swing, int32_t arm) {
    const int32_t q = length / 4;
    const auto at = [&](int32_t key, int32_t s) {
        return Pose{key, {0, 0, -s * arm / swing, 0, -s, s}, HIP};
    };
    return {at(0, 0), at(q, swing), at(2 * q, 0), at(3 * q, -swing), at(length, 0)};
}

// From one pose to the next over `length` keys, held at the end.
inline std::vector<Pose> change(int32_t length, const std::array<int32_t, MAN_NODES>& from, int32_t from_hip,
                                const std::array<int32_t, MAN_NODES>& to, int32_t to_hip) {
    return {{0, STILL, HIP}, {1, from, from_hip}, {length, to, to_hip}};
}

// A held pose: it is reached at key 1 (time 0 being the standing shape).
inline std::vector<Pose> held(int32_t length, const std::array<int32_t, MAN_NODES>& pose, int32_t hip) {
    return {{0, STILL, HIP}, {1, pose, hip}, {length, pose, hip}};
}

// Key lengths (tenths of a second) of the sets.
inline constexpr int32_t WALK_KEYS = 12;
inline constexpr int32_t RUN_KEYS = 8;
inline constexpr int32_t DIE_KEYS = 12;

inline std::vector<DemoFile> man_shape_files() {
    const std::vector<Pose> still = {{0, STILL, HIP}, {20, STILL, HIP}};
    std::vector<DemoFile> files = {
        {"man.fsd", shapekit::write_fsd(man())},
        {"man_d.fsd", shapekit::write_fsd(body())},
        {"man_sta.fkf", animation(20, still)},
        {"man_wal.fkf", animation(WALK_KEYS, stride(WALK_KEYS, 25, 20))},
        {"man_run.fkf", animation(RUN_KEYS, stride(RUN_KEYS, 40, 45))},
        {"man_lie.fkf", animation(300, held(300, PRONE, GROUND_HIP))},
        {"man_kne.fkf", animation(300, held(300, AIMING, CROUCH_HIP))},
        {"man_die.fkf", animation(300, held(300, FALLEN, GROUND_HIP))},
        {"man_stwa.fkf", animation(4, {{0, STILL, HIP}, {2, {0, 0, -10, 0, -12, 12}, HIP}, {4, STILL, HIP}})},
        {"man_wast.fkf", animation(3, {{0, STILL, HIP}, {3, STILL, HIP}})},
        {"man_waru.fkf", animation(4, {{0, STILL, HIP}, {2, {5, 0, -30, 0, -30, 30}, HIP}, {4, STILL, HIP}})},
        {"man_ruwa.fkf", animation(4, {{0, STILL, HIP}, {2, {0, 0, -15, 0, -15, 15}, HIP}, {4, STILL, HIP}})},
        {"man_stkn.fkf", animation(6, {{0, STILL, HIP}, {6, AIMING, CROUCH_HIP}})},
        {"man_knst.fkf", animation(6, change(6, AIMING, CROUCH_HIP, STILL, HIP))},
        // Thrown back: the knees give, then he goes over onto his back.
        {"man_stdi.fkf", animation(DIE_KEYS, {{0, STILL, HIP},
                                              {3, {-15, 10, -60, -40, -20, 10}, 90 * FILE_METRE / 100},
                                              {DIE_KEYS, FALLEN, GROUND_HIP}})},
    };
    return files;
}

}  // namespace mankit
