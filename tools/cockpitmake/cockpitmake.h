// cockpitmake: the cockpit's pictures, written into the data's cockpit
// directory. The panel pictures live in panel_pictures.cpp, the split
// cockpit's strip pictures in strip_pictures.cpp; both write through
// write_cockpit_picture.
#pragma once

#include <cstdint>
#include <string>

#include "tools/imagekit/picture.h"

namespace cockpitmake {

// Colours (blue, green, red, alpha); KEY is the transparent colour of a
// keyed picture.
inline constexpr sColour KEY{0, 0, 0, 0};

// Writes `picture` as "<dir>/<name>" (a SUR file, run-length coded, with the
// surface flags given); a failure ends the tool with status 1.
void write_cockpit_picture(const std::string& dir, const std::string& name, const imagekit::Picture& picture,
                           uint32_t flags = 0);

// Drawing helpers shared by the picture files.
void fill_rect(imagekit::Picture& p, int x, int y, int w, int h, sColour colour);
void draw_frame(imagekit::Picture& p, int x, int y, int w, int h, sColour colour);
// A disc of radius r about (cx, cy), and a ring from radius inner to outer.
void fill_disc(imagekit::Picture& p, int cx, int cy, int r, sColour colour);
void draw_ring(imagekit::Picture& p, int cx, int cy, int inner, int outer, sColour colour);

// The 2D panel's pictures: "cockpit.sur", "cock2.sur", "alt.sur", "comp.sur",
// "cockdead.sur" and the warning-light pictures of every layout, and the
// split cockpit's "needle.sur".
void write_panel_pictures(const std::string& dir);
// The split cockpit's strip, bezel and compass pictures.
void write_strip_pictures(const std::string& dir);

}  // namespace cockpitmake
