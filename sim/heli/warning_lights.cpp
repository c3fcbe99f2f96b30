// The warning lights: states, master caution, pictures and the light panel
// texture of the virtual cockpit.
#include "sim/heli/warning_lights.h"

#include <cstdio>
#include <string>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/common/mode_state.h"
#include "sim/heli/vortak.h"

// Each row lists the light's position in layouts 0 to 3, then its cell on the light-panel texture.
// Lights 0 to 8 have small cells along texture row 1, three columns apart; the rest have large
// cells in rows 26, 19, 12 and 5. No cell may reach into the swatches, since paint_cell copies
// from them within the same texture.
const std::array<WarningLightRow, WARNING_LIGHTS> warning_light_table = {{
    {{{{194, 232}, {255, 291}, {317, 363}, {69, 18}}}, 3, 1, true},
    {{{{207, 232}, {268, 291}, {333, 363}, {107, 18}}}, 6, 1, true},
    {{{{221, 232}, {282, 291}, {351, 363}, {146, 18}}}, 9, 1, true},
    {{{{235, 232}, {296, 291}, {368, 363}, {185, 18}}}, 12, 1, true},
    {{{{248, 232}, {309, 291}, {385, 363}, {224, 18}}}, 15, 1, true},
    {{{{262, 232}, {323, 291}, {402, 363}, {263, 18}}}, 18, 1, true},
    {{{{275, 232}, {336, 291}, {419, 363}, {301, 18}}}, 21, 1, true},
    {{{{289, 232}, {350, 291}, {436, 363}, {340, 18}}}, 24, 1, true},
    {{{{303, 232}, {364, 291}, {453, 363}, {379, 18}}}, 27, 1, true},
    {{{{451, 325}, {579, 421}, {721, 524}, {515, 359}}}, 21, 26, false},
    {{{{466, 325}, {594, 421}, {740, 524}, {544, 359}}}, 15, 26, false},
    {{{{481, 325}, {609, 421}, {759, 524}, {574, 359}}}, 9, 26, false},
    {{{{496, 325}, {624, 421}, {777, 524}, {603, 359}}}, 3, 26, false},
    {{{{451, 339}, {579, 435}, {722, 542}, {515, 388}}}, 21, 19, false},
    {{{{465, 339}, {593, 435}, {739, 542}, {544, 388}}}, 15, 19, false},
    {{{{480, 339}, {608, 435}, {758, 542}, {574, 388}}}, 9, 19, false},
    {{{{495, 339}, {623, 435}, {777, 542}, {603, 388}}}, 3, 19, false},
    {{{{450, 353}, {578, 449}, {721, 559}, {515, 417}}}, 21, 12, false},
    {{{{465, 353}, {593, 449}, {739, 559}, {544, 417}}}, 15, 12, false},
    {{{{480, 353}, {607, 449}, {758, 559}, {574, 417}}}, 9, 12, false},
    {{{{495, 353}, {622, 449}, {776, 559}, {603, 417}}}, 3, 12, false},
    {{{{450, 367}, {577, 463}, {720, 577}, {515, 446}}}, 21, 5, false},
    {{{{465, 367}, {592, 463}, {738, 577}, {544, 446}}}, 15, 5, false},
}};

namespace {

// Lights from this one on share its strip picture on 512 and 640 wide
// screens.
constexpr int32_t SHARED_STRIP_LIGHT = 9;
// Upper left corners of the 4 x 4 samples that paint_cell copies from; a small cell takes just the
// first 2 x 2 of one.
constexpr int32_t UNLIT_SWATCH_X = 28, UNLIT_SWATCH_Y = 24, LIT_SWATCH_X = 28, LIT_SWATCH_Y = 28;

std::array<int32_t, WARNING_LIGHTS> states{};
int32_t blink_timer = 0;
// For lights 10 to 22, layouts 0 and 1 hold the same pointer as light 9, which alone owns that
// surface.
std::array<std::array<sSurface*, WARNING_LIGHT_LAYOUTS>, WARNING_LIGHTS> pictures{};
sSurface* light_texture = nullptr;

// A light's cell on the texture, copied from the lit or unlit swatch.
void paint_cell(int32_t light, bool lit) {
    const WarningLightRow& row = warning_light_table[static_cast<size_t>(light)];
    const int size = row.small ? 2 : 4;
    const int32_t x = lit ? LIT_SWATCH_X : UNLIT_SWATCH_X, y = lit ? LIT_SWATCH_Y : UNLIT_SWATCH_Y;
    blit_surface(light_texture, x, y, size, size, light_texture, row.cell_column, row.cell_row, 0);
}

// Callers paint their cells first, so one change costs one upload; without an upload routine only
// the flag is set.
void texture_changed() {
    light_texture->flags |= SURFACE_CHANGED;
    if (graphics_ops.upload_texture != nullptr) graphics_ops.upload_texture(light_texture);
}

// The texture follows a light's change; a master caution that has just come
// on is lit too.
void update_light_texture(int32_t light, int32_t was, int32_t now, int32_t caution_was) {
    // Without a texture the change lives in states alone, and set_warning_light_texture paints it
    // later.
    if (light_texture == nullptr) return;
    bool changed = false;
    if ((was != 0) != (now != 0)) {
        paint_cell(light, now != 0);
        changed = true;
    }
    // caution_was was read before the switch, so this catches the master caution coming on as a
    // side effect of another light. If light 0 itself was switched, the test above has painted it.
    if (caution_was == 0 && states[MASTER_CAUTION] != 0 && light != MASTER_CAUTION) {
        paint_cell(MASTER_CAUTION, true);
        changed = true;
    }
    if (changed) texture_changed();
}

}  // namespace

int32_t warning_light_on(int32_t light) {
    return light >= 0 && light < WARNING_LIGHTS ? states[static_cast<size_t>(light)] : 0;
}

void toggle_warning_light(int32_t light, int32_t on) {
    if (light < 0 || light >= WARNING_LIGHTS) stop("toggle_warning_light:invalid light_num <%d>", light);
    const int32_t was = states[static_cast<size_t>(light)], caution_was = states[MASTER_CAUTION];
    const int32_t now = on != 0 ? 1 : 0;
    states[static_cast<size_t>(light)] = now;
    // Runs even if the light was already on. If the master caution was switched off through light
    // 0 while light 5 stayed on, switching light 5 on again brings it back.
    if (light > 0 && now != 0) {
        int32_t any = 0;
        for (int n = 1; n < WARNING_LIGHTS; ++n) any |= states[static_cast<size_t>(n)];
        states[MASTER_CAUTION] = any;
    }
    update_light_texture(light, was, now, caution_was);
}

void clear_warning_lights() {
    // Going through toggle_warning_light keeps the texture cells in step. Switching off never sets
    // the master caution, so it stays off although it is cleared first.
    for (int32_t n = 0; n < WARNING_LIGHTS; ++n) toggle_warning_light(n, 0);
    blink_timer = 0;
}

void draw_damage_status(int32_t component) {
    const VortakData* v = vortak_data(player_helicopter());
    if (v == nullptr) return;
    for (int32_t c = 0; c < VORTAK_COMPONENTS; ++c) {
        if (component != -1 && component != c) continue;
        const int32_t level = v->components[c].level;
        // Levels outside 1 to 4 are passed over, so lights already on for such a component stay as
        // they are.
        if (level >= 1 && level <= 4) light_component_warnings(c, level);
    }
}

int32_t master_caution_blink(int32_t frame_cs) {
    // The timer stands still while the light is off, so the blink resumes where it stopped unless
    // clear_warning_lights has reset it.
    if (states[MASTER_CAUTION] == 0) return 0;
    // Wrapped before the test, so that each half lasts 25 cs: the half
    // period's own frames, not one more, show the light.
    blink_timer += frame_cs;
    // Brings the timer back to 1..50 rather than 0..49, so exactly 50 still counts as lit. For
    // example 45 + 10 = 55 becomes 54 % 50 + 1 = 5, which is dark; 26 to 50 are lit.
    if (blink_timer > 2 * MASTER_CAUTION_BLINK) blink_timer = (blink_timer - 1) % (2 * MASTER_CAUTION_BLINK) + 1;
    return blink_timer > MASTER_CAUTION_BLINK ? 1 : 0;
}

const char* warning_light_file(int32_t light, int layout) {
    // One buffer serves every call, so a caller must copy the name before asking for the next.
    static char name[32];
    if (light < 0 || light >= WARNING_LIGHTS || layout < 0 || layout >= WARNING_LIGHT_LAYOUTS) return nullptr;
    const char* prefix = layout == PANEL_LAYOUT ? "l" : layout == 2 ? "8light" : "clight";
    // Light 12 in layout 1 gives n = 9 and "clight10.sur"; in layout 2 it keeps its own number and
    // gives "8light13.sur".
    const int32_t n = layout < 2 && light > SHARED_STRIP_LIGHT ? SHARED_STRIP_LIGHT : light;
    std::snprintf(name, sizeof name, "%s%02d.sur", prefix, n + 1);
    return name;
}

void load_warning_light_pictures(FilePath* directory) {
    free_warning_light_pictures();
    for (int32_t light = 0; light < WARNING_LIGHTS; ++light)
        for (int layout = 0; layout < WARNING_LIGHT_LAYOUTS; ++layout) {
            sSurface*& slot = pictures[static_cast<size_t>(light)][static_cast<size_t>(layout)];
            // Light 9 comes earlier in the loop, so its slot is filled by the time the later
            // lights borrow it.
            if (layout < 2 && light > SHARED_STRIP_LIGHT) {
                slot = pictures[SHARED_STRIP_LIGHT][static_cast<size_t>(layout)];
                continue;
            }
            const std::string file = warning_light_file(light, layout);
            slot = create_SUR_surface(directory, file.c_str(), 0);
            if (slot == nullptr) stop("Could not load \"%s\" for cockpit", file.c_str());
        }
}

void free_warning_light_pictures() {
    for (int32_t light = 0; light < WARNING_LIGHTS; ++light)
        for (int layout = 0; layout < WARNING_LIGHT_LAYOUTS; ++layout) {
            sSurface*& slot = pictures[static_cast<size_t>(light)][static_cast<size_t>(layout)];
            const bool shared = layout < 2 && light > SHARED_STRIP_LIGHT;
            // Borrowed slots are only cleared; freeing them too would release light 9's surface
            // again for each light that shares it.
            if (slot != nullptr && !shared) free_SUR_surface(slot);
            slot = nullptr;
        }
}

sSurface* warning_light_picture(int32_t light, int layout) {
    if (light < 0 || light >= WARNING_LIGHTS || layout < 0 || layout >= WARNING_LIGHT_LAYOUTS) return nullptr;
    return pictures[static_cast<size_t>(light)][static_cast<size_t>(layout)];
}

void set_warning_light_texture(sSurface* texture) {
    light_texture = texture;
    if (light_texture == nullptr) return;
    // Lights switched while no texture was held show at once.
    for (int32_t light = 0; light < WARNING_LIGHTS; ++light)
        paint_cell(light, states[static_cast<size_t>(light)] != 0);
    texture_changed();
}
