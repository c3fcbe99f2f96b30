// The splash picture: painted over the main window's client area before the
// renderer runs and while the game quits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PlatPaint;

void paint_splash(PlatPaint* paint);
// Keeps the splash on a display that someone sees for SPLASH_MIN_MS after the
// window opened, painting it again meanwhile; returns at once headless.
// Called once the window exists, before the renderer takes it over.
inline constexpr uint32_t SPLASH_MIN_MS = 1500;
void hold_splash();

// An uncompressed BMP of 24 or 32 bits a pixel (rows bottom-up or top-down)
// into 0xAARRGGBB pixels, top row first; false for anything else, for
// pictures over 4096 pixels a side or data shorter than the picture.
bool decode_bmp(const uint8_t* data, size_t size, std::vector<uint32_t>* pixels, int* width, int* height);
