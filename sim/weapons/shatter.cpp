// Shatter files and the debris they make. Files are read once into the
// cache and kept until the flight ends; names of any length.
#include "sim/weapons/shatter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/shape_types.h"
#include "dunmoss/world/world.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/wrecks.h"

// Breaks objects into flying pieces described by text files. load_shatter_file looks a name up in
// the cache and reads the file on a miss; the description it returns can go to shatter_object for
// an object in the world, or to throw_shatter_pieces for a bare position. Both draw a random speed
// and spin per piece from shatter_throw and pass the piece on through shatter_debris_maker.
// Descriptions belong to the cache, so pointers to them hold until free_shatter_files is called.
int32_t shatter_switch = 1;
DebrisMaker shatter_debris_maker = new_debris;

namespace {

// Entries are held through pointers, so when the vector grows it moves the pointers and not the
// descriptions that callers hold.
std::vector<std::unique_ptr<ShatterDesc>> shatter_cache;

// Closes the file however the reading ends.
struct OpenFile {
    FileHandle* file;
    ~OpenFile() {
        if (file != nullptr) sfclose(file);
    }
};

// A quoted text of any length: when a text does not fit, the reading starts
// again with a buffer twice as large. False when the next token is no quoted
// text (the reader stopped before filling the buffer).
bool read_quoted_word(FileHandle* file, std::string& out) {
    long start = 0;
    if (!sfgetpos(file, &start)) return false;
    for (int size = 64; size <= (1 << 24); size *= 2) {
        std::string buffer(static_cast<size_t>(size), '\0');
        if (sfread_string(file, buffer.data(), size)) {
            out.assign(buffer.c_str());
            return true;
        }
        // A full buffer means the text was cut off: 100 characters fill the 63 places of size 64,
        // fail, and are read again from start at size 128. A failure with room left means there
        // was no quoted text.
        const bool filled = std::strlen(buffer.c_str()) == static_cast<size_t>(size - 1);
        if (!filled || !sfsetpos(file, start)) return false;
    }
    return false;
}

ShatterDesc* read_shatter_file(const char* name) {
    auto record = std::make_unique<ShatterDesc>();
    record->name = name;
    OpenFile in{sfopen(shatter_path, name, "r")};
    if (in.file == nullptr) stop("Unable to load shatter file %s", name);
    int count = 0;
    if (!sfread_int(in.file, &count) || count < 0) stop("Error reading shatter file <%s>", name);
    for (int i = 0; i < count; ++i) {
        ShatterPiece piece{};
        if (!read_quoted_word(in.file, piece.shape)) stop("Error reading shatter file <%s>", name);
        std::string word;
        // The result is not tested here: a failed read leaves a word that matches neither keyword,
        // which ends in the stop below.
        read_quoted_word(in.file, word);
        if (word == "TOP") piece.top = 1;
        else if (word != "NOT_TOP")
            stop("Expecting TOP or NOT_TOP in shatter file <%s> instead of <%s>", name, word.c_str());
        word.clear();
        read_quoted_word(in.file, word);
        if (word == "DISAPPEAR") piece.disappear = 1;
        else if (word != "NOT_DISAPPEAR") stop("Expecting DISAPPEAR or NOT_DISAPPEAR in shatter file <%s>", name);
        record->pieces.push_back(std::move(piece));
    }
    // Cached once the last piece has been read, so a later lookup cannot find a half-filled
    // description.
    shatter_cache.push_back(std::move(record));
    return shatter_cache.back().get();
}

const Matrix& object_matrix(const WorldData& world) {
    return world.orientation != nullptr ? *world.orientation : world.matrix;
}

Vector vector_of(const int32_t v[3]) { return {v[0], v[1], v[2]}; }

// One piece as flying debris of kind 1.
void throw_piece(const ShatterPiece& piece, const Vector& position, const Matrix& turn, const Vector& velocity,
                 const Vector& spin, int32_t announce) {
    const int32_t at[3] = {position.x, position.y, position.z};
    const int32_t speed[3] = {velocity.x, velocity.y, velocity.z};
    const int32_t turning[3] = {spin.x, spin.y, spin.z};
    shatter_debris_maker(piece.shape.c_str(), at, &turn, speed, turning, 1, piece.disappear, 0, announce);
}

}  // namespace

ShatterDesc* load_shatter_file(const char* name) {
    if (name == nullptr) return nullptr;
    for (const auto& record : shatter_cache)
        if (record->name == name) return record.get();
    return read_shatter_file(name);
}

int32_t shatter_size_class(int32_t id) {
    const WorldData* world = world_data(id);
    if (world == nullptr || world->shape == nullptr || world->shape->geometry == nullptr) return 0;
    const ViewShape& g = *world->shape->geometry;
    const int shift = std::clamp(g.shift, 0, 31);
    const int64_t extents[3] = {int64_t{g.bounds_max.x} - g.bounds_min.x, int64_t{g.bounds_max.y} - g.bounds_min.y,
                                int64_t{g.bounds_max.z} - g.bounds_min.z};
    const int64_t smallest = (*std::min_element(std::begin(extents), std::end(extents)) << shift) >> 10;
    const int64_t half_radius = (world->radius >> 10) / 2;
    // The smaller measure decides, in units of 1024: a scaled extent of 8192 gives 8 and a radius
    // of 12288 gives 12 / 2 = 6, so the class is 6 unless the upper limit is lower.
    return static_cast<int32_t>(std::clamp<int64_t>(std::min(smallest, half_radius), 0, SHATTER_SIZE_CLASSES - 1));
}

ShatterDesc* get_default_shatter(int32_t id) {
    char name[32];
    std::snprintf(name, sizeof name, "default%d.sha", static_cast<int>(shatter_size_class(id)));
    return load_shatter_file(name);
}

void free_shatter_files() { shatter_cache.clear(); }

ShatterThrow shatter_throw(int32_t size, bool top) {
    // Size 0 counts as 1024, where k is 2 and m is 5 - 2 = 3. The divisions drop the remainder, so
    // sizes from 1 to 199 make both 0 and the pieces get no speed.
    const int32_t s = size == 0 ? 1024 : size;
    const int32_t k = s / 400;
    const int32_t m = s / 200 - k;
    int32_t r[6];
    for (int32_t& value : r) value = next_random_value();
    ShatterThrow t{};
    for (int i = 0; i < 3; ++i) {
        // k is added away from zero, so no component is slower than k: at size 1024, r = 0 gives e
        // = 3 and speed 5, while r = 65535 gives e = -2 and speed -4.
        const auto e = static_cast<int32_t>(m - ((int64_t{m} * r[i]) >> 15));
        t.velocity[i] = e < 0 ? e - k : e + k;
    }
    for (int i = 0; i < 3; ++i) t.spin[i] = (r[3 + i] - 32767) / 200;
    // Top pieces fly upwards and hardly tumble about x and z: r = 0 gives a spin of -16 there
    // instead of -163. The others get twice the vertical speed, up or down.
    if (top) {
        t.velocity[1] = std::abs(t.velocity[1]);
        t.spin[0] = (r[3] - 32767) / 2000;
        t.spin[2] = (r[5] - 32767) / 2000;
    } else {
        t.velocity[1] *= 2;
    }
    return t;
}

void throw_shatter_pieces(const Vector* position, const Matrix* matrix, int32_t size, const ShatterDesc* shatter) {
    if (position == nullptr || shatter == nullptr) return;
    const Matrix& turn = matrix != nullptr ? *matrix : identity_matrix;
    for (const ShatterPiece& piece : shatter->pieces) {
        ShatterThrow t = shatter_throw(size, piece.top != 0);
        if (piece.top) {
            // Top pieces also lose three quarters of their sideways speed here, which
            // shatter_object does not do.
            t.velocity[0] /= 4;
            t.velocity[2] /= 4;
        }
        throw_piece(piece, *position, turn, vector_of(t.velocity), vector_of(t.spin), 0);
    }
}

void shatter_object(int32_t id, const ShatterDesc* shatter) {
    const WorldData* world = world_data(id);
    if (world == nullptr || shatter == nullptr) return;
    // Position, matrix and radius are copied out first, so the loop does not read the object's
    // world data while the debris maker runs.
    const Vector position{world->base.x, world->base.y, world->base.z};
    const Matrix turn = object_matrix(*world);
    const int32_t radius = world->radius;
    Vector top = position;
    Vector carried{0, 0, 0};
    if (send1(id, amobile_messages.is_mobile) != 0) {
        Vector lift{};
        // For a mobile, half the radius is measured along its own y axis, so a tilted one throws
        // its top pieces from its tilted top. Others use the world's y axis.
        vector_times_matrix({0, radius / 2, 0}, lift, &turn);
        top = {position.x + lift.x, position.y + lift.y, position.z + lift.z};
        // Pieces keep the speed the object had; without it, the debris of a fast mover would be
        // left behind.
        if (const MobileData* mobile = mobile_data(id))
            carried = {mobile->words[MOBILE_VELOCITY_WORD], mobile->words[MOBILE_VELOCITY_WORD + 1],
                       mobile->words[MOBILE_VELOCITY_WORD + 2]};
    } else {
        top.y += radius / 2;
    }
    for (const ShatterPiece& piece : shatter->pieces) {
        const ShatterThrow t = shatter_throw(radius, piece.top != 0);
        const Vector velocity{t.velocity[0] + carried.x, t.velocity[1] + carried.y, t.velocity[2] + carried.z};
        throw_piece(piece, piece.top ? top : position, turn, velocity, vector_of(t.spin), 1);
    }
}
