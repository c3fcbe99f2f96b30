// Rain, snow and lightning around the viewer.
#include "sim/weapons/rain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/rt_random.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/sound/sstage.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/draw_2d.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/time_of_day.h"
#include "sim/environment/view_detail.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/emitters.h"
#include "sim/objects/game_sounds.h"
#include "sim/terrain/terrain.h"

// Keeps a pool of drops around the viewer and runs lightning strikes, with the lasting state in
// `rain`. init_rain comes first: it sizes the pool and switches the weather on, and tidyup_rain
// releases it all. update_rain moves the active drops and puts back those that stray, and
// draw_rain turns them into streaks. update_lightning waits for a strike, draws its bolt and
// queues its thunder; draw_lightning_flash reads the timer and visibility left by that call, so it
// belongs after it in the frame.
RainState rain = {};

namespace {

constexpr uint32_t WHITE = 0x00FFFFFFu;
constexpr uint32_t GREY = 0x00C0C0C0u;
constexpr uint32_t BOLT_COLOUR = 0xFFFFFFFFu;
constexpr uint32_t FLASH_COLOUR = 0x80FFFFFFu;
constexpr int32_t THUNDER_NEAR = 1024000;
constexpr int32_t THUNDER_FAR = 4096000;
// One budget covers a bolt and all its branches; since a step may fall by 0, height alone does not
// bound the loop.
constexpr int MAX_BOLT_SEGMENTS = 4096;
constexpr int MAX_BRANCH_DEPTH = 8;

const Vector& eye() { return view_state.viewer_position; }

int32_t renderer_flags() { return graphics_state.supported_render_flags; }
bool draws_lines() {
    return ((graphics_state.capability_flags | graphics_state.config.render_flags) & CAPABILITY_LINES) != 0;
}

bool player_view() {
    const int32_t viewer = viewer_object();
    return viewer != 0 && viewer == live_object("Vortak1");
}

int32_t abs32(int32_t v) { return v < 0 ? -v : v; }

// Largest component plus a quarter of the others: 40, 30 and 0 give 47 where the true length is
// 50. The 64-bit values keep the negation and the sum from overflowing.
int32_t approx_length(const Vector& v) {
    const int64_t a = std::llabs(v.x), b = std::llabs(v.y), c = std::llabs(v.z);
    const int64_t big = std::max({a, b, c});
    return static_cast<int32_t>(std::min<int64_t>(big + (a + b + c - big) / 4, INT32_MAX));
}

Vector offset_from_eye(const Vector& p) {
    return {view_saturate(int64_t{p.x} - eye().x), view_saturate(int64_t{p.y} - eye().y),
            view_saturate(int64_t{p.z} - eye().z)};
}

// The offset from the eye in camera space (x right, y up, z ahead).
Vector camera_space(const Vector& offset) {
    Vector out{};
    matrix_times_vector(offset, out, &view_state.viewer_matrix);
    return out;
}

// Screen position of an offset from the eye; false behind the eye.
bool project_offset(const Vector& offset, int32_t* sx, int32_t* sy, int32_t* depth) {
    // The offset is divided by 16 before the rotation and the depth multiplied back; the screen
    // ratio is unaffected apart from rounding. The depth is written even on failure, the screen
    // position only on success.
    const Vector view = camera_space(Vector{offset.x / 16, offset.y / 16, offset.z / 16});
    if (depth != nullptr) *depth = view_saturate(int64_t{view.z} * 16);
    const int32_t divisor = view_projection.zoom1024;
    if (divisor == 0 || view.z <= 0) return false;
    // Points in front but too close give 0 here and are refused, which also guards the divisions
    // below. View x 100 and z 2048 with zoom 1024 give d = 2 and 50 pixels to the right.
    const int32_t d = view.z / divisor;
    if (d <= 0) return false;
    *sx = view_projection.centre_x + view.x / d;
    *sy = view_projection.centre_y - view.y / d;
    return true;
}

bool on_screen(int32_t x, int32_t y) {
    return x >= graphics_state.clip_left && x <= graphics_state.clip_right && y >= graphics_state.clip_top &&
           y <= graphics_state.clip_bottom;
}

void respawn(Vector& drop) {
    auto spread = [](int32_t modulus, int32_t bias) {
        const int32_t p = random_percent(), q = random_percent();
        // Whole steps of 1024 plus a finer part, less the bias: p = 45 and q = 50 with the x
        // values give 15 * 1024 + 400 - 15360 = 400. Depth has no bias, so new drops appear ahead
        // of the viewer.
        return (p % modulus) * 1024 + q * 8 - bias;
    };
    const Vector local{spread(30, 15360), spread(30, 10240), spread(50, 0)};
    Vector world{};
    vector_times_matrix(local, world, &view_state.viewer_matrix);
    drop = {view_saturate(int64_t{world.x} + eye().x), view_saturate(int64_t{world.y} + eye().y),
            view_saturate(int64_t{world.z} + eye().z)};
}

bool weather_blocked() { return rain.on == 0 || sky.above_clouds != 0; }
bool lightning_blocked() { return ir_view != 0 || !rain.lightning || sky.above_clouds != 0 || rain.snow; }

void free_thunder(Thunder& t) {
    if (t.sound == nullptr) return;
    stop_object_sound(t.sound);
    free_object_sound(t.sound);
    t.sound = nullptr;
}

bool sound_live(const ObjectSound* sound) {
    return sound != nullptr && sound->instance != 0 && sstage_inst_exists(sound->instance);
}

float thunder_volume() { return player_view() ? sfx_master_volume * 0.25f : sfx_master_volume; }

// A thunder first counts down with no sound, then is kept while its sound plays and dropped when
// it ends. Erasing yields the next entry, so those paths do not advance the iterator.
void update_thunders() {
    for (auto it = rain.thunders.begin(); it != rain.thunders.end();) {
        Thunder& t = *it;
        const int32_t at[3] = {t.position.x, t.position.y, t.position.z};
        if (t.sound != nullptr) {
            if (sound_live(t.sound)) {
                set_object_sound(t.sound, 0, effect_samples.thunder, SSTAGE_NOT_OWNER, thunder_volume(),
                                 SSTAGE_PRIORITY_FIXED, at, 0);
                ++it;
            } else {
                free_thunder(t);
                it = rain.thunders.erase(it);
            }
            continue;
        }
        t.delay -= frame_delta;
        if (t.delay > 0) {
            ++it;
            continue;
        }
        t.sound = set_object_sound(nullptr, 0, effect_samples.thunder, SSTAGE_NOT_OWNER, thunder_volume(),
                                   SSTAGE_PRIORITY_FIXED, at, 0);
        if (t.sound != nullptr) set_object_sound_range(t.sound, THUNDER_NEAR, THUNDER_FAR);
        // A thunder that cannot sound (sound off, no sample) is dropped
        // rather than tried again every frame.
        if (!sound_live(t.sound)) {
            free_thunder(t);
            it = rain.thunders.erase(it);
            continue;
        }
        ++it;
    }
}

void start_strike() {
    // The side picks where the bolt stands relative to the eye: 0 is +z, 1 is +x, 2 is -z and 3 is
    // -x. The random spread of about 2048000 either way runs along the other axis.
    rain.side = random_percent() & 3;
    const int64_t edge = int64_t{sky_settings.tile_count} * sky_settings.tile_size / 8;
    const int64_t spread = int64_t{rt_rand() % 4000} * 1024 - 2048000;
    const Vector& v = eye();
    Vector g{};
    if (rain.side == 0 || rain.side == 2) {
        g.x = view_saturate(v.x + spread);
        g.z = view_saturate(rain.side == 0 ? v.z + edge : v.z - edge);
    } else {
        g.z = view_saturate(v.z + spread);
        g.x = view_saturate(rain.side == 1 ? v.x + edge : v.x - edge);
    }
    g.y = BOLT_GROUND;
    rain.ground = g;
    rain.top = {g.x, sky_settings.cloud_bottom, g.z};
    rain.strike_timer = 0;
    // With the timer at 0, this flag is what tells update_lightning that a strike has begun.
    rain.first_frame = 1;
}

// One jagged line from `from` down to the ground, with rare branches.
void draw_bolt(Vector from, int depth, int* budget) {
    // The jitter runs along the same axis as the strike's spread, across the direction from the
    // eye to that side. Random steps are drawn anew on each call, so the bolt changes shape from
    // frame to frame.
    const bool along_x = rain.side == 0 || rain.side == 2;
    while (from.y >= BOLT_GROUND && (*budget)-- > 0) {
        const int32_t p = random_percent();
        const int32_t q = random_percent();
        Vector next = from;
        const int32_t sideways = (p % 30) * 1024 - 15360;
        (along_x ? next.x : next.z) += sideways;
        next.y -= (q % 30) * 1024;
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (!project_offset(offset_from_eye(from), &x0, &y0, nullptr) ||
            !project_offset(offset_from_eye(next), &x1, &y1, nullptr))
            return;
        draw_line_2d(x0, y0, x1, y1, &BOLT_COLOUR);
        // About one step in 128 starts a branch, set 51200 to 80896 to one side at the same
        // height; depth and the shared budget bound the recursion.
        if ((rt_rand() & 127) == 1 && depth < MAX_BRANCH_DEPTH) {
            const int32_t r = random_percent();
            const int32_t shift = (r % 30) * 1024 + 51200;
            Vector branch = from;
            (along_x ? branch.x : branch.z) += (random_percent() & 1) ? shift : -shift;
            draw_bolt(branch, depth + 1, budget);
        }
        from = next;
    }
}

}  // namespace

// The result is counted down by frame_delta in update_thunders. A distance of 2.5 times
// SOUND_SPEED gives 250.
int32_t thunder_delay(int64_t distance) { return static_cast<int32_t>(distance * 100 / SOUND_SPEED); }

void init_rain(int32_t type, int32_t count, int32_t density, int32_t lightning) {
    // Clearing first lets a second call replace running weather instead of tripping the stops
    // below.
    tidyup_rain();
    if (!rain.drops.empty()) stop("init_rain:rain already initialized");
    rain.on = 1;
    rain.allocated = rain.count = std::clamp(count, 0, RAIN_DROP_LIMIT);
    rain.drops.assign(static_cast<size_t>(rain.allocated), Vector{0, 0, 0});
    if (type != 0 && type != 1) stop("incorrect rain type %d in init_rain", type);
    rain.snow = type;
    if (type == 1) {
        if (!rain.phases.empty()) stop("init_rain:drop_frames is initialized");
        rain.phases.resize(static_cast<size_t>(rain.allocated));
        for (int16_t& phase : rain.phases) phase = static_cast<int16_t>(rt_rand() % SNOW_PERIOD_MS);
    }
    rain.density = std::clamp(density, 0, 100);
    rain.lightning = lightning;
    rain.velocity = type == 1 ? Vector{0, -100, 0} : Vector{0, -500, 0};
}

void tidyup_rain() {
    rain.drops.clear();
    rain.drops.shrink_to_fit();
    rain.phases.clear();
    rain.phases.shrink_to_fit();
    if (rain.rain_sound != nullptr) {
        stop_object_sound(rain.rain_sound);
        free_object_sound(rain.rain_sound);
    }
    rain.rain_sound = nullptr;
    // Each thunder's sound must be freed before the list is cleared, or its pointer is lost.
    for (Thunder& t : rain.thunders) free_thunder(t);
    rain.thunders.clear();
    rain.on = rain.snow = rain.allocated = rain.count = rain.density = rain.lightning = 0;
    rain.strike_timer = rain.accumulator = rain.bolt_visible = rain.first_frame = 0;
}

void set_rain_density(int32_t percent) {
    if (rain.on) rain.density = std::clamp(percent, 0, 100);
}

int32_t rain_drops_in_use() { return rain.count; }
int32_t rain_drops_allocated() { return rain.allocated; }
void set_rain_drops_in_use(int32_t n) { rain.count = std::clamp(n, 0, rain.allocated); }
// Density stays within 0 to 100 and count within the allocated drops, so the loops can index the
// pool by this result without a check. 200 drops at 40 percent give 80.
int32_t rain_active_drops() { return rain.density * rain.count / 100; }

void update_rain() {
    if (weather_blocked()) return;
    // The sound comes before the drawing checks, so rain is heard even in the IR view. Density 80
    // gives volume 0.8, or 0.2 in the player's view; snow is silent.
    if (!rain.snow) {
        float volume = static_cast<float>(rain.density) * 0.01f;
        if (player_view()) volume *= 0.25f;
        rain.rain_sound = set_object_sound(rain.rain_sound, 0, effect_samples.rain, SSTAGE_NON_POSITIONAL, volume,
                                           SSTAGE_PRIORITY_FIXED, nullptr, 1);
    }
    if (!render_switches.rain || !(renderer_flags() & RENDER_FLAG_STREAKS) || ir_view) return;
    // The terrain height under the eye serves for all the drops. INT32_MIN switches the ground
    // test off.
    const int32_t ground = get_terrain_height(eye().x, eye().z);
    const int32_t active = rain_active_drops();
    for (int32_t i = 0; i < active; ++i) {
        Vector& drop = rain.drops[static_cast<size_t>(i)];
        const Vector offset = offset_from_eye(drop);
        const Vector cam = camera_space(offset);
        // A drop too far off, at or below the ground, or well below or behind the camera is placed
        // anew and not moved until the next update.
        if (approx_length(offset) > RAIN_REACH || (ground != INT32_MIN && ground >= drop.y) || cam.y < -15360 ||
            cam.z < -5120) {
            respawn(drop);
            continue;
        }
        Vector v = rain.velocity;
        if (rain.snow) {
            int16_t& phase = rain.phases[static_cast<size_t>(i)];
            phase = static_cast<int16_t>((phase + frame_ms) % SNOW_PERIOD_MS);
            // 65536 is a full turn, so half a period gives 32768. Sine on x and cosine on z make a
            // flake circle as it falls; the int16_t phase keeps the product within 32 bits.
            const int32_t angle = phase * 65536 / SNOW_PERIOD_MS;
            v.x += sin_angle(angle) >> 6;
            v.z += cos_angle(angle) >> 6;
        }
        drop = {view_saturate(int64_t{drop.x} + int64_t{v.x} * frame_delta),
                view_saturate(int64_t{drop.y} + int64_t{v.y} * frame_delta),
                view_saturate(int64_t{drop.z} + int64_t{v.z} * frame_delta)};
    }
}

void draw_rain() {
    if (weather_blocked() || !(renderer_flags() & RENDER_FLAG_STREAKS) || !render_switches.rain || ir_view) return;
    Vector streak = rain.velocity;
    const int32_t viewer = viewer_object();
    static const Symbol* is_mobile = getsym("is_mobile");
    if (viewer != 0 && send1(viewer, is_mobile) != 0) {
        if (const AMobileData* m = amobile_data(viewer); m != nullptr) {
            const int32_t* v = m->velocity;
            // One axis above 10000 makes the viewer's velocity count for nothing; otherwise each
            // axis is limited to 1000 before it is taken off, so streaks show motion relative to
            // the viewer at a bounded length.
            const bool wild = abs32(v[0]) > 10000 || abs32(v[1]) > 10000 || abs32(v[2]) > 10000;
            if (!wild) {
                streak.x -= std::clamp(v[0], -1000, 1000);
                streak.y -= std::clamp(v[1], -1000, 1000);
                streak.z -= std::clamp(v[2], -1000, 1000);
            }
        }
    }
    deselect_texture_2d();
    const uint32_t head_colour = WHITE | (tod.daylight ? 0x80000000u : 0x40000000u);
    const bool lines = draws_lines();
    const uint32_t tail_colour = (lines ? WHITE : GREY) | 0x20000000u;
    const int32_t near_limit = rain.snow ? 1024 : graphics_state.near_distance;
    const int32_t active = rain_active_drops();
    for (int32_t i = 0; i < active; ++i) {
        const Vector head = offset_from_eye(rain.drops[static_cast<size_t>(i)]);
        // The tail lies against the motion: for a still viewer it is 1000 above the head in rain
        // (2 * 500) and 50 in snow (100 / 2).
        const Vector tail = rain.snow ? Vector{head.x - streak.x / 2, head.y - streak.y / 2, head.z - streak.z / 2}
                                      : Vector{head.x - streak.x * 2, head.y - streak.y * 2, head.z - streak.z * 2};
        Point2D h{}, t{};
        int32_t hd = 0, td = 0;
        if (!project_offset(head, &h.x, &h.y, &hd) || !project_offset(tail, &t.x, &t.y, &td)) continue;
        if (hd < near_limit || td < near_limit) continue;
        if (clip_segment_range_x(&t, &h, graphics_state.clip_left, graphics_state.clip_right) == 0) continue;
        if (clip_segment_range_y(&t, &h, graphics_state.clip_top, graphics_state.clip_bottom) == 0) continue;
        if (lines) {
            draw_line_2d_shaded(t.x, t.y, tail_colour, h.x, h.y, head_colour);
            continue;
        }
        // Without line drawing a streak is a thin triangle with a head 4 pixels wide. At the right
        // clip edge the head's left corner moves left instead, so the triangle does not collapse.
        Point2D copy{h.x + 4, h.y};
        if (copy.x > graphics_state.clip_right) {
            copy.x = graphics_state.clip_right;
            h.x -= 4;
        }
        const Point2D points[3] = {h, t, copy};
        const uint32_t colours[3] = {head_colour, tail_colour, head_colour};
        draw_polygon_2d(3, points, colours);
    }
}

void update_lightning() {
    if (lightning_blocked()) return;
    // Runs before the drawing checks, so thunder already queued still sounds with lightning
    // drawing off.
    update_thunders();
    if (!draws_lines() || !render_switches.lightning) return;
    if (rain.strike_timer == 0 && !rain.first_frame) {
        rain.accumulator += frame_ms;
        // The mask gives 0 or 1024, not a running total: for the first 1024 ms of waiting no
        // strike can start, and after that each frame has about a 51 percent chance until the bit
        // clears again at 2048.
        if ((rt_rand() % 2000) >= (rain.accumulator & 1024)) return;
        start_strike();
    }
    rain.strike_timer += frame_ms;
    if (rain.strike_timer > STRIKE_MS) {
        rain.strike_timer = rain.accumulator = rain.bolt_visible = rain.first_frame = 0;
        return;
    }
    int32_t tx = 0, ty = 0, gx = 0, gy = 0;
    const bool top_front = project_offset(offset_from_eye(rain.top), &tx, &ty, nullptr);
    const bool ground_front = project_offset(offset_from_eye(rain.ground), &gx, &gy, nullptr);
    rain.bolt_visible = top_front && ground_front && (on_screen(tx, ty) || on_screen(gx, gy));
    // Queues the strike's one thunder, whether or not the bolt can be seen. Doubles keep the
    // squares from overflowing.
    if (rain.first_frame) {
        rain.first_frame = 0;
        const double dx = double(rain.ground.x) - eye().x, dy = double(rain.ground.y) - eye().y,
                     dz = double(rain.ground.z) - eye().z;
        const auto distance = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy + dz * dz));
        rain.thunders.push_back({rain.ground, thunder_delay(distance), nullptr});
    }
    if (!rain.bolt_visible) return;
    deselect_texture_2d();
    int budget = MAX_BOLT_SEGMENTS;
    draw_bolt(rain.top, 0, &budget);
}

void draw_lightning_flash() {
    if (lightning_blocked() || rain.strike_timer == 0 || !rain.bolt_visible) return;
    if (!(renderer_flags() & RENDER_FLAG_STREAKS) || !render_switches.lightning) return;
    // Rolled anew on each call, so the flash flickers, showing in roughly three frames of ten.
    if (random_percent() >= 30) return;
    deselect_texture_2d();
    draw_filled_rect(0, 0, graphics_state.config.width - 1, graphics_state.config.height - 1, &FLASH_COLOUR);
}
