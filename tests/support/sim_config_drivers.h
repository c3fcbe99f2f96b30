// Two scripted renderer drivers for the display-settings tests: each offers
// a few 16-bit modes, takes any of them by copying the configuration into the
// graphics state, and counts the mode changes. With refuse_modes set, a mode
// change keeps the mode in force and reports the fall-back. Header only.
#pragma once

#include <cstring>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/scene/graphics_setup.h"

namespace sim_config_drivers {

struct FakeDrivers;
inline FakeDrivers*& active() {
    static FakeDrivers* current = nullptr;
    return current;
}

struct FakeDrivers {
    GraphicsDriver driver[2]{};
    DisplayMode modes[2][3] = {{{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}}, {{640, 480, 16}, {800, 600, 16}}};
    List* mode_lists[2]{};
    List* saved_list = nullptr;
    bool refuse_modes = false;
    int calls = 0;

    static int take(ScreenConfig* config) {
        FakeDrivers* self = active();
        ++self->calls;
        if (self->refuse_modes && graphics_state.config.width != 0) {
            graphics_state.requested_config_ok = 0;
            return 1;
        }
        graphics_state.config = *config;
        graphics_state.requested_config_ok = 1;
        return 1;
    }

    // A configuration of driver i's screen type, flags and description.
    ScreenConfig config_for(int i, int32_t width, int32_t height, int32_t depth) const {
        ScreenConfig c{};
        c.screen_type = driver[i].screen_type;
        c.width = width;
        c.height = height;
        c.depth = depth;
        c.screen_flags = 3;
        c.render_flags = driver[i].render_flags;
        std::memcpy(c.description, driver[i].description, sizeof c.description);
        return c;
    }

    void install() {
        active() = this;
        saved_list = graphics_driver_list;
        graphics_driver_list = list_new();
        const char* names[2] = {"First renderer", "Second renderer"};
        const int32_t types[2] = {SCREEN_TYPE_SOFTWARE, SCREEN_TYPE_DIRECT3D};
        const int32_t caps[2] = {0x40 | 0x4 | 0x2, 0x80};
        for (int i = 0; i < 2; ++i) {
            GraphicsDriver& d = driver[i];
            d.screen_type = types[i];
            d.name = names[i];
            d.capability_flags = caps[i];
            d.render_flags = 0x1234 + i;
            d.texture_mode_mask = i == 0 ? 0x2 | 0x8 : 0;
            mode_lists[i] = list_new();
            for (DisplayMode& m : modes[i]) {
                if (m.width != 0) list_append(reinterpret_cast<ListItem>(&m), mode_lists[i]);
            }
            d.display_modes = mode_lists[i];
            std::strncpy(d.description, names[i], sizeof d.description - 1);
            d.setup = take;
            d.config = take;
        }
        // Registering puts a driver at the front of the list.
        register_graphics_driver(&driver[1]);
        register_graphics_driver(&driver[0]);
        graphics_state.driver = &driver[0];
        ScreenConfig start = config_for(0, 640, 480, 16);
        graphics_state.config = start;
    }
    void remove() {
        list_free(graphics_driver_list);
        graphics_driver_list = saved_list;
        for (List*& l : mode_lists) {
            list_free(l);
            l = nullptr;
        }
        graphics_state.driver = nullptr;
        active() = nullptr;
    }
};

}  // namespace sim_config_drivers
