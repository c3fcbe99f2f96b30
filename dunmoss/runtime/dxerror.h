// Names of the display, sound, input and network result codes of the
// original platform interfaces, for warning and fatal texts.
#pragma once

#include <cstdint>
#include <span>

// The constant name of a result code; "Unknown Direct X error" for a code
// that is not in the table (success included). Never to be freed.
const char* dx_error_name(uint32_t code);

struct DxErrorName {
    uint32_t code;
    const char* name;
};

// The whole table, sorted by code, each code once.
std::span<const DxErrorName> dx_error_table();
