// Shatter debris: the shatter files ("shatter" directory) that list the
// pieces an object breaks into, their cache, the six default files by size,
// and the throws that turn pieces into flying debris.
//
// A shatter file: a piece count, then for each piece three quoted words: the
// shape file, "TOP" or "NOT_TOP", "DISAPPEAR" or "NOT_DISAPPEAR". Lines
// beginning with '#' are comments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Matrix;
struct Vector;

struct ShatterPiece {
    std::string shape;
    int32_t disappear;  // 1: the piece goes after landing
    int32_t top;        // 1: it flies up from the top of the object
};

// One cached file: its name and its pieces in file order.
struct ShatterDesc {
    std::string name;
    std::vector<ShatterPiece> pieces;
};

inline constexpr int SHATTER_SIZE_CLASSES = 6;  // "default0.sha" .. "default5.sha"

// Breaking objects into pieces on or off (the effects setting).
extern int32_t shatter_switch;

// The file's pieces, read on first use (names compared exactly).
ShatterDesc* load_shatter_file(const char* name);
// The size class 0..5 of an object: 0 without a shape, else the smaller of
// its shape's smallest extent and half its radius, in metres.
int32_t shatter_size_class(int32_t id);
// The default file of the object's size class.
ShatterDesc* get_default_shatter(int32_t id);
// Frees every cached file; the descriptions handed out go with them.
void free_shatter_files();

// What makes each thrown piece: `new_debris`, unless a test watches the throws.
using DebrisMaker = int32_t (*)(const char* shape_name, const int32_t* position, const Matrix* matrix,
                                const int32_t* velocity, const int32_t* spin, int32_t kind, int32_t disappear,
                                int32_t spare, int32_t announce);
extern DebrisMaker shatter_debris_maker;
// Breaks the object into the pieces (debris announced to the other players).
void shatter_object(int32_t id, const ShatterDesc* shatter);
// Throws the pieces from a point (debris not announced); nothing without a
// position; no matrix is the identity; size 0 counts as 1024.
void throw_shatter_pieces(const Vector* position, const Matrix* matrix, int32_t size, const ShatterDesc* shatter);
// A piece's velocity and spin for a size (six values of the random table).
struct ShatterThrow {
    int32_t velocity[3];
    int32_t spin[3];
};
ShatterThrow shatter_throw(int32_t size, bool top);
