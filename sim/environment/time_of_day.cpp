/*
 * Turns the mission clock into the look of the 3D view: sun and moon directions, lighting
 * routines, weather blends, and sky, ground and fog colours. A start call to
 * update_sky_time_of_day only draws the weather's opening state and forces the next update. Each
 * later call places the sun and moon when a minute has passed, picks the lighting, lets
 * update_weather reblend tod.rows, and then mixes those rows by sun height and view direction into
 * the current colours. The state is shared through tod, sky and vertex_lighting, which the vertex
 * routines at the end read while drawing.
 */
#include "sim/environment/time_of_day.h"

#include <algorithm>
#include <climits>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/sun.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/sky.h"
#include "sim/environment/moon.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/view_detail.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/user_config.h"
#include "sim/terrain/ground_mesh.h"

// The starting values match no real state, so the first comparisons fail and force work:
// intensities run 0 to 100, so -1 makes the first blend happen, and the two -1 detail and fog
// values count as a change.
TimeOfDay tod = [] {
    TimeOfDay t{};
    t.last_sky_minute = INT32_MIN;
    t.weather.last_applied = -1;
    t.light_level = 256;
    t.last_effects_detail = -1;
    t.last_active_fog = -1;
    return t;
}();

// 0 lit, 171 shadow, in irregular blobs over about half the cells.
const std::array<std::array<uint8_t, CLOUD_PATTERN_SIZE>, CLOUD_PATTERN_SIZE> cloud_pattern = [] {
    std::array<std::array<uint8_t, CLOUD_PATTERN_SIZE>, CLOUD_PATTERN_SIZE> p{};
    // Blob centres and radii (cells) on the wrapping pattern.
    constexpr int blobs[][3] = {{5, 6, 5}, {20, 4, 4}, {14, 17, 6}, {27, 22, 5}, {6, 26, 4}, {24, 12, 3}};
    for (int z = 0; z < CLOUD_PATTERN_SIZE; ++z) {
        for (int x = 0; x < CLOUD_PATTERN_SIZE; ++x) {
            for (const auto& b : blobs) {
                int dx = std::abs(x - b[0]);
                int dz = std::abs(z - b[1]);
                // Distances are taken the short way round the 32-cell pattern, so a blob near one
                // edge continues on the opposite one. For x = 31 and a centre at 5 the difference
                // 26 becomes 32 - 26 = 6.
                dx = std::min(dx, CLOUD_PATTERN_SIZE - dx);
                dz = std::min(dz, CLOUD_PATTERN_SIZE - dz);
                // A lumpy edge: the radius varies with the direction.
                const int r = b[2] + ((x * 7 + z * 3) % 3) - 1;
                if (dx * dx + dz * dz <= r * r) p[z][x] = 171;
            }
        }
    }
    return p;
}();

namespace {

uint32_t channel(uint32_t c, int k) { return (c >> (8 * k)) & 0xFF; }

// Replaces the three low bytes of out by f(channel).
template <typename F>
void write_channels(uint32_t* out, F f) {
    // The top byte is kept and *out is stored only after the last call of f. Results are clamped
    // to 0..255 so that one channel can't spill into the next.
    uint32_t v = *out & 0xFF000000u;
    for (int k = 0; k < 3; ++k) v |= (static_cast<uint32_t>(std::clamp<int64_t>(f(k), 0, 255)) << (8 * k));
    *out = v;
}

// A colour as a mono lighting display takes it: channel 0 the brightest
// of the three, the others 0, the fourth byte kept.
uint32_t mono_colour(uint32_t c) {
    return (c & 0xFF000000u) | std::max({channel(c, 0), channel(c, 1), channel(c, 2)});
}

int32_t sun_y() { return sun_state().direction.y; }

bool cloud_shadows_possible() { return render_switches.cloud_shadows && active_fog; }

// Loads one weather's colours unblended. The weather indexes the tables directly and must be 0 to
// 7, which the caller ensures by clamping. Fog colours have no sky set index because both sets
// share them.
void copy_working_rows(int weather) {
    const size_t set = static_cast<size_t>(sky.sky_set);
    const auto w = static_cast<size_t>(weather);
    for (size_t row = 0; row < TIME_ROWS; ++row) {
        tod.rows.horizon[row] = sky_colours.horizon[set][row][w];
        tod.rows.ground[row] = sky_colours.ground[set][row][w];
        tod.rows.sky[row] = sky_colours.sky[set][row][w];
        tod.rows.sky_fog[row] = sky_colours.sky_fog[set][row][w];
        tod.rows.fog[row] = sky_colours.fog[row][w];
    }
}

// Callers pass 0 when the lighting routine switches or a pending shadow change is due, and 2 for a
// change of detail or fog.
void request_ground_rebuild(int interval) {
    ground_mesh.rebuild_request = true;
    ground_mesh.all_levels_request = true;
    ground_mesh.display_delay = interval;
}

// Intensity is the percentage of the heavier weather: 100 is full RAIN or STORM, 0 is OVERCAST or
// INCOMING_STORM. The precipitation density takes the same number, so sky and rain stay in step.
void apply_intensity(int32_t intensity) {
    if (mission_weather == WEATHER_RAIN) {
        blend_weathers(intensity, WEATHER_RAIN, WEATHER_OVERCAST);
    } else {
        blend_weathers(intensity, WEATHER_STORM, WEATHER_INCOMING_STORM);
    }
    tod.rain_density = intensity;
    set_rain_density(intensity);
}

// With coloured lighting the second-lowest byte of the IR colour is replaced by the minimum heat
// level; the other bytes stay. A mono display gets the plain day sunlight instead.
uint32_t ir_flat_colour() {
    if (!coloured_lighting()) return sky_colours.sunlight[LIGHT_DAY];
    const uint32_t ir = sky_colours.sunlight[LIGHT_IR];
    return (ir & 0xFFFF00FFu) | (static_cast<uint32_t>(ir_minimum_heat_level() & 0xFF) << 8);
}

sColour unpacked_opaque(uint32_t c) {
    return {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 255};
}

}  // namespace

// Above the horizon the weight is the sun's height itself, so the full above colour needs the sun
// overhead (4096). Below it the weight is doubled and capped, so the full below colour is reached
// at -2048, 30 degrees down. At s = -1024, m is 2048 and the result is half below, half horizon.
// At s = 0 both branches give the horizon colour, so there is no jump.
void blend_by_sun_height(uint32_t* out, uint32_t above, uint32_t horizon, uint32_t below) {
    const int64_t s = sun_y();
    if (s > 0) {
        write_channels(out, [&](int k) { return (channel(above, k) * s + channel(horizon, k) * (4096 - s)) >> 12; });
    } else {
        const int64_t m = std::min<int64_t>(-2 * s, 4096);
        write_channels(out, [&](int k) { return (channel(below, k) * m + channel(horizon, k) * (4096 - m)) >> 12; });
    }
}

void sky_colour_by_sun(uint32_t* out, uint32_t day, uint32_t dawn_dusk, uint32_t night) {
    const Matrix& camera = view_state.viewer_matrix;
    const Vector& sun = sun_state().direction;
    // The dot product of the camera's third row and the sun's direction, without the vertical
    // part, lies in -2^24..2^24. Adding 2^24 and shifting by 13 maps it to 0..4096: 4096 facing
    // the sun, 2048 side on, 0 facing away. The products are formed in 64 bits.
    const int64_t f = (int64_t{camera.m[6]} * sun.x + int64_t{camera.m[8]} * sun.z + 16777216) >> 13;
    const int64_t a = 4096 - f;
    const int64_t s = sun.y;
    if (s > 0) {
        const int64_t b = std::min<int64_t>(2 * s, 4096);
        const int64_t A = (a * (4096 - b)) >> 12;
        write_channels(out, [&](int k) {
            const int64_t mix = (channel(day, k) * A + channel(dawn_dusk, k) * (4096 - A)) >> 12;
            return (channel(day, k) * b + mix * (4096 - b)) >> 12;
        });
    } else {
        // As the sun sinks to 30 degrees below the horizon, night replaces the mix. With the sun
        // exactly on the horizon m is 0 and only the mix remains: dawn_dusk towards the sun, day
        // away from it. The branch above approaches the same mix as s nears 0, so colours don't
        // jump at sunrise or sunset.
        const int64_t m = std::min<int64_t>(-2 * s, 4096);
        write_channels(out, [&](int k) {
            const int64_t mix = (channel(dawn_dusk, k) * f + channel(day, k) * a) >> 12;
            return (channel(night, k) * m + mix * (4096 - m)) >> 12;
        });
    }
}

// The angle runs backwards through a full turn: 180 at sunrise, 90 at the middle of the day, 0 (or
// 360) at sunset, 270 in the middle of the night. For set 0, with sunrise at 06:00 and sunset at
// 20:00, 13:00 gives 2520000 * 180 / 5040000 = 90. The two night formulas meet at midnight: both
// give 288. t must already be reduced to one day.
int32_t sun_elevation_degrees(int32_t t, int set) {
    const auto s = static_cast<size_t>(set);
    const int64_t R = SUNRISE[s], S = SUNSET[s], L = day_length[s], N = night_length[s];
    // Both lengths are divisors below; until they are set the result is 0.
    if (L <= 0 || N <= 0) return 0;
    if (t < R) return static_cast<int32_t>((R - t) * 180 / N + 180);
    if (t > S) return static_cast<int32_t>((S - t) * 180 / N + 360);
    return static_cast<int32_t>((S - t) * 180 / L);
}

// The constant 262144 is 64 << 12, the level with the sun on the horizon. Daylight adds up to 192,
// reaching 256 at y = 2048; night takes away up to 48, reaching 16 at y = -2048.
int32_t light_level_for(int32_t y) {
    if (y > 0) return (std::min(2 * y, 4096) * 192 + 262144) >> 12;
    return (262144 - std::min(-2 * y, 4096) * 48) >> 12;
}

// p is the percentage of weather a and must be 0 to 100, since the weight 100 - p is also used
// unsigned. Only the fog distances and tod.rows change here; the visible colours follow when
// update_sky_time_of_day mixes the rows by the sun.
void blend_weathers(int p, int a, int b) {
    const WeatherFog fa = weather_fog(a);
    const WeatherFog fb = weather_fog(b);
    // In 64 bits: a distance times the weight passes 32 bits beyond about 21 km.
    const auto blend = [p](int32_t a, int32_t b) {
        return static_cast<int32_t>((int64_t{a} * p + int64_t{b} * (100 - p)) / 100);
    };
    sky.fog_near = blend(fa.near_distance, fb.near_distance);
    sky.fog_far = blend(fa.far_distance, fb.far_distance);
    sky.fog_density = blend(fa.density, fb.density);
    auto mix = [p](uint32_t ca, uint32_t cb) {
        uint32_t v = 0;
        // All four bytes are blended here, unlike the sun blends, which keep the top byte. With p
        // = 25, channels 200 and 100 give (5000 + 7500) / 100 = 125.
        for (int k = 0; k < 4; ++k) {
            const uint32_t c = (channel(ca, k) * static_cast<uint32_t>(p) + channel(cb, k) * static_cast<uint32_t>(100 - p)) / 100;
            v |= (c & 0xFF) << (8 * k);
        }
        return v;
    };
    const auto set = static_cast<size_t>(sky.sky_set);
    const auto wa = static_cast<size_t>(a), wb = static_cast<size_t>(b);
    for (size_t row = 0; row < TIME_ROWS; ++row) {
        tod.rows.horizon[row] = mix(sky_colours.horizon[set][row][wa], sky_colours.horizon[set][row][wb]);
        tod.rows.ground[row] = mix(sky_colours.ground[set][row][wa], sky_colours.ground[set][row][wb]);
        tod.rows.sky[row] = mix(sky_colours.sky[set][row][wa], sky_colours.sky[set][row][wb]);
        tod.rows.sky_fog[row] = mix(sky_colours.sky_fog[set][row][wa], sky_colours.sky_fog[set][row][wb]);
        tod.rows.fog[row] = mix(sky_colours.fog[row][wa], sky_colours.fog[row][wb]);
    }
}

// A start call draws the opening state and loads the weather's own fog and rows; later calls move
// the intensity. Rain and storms alternate between holding a level and moving to a new one, while
// burning-off fog fades once. Blending is skipped while the whole percentage is unchanged.
void update_weather(int32_t clock, int start) {
    WeatherModel& m = tod.weather;
    const int32_t w = mission_weather;
    const bool rainy = w == WEATHER_RAIN || w == WEATHER_STORM || w == WEATHER_INCOMING_STORM;
    if (start) {
        m.weather_start = clock;
        if (rainy) {
            if (w == WEATHER_RAIN) {
                m.target = next_random_value() * 100 / 65535;
            } else if (w == WEATHER_STORM) {
                m.target = next_random_value() * 75 / 65535 + 25;
            } else {
                m.target = 0;
            }
            m.start_intensity = m.target;
            m.transition = 0;
            m.phase_start = clock;
            // For random values from 0 to 65535 the first hold lasts 30 seconds to 3.5 minutes,
            // and 90 seconds longer for an incoming storm.
            m.phase_length = next_random_value() * 18000 / 65535 + (w == WEATHER_INCOMING_STORM ? 12000 : 3000);
            m.last_applied = -1;
        }
        m.burn_off = 0;
        // Fog burns off only when the start clock lies between 08:00 and 12:00. The delay is up to
        // 5 minutes and the fade takes 5 to 10. last_applied is 100 because the unblended fog rows
        // loaded below already equal a 100 percent blend.
        if (w == WEATHER_FOG && clock >= 2880000 && clock <= 4320000) {
            m.burn_off = 1;
            m.burn_delay = next_random_value() * 30000 / 65535;
            m.burn_duration = next_random_value() * 30000 / 65535 + 30000;
            m.last_applied = 100;
        }
        const WeatherFog f = weather_fog(std::clamp(w, 0, WEATHER_TYPES - 1));
        sky.fog_near = f.near_distance;
        sky.fog_far = f.far_distance;
        sky.fog_density = f.density;
        copy_working_rows(std::clamp(w, 0, WEATHER_TYPES - 1));
        return;
    }
    if (rainy) {
        int32_t elapsed = clock - m.phase_start;
        if (m.phase_length < elapsed) {
            m.phase_start = clock;
            // The old target becomes the new starting point before another target is drawn. A move
            // therefore begins where the last phase ended, and a hold has equal start and target.
            m.start_intensity = m.target;
            if (m.transition) {
                m.transition = 0;
                m.phase_length = next_random_value() * 15000 / 65535 + 3000;
            } else {
                m.transition = 1;
                int32_t target;
                if (w == WEATHER_RAIN) {
                    // The range -50 to 150 is wider than the clamp that follows, so about half the
                    // draws land on exactly 0 or 100: rain often stops completely or falls at full
                    // strength. For an incoming storm, -50 to 50 gives about as many dry spells as
                    // showers.
                    target = next_random_value() * 200 / 65535 - 50;
                } else if (w == WEATHER_STORM) {
                    target = next_random_value() * 75 / 65535 + 25;
                } else {
                    target = next_random_value() * 100 / 65535 - 50;
                }
                m.target = std::clamp(target, 0, 100);
                m.phase_length = next_random_value() * 3000 / 65535 + 3000;
            }
            elapsed = 0;
        }
        const int32_t length = std::max(m.phase_length, 1);
        // Linear interpolation with each part truncated on its own. From 20 to 80 over 3000, at
        // 1000 elapsed: 2000 * 20 / 3000 = 13 plus 1000 * 80 / 3000 = 26 gives 39.
        const int32_t intensity = std::clamp(
            (length - elapsed) * m.start_intensity / length + elapsed * m.target / length, 0, 100);
        if (intensity != m.last_applied) {
            m.last_applied = intensity;
            apply_intensity(intensity);
        }
    } else if (w == WEATHER_FOG && m.burn_off) {
        const int64_t duration = std::max(m.burn_duration, 1);
        // Stays at 100 through the delay, then falls to 0 over the duration. With a delay of 10000
        // and a duration of 40000, 30000 after the start gives -20000 * 100 / 40000 + 100 = 50.
        const auto intensity = static_cast<int32_t>(std::clamp<int64_t>(
            (int64_t{m.burn_delay} + m.weather_start - clock) * 100 / duration + 100, 0, 100));
        if (intensity != m.last_applied) {
            m.last_applied = intensity;
            blend_weathers(intensity, WEATHER_FOG, WEATHER_FINE);
        }
    }
}

void show_sun_and_moon(bool on) {
    enable_sun(on ? 1 : 0);
    set_moon_enabled(on ? 1 : 0);
    sky.sun_and_moon_visible = on ? 1 : 0;
}

// sky.sky_set and sky.moon_phase index the tables unchecked, so the sky must be set up first. A
// start call changes no current colours; the next ordinary call works out everything.
void update_sky_time_of_day(int32_t clock, int start) {
    if (start) {
        update_weather(clock, 1);
        tod.last_sky_minute = INT32_MIN;
        return;
    }
    const auto set = static_cast<size_t>(sky.sky_set);
    const SkySetParams& params = sky_params[set];
    const MoonParams& moon_params = params.moons[static_cast<size_t>(sky.moon_phase)];
    const int32_t w = std::clamp(mission_weather, 0, WEATHER_TYPES - 1);
    const bool clear = w == WEATHER_CLEAR || w == WEATHER_FINE;
    // 1. The sun, moon, light level and day flags once a minute of clock.
    if (tod.last_sky_minute == INT32_MIN || std::abs(int64_t{clock} - tod.last_sky_minute) >= SKY_MINUTE) {
        tod.last_sky_minute = clock;
        int32_t t = clock % DAY_LENGTH_CS;
        if (t < 0) t += DAY_LENGTH_CS;
        const int32_t y = sun_y();
        set_sun_direction(sun_elevation_degrees(t, sky.sky_set) * DEGREES_TO_ANGLE, params.sun_heading);
        set_moon_direction(moon_params.angle, moon_params.azimuth);
        tod.light_level = light_level_for(y);
        tod.daylight = SUNRISE[set] < t && t < SUNSET[set];
        // The margin of 720000 is two hours: full day runs from 08:00 to 18:00 in set 0 and from
        // 09:00 to 16:00 in set 1.
        tod.full_day = SUNRISE[set] + FULL_DAY_MARGIN < t && t < SUNSET[set] - FULL_DAY_MARGIN;
    }
    const int32_t y = sun_y();
    const int32_t effects = get_effects_detail();
    if (ir_view) {
        // 2. The IR view: flat colours everywhere.
        tod.flat_sunlight = tod.sunlight = sky_colours.sunlight[LIGHT_IR];
        const bool shadows = cloud_shadows_possible();
        // The installed routine tells whether the thermal view has just begun. Only then are the
        // ground's own routines removed.
        if (vertex_lighting.vertex_routine != ir_poly_colour) {
            if (shadows) request_ground_rebuild(0);
            set_ground_lighting(nullptr, nullptr);
            tod.ground_vertex = nullptr;
        } else if (tod.pending_cloud_shadows && shadows) {
            request_ground_rebuild(0);
            tod.pending_cloud_shadows = 0;
        } else {
            ground_mesh.display_delay = 2;
        }
        vertex_lighting.vertex_routine = ir_poly_colour;
        vertex_lighting.line_routine = ir_line_colour;
        set_ground_enabled(1);
    } else {
        // 3. Sun, moon and the lighting routines.
        tod.flat_sunlight = sky_colours.sunlight[LIGHT_DAY];
        const auto& sunlight = sky_colours.sunlight;
        if (clear || sky.above_clouds) {
            blend_by_sun_height(&tod.sunlight, sunlight[LIGHT_DAY], sunlight[LIGHT_DAWN_DUSK], sunlight[LIGHT_NIGHT]);
        } else {
            // Under cloud the day colour is cut to three fifths, and the night colour also serves
            // as the horizon colour, so dawn and dusk bring no tint.
            uint32_t dim = sunlight[LIGHT_DAY];
            write_channels(&dim, [&](int k) { return channel(sunlight[LIGHT_DAY], k) * 3 / 5; });
            blend_by_sun_height(&tod.sunlight, dim, sunlight[LIGHT_NIGHT], sunlight[LIGHT_NIGHT]);
        }
        const auto& moonlight = sky_colours.moonlight;
        blend_by_sun_height(&tod.moonlight, moonlight[0], moonlight[1], moonlight[2]);
        if (clear) {
            // Moon brightness is 50 with the sun on the horizon, falls to 0 once the sun is 30
            // degrees up, and rises to 100 when it is 30 degrees down. Other weathers leave the
            // last value in place.
            sky.moon_brightness = y > 0 ? ((4096 - std::min(2 * y, 4096)) * 50) >> 12
                                        : ((std::min(-2 * y, 4096) + 4096) * 50) >> 12;
            const uint32_t base = tod.moonlight;
            write_channels(&tod.moonlight, [&](int k) { return channel(base, k) * moon_params.intensity / 100; });
        } else {
            const uint32_t base = tod.moonlight;
            write_channels(&tod.moonlight, [&](int k) { return channel(base, k) / 200; });
        }
        // The tinted routine is for FINE weather with cloud shadows possible, whose shades
        // animate_cloud_shadows writes into the ground cells. Otherwise the software display gets
        // the cheaper flat full-day routine.
        VertexLightRoutine ground_vertex = light_vertex;
        if (cloud_shadows_possible() && w == WEATHER_FINE) {
            ground_vertex = light_vertex_tinted;
        } else if (graphics_state.config.screen_type == SCREEN_TYPE_SOFTWARE) {
            ground_vertex = full_day_vertex_light;
        }
        if (vertex_lighting.vertex_routine != light_vertex) {
            set_ground_lighting(ground_vertex, light_line_vertices);
            tod.ground_vertex = ground_vertex;
            request_ground_rebuild(0);
        } else if (effects != tod.last_effects_detail || active_fog != tod.last_active_fog) {
            set_ground_lighting(ground_vertex, light_line_vertices);
            tod.ground_vertex = ground_vertex;
            if (tod.pending_cloud_shadows) {
                request_ground_rebuild(0);
                tod.pending_cloud_shadows = 0;
            } else {
                request_ground_rebuild(2);
            }
        }
        // Stored only after the comparison above, which needs the previous values.
        tod.last_effects_detail = effects;
        tod.last_active_fog = active_fog;
        vertex_lighting.vertex_routine = light_vertex;
        vertex_lighting.line_routine = light_line_vertices;
    }
    // 4. The colours to the view and the moon light.
    const uint32_t sun_colour = coloured_lighting() ? tod.sunlight : mono_colour(tod.sunlight);
    if ((sun_colour & 0xFFFFFFu) != (tod.last_sun_colour & 0xFFFFFFu)) tod.last_sun_colour = sun_colour;
    set_sun_colour(sun_colour);
    set_moon_colour(tod.moonlight);
    // 5. The weather's intensity.
    update_weather(clock, 0);
    // 6. The current colours.
    if (ir_view) {
        const uint32_t ir = sky_colours.background_ir;
        tod.sky_colour = tod.horizon_colour = tod.ground_colour = tod.fog_colour = tod.sky_fog_colour = ir;
        tod.clear_sky_colour = tod.clear_fog_colour = ir;
    } else {
        // The rows may have been reblended by update_weather a moment ago, so this has to come
        // after it; otherwise the colours would trail the weather by one update.
        const auto& r = tod.rows;
        auto by_sun = [clear](uint32_t* out, const std::array<uint32_t, 3>& row) {
            sky_colour_by_sun(out, row[ROW_DAY], clear ? row[ROW_DAWN_DUSK] : row[ROW_NIGHT], row[ROW_NIGHT]);
        };
        by_sun(&tod.sky_colour, r.sky);
        by_sun(&tod.horizon_colour, r.horizon);
        by_sun(&tod.ground_colour, r.ground);
        by_sun(&tod.fog_colour, r.fog);
        by_sun(&tod.sky_fog_colour, r.sky_fog);
        const auto& clear_sky = sky_colours.sky[set];
        sky_colour_by_sun(&tod.clear_sky_colour, clear_sky[ROW_DAY][0], clear_sky[ROW_DAWN_DUSK][0],
                          clear_sky[ROW_NIGHT][0]);
        const auto& fog = sky_colours.fog;
        sky_colour_by_sun(&tod.clear_fog_colour, fog[ROW_DAY][0], fog[ROW_DAWN_DUSK][0], fog[ROW_NIGHT][0]);
    }
    // 7. Horizon and fog.
    horizon_state.colours = {0xFF000000u | tod.sky_colour, 0xFF000000u | tod.horizon_colour,
                             0xFF000000u | tod.ground_colour};
    build_horizon_colour_table();
    vortak_setup_fog();
    // 8. Sun and moon above the clouds or in clear weather.
    show_sun_and_moon(sky.above_clouds || clear);
}

void animate_cloud_shadows() {
    int sizes[4] = {};
    get_terrain_levels(sizes);
    // The drift goes on in any weather and at any detail. 256 units move the pattern by one finest
    // cell, which takes about two seconds.
    tod.drift += frame_ms / 8;
    if (mission_weather != WEATHER_FINE || get_effects_detail() < 4) return;
    for (int level = 0; level <= 2; ++level) {
        const int n = sizes[level];
        const int step = 1 << level;
        const int reach = (n / 2 + 2) * step;
        // u and v are pattern positions in steps of this level with 8 fraction bits. Shifting by 8
        // - level keeps all levels on the same pattern: at level 1, m = 10 gives 1280, or 5 steps,
        // and P turns that back into 10 + i.
        const int32_t u = (ground_mesh.m[level] << (8 - level)) + (tod.drift >> level);
        const int32_t v = ground_mesh.n[level] << (8 - level);
        for (int j = -reach; j < reach; j += step) {
            for (int i = -reach; i < reach; i += step) {
                ViewPoint* cell = get_ground_cell_local(level, i, j);
                if (cell == nullptr) continue;
                const int P = ((u >> 8) << level) + i;
                const int Q = ((v >> 8) << level) + j;
                auto at = [](int p, int q) {
                    // The mask wraps negative positions too, but it works only for a pattern of 32
                    // cells; a new size needs a new mask.
                    return int32_t{cloud_pattern[static_cast<size_t>(q & 31)][static_cast<size_t>(p & 31)]};
                };
                const int32_t fu = u & 255, fv = v & 255;
                const int32_t top = (at(P, Q) * (256 - fu) + at(P + step, Q) * fu) >> 8;
                const int32_t bottom = (at(P, Q + step) * (256 - fu) + at(P + step, Q + step) * fu) >> 8;
                const int32_t value = (top * (256 - fv) + bottom * fv) >> 8;
                // Pattern value 0 gives 128 and 171 gives 128 + 85 = 213, with interpolated values
                // between. The cap keeps the sum within a byte.
                const auto shade = static_cast<uint8_t>(128 + std::min(value / 2, 127));
                cell->colour.blue = cell->colour.green = cell->colour.red = shade;
            }
        }
    }
}

// The polygon's alpha stays: translucent effects (smoke puffs, trails)
// still fade in the thermal view.
void ir_poly_colour(ViewPoint*, const Vector&, DriverVertex* vertex) {
    const uint8_t alpha = vertex->colour.alpha;
    vertex->colour = unpacked_opaque(ir_flat_colour());
    vertex->colour.alpha = alpha;
    vertex->flags |= VERTEX_TINTED;
    if ((graphics_state.driver_kept->render_flags & RENDER_FLAG_FOG) && fog_state.method != FOG_NONE &&
        !(vertex_lighting.element_flags & ELEMENT_NO_FOG))
        fog_vertex(vertex);
}

void moon_poly_colour(ViewPoint*, const Vector&, DriverVertex* vertex) {
    sColour c = unpacked_opaque(tod.flat_sunlight);
    // The moon texture's opacity follows the moon's brightness: a max_alpha of 200 at brightness
    // 50 gives 100.
    const int32_t alpha = sky_params[static_cast<size_t>(sky.sky_set)].moons[static_cast<size_t>(sky.moon_phase)].max_alpha *
                          sky.moon_brightness / 100;
    c.alpha = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
    vertex->colour = c;
    vertex->flags |= VERTEX_TINTED;
}

void full_day_vertex_light(ViewPoint* point, const Vector& normal, DriverVertex* vertex) {
    // Flat light is right only well away from sunrise and sunset; at other times the vertex gets
    // the ordinary lighting.
    if (!tod.full_day) {
        light_vertex(point, normal, vertex);
        return;
    }
    vertex->colour = unpacked_opaque(sky_colours.sunlight[LIGHT_DAY]);
    vertex->flags |= VERTEX_TINTED;
}

void ir_line_colour(ViewPoint*, ViewPoint*, const Vector&, DriverVertex* first, DriverVertex* second) {
    // Lines take the IR colour as it stands, without the heat level that ir_flat_colour puts in
    // for polygons.
    const uint32_t c = coloured_lighting() ? sky_colours.sunlight[LIGHT_IR] : sky_colours.sunlight[LIGHT_DAY];
    first->colour = second->colour = unpacked_opaque(c);
}
