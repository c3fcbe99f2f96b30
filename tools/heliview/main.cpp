// heliview: the player's helicopter seen from outside, headless: the game
// starts as vortak does (-W -aoss; SDL's dummy drivers make it headless),
// starts the training flight, runs flight frames with the view taken by an
// eye of its own placed about the helicopter, and writes the last frame as
// a PNG.
//
//   heliview <data directory> <out.png> [--eye X Y Z] [--frames N] [--engines]
//            [--cut METRES] [--gunship]
//
// The eye is given in metres in the helicopter's axes (x right, y up, z
// ahead; default 9 4 -14: behind, above and to the right) and looks at the
// helicopter's centre. --frames runs that many frames of 20 ms (default
// 60); --engines starts the engines (Ctrl+E) in the first frame and holds
// the lever down, so the rotors turn. --cut draws the helicopter cut by a
// level plane that many metres above the ground under it, as it is drawn
// at a water surface (the frame draws before the helicopter's update, which
// sets its own plane again). --gunship places an enemy gunship 30 m ahead of
// and 20 m beside the player's helicopter, facing it, and shows the gunship
// instead. The exit code is 0 when the grab was
// written, 2 for bad arguments, 1 when the flight or the grab failed.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dunmoss/app/framework.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/pixfmt.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/input/device_io.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "platform/messages.h"
#include "sim/ai/eniheli.h"
#include "sim/common/flight_axes.h"
#include "sim/common/mode_state.h"
#include "sim/shell/game_modes.h"
#include "sim/terrain/terrain.h"
#include "tools/imagekit/png.h"

namespace {

constexpr int32_t FRAME_MS = 20;
constexpr int32_t KEY_CTRL = 0x11;
constexpr int32_t KEY_E = 'E';

int usage(const char* why) {
    std::fprintf(stderr,
                 "heliview: %s\nusage: heliview <data directory> <out.png> [--eye X Y Z] [--frames N] [--engines] "
                 "[--cut METRES] [--gunship]\n",
                 why);
    return 2;
}

struct Unit {
    double x, y, z;
};

Unit unit(double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    return length > 0 ? Unit{x / length, y / length, z / length} : Unit{0, 0, 1};
}

Unit cross(const Unit& a, const Unit& b) {
    return unit(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The eye's place (world units) and its matrix looking at the target: its
// rows are its own axes x right, y up, z ahead.
void aim(WorldData& eye, const Vector& at, const Vector& target) {
    eye.base.x = at.x, eye.base.y = at.y, eye.base.z = at.z;
    const Unit ahead = unit(double(target.x) - at.x, double(target.y) - at.y, double(target.z) - at.z);
    const Unit right = cross({0, 1, 0}, ahead);
    const Unit up = cross(ahead, right);
    const Unit rows[3] = {right, up, ahead};
    for (int r = 0; r < 3; ++r) {
        eye.matrix.m[static_cast<size_t>(3 * r)] = static_cast<int32_t>(std::lround(rows[r].x * 4096));
        eye.matrix.m[static_cast<size_t>(3 * r + 1)] = static_cast<int32_t>(std::lround(rows[r].y * 4096));
        eye.matrix.m[static_cast<size_t>(3 * r + 2)] = static_cast<int32_t>(std::lround(rows[r].z * 4096));
    }
    eye.orientation = &eye.matrix;
}

// The frame just drawn, read a row at a time through a surface of its own
// (the driver's blit knows where the frame is).
bool write_target_png(const std::string& file) {
    sSurface* target = graphics_state.driver_kept->render_target;
    if (target == nullptr || target->width < 1 || target->height < 1) return false;
    imagekit::Picture picture(target->width, target->height);
    sSurface* row = create_surface(0, target->width, 1, 0, 0, nullptr, nullptr);
    bool ok = row != nullptr;
    for (int y = 0; ok && y < target->height; ++y) {
        blit_surface(target, 0, y, target->width, 1, row, 0, 0, 0);
        sSurfaceLock lock{};
        lock.flags = LOCK_READ | LOCK_WHOLE_LEVEL;
        ok = lock_surface(row, &lock) != 0;
        if (ok) {
            lock.rows.get_rgba_row(&lock, 0, 0, target->width, &picture.at(0, y));
            unlock_surface(&lock);
        }
    }
    if (row != nullptr) destroy_surface(row);
    for (sColour& c : picture.pixels) c.alpha = 255;
    std::string error;
    if (ok && imagekit::write_png(file, picture, &error)) return true;
    std::fprintf(stderr, "heliview: cannot write %s %s\n", file.c_str(), error.c_str());
    return false;
}

void send_key(int32_t code, bool down) {
    keyboard_window_message(down ? WM_KEYDOWN : WM_KEYUP, static_cast<uintptr_t>(code), 0);
}

}  // namespace

int main(int argc, char** argv) {
    std::string names[2];
    int named = 0;
    double eye_m[3] = {9, 4, -14};
    int frames = 60;
    bool engines = false;
    bool cut = false;
    bool gunship = false;
    double cut_m = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--eye") == 0 && i + 3 < argc) {
            for (double& v : eye_m) v = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--cut") == 0 && i + 1 < argc) {
            cut = true;
            cut_m = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--gunship") == 0) {
            gunship = true;
        } else if (std::strcmp(argv[i], "--engines") == 0) {
            engines = true;
        } else if (named < 2) {
            names[named++] = argv[i];
        } else {
            return usage("wrong arguments");
        }
    }
    if (named != 2 || frames < 1 || frames > 100000) return usage("wrong arguments");
    const std::string out =
        names[1].front() == '/' ? names[1] : (std::filesystem::current_path() / names[1]).string();
    if (chdir(names[0].c_str()) != 0) return usage(("no directory " + names[0]).c_str());

    char command_line[] = "-W -aoss";
    if (!start_program(command_line, 1)) return exit_code;
    mode_change_flag = REQUEST_TRAINING;
    change_game_update();
    const int32_t player = player_helicopter();
    int32_t shown = player;
    if (gunship && world_data(player) != nullptr) {
        const BaseData& p = world_data(player)->base;
        const int32_t place[3] = {p.x + 20 * 1024, p.y, p.z + 30 * 1024};
        const int32_t face[3] = {p.x, p.y, p.z};
        shown = new_eniheli("GUNSHIP", place, face);
        if (shown == 0) std::fprintf(stderr, "heliview: no gunship could be made\n"), shown = player;
    }
    ClassRecord* eye_class = derive_class(class_world, "Heliview");
    const int32_t eye = new_object(eye_class);
    std::printf("START player=%d shown=%d eye=%d mode=%d\n", player, shown, eye, game_update);
    ControlT = 32767;  // the lever down
    int32_t drawn = 0;
    for (; drawn < frames && game_update == GAME_MODE_FLIGHT && !quit_flag; ++drawn) {
        if (engines && drawn == 0) {
            send_key(KEY_CTRL, true);
            send_key(KEY_E, true);
        }
        if (engines && drawn == 2) {
            send_key(KEY_E, false);
            send_key(KEY_CTRL, false);
        }
        const WorldData* heli = world_data(shown);
        WorldData* view = world_data(eye);
        if (heli == nullptr || view == nullptr) break;
        const Vector centre{heli->base.x, heli->base.y, heli->base.z};
        Vector offset{static_cast<int32_t>(eye_m[0] * 1024), static_cast<int32_t>(eye_m[1] * 1024),
                      static_cast<int32_t>(eye_m[2] * 1024)};
        if (heli->orientation != nullptr) vector_times_matrix(offset, offset, heli->orientation);
        aim(*view, {centre.x + offset.x, centre.y + offset.y, centre.z + offset.z}, centre);
        set_viewer_object(eye);
        if (cut) {
            const int32_t level = get_terrain_height(centre.x, centre.z) + static_cast<int32_t>(cut_m * 1024);
            const int32_t plane[4] = {0, 4096, 0, -level};
            send3(player, getsym("set_clipplane"), 1, reinterpret_cast<intptr_t>(plane));
        }
        frame_ms = FRAME_MS;
        frame_delta = FRAME_MS / 10;
        frames_per_second = 1000 / FRAME_MS;
        game_time += frame_delta;
        ++clock_frames;
        pump_messages();
        run_frame_functions();
        update_device_io();
        app_hooks.frame_hook();
    }
    const bool ok = drawn == frames && write_target_png(out);
    std::printf("END frames=%d grab=%s %s\n", drawn, out.c_str(), ok ? "ok" : "failed");
    std::fflush(stdout);
    set_viewer_object(player);
    delete_object(eye);
    const int code = end_program();
    return ok ? code : 1;
}
