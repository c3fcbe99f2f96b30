// The effects-detail table (render flags, texture modes and effect switches
// for one detail number) and the texture detail.
#include "dunmoss/runtime/fatal.h"
#include "sim/common/user_config.h"

RenderSwitches render_switches = RENDER_SWITCHES_START;
// The detail functions write here; the values take effect when apply_pending_render_switches
// copies them to render_switches.
RenderSwitches pending_render_switches = RENDER_SWITCHES_START;
int32_t shadow_setting = 1;
int32_t ground_detail_switch = 1;
int32_t active_fog = 0;
int32_t fog_capable = 0;
int32_t zbuffer_capable = 0;
int32_t scenery_switch = 1;

int32_t reduced_ground_textures = 0;
int32_t ground_texture_reload = 0;
// set_texture_detail writes 0 or 1 here and treats 2 like 0 when a low level is chosen.
int32_t texture_reduction_mode = 0;
int32_t texture_reload = 0;
int32_t load_time_texture_reduction = 0;
int32_t in_flight = 0;

namespace {

// Pending switches of the hardware renderers per effects detail 1..5.
constexpr RenderSwitches hardware_switches[5] = {
    // blast rain light dust instr overlay ir flare shatter particles dyn city runway clouds
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 0},
    {1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 1, 1, 0},
    {1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 4, 1, 1, 0},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 5, 1, 1},
};

void update_fog() { active_fog = user_settings[CFG_FOG] && fog_capable ? 1 : 0; }

// Sets or clears a render flag only when the driver has it.
void driver_bit(ScreenConfig* config, const GraphicsDriver* driver, int32_t bit, bool on) {
    // A bit the driver lacks is left as it was, for clearing as well as for setting.
    if ((driver->render_flags & bit) == 0) return;
    if (on)
        config->render_flags |= bit;
    else
        config->render_flags &= ~bit;
}

// Turns an effects detail of 1 to 5 into render flags, filter and mipmap modes and pending
// switches. The base flags are set for other values too, but the rest then keeps its earlier
// state.
void hardware_detail(GraphicsDriver* driver, ScreenConfig* config, int32_t detail) {
    // 0x470 is 0x400, 0x40, 0x20 and 0x10 together, the bits driver_meets_minimum demands of a
    // hardware driver, so they need no test here.
    config->render_flags |= 0x470;
    for (int32_t bit : {0x800, 0x80, 0x02, 0x01}) driver_bit(config, driver, bit, true);
    if (detail < 1 || detail > 5) return;
    if (detail == 1) {
        driver_bit(config, driver, 0x2000, false);
        driver_bit(config, driver, 0x08, false);
        driver_bit(config, driver, 0x4000, true);
    } else if (detail == 2) {
        driver_bit(config, driver, 0x2000, true);
        driver_bit(config, driver, 0x08, false);
        config->render_flags |= 0x4000;
    } else {
        for (int32_t bit : {0x2000, 0x08, 0x4000}) driver_bit(config, driver, bit, true);
    }
    ground_detail_switch = detail >= 3 ? 1 : 0;
    // The driver's mip-mapping capability (texture mode bit 2).
    const bool mipmaps = (driver->texture_mode_mask & 0x4) != 0;
    constexpr int32_t filter_with[5] = {1, 2, 2, 2, 2}, mip_with[5] = {1, 4, 8, 8, 32};
    constexpr int32_t filter_without[5] = {1, 1, 1, 1, 1}, mip_without[5] = {1, 1, 4, 4, 4};
    // Detail 3 gives filter 2 and mipmap mode 8 on a driver with mip-mapping, and 1 and 4 on one
    // without.
    config->filter_mode = (mipmaps ? filter_with : filter_without)[detail - 1];
    config->mipmap_mode = (mipmaps ? mip_with : mip_without)[detail - 1];
    pending_render_switches = hardware_switches[detail - 1];
}

// The software counterpart of hardware_detail. It has no switch table: whatever the detail, it
// turns off two pending switches and leaves the others alone.
void software_detail(GraphicsDriver* driver, ScreenConfig* config, int32_t detail) {
    config->render_flags |= 0x470;
    if (selected_driver == RENDERER_OWN_SOFTWARE) config->render_flags |= 0x80;
    if (detail >= 1 && detail <= 5) {
        const bool on = detail >= 2;
        // One of the two bits follows the detail: 0x01 where the driver has it, otherwise 0x02.
        if (driver->render_flags & 0x01)
            driver_bit(config, driver, 0x01, on);
        else
            driver_bit(config, driver, 0x02, on);
        driver_bit(config, driver, 0x4000, true);
        driver_bit(config, driver, 0x10, true);
        config->filter_mode |= 1;
        // The modes are added to what the configuration already holds, which is zero when
        // set_config has just cleared it.
        config->mipmap_mode |= detail <= 3 ? 1 : 4;
        driver_bit(config, driver, 0x08, detail >= 4);
        ground_detail_switch = detail >= 4 ? 1 : 0;
    }
    pending_render_switches.runway_lights = 0;
    pending_render_switches.cloud_shadows = 0;
}

}  // namespace

// Needs selected_driver and the effects detail setting to be final. The driver must be the one
// selected, since its flags limit what is set; fog is brought up to date even when neither range
// matches.
void apply_render_detail(GraphicsDriver* driver, ScreenConfig* config) {
    const int32_t detail = user_settings[CFG_EFFECTS_DETAIL];
    if (selected_driver >= RENDERER_HW_SECONDARY_NATIVE && selected_driver <= RENDERER_HW_PRIMARY_D3D)
        hardware_detail(driver, config, detail);
    else if (selected_driver >= RENDERER_SW_MMX && selected_driver <= RENDERER_OWN_SOFTWARE)
        software_detail(driver, config, detail);
    update_fog();
}

// Works out which textures are reduced and which must be loaded again. The reload flags are raised
// here and not lowered, so a request stays up until other code clears it. Level 2 outside flight,
// from mode 0, gives reduced ground textures and a load-time reduction of 1.
void set_texture_detail() {
    const int32_t t = user_settings[CFG_TEXTURE_DETAIL];
    if (t < 1 || t > 4) stop("set_texture_detail: invalid level <%d>", t);
    const int32_t reduced = t <= 3 ? 1 : 0;
    // Asks for the ground textures again on a real change, so choosing the same level twice costs
    // no reload.
    if (reduced != reduced_ground_textures) {
        reduced_ground_textures = reduced;
        ground_texture_reload = 1;
    }
    if (t >= 3) {
        // Level 3 undoes an active reduction at once; level 4 does so in flight and otherwise just
        // ends the load-time reduction.
        if (texture_reduction_mode != 0 && (t == 3 || in_flight)) {
            texture_reduction_mode = 0;
            texture_reload = 1;
        } else {
            load_time_texture_reduction = 0;
        }
    } else if (texture_reduction_mode == 0 || texture_reduction_mode == 2) {
        // In flight the textures are already loaded, so the reduction comes with a reload; outside
        // flight it waits for the next load. Mode 1 is already reduced and needs nothing.
        if (in_flight) {
            texture_reduction_mode = 1;
            texture_reload = 1;
        } else {
            load_time_texture_reduction = 1;
        }
    }
    // The picture loaders drop one mip level while the load-time reduction is on.
    texture_detail = load_time_texture_reduction;
}

// The values are given by position, so their order must match the fields of DetailEffects.
DetailEffects current_detail_effects() {
    return {reduced_ground_textures, ground_texture_reload, texture_reduction_mode, texture_reload,
            load_time_texture_reduction, texture_detail, ground_detail_switch};
}

// Puts back a copy taken by current_detail_effects. The reload flags are part of it, so a reload
// requested since the copy was taken is dropped unless it was already pending then.
void restore_detail_effects(const DetailEffects& e) {
    reduced_ground_textures = e.reduced_ground_textures;
    ground_texture_reload = e.ground_texture_reload;
    texture_reduction_mode = e.texture_reduction_mode;
    texture_reload = e.texture_reload;
    load_time_texture_reduction = e.load_time_texture_reduction;
    texture_detail = e.texture_detail;
    ground_detail_switch = e.ground_detail_switch;
}

void apply_pending_render_switches() {
    render_switches = pending_render_switches;
    // Fog is not among the switches; it is worked out again from the setting and the driver's
    // capability.
    update_fog();
}
