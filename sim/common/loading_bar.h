// The loading bar shown while a mission is built: a strip of "loadbar.sur"
// grows across an 800 x 600 background picture stretched over the screen.
#pragma once

#include <cstdint>
#include <string>

struct sSurface;

enum : int32_t { LOADING_BAR_COUNTED = 1, LOADING_BAR_TIMED = 3 };

inline constexpr int LOADING_BAR_FULL = 564;   // counted steps end here...
inline constexpr int LOADING_BAR_STAGE = 200;  // ...ground textures and object textures add this each
inline constexpr int LOADING_BAR_END = 764;
inline constexpr int LOADING_BAR_X = 15, LOADING_BAR_Y = 571, LOADING_BAR_HEIGHT = 18;

struct LoadingBar {
    std::string background_name;
    sSurface* bar;         // "loadbar.sur", loaded once and kept
    sSurface* background;  // reloaded for each bar
    int32_t total_steps;
    int32_t step;
    int32_t bar_calls;
    int32_t mode;
    int32_t timed_calls;
    int32_t expected_timed_calls;  // 45 with the load-time texture reduction, else 108
    int32_t redraw;
    int32_t total_calls;
    int32_t width;  // of the strip last drawn
};
extern LoadingBar loading_bar;

void start_loading_bar(int32_t total_steps, const char* background, int32_t mode);
void set_loading_bar_timed();
int update_loading_bar();
// Frees the bar's pictures (before the graphics system goes down).
void tidyup_loading_bar();
