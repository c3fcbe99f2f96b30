// Little-endian fields of the weapons' and effects' network letters.
#pragma once

#include <cstdint>

namespace letter_bytes {

// Writes and reads integers one byte at a time, lowest byte first, so the result does not depend
// on the machine's byte order or alignment; callers must supply 2 or 4 valid bytes, as no length
// is checked.
inline void put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}
inline void put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline int32_t get32(const uint8_t* at) {
    return static_cast<int32_t>(at[0] | (uint32_t{at[1]} << 8) | (uint32_t{at[2]} << 16) | (uint32_t{at[3]} << 24));
}
// Sign-extended.
inline int32_t get16s(const uint8_t* at) { return static_cast<int16_t>(at[0] | (at[1] << 8)); }

}  // namespace letter_bytes
