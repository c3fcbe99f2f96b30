// The sky's two text files, "skytex.dat" (sun, moon and cloud deck per sky
// set) and "gamecol.dat" (every sky colour), written from small parameter
// tables: day, dusk and night colours per weather type for both sky sets.
// Used by skymake for the demo data and by tests as fixtures.
#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace skytext {

inline constexpr std::array<const char*, 2> SETS = {"COLOMBIA", "RUSSIA"};
inline constexpr std::array<const char*, 8> WEATHERS = {"CLEAR", "FINE", "OVERCAST", "RAIN",
                                                        "STORM", "INCOMING STORM", "SNOW", "FOG"};
inline constexpr std::array<const char*, 4> PHASES = {"QUARTER_MOON", "HALF_MOON", "THREE_QUARTER_MOON",
                                                      "FULL_MOON"};

struct Rgb {
    int r, g, b;
};

inline void line(std::string& out, const char* format, auto... args) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, args...);
    out += buffer;
}

inline void colour(std::string& out, const char* label, Rgb c, int top = 255) {
    line(out, "\"%s\" %d %d %d %d\n", label, top, c.r, c.g, c.b);
}

// Clouds only in FINE and OVERCAST; the rest of the weather types "NONE".
inline std::string sky_params_text() {
    std::string out = "# Sun, moon and cloud deck of each sky set\n";
    for (int set = 0; set < 2; ++set) {
        line(out, "\"%s\"\n\"Sun\" \"sun.sur\"\n", SETS[set]);
        line(out, "\"Sun angle (in degrees)\" %d\n\"Sun_size (in m)\" %d\n\"Sun_height (in m)\" %d\n",
             set == 0 ? 90 : 120, 300, 5000);
        for (int p = 0; p < 4; ++p) {
            line(out, "\"%s\" \"moon%d.sur\"\n", PHASES[p], p);
            line(out, "\"Size:\" %d \"Height:\" %d \"Angle:\" %d \"Azimuth:\" %d\n", 250, 5000, 30 + 5 * p,
                 200 + 10 * set);
            line(out, "\"Moonlight Intensity(0-100):\" %d \"Max Alpha(0-255):\" %d\n", 40 + 20 * p, 255);
        }
        for (int w = 0; w < 8; ++w) {
            const bool clouds = w == 1 || w == 2;
            const char* sky = clouds ? "cloud.sur" : "NONE";
            const char* top = w == 2 ? "skytop.sur" : "NONE";
            line(out, "\"%s\"\n\"Sky texture\" \"%s\"\n\"Skytop texture\" \"%s\"\n", WEATHERS[w], sky, top);
            line(out, "\"Tile size (in m)\" %d\n\"Num tiles along sky\" %d\n\"Tile factor\" %d\n", 2000, 8, 2);
            line(out, "\"Cloud top (in m)\" %d\n\"Cloud bottom (in m)\" %d\n\"Horizon Offset (in m)\" %d\n",
                 w == 2 ? 1800 : 1500, w == 2 ? 1200 : 1000, 0);
        }
    }
    return out;
}

// Day, night and dusk colour of a sky table entry; weather dims and greys.
inline Rgb sky_tint(Rgb day, Rgb night, Rgb dusk, int row, int weather, int set) {
    const Rgb base = row == 0 ? day : row == 1 ? night : dusk;
    static constexpr int grey[8] = {0, 15, 55, 65, 75, 45, 60, 85};  // percent towards grey
    const int k = grey[weather];
    const int mean = (base.r + base.g + base.b) / 3;
    auto mix = [&](int c) { return (c * (100 - k) + mean * k) / 100 - set * 8; };
    auto held = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    return {held(mix(base.r)), held(mix(base.g)), held(mix(base.b))};
}

inline void set_table(std::string& out, const char* title, Rgb day, Rgb night, Rgb dusk) {
    line(out, "\"%s\"\n", title);
    static constexpr const char* rows[3] = {"DAY", "NIGHT", "DAWN_DUSK"};
    for (int set = 0; set < 2; ++set) {
        line(out, "\"%s\"\n", SETS[set]);
        for (int row = 0; row < 3; ++row) {
            line(out, "\"%s\"\n", rows[row]);
            for (int w = 0; w < 8; ++w) colour(out, WEATHERS[w], sky_tint(day, night, dusk, row, w, set));
        }
    }
}

inline std::string sky_colours_text() {
    std::string out = "# Colours of the sky, light and fog\n\"Sunlight Colour\"\n";
    // White: by full day the software renderer draws the ground lit flat by
    // this colour, tinting in steps of 32 a channel with 224 drawn as 192, so
    // a channel even a little below 255 would take a quarter off it (a warm
    // 255, 250, 235 turned every texture pink).
    colour(out, "DAY", {255, 255, 255});
    colour(out, "DAWN_DUSK", {230, 150, 90});
    colour(out, "NIGHT", {40, 45, 70});
    colour(out, "IR", {32, 255, 32});  // the thermal view: green
    out += "\"Moonlight Colour\"\n";
    colour(out, "DAY", {60, 60, 60});
    colour(out, "DAWN_DUSK", {120, 120, 140});
    colour(out, "NIGHT", {180, 190, 220});
    colour(out, "Background IR Colour", {8, 40, 8});
    set_table(out, "Sky Colour", {95, 150, 230}, {8, 10, 30}, {235, 140, 90});
    set_table(out, "Sky Fog Colour", {170, 195, 225}, {15, 18, 35}, {220, 160, 120});
    set_table(out, "Horizon Colour", {200, 215, 230}, {20, 22, 40}, {245, 175, 110});
    set_table(out, "Ground Colour", {95, 110, 70}, {10, 12, 10}, {90, 70, 50});
    out += "\"Fog Colour\"\n";
    static constexpr const char* rows[3] = {"DAY", "NIGHT", "DAWN_DUSK"};
    for (int row = 0; row < 3; ++row) {
        line(out, "\"%s\"\n", rows[row]);
        for (int w = 0; w < 8; ++w)
            colour(out, WEATHERS[w], sky_tint({180, 190, 200}, {15, 15, 25}, {200, 150, 120}, row, w, 0));
    }
    return out;
}

}  // namespace skytext
