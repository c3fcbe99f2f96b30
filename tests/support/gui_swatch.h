// A test graphic for GUI composition: a Graphic that fills its share of each
// update part with one colour (its ":area" x picks it from a small table),
// and answers hit tests only in its left half. Header only.
#pragma once

#include <cstdint>

#include "dunmoss/graphics/draw2d.h"
#include "dunmoss/gui/graphic.h"
#include "dunmoss/gui/gui_manager.h"

namespace gui_swatch {

inline const sColour colours[] = {
    {0, 0, 255, 255},   {0, 255, 0, 255},   {255, 0, 0, 255},   {255, 255, 255, 255},
    {0, 255, 255, 255}, {255, 0, 255, 255}, {128, 128, 128, 255}, {255, 255, 0, 255},
};

inline intptr_t swatch_set_surface(int32_t id, intptr_t, intptr_t part_arg, intptr_t, intptr_t) {
    const GraphicData* g = graphic_data(id);
    const auto* part = reinterpret_cast<const UpdatePart*>(part_arg);
    if (g == nullptr || part == nullptr) return 0;
    const sColour& colour = colours[static_cast<uint32_t>(g->area.x) % 8];
    fill_rectangle(part->rect_x, part->rect_y, part->rect_x + part->width - 1, part->rect_y + part->height - 1,
                   &colour);
    return 1;
}

inline intptr_t swatch_hit_test(int32_t id, intptr_t event, intptr_t, intptr_t, intptr_t) {
    const GraphicData* g = graphic_data(id);
    const auto* e = reinterpret_cast<const GuiEvent*>(event);
    return g != nullptr && e != nullptr && e->x < g->area.width / 2 ? 1 : 0;
}

// The class "Swatch", made after init_GUI_core_classes.
inline ClassRecord* make_swatch_class() {
    ClassRecord* c = create_class(sizeof(ClassRecord), "Swatch", sizeof(GraphicData), class_graphic);
    declare_method(c, "GUI_set_surface", 3, swatch_set_surface);
    declare_method(c, "GUI_hit_test", 2, swatch_hit_test);
    return c;
}

}  // namespace gui_swatch
