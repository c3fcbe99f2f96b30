// Network letters byte by byte: little-endian 16- and 32-bit fields, the
// header every letter begins with, and the test a shape name from a letter
// passes before the shape loader (which stops the program on a name it
// cannot find) is asked for it.
#pragma once

#include <cstdint>
#include <cstring>

inline void put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}
inline void put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline uint32_t get16(const uint8_t* at) { return at[0] | (uint32_t{at[1]} << 8); }
// Sign-extended.
inline int32_t get16s(const uint8_t* at) { return static_cast<int16_t>(at[0] | (at[1] << 8)); }
inline int32_t get32(const uint8_t* at) {
    return static_cast<int32_t>(at[0] | (uint32_t{at[1]} << 8) | (uint32_t{at[2]} << 16) | (uint32_t{at[3]} << 24));
}

// Type (int32), sender (int32), object id (uint16).
inline constexpr int LETTER_HEADER_LENGTH = 10;
inline void put_letter_header(uint8_t* letter, int32_t type, int32_t sender, int32_t id) {
    put32(letter, static_cast<uint32_t>(type));
    put32(letter + 4, static_cast<uint32_t>(sender));
    put16(letter + 8, static_cast<uint32_t>(id));
}

// A name into a zero-filled field of `size` bytes; false when it does not
// fit with its terminator.
inline bool put_name(uint8_t* at, int size, const char* name) {
    const size_t length = std::strlen(name);
    if (length >= static_cast<size_t>(size)) return false;
    std::memset(at, 0, static_cast<size_t>(size));
    std::memcpy(at, name, length);
    return true;
}
// The terminated name of a field; false when the field holds no terminator.
inline bool get_name(const uint8_t* at, int size, char* out) {
    const auto* end = static_cast<const uint8_t*>(std::memchr(at, 0, static_cast<size_t>(size)));
    if (end == nullptr) return false;
    std::memcpy(out, at, static_cast<size_t>(end - at) + 1);
    return true;
}

// Whether the name ends in that extension (".fsd"), in any case.
inline bool has_extension(const char* name, const char* extension) {
    const size_t length = std::strlen(name), wanted = std::strlen(extension);
    if (length <= wanted) return false;
    for (size_t i = 0; i < wanted; ++i) {
        const char a = name[length - wanted + i], b = extension[i];
        if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != (b >= 'A' && b <= 'Z' ? b + 32 : b)) return false;
    }
    return true;
}

// True when the shape's text file or its binary twin (".FSB") is in the
// shape directory; false for "nil", an empty name, one with a path, or one
// naming another kind of file (an animation would stop the loader too).
bool letter_shape_exists(const char* name);
