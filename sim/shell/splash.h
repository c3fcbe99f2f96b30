// The splash picture: painted over the main window's client area before the
// renderer runs and while the game quits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PlatPaint;

void paint_splash(PlatPaint* paint);

// An uncompressed BMP of 24 or 32 bits a pixel (rows bottom-up or top-down)
// into 0xAARRGGBB pixels, top row first; false for anything else, for
// pictures over 4096 pixels a side or data shorter than the picture.
bool decode_bmp(const uint8_t* data, size_t size, std::vector<uint32_t>* pixels, int* width, int* height);
