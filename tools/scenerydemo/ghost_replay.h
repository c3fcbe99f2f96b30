// The ghost replay of scenerydemo. As owner, a helicopter-shaped A_mobile
// flies straight, turns and flies straight again over the base, offered a
// ghost update every frame; each letter handed to network play is written
// with its frame to a letters file, with the owner's position per frame.
// As mirror, a second run feeds those letters at the same frames through
// network play's letter table, steps the ghosts, and reports the
// distance between the owner's position and its ghost's.
// The scenes "radar" and "rearm" shoot the training world's radar and
// friendly rearm site on the owner instead; the mirror shows their ghosts
// dying into a wreck and breaking, grabbed at the same frames on both.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

inline constexpr int GHOST_REPLAY_FRAMES = 260;
inline constexpr int GHOST_REPLAY_GRAB_FRAME = 160;  // in the turn, 5 frames after a letter

// Draws one frame with the camera at (x, y, z) looking along pitch and heading.
using ReplayFrame = std::function<void(int32_t x, int32_t y, int32_t z, int32_t pitch, int32_t heading)>;
// Saves a grab of the frame just drawn under that name.
using ReplayGrab = std::function<void(const char* name)>;

// 0 when the run went through; otherwise the message is printed.
int run_ghost_owner(const std::string& letters_file, const ReplayFrame& frame, const ReplayGrab& grab);
int run_ghost_mirror(const std::string& letters_file, const ReplayFrame& frame, const ReplayGrab& grab);

// True for a scenery scene's name ("radar", "rearm").
bool is_ghost_scene(const std::string& scene);
int run_scene_owner(const std::string& scene, const std::string& letters_file, const ReplayFrame& frame,
                    const ReplayGrab& grab);
int run_scene_mirror(const std::string& scene, const std::string& letters_file, const ReplayFrame& frame,
                     const ReplayGrab& grab);
