// The 2D panel's pictures and its background and overlay blits.
#include "sim/heli/cockpit2d.h"

#include <new>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "sim/common/game_setup.h"
#include "sim/common/mode_state.h"
#include "sim/heli/cockpit2d_local.h"
#include "sim/heli/dials.h"
#include "sim/heli/pradar.h"
#include "sim/heli/vortak.h"
#include "sim/heli/warning_lights.h"

// Loads the instrument panel's pictures and paints them at fixed pixel places. init_cockpit fills
// panel_pictures, which the panel's screen mode code also reads, and free_cockpit sets its
// pointers back to null. Each frame draw_blits lays down the panel, then paints the lit warning
// lights, altimeter drum, heading digits and radar contacts over it. The bezel and the wreck
// picture have calls of their own, because they cover things drawn after that pass.
int32_t cockpit_panel_shown = 0;
PanelPictures panel_pictures{};

namespace {

sSurface* load_panel_picture(const char* name) {
    sSurface* s = create_SUR_surface(cockpit_path, name, 0);
    if (s == nullptr) stop("Unable to load \"%s\"", name);
    return s;
}

// Takes the pointer by reference to null it after the release, so a second free does nothing and
// the drawing code skips the picture.
void free_picture(sSurface*& s) {
    if (s != nullptr) free_SUR_surface(s);
    s = nullptr;
}

void blit_light(int32_t light) {
    const sSurface* s = warning_light_picture(light, PANEL_LAYOUT);
    if (s == nullptr) return;
    const WarningLightPlace& at = warning_light_table[static_cast<size_t>(light)].places[PANEL_LAYOUT];
    blit_whole_surface(const_cast<sSurface*>(s), nullptr, at.x, at.y, 0);
}

void blit_heading(int32_t compass) {
    const std::array<int32_t, 3> d = heading_digits(compass);
    for (size_t i = 0; i < d.size(); ++i)
        blit_surface(panel_pictures.compass_digits, 0, HEADING_DIGIT_H * d[i], HEADING_DIGIT_W, HEADING_DIGIT_H,
                     nullptr, HEADING_DIGIT_X[i], HEADING_DIGIT_Y, 0);
}

}  // namespace

void init_cockpit() {
    // Frees an earlier set first, so a repeated call does not leak; before the first load the
    // pointers are null from static initialisation.
    free_cockpit();
    PanelPictures& p = panel_pictures;
    p.panel = load_panel_picture("cockpit.sur");
    p.ball_bezel = load_panel_picture("cock2.sur");
    p.altimeter_drum = load_panel_picture("alt.sur");
    p.compass_digits = load_panel_picture("comp.sur");
    p.dead = load_panel_picture("cockdead.sur");
    load_warning_light_pictures(cockpit_path);
    p.screen_config = new (std::nothrow) ScreenConfig{};
    if (p.screen_config == nullptr) stop("init_cockpit() : could not allocate memory for the cockpit video config.");
}

void free_cockpit() {
    PanelPictures& p = panel_pictures;
    for (sSurface** s : {&p.panel, &p.ball_bezel, &p.altimeter_drum, &p.compass_digits, &p.dead}) free_picture(*s);
    free_warning_light_pictures();
    delete p.screen_config;
    p.screen_config = nullptr;
}

// In C++ -3 % 10 is -3, which would select source row -48, so negative thousands show 0; 12 gives
// digit 2, row 32.
int32_t altimeter_drum_digit(int32_t thousands) { return thousands < 0 ? 0 : thousands % 10; }

std::array<int32_t, 3> heading_digits(int32_t compass) {
    // A degree is about 182 compass units, and the compass counts against the heading, hence the
    // negative divisor: -16380 gives 90, while 16380 gives -90 and then 270. One turn at most is
    // added, so values from 65702 up would yield negative digits.
    int32_t h = compass / -182;
    if (h < 0) h += 360;
    return {h / 100, (h % 100) / 10, h % 10};
}

void draw_blits() {
    const int32_t player = player_helicopter();
    if (object_data(player) == nullptr) stop("error in draw_blits: cannot access Player1");
    const PanelPictures& p = panel_pictures;
    // The panel goes first because it would cover whatever was painted before it.
    if (p.panel != nullptr) blit_whole_surface(p.panel, nullptr, 0, 0, 0);
    if (master_caution_blink(frame_delta) != 0) blit_light(MASTER_CAUTION);
    for (int32_t light = 1; light < WARNING_LIGHTS; ++light)
        if (warning_light_on(light) != 0) blit_light(light);
    if (p.altimeter_drum != nullptr)
        blit_surface(p.altimeter_drum, 0, DRUM_SIZE * altimeter_drum_digit(altimeter_thousands), DRUM_SIZE, DRUM_SIZE,
                     nullptr, DRUM_X, DRUM_Y, 0);
    if (p.compass_digits != nullptr) blit_heading(compass_value);
    if (const VortakData* v = vortak_data(player)) draw_pradar_panel(&v->radar_display);
}

void draw_horizon_bezel() {
    if (panel_pictures.ball_bezel != nullptr)
        blit_whole_surface(panel_pictures.ball_bezel, nullptr, BALL_BEZEL_X, BALL_BEZEL_Y, 1);
}

void draw_cockpit_dead_picture() {
    if (panel_pictures.dead != nullptr)
        blit_whole_surface(panel_pictures.dead, nullptr, DEAD_PICTURE_X, DEAD_PICTURE_Y, 0);
}
