// Little-endian byte output for the writers.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace imagekit {

using Bytes = std::vector<uint8_t>;

inline void put_u8(Bytes& out, unsigned v) { out.push_back(static_cast<uint8_t>(v)); }
// Low byte first, whatever the machine's own order: 0x1234 goes out as 34 12. Bits above the
// sixteenth are dropped.
inline void put_u16(Bytes& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put_u32(Bytes& out, uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}
inline void put_zeros(Bytes& out, size_t n) { out.insert(out.end(), n, 0); }
// Overwrites bytes already in the buffer and never grows it, so at + 1 must lie below out.size().
inline void set_u16(Bytes& out, size_t at, unsigned v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void set_u32(Bytes& out, size_t at, uint32_t v) {
    set_u16(out, at, v & 0xFFFF);
    set_u16(out, at + 2, v >> 16);
}

inline bool save_bytes(const std::string& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary);
    // An existing file is replaced. When the open failed, this write fails too, so the stream's
    // state below reports both cases.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace imagekit
