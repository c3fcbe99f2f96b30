// Whole numbers of scenery files without wrapping.
#include "sim/scenery/scenery_words.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "dunmoss/world/worldfile.h"
#include "sim/objects/common.h"

// Parses decimal words into 64-bit numbers and narrows them to 32 bits, either refusing what does
// not fit or clamping it to the nearest limit.
bool parse_whole_number(const char* word, int64_t& out) {
    if (word == nullptr || *word == '\0') return false;
    const char* digits = word + ((*word == '-' || *word == '+') ? 1 : 0);
    // strtoll would skip leading blanks; asking for a digit first refuses those and a lone sign.
    if (*digits < '0' || *digits > '9') return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(word, &end, 10);
    if (errno == ERANGE || end == nullptr || *end != '\0') return false;
    out = value;
    return true;
}

bool body_next_number(RecordBody* body, int64_t& out) {
    char word[64];
    return body_next_word(body, word, sizeof word) && parse_whole_number(word, out);
}

bool fits_int32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

int32_t saturate_int32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t saturating_add(int32_t a, int32_t b) { return saturate_int32(int64_t{a} + b); }

bool metres_fit(int64_t metres, int32_t& units) {
    // Tested before multiplying, because signed overflow is undefined. 2097151 m gives 2147482624
    // and fits; 2097152 m gives 2147483648 and is refused.
    if (metres > std::numeric_limits<int64_t>::max() / 1024 || metres < std::numeric_limits<int64_t>::min() / 1024)
        return false;
    const int64_t value = metres * 1024;
    if (!fits_int32(value)) return false;
    units = static_cast<int32_t>(value);
    return true;
}
