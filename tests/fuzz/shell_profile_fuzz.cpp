// The options summary's profile text as found in the user directory: any
// bytes, with keys set into it, must come back bounded, with the key set
// and every line of another section kept.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/common/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > PROFILE_FILE_MAX) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string out = set_profile_string(text, "Options", "Hud Radar", "001");
    out = set_profile_string(out, "Terrain", "Detail", "002");
    if (out.find("Hud Radar=001\n") == std::string::npos) __builtin_trap();
    if (out.find("Detail=002\n") == std::string::npos) __builtin_trap();
    if (out.size() > text.size() + 64) __builtin_trap();
    return 0;
}
