// Shape files as the tools make them: the records of a file, written as the
// text form (.FSD) or the binary form (.FSB), and read back from either for
// converting one into the other. Coordinates are file units (twice world
// units); ranges whole metres. Header only: tests and the fuzz seeds use
// the writers too.
#pragma once

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace shapekit {

// Holds a shape in memory as levels of points and polygons, and turns it into text or binary and
// back. A model goes out through write_fsd or write_fsb, which emit the fields in the same order,
// each list preceded by its count. Coming back, read_fsd and read_fsb check their own header, then
// both hand over to read_model, which pulls fields through functions suited to the form. Since the
// two forms meet only in the model, converting a file means reading one form and writing the
// other.
struct ShapePoly {
    uint16_t colour = 0;            // below 256 a palette index; else texture id << 8 | index
    std::vector<uint16_t> indices;  // 1 to 4 in a valid file
};

struct ShapeLevel {
    int32_t range = 0;  // metres
    std::vector<std::array<int32_t, 3>> points;
    std::vector<ShapePoly> polygons;
};

struct ShapeModel {
    uint16_t version = 2;
    std::vector<ShapeLevel> levels;

    // Compares member by member because the level and polygon structs have no equality of their
    // own. Sizes are compared before the loops index both sides. Order counts: the same polygons
    // listed in another order make unequal models.
    friend bool operator==(const ShapeModel& a, const ShapeModel& b) {
        if (a.version != b.version || a.levels.size() != b.levels.size()) return false;
        for (size_t i = 0; i < a.levels.size(); ++i) {
            const ShapeLevel &x = a.levels[i], &y = b.levels[i];
            if (x.range != y.range || x.points != y.points || x.polygons.size() != y.polygons.size()) return false;
            for (size_t k = 0; k < x.polygons.size(); ++k) {
                if (x.polygons[k].colour != y.polygons[k].colour || x.polygons[k].indices != y.polygons[k].indices)
                    return false;
            }
        }
        return true;
    }
};

// Stands in the text form only; the binary form begins directly with the version.
inline constexpr char SHAPE_FILE_MAGIC[] = "KVRShape";

// ---- writers ----------------------------------------------------------------

inline std::string write_fsd(const ShapeModel& m) {
    std::ostringstream out;
    out << m.version << ' ' << SHAPE_FILE_MAGIC << '\n' << m.levels.size() << '\n';
    for (const ShapeLevel& level : m.levels) {
        out << level.range << '\n' << level.points.size() << '\n';
        for (const auto& p : level.points) out << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
        out << level.polygons.size() << '\n';
        for (const ShapePoly& poly : level.polygons) {
            // The widest colour, FFFF, takes five bytes with its terminator. Texture 3 with index
            // 5 is 0x305 and is written as 305, which text_colour reads back in base 16.
            char colour[8];
            std::snprintf(colour, sizeof colour, "%X", poly.colour);
            out << colour << ' ' << poly.indices.size();
            for (uint16_t i : poly.indices) out << ' ' << i;
            out << '\n';
        }
    }
    return out.str();
}

namespace detail {

// Low byte first, matching BinaryBytes::u16. Higher bits of v are dropped, so counts passed here
// must not exceed 65535.
inline void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Going through unsigned makes the shift well defined for negatives: -2 becomes FE FF FF FF.
inline void put32(std::string& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    put16(out, u & 0xFFFF);
    put16(out, u >> 16);
}

}  // namespace detail

// One level with four points and one quad takes 72 bytes: 4 of header, 4 of range, 2 + 48 for the
// points, 2 + 12 for the polygon.
inline std::string write_fsb(const ShapeModel& m) {
    std::string out;
    detail::put16(out, m.version);
    detail::put16(out, static_cast<uint32_t>(m.levels.size()));
    for (const ShapeLevel& level : m.levels) {
        detail::put32(out, level.range);
        detail::put16(out, static_cast<uint32_t>(level.points.size()));
        for (const auto& p : level.points)
            for (int32_t c : p) detail::put32(out, c);
        detail::put16(out, static_cast<uint32_t>(level.polygons.size()));
        for (const ShapePoly& poly : level.polygons) {
            detail::put16(out, poly.colour);
            detail::put16(out, static_cast<uint32_t>(poly.indices.size()));
            for (uint16_t i : poly.indices) detail::put16(out, i);
        }
    }
    return out;
}

// ---- readers (for conversion; every count bounded by the bytes left) -------

namespace detail {

class TextWords {
public:
    explicit TextWords(const std::string& text) : in_(text) {}
    // Splits on whitespace of every kind, so the line breaks of the text form carry no meaning for
    // the reader.
    bool word(std::string& w) { return static_cast<bool>(in_ >> w); }
    bool number(int64_t& v, int base) {
        std::string w;
        // Twelve characters leave room for the longest 32-bit value, -2147483648, which has
        // eleven.
        if (!word(w) || w.empty() || w.size() > 12) return false;
        size_t used = 0;
        try {
            // stoll throws both on words that are not numbers and on values out of range; the
            // catch turns either into a plain refusal.
            v = std::stoll(w, &used, base);
        } catch (...) {
            return false;
        }
        // stoll stops at the first character it can't use, so 12x would otherwise pass as 12.
        return used == w.size();
    }

private:
    std::istringstream in_;
};

class BinaryBytes {
public:
    explicit BinaryBytes(const std::string& bytes) : b_(bytes) {}
    bool u16(int64_t& v) {
        if (at_ + 2 > b_.size()) return false;
        v = static_cast<uint8_t>(b_[at_]) | static_cast<uint8_t>(b_[at_ + 1]) << 8;
        at_ += 2;
        return true;
    }
    bool i32(int64_t& v) {
        int64_t lo = 0, hi = 0;
        if (!u16(lo) || !u16(hi)) return false;
        // The halves are joined as unsigned bits and then reinterpreted to restore the sign: FFFE
        // and FFFF give FFFFFFFE, which is -2.
        v = static_cast<int32_t>(static_cast<uint32_t>(lo | hi << 16));
        return true;
    }
    // Cannot wrap below zero, as at_ advances only after u16 has checked that two bytes remain.
    size_t left() const { return b_.size() - at_; }

private:
    // A reference, not a copy: the caller's string must outlive the reader.
    const std::string& b_;
    size_t at_ = 0;
};

// The fields of both forms through one set of calls.
template <class Source>
bool read_model(Source& s, ShapeModel& m, bool (*u16)(Source&, int64_t&), bool (*i32)(Source&, int64_t&),
                bool (*colour)(Source&, int64_t&)) {
    int64_t levels = 0;
    if (!u16(s, levels)) return false;
    // Nothing is reserved from the counts; lists grow only as fields are actually read, so a large
    // count in a short file ends at the first failed read.
    for (int64_t l = 0; l < levels; ++l) {
        ShapeLevel level;
        int64_t v = 0, count = 0;
        if (!i32(s, v)) return false;
        level.range = static_cast<int32_t>(v);
        if (!u16(s, count) || count > 1200) return false;
        for (int64_t i = 0; i < count; ++i) {
            std::array<int32_t, 3> p{};
            for (int32_t& c : p) {
                if (!i32(s, v)) return false;
                c = static_cast<int32_t>(v);
            }
            level.points.push_back(p);
        }
        if (!u16(s, count)) return false;
        for (int64_t i = 0; i < count; ++i) {
            ShapePoly poly;
            int64_t n = 0;
            if (!colour(s, v) || !u16(s, n) || n > 4) return false;
            poly.colour = static_cast<uint16_t>(v);
            for (int64_t k = 0; k < n; ++k) {
                if (!u16(s, v)) return false;
                poly.indices.push_back(static_cast<uint16_t>(v));
            }
            level.polygons.push_back(poly);
        }
        // A level is added only once it is complete. After a failure, m keeps the levels finished
        // before it, so callers should use the model only when the result is true.
        m.levels.push_back(level);
    }
    return true;
}

inline bool text_u16(TextWords& s, int64_t& v) {
    return s.number(v, 10) && v >= 0 && v <= 0xFFFF;
}
inline bool text_i32(TextWords& s, int64_t& v) {
    return s.number(v, 10) && v >= INT32_MIN && v <= INT32_MAX;
}
// Colours are the one field written in hexadecimal, hence a separate reader for them.
inline bool text_colour(TextWords& s, int64_t& v) {
    return s.number(v, 16) && v >= 0 && v <= 0xFFFF;
}
inline bool binary_u16(BinaryBytes& s, int64_t& v) {
    return s.u16(v);
}
inline bool binary_i32(BinaryBytes& s, int64_t& v) {
    return s.i32(v);
}

}  // namespace detail

// False for a file that is not a whole shape of its form.
inline bool read_fsd(const std::string& text, ShapeModel& m) {
    detail::TextWords s(text);
    int64_t version = 0;
    std::string magic;
    if (!detail::text_u16(s, version) || !s.word(magic) || magic != SHAPE_FILE_MAGIC) return false;
    // Clears what the caller's model held, since read_model appends levels. A header refused above
    // leaves the model untouched.
    m = ShapeModel{};
    m.version = static_cast<uint16_t>(version);
    return detail::read_model<detail::TextWords>(s, m, detail::text_u16, detail::text_i32, detail::text_colour);
}

inline bool read_fsb(const std::string& bytes, ShapeModel& m) {
    detail::BinaryBytes s(bytes);
    int64_t version = 0;
    if (!s.u16(version)) return false;
    m = ShapeModel{};
    m.version = static_cast<uint16_t>(version);
    // Colours are ordinary 16-bit fields here, so binary_u16 serves twice. With no magic word to
    // check, the demand that no bytes remain also helps to refuse data of another kind.
    return detail::read_model<detail::BinaryBytes>(s, m, detail::binary_u16, detail::binary_i32,
                                                   detail::binary_u16) &&
           s.left() == 0;
}

}  // namespace shapekit
