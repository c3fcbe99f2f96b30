// The options screen's widgets: what setup shows and what each option
// button changes.
#include <cstdio>

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "sim/common/mode_state.h"
#include "sim/controls/optscr_local.h"
#include "sim/common/user_config.h"

namespace {

// Links the settings to the screen's named widgets in both directions. optscr_setup reads the
// settings and sends each widget its state, while optscr_change_opt and optscr_change_opt_onoff
// turn the numbers of a GUI action into new settings. Resolution, z-buffer, fog and video memory
// are only recorded here and wait for the apply step; the volumes, sound levels and world detail
// also set their live variables at once. Widget messages go through OptscrSender, which addresses
// widgets by name through the GUI manager.
constexpr int32_t RES_FIRST = 2, RES_LAST = 4;

// A width of zero marks an entry without a mode. The index is not checked here, so callers must
// pass a valid one; optscr_setup passes 2 to 4.
bool mode_exists(int index) { return resolution_table[static_cast<size_t>(index)].width != 0; }

// A mode that does not exist has its button grayed and its overlay, if it has one, enabled; the
// button is then not lit even if the setting names that mode.
void show_resolution(const OptscrSender& to, int index, const char* overlay, const char* button) {
    const bool current = user_settings[CFG_RESOLUTION] == index;
    if (!mode_exists(index)) {
        to.grey(button, 1);
        if (overlay != nullptr) to.send(overlay, "GUI_enable");
        return;
    }
    if (overlay != nullptr) to.send(overlay, "GUI_disable");
    to.grey(button, 0);
    if (current) to.send(button, "GUI_on");
}

// Shows the video memory choice only for the software renderer, and fog and z-buffering only for
// the others. The states come from the pending values, so a choice not yet applied is displayed as
// the user left it.
void show_renderer_options(const OptscrSender& to) {
    if (is_software_renderer()) {
        to.send("fogrendvidov", "GUI_disable");
        to.send("fogov", "GUI_disable");
        to.send("fogonoff", "GUI_disable");
        to.on_off("rendervidmem", pending_display_settings.video_memory);
        // Covers the 800 button even when its mode exists, so this has to run after
        // show_resolution, which disables the same overlay for an existing mode.
        to.send("ov800", "GUI_enable");
        to.send("zbuffering", "GUI_disable");
        to.send("zbufferov", "GUI_enable");
        return;
    }
    to.send("rendervidmem", "GUI_disable");
    if (fog_capable) {
        to.send("fogov", "GUI_enable");
        to.send("fogonoff", "GUI_enable");
        to.on_off("fogonoff", pending_display_settings.fog);
    } else {
        to.send("fogonoff", "GUI_disable");
        to.send("fogrendvidov", "GUI_enable");
    }
    to.send("zbuffering", "GUI_enable");
    to.send("zbufferov", "GUI_disable");
    to.on_off("zbuffering", pending_display_settings.zbuffer);
}

void show_game_options(const OptscrSender& to) {
    const auto& s = user_settings;
    // These three values are the ones kind 6 of optscr_change_opt stores; any other value lights
    // none of the three buttons.
    if (s[CFG_WEAPON_ACCURACY] == 0) to.send("realistic_weapons", "GUI_on");
    if (s[CFG_WEAPON_ACCURACY] == 6) to.send("easy_weapons", "GUI_on");
    if (s[CFG_WEAPON_ACCURACY] == 7) to.send("ff_weapons", "GUI_on");
    to.on_off("unlimited_ammo", s[CFG_UNLIMITED_AMMO]);
    to.on_off("hud_radar", s[CFG_HUD_RADAR]);
    to.on_off("display_target", s[CFG_TARGET_INFO]);
    if (s[CFG_RADAR_JAMMING] == 6) to.send("easy_jamming", "GUI_on");
    // The button says "no", so it is lit when the setting is zero. optscr_change_opt_onoff inverts
    // the state in the same way when storing it.
    if (!s[CFG_WIND_EFFECTS]) to.send("no_wind", "GUI_on");
    if (!s[CFG_BLAST_EFFECTS]) to.send("no_blast_effects", "GUI_on");
    to.on_off("extra_stability", s[CFG_EXTRA_STABILITY]);
    to.on_off("extra_ground_effect", s[CFG_GROUND_EFFECT]);
    to.on_off("reverse_collective", s[CFG_REVERSE_THROTTLE]);
}

// One step of a ranged setting; false (nothing changed) at its limits.
bool step_setting(UserSetting setting, int32_t up, int32_t low, int32_t high) {
    // Zero steps down and anything else steps up. At 5 with a high limit of 5, next is 6, so the
    // setting stays and the caller skips its side effects and lights.
    const int32_t next = user_settings[setting] + (up != 0 ? 1 : -1);
    if (next < low || next > high) return false;
    user_settings[setting] = next;
    return true;
}

// Level 3 gives about 0.6 and level 5 about 1. Level 0 gives 0.001, so the result is never zero.
float master_volume_of(int32_t level) {
    const float volume = static_cast<float>(level) * 0.2f;
    return volume < 0.001f ? 0.001f : volume;
}

void change_resolution(OptscrData* data, const OptscrSender& to, int32_t value) {
    // The value comes from the GUI file's action: only the three modes count.
    if (value < RES_FIRST || value > RES_LAST || value == user_settings[CFG_RESOLUTION]) return;
    user_settings[CFG_RESOLUTION] = value;
    const DisplayMode& mode = resolution_table[static_cast<size_t>(value)];
    // Only the sim copy takes the new size and depth. The display itself changes when the copy is
    // applied, and cancel refills the copy from the live configuration.
    if (data->sim_copy != nullptr) {
        data->sim_copy->width = mode.width;
        data->sim_copy->height = mode.height;
        data->sim_copy->depth = mode.depth;
    }
    if (value == RES_LAST) to.send("popup72", "GUI_enter");
}

}  // namespace

void OptscrSender::send(const char* widget, const char* message) const {
    // The name travels as a pointer and is good only during the call, since lights reuses one
    // buffer for all its sends.
    send3(manager, getsym("GUI_send"), reinterpret_cast<intptr_t>(widget),
          reinterpret_cast<intptr_t>(getsym(message)));
}

void OptscrSender::grey(const char* widget, int grey_it) const {
    send4(manager, getsym("GUI_send2"), reinterpret_cast<intptr_t>(widget),
          reinterpret_cast<intptr_t>(getsym("GUI_grayed")), grey_it);
}

void OptscrSender::on_off(const char* widget, int on) const { send(widget, on ? "GUI_on" : "GUI_off"); }

// Clears and updates the whole row before lighting its start. With count 5 and lit 3 it sends five
// disables, five updates, then enables 1 to 3. A lit value above count is capped, and zero or less
// leaves the row dark.
void OptscrSender::lights(const char* prefix, int count, int lit) const {
    char name[32];
    const char* const steps[] = {"GUI_disable", "update"};
    for (const char* message : steps) {
        for (int i = 1; i <= count; ++i) {
            std::snprintf(name, sizeof name, "%s%d", prefix, i);
            send(name, message);
        }
    }
    for (int i = 1; i <= lit && i <= count; ++i) {
        std::snprintf(name, sizeof name, "%s%d", prefix, i);
        send(name, "GUI_enable");
    }
}

GraphicsDriver* optscr_driver() {
    // The bounds are checked first because selected_driver indexes the table directly.
    if (selected_driver < 0 || selected_driver >= RENDERER_TYPE_COUNT) return nullptr;
    return renderer_drivers[static_cast<size_t>(selected_driver)];
}

void optscr_setup(const OptscrSender& to) {
    const auto& s = user_settings;
    show_resolution(to, 2, "ov512", "medium_res");
    show_resolution(to, 3, nullptr, "high_res");
    show_resolution(to, 4, "ov800", "super_res");
    to.lights("sfx", 5, s[CFG_EFFECTS_DETAIL]);
    // The level runs from 0 to 2 but the lights count from 1: level 0 lights one lamp and level 2
    // lights all three.
    to.lights("sfx_lev", 3, s[CFG_SFX_LEVEL] + 1);
    show_renderer_options(to);
    to.lights("tex", 4, s[CFG_TEXTURE_DETAIL]);
    to.lights("world", 5, s[CFG_WORLD_DETAIL]);
    show_game_options(to);
    to.lights("sound_fx", 5, s[CFG_SFX_VOLUME]);
    to.lights("radio_vol", 5, s[CFG_RADIO_VOLUME]);
    to.lights("radio_lev", 3, s[CFG_RADIO_LEVEL] + 1);
    to.on_off("engine_noise", s[CFG_ENGINE_NOISE]);
}

// The meaning of value depends on kind: for the stepped settings it is a direction, for 2, 11, 12
// and 15 the new value itself, and for 6 a button number. An unhandled kind changes no option
// here, yet the realism settings are still synchronised.
void optscr_change_opt(OptscrData* data, const OptscrSender& to, int32_t kind, int32_t value) {
    auto& s = user_settings;
    switch (kind) {
        case 2: change_resolution(data, to, value); break;
        case 3:
            if (!step_setting(CFG_EFFECTS_DETAIL, value, 1, 5)) break;
            // Without a driver or a sim copy the render detail is not applied, but the setting and
            // its lights still move.
            if (data->sim_copy != nullptr && optscr_driver() != nullptr)
                apply_render_detail(optscr_driver(), data->sim_copy);
            to.lights("sfx", 5, s[CFG_EFFECTS_DETAIL]);
            break;
        case 4:
            if (!step_setting(CFG_TEXTURE_DETAIL, value, 1, 4)) break;
            set_texture_detail();
            to.lights("tex", 4, s[CFG_TEXTURE_DETAIL]);
            break;
        case 5:
            if (!step_setting(CFG_WORLD_DETAIL, value, 1, 5)) break;
            to.lights("world", 5, s[CFG_WORLD_DETAIL]);
            // Details 1 to 3 give terrain detail 0, 4 gives 1 and 5 gives 2.
            terrain_detail = s[CFG_WORLD_DETAIL] == 4 ? 1 : s[CFG_WORLD_DETAIL] == 5 ? 2 : 0;
            break;
        case 6:
            if (value == 4) s[CFG_WEAPON_ACCURACY] = 7;
            if (value == 5) s[CFG_WEAPON_ACCURACY] = 6;
            if (value == 6) s[CFG_WEAPON_ACCURACY] = 0;
            break;
        case 8:
            if (!step_setting(CFG_SFX_VOLUME, value, 0, 5)) break;
            sfx_master_volume = master_volume_of(s[CFG_SFX_VOLUME]);
            to.lights("sound_fx", 5, s[CFG_SFX_VOLUME]);
            break;
        case 9:
            if (!step_setting(CFG_RADIO_VOLUME, value, 0, 5)) break;
            radio_master_volume = master_volume_of(s[CFG_RADIO_VOLUME]);
            to.lights("radio_vol", 5, s[CFG_RADIO_VOLUME]);
            break;
        case 11:
            // Without z-buffer support the click is dropped and the pending value stays as it was.
            if (zbuffer_capable) pending_display_settings.zbuffer = value;
            break;
        case 12:
            if (is_software_renderer()) pending_display_settings.video_memory = value;
            break;
        case 13:
            if (!step_setting(CFG_SFX_LEVEL, value, 0, 2)) break;
            sound_effects_level = s[CFG_SFX_LEVEL];
            to.lights("sfx_lev", 3, s[CFG_SFX_LEVEL] + 1);
            break;
        case 14:
            if (!step_setting(CFG_RADIO_LEVEL, value, 0, 2)) break;
            radio_speech_level = s[CFG_RADIO_LEVEL];
            to.lights("radio_lev", 3, s[CFG_RADIO_LEVEL] + 1);
            break;
        case 15: pending_display_settings.fog = value; break;
        default: break;
    }
    sync_realism_settings();
}

void optscr_change_opt_onoff(int32_t group, int32_t item, int32_t state) {
    auto& s = user_settings;
    const int32_t on = state != 0 ? 1 : 0;
    // Groups 1 to 5 are refused outright, so a button wired to the wrong action in the GUI data
    // shows up at its first click.
    if (group >= 1 && group <= 5)
        stop("Error in Optwidg.dat Button should use optscr_change - not optscr_change_onoff");
    if (group == 6) {
        // Stored as 3 or 0, not as the button's state; the display in show_game_options only tests
        // for nonzero.
        if (item == 0) s[CFG_UNLIMITED_AMMO] = on ? 3 : 0;
        if (item == 1) s[CFG_RADAR_JAMMING] = on ? 6 : 0;
        if (item == 2) s[CFG_HUD_RADAR] = state;
        if (item == 3) s[CFG_TARGET_INFO] = state;
    } else if (group == 7) {
        if (item == 0) s[CFG_EXTRA_STABILITY] = state;
        if (item == 1) s[CFG_GROUND_EFFECT] = state;
        if (item == 2) s[CFG_WIND_EFFECTS] = !on;
        if (item == 3) s[CFG_BLAST_EFFECTS] = !on;
        if (item == 4) s[CFG_REVERSE_THROTTLE] = state;
    } else if (group == 10 && item == 0) {
        s[CFG_ENGINE_NOISE] = state;
    }
    sync_realism_settings();
}
