// Names of the display, sound, input and network result codes of the
// original platform interfaces, for warning and fatal texts.
#pragma once

#include <cstdint>

const char* dx_error_name(uint32_t code);
