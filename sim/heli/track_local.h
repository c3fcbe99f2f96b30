// What Track, TrackB and Rotate share inside the helicopter's room.
#pragma once

#include <cstdint>

#include "dunmoss/maths/matrix.h"
#include "sim/heli/track.h"

struct FileHandle;

WorldData& track_world(TrackData& t);
int32_t track_saturate(int64_t v);
// The terrain height, 0 outside the terrain.
int32_t track_ground(int32_t x, int32_t z);
// The object's orientation, the identity for none.
const Matrix* track_matrix_of(int32_t id);
void track_set_rotation(Matrix& to, const Matrix& from);
// "%ld %ld %ld\n"; whether it was written.
bool track_write_triple(FileHandle* out, const int32_t* v);
// `count` integers; false when the text runs out or holds something else.
bool track_read_values(FileHandle* in, int32_t* values, int count);
