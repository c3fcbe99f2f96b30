// ffdemo: plays the game's force-feedback effects on the first
// force-feedback stick through the game's own force module.
//   G      the gun's recoil kick
//   L      a launch kick
//   S      the centring spring on and off (with the damper)
//   Escape ends (so does closing the window)
// Each key press prints what was asked and the device's answer, so a run
// without a stick (or headless) shows the same steps: every call then does
// nothing. --seconds N ends the run after N seconds.
//   ffdemo [--seconds N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dunmoss/app/app_window.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/window.h"
#include "sim/common/force_feedback.h"

namespace {

bool quit = false;

intptr_t window_proc(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message == WM_CLOSE) {
        quit = true;
        return 0;
    }
    return plat_default_window_proc(window, message, wparam, lparam);
}

const char* device_answer() {
    if (force_feedback.device == nullptr) return "no stick: nothing played";
    return force_feedback.acquired ? "sent to the stick" : "the stick is lost: nothing played";
}

void on_key(uintptr_t key, bool* spring_on) {
    switch (key) {
    case 'G':
        play_ff_gun_effect();
        std::printf("ffdemo: gun kick, %s\n", device_answer());
        break;
    case 'L':
        play_ff_launch_effect();
        std::printf("ffdemo: launch kick, %s\n", device_answer());
        break;
    case 'S':
        *spring_on = !*spring_on;
        set_ff_forces(*spring_on ? 3000 : 0, *spring_on ? 6000 : 0, 0, 0);
        std::printf("ffdemo: spring %s, %s\n", *spring_on ? "on" : "off", device_answer());
        break;
    case 27:
        quit = true;
        break;
    default:
        break;
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: ffdemo [--seconds N]\n");
            return 2;
        }
    }
    plat_set_program_path(argv[0]);
    const PlatWindowDesc desc = {"ffdemo: G gun, L launch, S spring, Escape ends", PlatWindowStyle::main, 320,
                                 120, false, true, window_proc};
    PlatWindow* window = plat_create_window(desc);
    if (window == nullptr) {
        std::fprintf(stderr, "ffdemo: no window\n");
        return 1;
    }
    main_window.window = window;
    init_force_feedback();
    std::printf("ffdemo: %s\n", force_feedback.device != nullptr ? "force-feedback stick ready"
                                                                  : "no force-feedback stick");
    std::fflush(stdout);

    bool spring_on = false;
    const uint32_t start = plat_tick_count();
    while (!quit && (seconds <= 0 || plat_tick_count() - start < static_cast<uint32_t>(seconds) * 1000)) {
        PlatMessage message;
        while (plat_peek_message(&message, true)) {
            if (message.message == WM_QUIT) quit = true;
            if (message.message == WM_KEYDOWN) on_key(message.wparam, &spring_on);
            plat_translate_message(&message);
            plat_dispatch_message(&message);
        }
        update_ff_effects();
        plat_sleep_ms(10);
    }
    free_force_feedback();
    main_window.window = nullptr;
    plat_destroy_window(window);
    std::printf("ffdemo: done\n");
    return 0;
}
