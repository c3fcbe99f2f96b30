// A graphics driver double for screen-space drawing: the null driver with
// its polygon, line, point, texture and blend operations recorded.
#pragma once

#include <vector>

#include "dunmoss/graphics/graphics.h"

namespace recording_driver {

struct Call {
    enum Kind { POLYGON, LINE, POINTS, TEXTURE, BLEND } kind;
    std::vector<DriverVertex> vertices;
    sSurface* texture = nullptr;
    int32_t blend = 0;  // the engine's mode at a BLEND call
};

inline std::vector<Call>& calls() {
    static std::vector<Call> c;
    return c;
}

inline DriverKept& kept() {
    static DriverKept k{};
    return k;
}

// The null driver with the recording operations; a 640 x 480 screen whose
// clip window covers it, blend mode unset, no texture.
inline void install(int width = 640, int height = 480) {
    install_null_driver();
    calls().clear();
    kept() = {};
    graphics_state.driver_kept = &kept();
    graphics_ops.draw_3d_polygon = [](int n, const DriverVertex* v) {
        calls().push_back({Call::POLYGON, std::vector<DriverVertex>(v, v + n)});
        return 1;
    };
    graphics_ops.draw_3d_line = [](const DriverVertex* a, const DriverVertex* b) {
        calls().push_back({Call::LINE, {*a, *b}});
    };
    graphics_ops.draw_3d_points = [](int n, const DriverVertex* v) {
        calls().push_back({Call::POINTS, std::vector<DriverVertex>(v, v + n)});
    };
    graphics_ops.set_texture = [](sSurface* s, int) {
        kept().current_texture = s;
        calls().push_back({Call::TEXTURE, {}, s});
        return 1;
    };
    graphics_ops.set_translucency = [] {
        Call c{Call::BLEND, {}};
        c.blend = graphics_state.translucency_mode;
        calls().push_back(c);
    };
    graphics_state.translucency_mode = TRANSLUCENCY_OPAQUE;
    graphics_state.config.width = width;
    graphics_state.config.height = height;
    graphics_state.clip_left = 0;
    graphics_state.clip_right = width - 1;
    graphics_state.clip_top = 0;
    graphics_state.clip_bottom = height - 1;
}

inline int count(Call::Kind kind) {
    int n = 0;
    for (const Call& c : calls()) n += c.kind == kind;
    return n;
}

inline std::vector<Call> of(Call::Kind kind) {
    std::vector<Call> out;
    for (const Call& c : calls())
        if (c.kind == kind) out.push_back(c);
    return out;
}

}  // namespace recording_driver
