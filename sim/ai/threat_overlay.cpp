// The threat model's debug overlay (the controls' "target_info" switch): a
// bracket under every moving unit of side 1 on screen with its position in
// metres, the distance of those off screen on the ring round the centre,
// and the selected squad's own overlay.
#include <algorithm>
#include <cstdio>

#include "dunmoss/graphics/draw2d.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/sarge.h"
#include "sim/ai/threat.h"
#include "sim/common/geometry.h"
#include "sim/common/text_helpers.h"
#include "sim/objects/common.h"

namespace {

int32_t own_debug_switch = 0;

constexpr int32_t BRACKET_START = 4;
constexpr int32_t BRACKET_GROWTH = 4000;  // over the distance in metres
constexpr int32_t BRACKET_LARGEST = 300;
constexpr int32_t BRACKET_DRAWN_LARGEST = 50;
constexpr int32_t LABEL_ABOVE = 20;
constexpr int32_t SQUAD_OVERLAY_X = 20, SQUAD_OVERLAY_Y = 60;

const sColour BRACKET_COLOUR{70, 190, 255, 255};

void draw_bracket(int32_t x, int32_t y, int32_t s, const BaseData& at) {
    const int32_t foot = y + s, tick_top = y + 3 * s / 4;
    draw_hline(x - s, x + s, foot, &BRACKET_COLOUR);
    draw_vline(tick_top, foot, x - s, &BRACKET_COLOUR);
    draw_vline(tick_top, foot, x + s, &BRACKET_COLOUR);
    char text[16];
    std::snprintf(text, sizeof text, "%d", at.x / 1024);
    draw_hud_text(x - LABEL_ABOVE, y - s - LABEL_ABOVE, text, &BRACKET_COLOUR);
    std::snprintf(text, sizeof text, "%d", at.z / 1024);
    draw_hud_text(x + LABEL_ABOVE, y - s - LABEL_ABOVE, text, &BRACKET_COLOUR);
}

// The brackets of the enemy's moving units; `grown` carries the size from
// one drawn unit to the next.
void mark_unit(int32_t id, int32_t& grown) {
    const BaseData* at = base_data(id);
    if (at == nullptr) return;
    int32_t x = graphics_state.config.width / 2, y = graphics_state.config.height / 2, distance = 0;
    if (get_screen_coord(Vector{at->x, at->y, at->z}, &x, &y, &distance) != 0) {
        grown = std::min(grown + BRACKET_GROWTH / std::max(distance, 1), BRACKET_LARGEST);
        draw_bracket(x, y, std::min(grown * 2 / 3, BRACKET_DRAWN_LARGEST), *at);
        return;
    }
    place_on_screen_ring(&x, &y);
    char text[16];
    std::snprintf(text, sizeof text, "%d", distance);
    draw_hud_text(x, y, text, &BRACKET_COLOUR);
}

}  // namespace

int32_t* threat_debug_switch = &own_debug_switch;

void draw_threat_debug_overlay() {
    if (threat_debug_switch == nullptr || *threat_debug_switch == 0) return;
    const Symbol* is_mobile = getsym("is_mobile");
    int32_t grown = BRACKET_START;
    const int32_t last = highest_object_id();
    for (int32_t id = 1; id <= last; ++id) {
        if (object_record(id) == nullptr || send1(id, is_mobile) == 0) continue;
        const CommonRecord* common = common_record(id);
        if (common != nullptr && common->side == 1) mark_unit(id, grown);
    }
    const int32_t squad = sarge_selected_squad != nullptr ? *sarge_selected_squad : 0;
    if (squad != 0 && object_record(squad) != nullptr)
        send3(squad, getsym("detail_debug_overlay"), SQUAD_OVERLAY_X, SQUAD_OVERLAY_Y);
}
