// A graphics driver double for screen-space drawing: the null driver with
// its polygon, line, point, texture and blend operations recorded, and a
// font whose glyphs (8 pixels wide) are recorded as text runs with their
// pen position; on request blits too, over the memory driver's surfaces.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "dunmoss/graphics/font.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "tools/imagekit/memory_driver.h"

namespace recording_driver {

struct Call {
    enum Kind { POLYGON, LINE, POINTS, TEXTURE, BLEND, TEXT, BLIT } kind;
    std::vector<DriverVertex> vertices;
    sSurface* texture = nullptr;
    int32_t blend = 0;  // the engine's mode at a BLEND call
    std::string text;   // TEXT: the glyphs drawn in one run from (x, y)
    int32_t x = 0, y = 0;  // TEXT: the pen; BLIT: the destination
    GfxRect source{};      // BLIT: the source rectangle (texture the source)
    int flags = 0;         // BLIT: bit 0 a keyed copy
    sColour colour{};
};

inline Call make_call(Call::Kind kind, std::vector<DriverVertex> vertices = {}, sSurface* texture = nullptr) {
    Call c;
    c.kind = kind;
    c.vertices = std::move(vertices);
    c.texture = texture;
    return c;
}

inline constexpr int TEXT_ADVANCE = 8;

inline std::vector<Call>& calls() {
    static std::vector<Call> c;
    return c;
}

inline DriverKept& kept() {
    static DriverKept k{};
    return k;
}

// A font of the printable characters, each TEXT_ADVANCE wide; glyphs drawn
// next to each other on a row join the previous TEXT call.
inline sFont& font() {
    static sFont f = [] {
        sFont made{};
        made.line_height = 10;
        made.lowest = 32;
        made.highest = 126;
        made.glyphs.resize(95);
        for (int c = 32; c <= 126; ++c) {
            sGlyph& g = made.glyphs[static_cast<size_t>(c - 32)];
            g.width = TEXT_ADVANCE;
            g.height = 10;
            g.code = static_cast<uint16_t>(c);
        }
        made.draw = [](sFont*, int x, int y, int code, const sColour* colour) {
            auto& all = calls();
            const sColour c = colour != nullptr ? *colour : sColour{};
            if (!all.empty() && all.back().kind == Call::TEXT && all.back().y == y &&
                all.back().x + TEXT_ADVANCE * static_cast<int>(all.back().text.size()) == x) {
                all.back().text += static_cast<char>(code);
            } else {
                Call t = make_call(Call::TEXT);
                t.text = std::string(1, static_cast<char>(code));
                t.x = x;
                t.y = y;
                t.colour = c;
                all.push_back(t);
            }
            return TEXT_ADVANCE;
        };
        return made;
    }();
    f.code_table.assign(95, nullptr);
    for (auto& g : f.glyphs) f.code_table[static_cast<size_t>(g.code - 32)] = &g;
    return f;
}

// The null driver with the recording operations; a 640 x 480 screen whose
// clip window covers it, blend mode unset, no texture.
inline void install(int width = 640, int height = 480) {
    install_null_driver();
    calls().clear();
    kept() = {};
    graphics_state.driver_kept = &kept();
    graphics_ops.draw_3d_polygon = [](int n, const DriverVertex* v) {
        calls().push_back(make_call(Call::POLYGON, std::vector<DriverVertex>(v, v + n)));
        return 1;
    };
    graphics_ops.draw_3d_line = [](const DriverVertex* a, const DriverVertex* b) {
        calls().push_back(make_call(Call::LINE, {*a, *b}));
    };
    graphics_ops.draw_3d_points = [](int n, const DriverVertex* v) {
        calls().push_back(make_call(Call::POINTS, std::vector<DriverVertex>(v, v + n)));
    };
    graphics_ops.set_texture = [](sSurface* s, int) {
        kept().current_texture = s;
        calls().push_back(make_call(Call::TEXTURE, {}, s));
        return 1;
    };
    graphics_ops.set_translucency = [] {
        Call c = make_call(Call::BLEND);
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
    current_font = &font();
}

// After install: surfaces kept by the memory driver, a screen of the
// configuration's size as render target (returned; the caller destroys it),
// and every blit recorded as a BLIT call before it is copied.
inline sSurface* record_blits() {
    graphics_ops.create_surface_store = imagekit::detail::memory_create_store;
    graphics_ops.destroy_surface_store = imagekit::detail::memory_destroy_store;
    graphics_ops.lock_surface_store = imagekit::detail::memory_lock;
    graphics_ops.unlock_surface_store = imagekit::detail::memory_unlock;
    graphics_ops.create_palette_store = imagekit::detail::memory_create_palette;
    graphics_ops.update_palette_store = imagekit::detail::memory_update_palette;
    graphics_ops.blit_prim = [](sSurface* source, int level, const GfxRect* rect, sSurface* destination,
                                int destination_level, int x, int y, int flags) {
        Call c = make_call(Call::BLIT, {}, source);
        c.source = *rect;
        c.x = x;
        c.y = y;
        c.flags = flags;
        calls().push_back(c);
        imagekit::detail::memory_blit(source, level, rect, destination, destination_level, x, y, flags);
    };
    if (surface_list == nullptr) init_surface_list();
    sSurface* screen = create_surface(0, graphics_state.config.width, graphics_state.config.height, 0, 0, nullptr,
                                      nullptr);
    kept().render_target = screen;
    return screen;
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
