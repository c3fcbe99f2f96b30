/*
 * Moves a wind vector along straight stretches around a base value. setup_wind copies a record
 * into the shared wind state and runs one update at once, so the state is usable straight away.
 * After that, each update_wind call adds frame_delta to the elapsed time. It then either
 * interpolates from start to start + change or, once the interval is over, settles on the end
 * point and draws the next stretch from there. Both paths finish by refreshing the scaled float
 * copy.
 */
#include "sim/environment/wind.h"

#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/common/geometry.h"

WindState wind = {DEFAULT_WIND, {40, 0, 60}, {40, 0, 60}, {}, 1, 0, 4.0f, 0.0f, 6.0f};

namespace {

// base + ((amplitude x r) >> 15 as a signed 16-bit value) - amplitude.
int32_t gust_target(int32_t base, int32_t amplitude, int32_t r) {
    // With amplitude 30, r 0 gives base - 30 and r 32768 gives a step of 30, so exactly the base.
    const auto step = static_cast<int16_t>((amplitude * r) >> 15);
    return base + step - amplitude;
}

int32_t held_amplitude(int32_t value, const char* which) {
    if (value >= 0 && value <= WIND_AMPLITUDE_LIMIT) return value;
    debug_trace("WARNING", "setup_wind: %s gust amplitude %d held to 0..%d\n", which, value, WIND_AMPLITUDE_LIMIT);
    return value < 0 ? 0 : WIND_AMPLITUDE_LIMIT;
}

}  // namespace

void setup_wind(const WindRecord* record) {
    wind.record = record != nullptr ? *record : DEFAULT_WIND;
    wind.record[3] = held_amplitude(wind.record[3], "horizontal");
    wind.record[4] = held_amplitude(wind.record[4], "vertical");
    wind.current = {wind.record[0], wind.record[1], wind.record[2]};
    wind.start = wind.current;
    wind.change = {};
    wind.length = 1;
    wind.elapsed = 0;
    update_wind();
}

void update_wind() {
    const WindRecord& r = wind.record;
    wind.elapsed += frame_delta;
    if (wind.length < wind.elapsed) {
        wind.current = {wind.start.x + wind.change.x, wind.start.y + wind.change.y,
                        wind.start.z + wind.change.z};
        wind.start = wind.current;
        wind.elapsed = 0;
        const int32_t r0 = next_random_value();
        const int32_t r1 = next_random_value();
        const int32_t r2 = next_random_value();
        const int32_t r3 = next_random_value();
        // With the default 1 and 300, r0 32768 adds 149 to 1, an interval of 150.
        wind.length = r[5] + static_cast<int32_t>(((int64_t{r[6]} - r[5]) * r0) >> 16);
        const int32_t h = r[3];
        const int32_t v = r[4];
        wind.change = {gust_target(r[0], h, r1) - wind.start.x, gust_target(r[1], v, r3) - wind.start.y,
                       gust_target(r[2], h, r2) - wind.start.z};
    } else {
        // In 64 bits: a gust interval of minutes times a change of thousands
        // passes 32 bits. The step lies between 0 and the change.
        const int64_t e = wind.elapsed;
        // A record with a shortest interval of 0 can draw a length of 0, which must not become the
        // divisor.
        const int64_t l = wind.length > 0 ? wind.length : 1;
        const auto along = [e, l](int32_t start, int32_t change) {
            return static_cast<int32_t>(start + e * change / l);
        };
        wind.current = {along(wind.start.x, wind.change.x), along(wind.start.y, wind.change.y),
                        along(wind.start.z, wind.change.z)};
    }
    wind.x = static_cast<float>(wind.current.x) * 0.1f;
    wind.y = static_cast<float>(wind.current.y) * 0.1f;
    wind.z = static_cast<float>(wind.current.z) * 0.1f;
}
