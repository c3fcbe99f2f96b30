// The options screen class Optscr: opening, the working copies of the two
// screen configurations, and leaving by done, apply or cancel.
#include <cstring>
#include <new>

#include "dunmoss/gui/gui.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/graphics_setup.h"
#include "dunmoss/world/objects.h"
#include "sim/common/mode_state.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/controls/options_screen.h"
#include "sim/controls/optscr_local.h"
#include "sim/common/user_config.h"

// Lets the user edit settings and display configurations, then keep, apply or abandon them.
// options_screen records the values to go back to and fills the pending ones; the widget actions
// then change user_settings, the pending values or the instance's two configuration copies.
// opt_done ends the visit: it restores the snapshot, only saves, or tries a display switch and
// commits the copies if that succeeds. The snapshot and pending values are globals, not part of an
// instance, and previous_mode in the snapshot decides where leaving goes.
OptionsSnapshot options_snapshot = OPTIONS_SNAPSHOT_START;
ClassRecord* class_optscr = nullptr;

// The shared back handler of the load screen, which this screen declares.
intptr_t LoadGUI_GUI_previous(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);

namespace {

// The handlers from os_change_opt to os_done share this text, so a stop with it does not tell
// which of them got the bad object.
constexpr const char* BAD_DATA = "Optscr_apply_options";

// Leaves previous_mode alone, since options_screen sets it per game mode. The pending values start
// from the live settings, so applying them untouched writes the same values back.
void take_snapshot() {
    options_snapshot.selected_driver = selected_driver;
    options_snapshot.resolution = user_settings[CFG_RESOLUTION];
    options_snapshot.effects_detail = user_settings[CFG_EFFECTS_DETAIL];
    options_snapshot.texture_detail = user_settings[CFG_TEXTURE_DETAIL];
    options_snapshot.detail_effects = current_detail_effects();
    pending_render_switches = render_switches;
    pending_display_settings.video_memory = user_settings[CFG_VIDEO_MEMORY];
    pending_display_settings.zbuffer = user_settings[CFG_ZBUFFER];
    pending_display_settings.fog = user_settings[CFG_FOG];
}

// Runs on cancel and after a refused display switch. previous_mode stays in the snapshot because
// leave still needs it.
void restore_snapshot() {
    selected_driver = options_snapshot.selected_driver;
    user_settings[CFG_RESOLUTION] = options_snapshot.resolution;
    user_settings[CFG_EFFECTS_DETAIL] = options_snapshot.effects_detail;
    user_settings[CFG_TEXTURE_DETAIL] = options_snapshot.texture_detail;
    restore_detail_effects(options_snapshot.detail_effects);
}

// A null on either side counts as no difference, so the guarded copy is skipped. The comparison is
// bytewise, padding included; a false difference costs only a needless copy.
bool configs_differ(const ScreenConfig* a, const ScreenConfig* b) {
    return a != nullptr && b != nullptr && std::memcmp(a, b, sizeof(ScreenConfig)) != 0;
}

// A null source resets the target to defaults. A null target is ignored, which lets callers pass a
// copy that failed to allocate.
void copy_config(ScreenConfig* to, const ScreenConfig* from) {
    if (to == nullptr) return;
    if (from != nullptr)
        *to = *from;
    else
        *to = ScreenConfig{};
}

ScreenConfig* new_copy_of(const ScreenConfig* from) {
    ScreenConfig* copy = new (std::nothrow) ScreenConfig{};
    copy_config(copy, from);
    return copy;
}

// Leaves exactly one of bits 0x80 and 0x40 set when the choice has changed: flags 0x41 with video
// on become 0xC1, then 0x81; switched off again they return to 0x41.
void take_video_memory_setting(ScreenConfig* config) {
    const int32_t video = pending_display_settings.video_memory;
    if (video == user_settings[CFG_VIDEO_MEMORY]) return;
    user_settings[CFG_VIDEO_MEMORY] = video;
    if (config == nullptr) return;
    config->screen_flags = video ? (config->screen_flags | 0x80) & ~0x40 : (config->screen_flags | 0x40) & ~0x80;
}

// Keeps the live records and the copies in step whatever the outcome: on success the copies
// overwrite the live ones, on failure the live ones overwrite the copies. A missing sim copy
// counts as failure.
int switch_display(OptscrData* d) {
    const int ok = d->sim_copy != nullptr ? config_graphics(d->sim_copy) : 0;
    if (ok) {
        copy_config(get_sim_config(), d->sim_copy);
        select_texture_modes(d->sim_copy->filter_mode, d->sim_copy->mipmap_mode);
        if (configs_differ(get_gui_config(), d->gui_copy)) copy_config(get_gui_config(), d->gui_copy);
        return 1;
    }
    copy_config(d->sim_copy, get_sim_config());
    restore_snapshot();
    if (configs_differ(d->gui_copy, get_gui_config())) copy_config(d->gui_copy, get_gui_config());
    return 0;
}

// The order matters: the pending values must be taken over before switch_display hands the sim
// copy to config_graphics, and the save comes last so that a refused switch is saved with the
// restored resolution.
int apply_options(int32_t id, OptscrData* d) {
    if (options_snapshot.previous_mode == 2) send1(gui_named_object("simwin"), gui_msg.GUI_enter);
    GUI_front_buffer_off();
    user_settings[CFG_FOG] = pending_display_settings.fog;
    apply_pending_render_switches();
    take_video_memory_setting(d->sim_copy);
    user_settings[CFG_ZBUFFER] = pending_display_settings.zbuffer;
    const int result = switch_display(d);
    save_user_configs();
    if (options_snapshot.previous_mode == game_update) {
        apply_display_config(2);
        GUI_front_buffer_on();
        send1(gui_base_data(id) != nullptr ? gui_base_data(id)->manager : 0, gui_msg.GUI_redraw);
    }
    return result;
}

// Back where the screen was opened from; `request` is the flight request.
void leave(int32_t id, int32_t request) {
    // A flight return posts the request for the flight code to pick up, while a front end return
    // sends GUI_previous, which goes to the shared back handler. Any other previous mode is only
    // written back.
    game_update = options_snapshot.previous_mode;
    if (options_snapshot.previous_mode == 2)
        mode_change_flag = request;
    else if (options_snapshot.previous_mode == 1)
        send1(id, getsym("GUI_previous"));
}

intptr_t os_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_screen, id);
    OptscrData* d = optscr_data_or_stop(id, "Optscr_reset: invalid DATA return");
    copy_config(d->sim_copy, get_sim_config());
    copy_config(d->gui_copy, get_gui_config());
    return id;
}

intptr_t os_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_screen, id);
    OptscrData* d = optscr_data_or_stop(id, "Optscr_create: invalid DATA return");
    // Fills only empty slots, so a repeated create neither leaks nor discards edits. A failed
    // allocation leaves null, which the users of the copies allow for.
    if (d->sim_copy == nullptr) d->sim_copy = new_copy_of(get_sim_config());
    if (d->gui_copy == nullptr) d->gui_copy = new_copy_of(get_gui_config());
    return id;
}

intptr_t os_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    OptscrData* d = optscr_data_or_stop(id, "Optscr_destroy: invalid DATA return");
    // Freed before the parent's destroy runs, while the instance holding the pointers is still
    // there.
    delete d->sim_copy;
    delete d->gui_copy;
    d->sim_copy = d->gui_copy = nullptr;
    return class_chain_send1(class_screen, id);
}

intptr_t os_change_opt(int32_t id, intptr_t kind, intptr_t value, intptr_t, intptr_t) {
    OptscrData* d = optscr_data_or_stop(id, BAD_DATA);
    optscr_change_opt(d, optscr_sender(id), static_cast<int32_t>(kind), static_cast<int32_t>(value));
    return id;
}

intptr_t os_change_opt_onoff(int32_t id, intptr_t group, intptr_t item, intptr_t state, intptr_t) {
    optscr_data_or_stop(id, BAD_DATA);
    optscr_change_opt_onoff(static_cast<int32_t>(group), static_cast<int32_t>(item),
                            static_cast<int32_t>(state));
    return id;
}

intptr_t os_setup(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    optscr_data_or_stop(id, BAD_DATA);
    optscr_setup(optscr_sender(id));
    return id;
}

intptr_t os_enter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    optscr_data_or_stop(id, BAD_DATA);
    options_screen();
    return id;
}

// Value 3 abandons the edits, 1 switches the display only if the sim copy is new, and 2 always
// tries the switch. Other values return 0 and the screen stays open. The request passed to leave
// is 10 after a successful switch and 9 otherwise.
intptr_t os_done(int32_t id, intptr_t how, intptr_t, intptr_t, intptr_t) {
    OptscrData* d = optscr_data_or_stop(id, BAD_DATA);
    switch (how) {
        case 3:
            copy_config(d->sim_copy, get_sim_config());
            restore_snapshot();
            leave(id, 9);
            return id;
        case 1:
            if (d->sim_copy == nullptr || !is_new_config(d->sim_copy, 1)) {
                save_user_configs();
                leave(id, 9);
                return id;
            }
            [[fallthrough]];
        case 2: {
            const int applied = apply_options(id, d);
            leave(id, applied ? 10 : 9);
            return id;
        }
        default: return 0;
    }
}

}  // namespace

OptscrData* optscr_data_or_stop(int32_t id, const char* who) {
    const ObjectRecord* record = object_record(id);
    // The cast below checks nothing, so a wrong class has to end here.
    if (record == nullptr || record->instance == nullptr || !gui_is_kind_of(id, class_optscr))
        stop("%s", who);
    return static_cast<OptscrData*>(record->instance);
}

OptscrSender optscr_sender(int32_t id) {
    const GuiBaseData* base = gui_base_data(id);
    return {base != nullptr ? base->manager : 0};
}

int32_t options_screen() {
    // Must come before GUI_enter, because the widget actions run on entry may already change
    // settings.
    take_snapshot();
    if (cockpit_panel_shown) return 0;
    switch (game_update) {
        case 1:
            // Recorded first: entering the page already runs its widgets' actions.
            options_snapshot.previous_mode = 1;
            send1(gui_named_object("optgui"), gui_msg.GUI_enter);
            break;
        case 2:
            options_snapshot.previous_mode = 2;
            mode_change_flag = 8;
            break;
        case 3:
        case 4:
        case 5: break;
        default: stop("options_screen: dodgy game update <%d>", static_cast<int>(game_update));
    }
    return 0;
}

int init_Optscr_class() {
    ClassRecord* c = create_class(sizeof(ClassRecord), "Optscr", sizeof(OptscrData), class_screen);
    // The counts include the receiving id: change_opt takes id, kind and value, hence 3.
    declare_method(c, "reset", 1, os_reset);
    declare_method(c, "create", 1, os_create);
    declare_method(c, "destroy", 1, os_destroy);
    declare_gui_action(c, "GUI_previous", 1, LoadGUI_GUI_previous);
    declare_gui_action(c, "change_opt", 3, os_change_opt);
    declare_gui_action(c, "change_opt_onoff", 4, os_change_opt_onoff);
    declare_gui_action(c, "setup", 1, os_setup);
    declare_gui_action(c, "opt_enter", 1, os_enter);
    declare_gui_action(c, "opt_done", 2, os_done);
    class_optscr = c;
    return 1;
}
