// The cockpit model's data: "cockvert.dat", the vertex numbers written by
// the generator that writes the model, the texture the warning lights lie
// on, and the panel plane's transform.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sstream>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/shape_texture.h"
#include "sim/heli/cockpit_local.h"
#include "sim/objects/letter_bytes.h"

namespace {

// Turns the vertex file's text into the number tables the cockpit drawing uses to pick out model
// points. The path runs from load_cockpit_vertices through read_cockpit_vertices and read_table to
// vertex_number, and the result lands in cockpit_shared.tables. Anything unexpected ends in
// bad_file, so the tables are stored whole or not at all. Two helpers stand apart from this: one
// finds a texture's surface by name, the other places panel points in cockpit units.
constexpr size_t VERTEX_FILE_LIMIT = 16384;

// Does not return, which is why the checks below carry on without a return of their own.
[[noreturn]] void bad_file(const char* what) {
    stop("cockpit_reset() : \"%s\" %s\n", COCKPIT_VERTEX_FILE, what);
}

// Whole decimal numbers only, from 0 to below `limit`.
int32_t vertex_number(std::istringstream& in, int32_t limit) {
    std::string word;
    // Six digits at the most keep the value at 999999 or less, so the sum below cannot overflow.
    if (!(in >> word) || word.empty() || word.size() > 6) bad_file("ends early or holds something else");
    int32_t v = 0;
    for (const char ch : word) {
        if (std::isdigit(static_cast<unsigned char>(ch)) == 0) bad_file("holds something else than vertex numbers");
        v = v * 10 + (ch - '0');
    }
    if (v >= limit) bad_file("names a vertex beyond the model's points");
    return v;
}

template <size_t N>
void read_table(std::istringstream& in, const char* label, std::array<int32_t, N>& out, int32_t limit) {
    std::string word, count;
    if (!(in >> word) || word != label) bad_file("has a wrong label");
    // The count is compared as text, so 07 is refused where 7 is expected.
    if (!(in >> count) || count != std::to_string(N)) bad_file("has a wrong count");
    for (int32_t& v : out) v = vertex_number(in, limit);
}

}  // namespace

CockpitVertexTables read_cockpit_vertices(const std::string& text, int32_t point_count) {
    std::istringstream in(text);
    CockpitVertexTables t;
    // The tables must stand in the file in this order, since each read expects its own label next.
    read_table(in, "glass", t.glass, point_count);
    read_table(in, "compass", t.compass, point_count);
    read_table(in, "lights", t.lights, point_count);
    read_table(in, "horizon0", t.horizon[0], point_count);
    read_table(in, "horizon1", t.horizon[1], point_count);
    std::string rest;
    // White space after the last table is accepted; one more word is not.
    if (in >> rest) bad_file("has more than its five tables");
    return t;
}

void load_cockpit_vertices(const ShapeLOD* model) {
    FileHandle* file = sfopen(shape_dir(), COCKPIT_VERTEX_FILE, "rb");
    if (file == nullptr) bad_file("is missing");
    std::string text;
    // Reads up to one byte past the limit, so that a file of exactly 16384 bytes passes and a
    // longer one is told apart below.
    for (int ch = sfgetc(file); ch != EOF && text.size() <= VERTEX_FILE_LIMIT; ch = sfgetc(file))
        text += static_cast<char>(ch);
    sfclose(file);
    if (text.size() > VERTEX_FILE_LIMIT) bad_file("is too long");
    // Without a model or its geometry the count is 0, and even vertex 0 is refused.
    const int32_t points = model != nullptr && model->geometry != nullptr ? model->geometry->point_count : 0;
    cockpit_shared.tables = read_cockpit_vertices(text, points);
}

bool cockpit_shape_exists(const char* name) { return letter_shape_exists(name); }

sSurface* model_texture(const ShapeLOD* shape, const char* name) {
    if (shape == nullptr || shape->textures == nullptr) return nullptr;
    const size_t stem = std::strcspn(name, ".");
    // The list is a ring whose head carries no entry, so the walk ends on coming back to it.
    for (const ListNode* n = shape->textures->next; n != shape->textures; n = n->next) {
        const auto* e = reinterpret_cast<const TextureEntry*>(n->item);
        if (e == nullptr) continue;
        const bool whole = strcasecmp(e->name, name) == 0;
        // Also matches an entry stored without its extension: for Hole2.SUR the stem is 5 long, so
        // an entry named hole2 fits.
        const bool bare = std::strlen(e->name) == stem && strncasecmp(e->name, name, stem) == 0;
        if (whole || bare) return e->surface;
    }
    return nullptr;
}

Vector panel_point(const Vector& p) {
    // Sine and cosine are scaled by 4096, hence the division after the 64-bit products. The
    // panel's origin lands exactly on the shift, and (0, 1000, 0) comes out near (0, 2532, 698).
    const int64_t c = cos_angle(COCKPIT_PANEL_TILT), s = sin_angle(COCKPIT_PANEL_TILT);
    const int64_t y = (p.y * c - p.z * s) / 4096, z = (p.y * s + p.z * c) / 4096;
    return {p.x + COCKPIT_PANEL_SHIFT[0], static_cast<int32_t>(y) + COCKPIT_PANEL_SHIFT[1],
            static_cast<int32_t>(z) + COCKPIT_PANEL_SHIFT[2]};
}
