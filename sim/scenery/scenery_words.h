// Number words of scenery data files and record bodies: whole numbers of any
// length read without wrapping, so that metres too large for world units
// are refused rather than wrapped.
#pragma once

#include <cstdint>

struct RecordBody;

// A word that is an optional sign and decimal digits only, within 64 bits.
bool parse_whole_number(const char* word, int64_t& out);
// The next word of a record body as a whole number; false when none is left
// or the word is no number.
bool body_next_number(RecordBody* body, int64_t& out);
bool fits_int32(int64_t value);
int32_t saturate_int32(int64_t value);
int32_t saturating_add(int32_t a, int32_t b);
// metres x 1024 when it fits 32 bits.
bool metres_fit(int64_t metres, int32_t& units);
