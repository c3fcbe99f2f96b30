// Sim_config: follows the driver and mode lists every GUI frame, turns the
// choice into the flight and GUI configurations, switches the screen, and
// keeps both configurations in a settings file.
#include "dunmoss/gui/sim_config.h"

#include <cstdio>
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/gui/widgets.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/graphics_setup.h"

// Holds two screen configurations, one for flying and one for the GUI, and fills them from the
// rows chosen in two lists and a switch. sc_add_config connects these widgets, sc_update refills
// the mode list when the driver row changes, and sc_store_settings turns the choice into
// configurations and applies the GUI one. sc_switch_to_sim then moves the screen between the two.
// A row number is used directly as an index into the driver or mode list, so rows must be added in
// that order without gaps.
ClassRecord* class_sim_config = nullptr;

SimConfigData* sim_config_data(int32_t id) {
    return gui_is_kind_of(id, class_sim_config) ? instance_as<SimConfigData>(id) : nullptr;
}

namespace {

// Filled by position in init_Sim_config_class, so the order here and the order of the lookups
// there must change together.
struct Messages {
    Symbol *flush, *add_item, *get_pos, *set_pos, *grayed, *on, *off, *is_on, *activate;
};
Messages msg{};

// Walks the ring until it is back at the head, which holds no driver. An index past the end gives
// null, and sc_add_config relies on that to end its loop.
GraphicsDriver* driver_at(int32_t index) {
    if (graphics_driver_list == nullptr || index < 0) return nullptr;
    int32_t i = 0;
    for (ListNode* n = graphics_driver_list->next; n != graphics_driver_list; n = n->next, ++i) {
        if (i == index) return reinterpret_cast<GraphicsDriver*>(n->item);
    }
    return nullptr;
}

GraphicsDriver* driver_of_type(int32_t screen_type) {
    if (graphics_driver_list == nullptr) return nullptr;
    for (ListNode* n = graphics_driver_list->next; n != graphics_driver_list; n = n->next) {
        auto* d = reinterpret_cast<GraphicsDriver*>(n->item);
        // The first driver of the type wins if several share it.
        if (d->screen_type == screen_type) return d;
    }
    return nullptr;
}

// Null past the last mode ends the loop in sc_update, just as driver_at does for drivers.
const DisplayMode* mode_at(const GraphicsDriver* driver, int32_t index) {
    if (driver->display_modes == nullptr || index < 0) return nullptr;
    int32_t i = 0;
    for (ListNode* n = driver->display_modes->next; n != driver->display_modes; n = n->next, ++i) {
        if (i == index) return reinterpret_cast<const DisplayMode*>(n->item);
    }
    return nullptr;
}

// Index of the driver's mode of that size and depth, or -1.
int32_t find_mode(const GraphicsDriver* driver, const ScreenConfig& c) {
    if (driver->display_modes == nullptr) return -1;
    int32_t i = 0;
    for (ListNode* n = driver->display_modes->next; n != driver->display_modes; n = n->next, ++i) {
        const auto* m = reinterpret_cast<const DisplayMode*>(n->item);
        if (m->width == c.width && m->height == c.height && m->depth == c.depth) return i;
    }
    return -1;
}

int32_t driver_index(const GraphicsDriver* driver) {
    if (graphics_driver_list == nullptr || driver == nullptr) return -1;
    int32_t i = 0;
    for (ListNode* n = graphics_driver_list->next; n != graphics_driver_list; n = n->next, ++i) {
        if (n->item == reinterpret_cast<ListItem>(driver)) return i;
    }
    return -1;
}

// The description is compared over its whole array, so bytes after the end of the text count as
// well. Copies must therefore take the full array, as the memcpy calls here do.
bool same_config(const ScreenConfig& a, const ScreenConfig& b) {
    return a.screen_type == b.screen_type && a.width == b.width && a.height == b.height && a.depth == b.depth &&
           a.screen_flags == b.screen_flags && a.render_flags == b.render_flags &&
           a.filter_mode == b.filter_mode && a.mipmap_mode == b.mipmap_mode &&
           std::memcmp(a.description, b.description, sizeof a.description) == 0;
}

// Does not return a failure to the caller: a result of 0 stops the program. Whether the screen got
// the very settings asked for is a separate matter, which sc_load_configs checks.
void change_config(ScreenConfig* config) {
    if (config_graphics(config) == 0) stop("GRAPHICS SYSTEM FAILED");
}

intptr_t sc_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_gui_base, id);
    SimConfigData* s = sim_config_data(id);
    if (s == nullptr) return result;
    s->sim = new ScreenConfig{};
    s->gui_config = new ScreenConfig{};
    // Both start as the screen's present configuration, so saving before anything is chosen writes
    // real values.
    get_graphics_config(s->sim);
    get_graphics_config(s->gui_config);
    // No row has this number, so the first sc_update with a driver list treats its row as new.
    s->last_driver = -1;
    return result;
}

intptr_t sc_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (SimConfigData* s = sim_config_data(id)) {
        delete s->sim;
        delete s->gui_config;
        // The record owns both configurations; clearing the pointers keeps the base class's
        // destroy from meeting freed ones.
        s->sim = s->gui_config = nullptr;
    }
    return class_chain_send1(class_gui_base, id);
}

void show_option(const SimConfigData* s, const GraphicsDriver* driver) {
    const int32_t option = s->option_switch;
    if ((driver->capability_flags & SIM_CFG_DRIVER_OPTION) != 0) {
        // The switch shows the opposite of the flag: on while the bit is clear. sc_store_settings
        // reads it in the same sense. A driver without the capability shows it off and grayed.
        send1(option, (s->gui_config->screen_flags & SIM_CFG_OPTION_FLAG) == 0 ? msg.on : msg.off);
        send2(option, msg.grayed, 0);
    } else {
        send1(option, msg.off);
        send2(option, msg.grayed, 1);
    }
}

intptr_t sc_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_gui_base, id);
    SimConfigData* s = sim_config_data(id);
    if (s == nullptr || s->driver_list == 0) return result;
    const auto index = static_cast<int32_t>(send1(s->driver_list, msg.get_pos));
    // The position is asked for every time, but the lists are rebuilt only when it changes.
    // Refilling each time would throw away the user's choice of mode.
    if (index == s->last_driver) return result;
    s->last_driver = index;
    const GraphicsDriver* driver = driver_at(index);
    if (driver == nullptr) return result;
    // Copied because the messages below run other code, and the record might not outlast them.
    const ScreenConfig sim = *s->sim;
    if (s->mode_list != 0) {
        const int32_t list = s->mode_list;
        send1(list, msg.flush);
        int32_t chosen = find_mode(driver, sim);
        for (int32_t i = 0; const DisplayMode* m = mode_at(driver, i); ++i) {
            char text[64];
            // The widths keep the columns level: 640, 480 and 16 give " 640 x  480   16 bits".
            std::snprintf(text, sizeof text, "%4d x %4d   %2d bits", m->width, m->height, m->depth);
            send2(list, msg.add_item, reinterpret_cast<intptr_t>(text));
        }
        // The flight mode stays selected if this driver offers it; otherwise the first row is
        // chosen.
        send2(list, msg.set_pos, chosen < 0 ? 0 : chosen);
    }
    s = sim_config_data(id);
    if (s != nullptr && s->option_switch != 0) show_option(s, driver);
    return result;
}

intptr_t sc_gui_manager(int32_t id, intptr_t manager, intptr_t, intptr_t, intptr_t) {
    SimConfigData* s = sim_config_data(id);
    if (s == nullptr) return 0;
    s->gui.manager = static_cast<int32_t>(manager);
    // The manager is asked to activate this object; a manager of 0 only clears the stored id.
    if (manager != 0) send2(static_cast<int32_t>(manager), msg.activate, id);
    return id;
}

intptr_t sc_add_config(int32_t id, intptr_t kind, intptr_t widget, intptr_t, intptr_t) {
    SimConfigData* s = sim_config_data(id);
    if (s == nullptr || widget == 0) return 0;
    const auto w = static_cast<int32_t>(widget);
    switch (kind) {
        case 1: {
            s->driver_list = w;
            // Makes the next sc_update fill the mode list, even if the newly connected list stands
            // on the same row as before.
            s->last_driver = -1;
            send1(w, msg.flush);
            for (int32_t i = 0; const GraphicsDriver* d = driver_at(i); ++i) {
                // A driver without a name still gets a row, because leaving it out would shift the
                // later rows away from their driver_at index.
                send2(w, msg.add_item, reinterpret_cast<intptr_t>(d->name != nullptr ? d->name : ""));
            }
            const int32_t current = driver_index(graphics_state.driver);
            // Starts on the driver in use, or on the first row if that one is not registered.
            send2(w, msg.set_pos, current < 0 ? 0 : current);
            break;
        }
        case 2: s->mode_list = w; break;
        case 3: s->option_switch = w; break;
        default: break;
    }
    return id;
}

// The flight configuration the driver's capabilities ask for.
void sim_from_driver(ScreenConfig* sim, const GraphicsDriver* d) {
    sim->screen_type = d->screen_type;
    // Built up from a fixed value, so no bits of an earlier driver's choice remain. Capability
    // flags of 0x6 add 0x4, 0x8 and 0x80 and give 0x8f, with the driver's own render flags kept;
    // without the 0x4 capability those are replaced. Width, height and depth are not touched here.
    sim->screen_flags = 3;
    sim->render_flags = d->render_flags;
    if ((d->capability_flags & 0x2) != 0) sim->screen_flags |= 0x4;
    if ((d->capability_flags & 0x4) != 0) {
        sim->screen_flags |= 0x8 | 0x80;
    } else {
        sim->render_flags = 0x470;
    }
    if ((d->capability_flags & 0x80) != 0) sim->screen_flags |= 0x10;
    // Each mode depends on one bit of the mask: 0xa gives 2 and 8, while 0x2 gives 2 and 0.
    sim->filter_mode = (d->texture_mode_mask & 0x2) != 0 ? 2 : 0;
    sim->mipmap_mode = (d->texture_mode_mask & 0x8) != 0 ? 8 : 0;
    std::memcpy(sim->description, d->description, sizeof sim->description);
}

intptr_t sc_store_settings(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    SimConfigData* s = sim_config_data(id);
    if (s == nullptr || s->driver_list == 0) return 0;
    const auto index = static_cast<int32_t>(send1(s->driver_list, msg.get_pos));
    s = sim_config_data(id);
    if (s == nullptr) return 0;
    // Marks the row as seen, so the next sc_update does not refill the mode list over the stored
    // choice.
    s->last_driver = index;
    const GraphicsDriver* d = driver_at(index);
    if (d == nullptr) return 0;
    ScreenConfig* sim = s->sim;
    sim_from_driver(sim, d);
    // Without a mode list, or with no mode at its row, the flight size and depth stay as they
    // were.
    if (s->mode_list != 0) {
        if (const DisplayMode* m = mode_at(d, static_cast<int32_t>(send1(s->mode_list, msg.get_pos)))) {
            sim->width = m->width;
            sim->height = m->height;
            sim->depth = m->depth;
        }
    }
    const bool option_off = s->option_switch != 0 && (d->capability_flags & SIM_CFG_DRIVER_OPTION) != 0 &&
                            send1(s->option_switch, msg.is_on) != 0;
    // Has to follow sim_from_driver, which writes the flags afresh. A switch that is on clears the
    // bit.
    if (option_off) sim->screen_flags &= ~SIM_CFG_OPTION_FLAG;
    ScreenConfig* gui = s->gui_config;
    // The GUI keeps its own size and moves to the chosen driver only if that driver offers it. A
    // GUI at 640 x 480 in 16 bits stays on its old driver when the new one lacks that mode, and
    // then only the option bit follows the switch.
    if (find_mode(d, *gui) >= 0) {
        gui->screen_type = sim->screen_type;
        gui->screen_flags = sim->screen_flags;
        gui->render_flags = sim->render_flags;
        gui->filter_mode = sim->filter_mode;
        gui->mipmap_mode = sim->mipmap_mode;
        std::memcpy(gui->description, sim->description, sizeof gui->description);
    } else if (option_off) {
        gui->screen_flags &= ~SIM_CFG_OPTION_FLAG;
    } else {
        gui->screen_flags |= SIM_CFG_OPTION_FLAG;
    }
    ScreenConfig current{};
    get_graphics_config(&current);
    // The screen is reconfigured only if something really differs, so storing the same choice
    // twice does not switch it again.
    if (!same_config(*gui, current)) {
        // change_config gets a copy, as it takes a pointer it could write through and the stored
        // choice should stay as chosen.
        ScreenConfig wanted = *gui;
        GUI_front_buffer_off();
        change_config(&wanted);
        GUI_front_buffer_on();
        if (s->gui.manager != 0) send1(s->gui.manager, gui_msg.GUI_redraw);
    }
    return id;
}

intptr_t sc_switch_to_sim(int32_t id, intptr_t flag, intptr_t, intptr_t, intptr_t) {
    const SimConfigData* s = sim_config_data(id);
    if (s == nullptr) return 0;
    ScreenConfig wanted = flag != 0 ? *s->sim : *s->gui_config;
    // Read before the switch, so the record is not needed once other code has run.
    const int32_t manager = s->gui.manager;
    ScreenConfig current{};
    get_graphics_config(&current);
    if (!same_config(wanted, current)) change_config(&wanted);
    // Sent even if the configuration already matched.
    if (manager != 0) send1(manager, gui_msg.GUI_redraw);
    return id;
}

intptr_t sc_save_configs(int32_t id, intptr_t file_arg, intptr_t, intptr_t, intptr_t) {
    const SimConfigData* s = sim_config_data(id);
    auto* file = reinterpret_cast<FileHandle*>(file_arg);
    if (s == nullptr || file == nullptr) return 0;
    int ok = sfwrite_comment(file, "GUI graphics config", 64) & sfwrite_comment(file, "Version", 64) &
             sfwrite_uint(file, SIM_CFG_VERSION) & sfwrite_newline(file);
    // One failed write leaves ok at 0 for good, though the later writes are still tried. The GUI
    // configuration goes before the flight one, and sc_load_configs reads them in that order.
    ok &= sim_config_write(file, *s->gui_config);
    ok &= sfwrite_comment(file, "Sim graphics config", 64);
    ok &= sim_config_write(file, *s->sim);
    return ok != 0 ? id : 0;
}

// A configuration the screen can be put in: a registered driver offers it.
bool offered(const ScreenConfig& c) {
    const GraphicsDriver* d = driver_of_type(c.screen_type);
    return d != nullptr && find_mode(d, c) >= 0;
}

intptr_t sc_load_configs(int32_t id, intptr_t file_arg, intptr_t, intptr_t, intptr_t) {
    SimConfigData* s = sim_config_data(id);
    auto* file = reinterpret_cast<FileHandle*>(file_arg);
    if (s == nullptr || file == nullptr) return 0;
    unsigned version = 0;
    // A file with another version number is refused before any configuration is read from it.
    if (sfread_uint(file, &version) == 0 || version != SIM_CFG_VERSION) return 0;
    // Read whole before anything changes: a short or corrupt file, or one
    // naming a screen no driver offers (for the GUI now or for flying
    // later), leaves everything as it was.
    ScreenConfig gui{}, sim{};
    if (sim_config_read(file, &gui) == 0 || sim_config_read(file, &sim) == 0 || !offered(gui) || !offered(sim)) {
        return 0;
    }
    *s->gui_config = gui;
    *s->sim = sim;
    // Taken before the switch, to have something to go back to.
    ScreenConfig remembered{};
    get_graphics_config(&remembered);
    ScreenConfig wanted = gui;
    change_config(&wanted);
    // The graphics may come up without the settings asked for. Then the old screen is restored and
    // both stored configurations are set to what is really in use, replacing those from the file.
    // The result is still 1, since the file itself was read.
    if (graphics_state.requested_config_ok == 0) {
        change_config(&remembered);
        s = sim_config_data(id);
        if (s == nullptr) return 1;
        get_graphics_config(s->gui_config);
        get_graphics_config(s->sim);
    }
    return 1;
}

}  // namespace

int sim_config_write(FileHandle* file, const ScreenConfig& c) {
    // The order of these fields is the file format and must match the array in sim_config_read.
    // Negative values go through unsigned and come back unchanged: -1 is written as 4294967295.
    const int32_t head[8] = {c.screen_type, c.width,        c.height,      c.depth,
                             c.screen_flags, c.render_flags, c.filter_mode, c.mipmap_mode};
    int ok = 1;
    for (const int32_t v : head) ok &= sfwrite_uint(file, static_cast<unsigned>(v));
    // Each byte is written as a number from 0 to 255. Where char is signed, a byte of 0xe9 cast
    // straight to unsigned would become 4294967273, which the reader refuses.
    for (const char b : c.description) ok &= sfwrite_uint(file, static_cast<unsigned char>(b));
    return ok & sfwrite_newline(file);
}

int sim_config_read(FileHandle* file, ScreenConfig* config) {
    // Filled on the side and copied out only at the end, so a failed read leaves the caller's
    // configuration untouched.
    ScreenConfig c{};
    int32_t* head[8] = {&c.screen_type, &c.width,        &c.height,      &c.depth,
                        &c.screen_flags, &c.render_flags, &c.filter_mode, &c.mipmap_mode};
    for (int32_t* field : head) {
        unsigned v = 0;
        if (sfread_uint(file, &v) == 0) return 0;
        *field = static_cast<int32_t>(v);
    }
    for (char& b : c.description) {
        unsigned v = 0;
        // A number above 255 can't be a byte of the description, so the whole record is refused
        // instead of being cut down to fit.
        if (sfread_uint(file, &v) == 0 || v > 255) return 0;
        b = static_cast<char>(v);
    }
    *config = c;
    return 1;
}

int init_Sim_config_class() {
    // Done before the class exists, because its handlers send these messages and msg holds only
    // null pointers until now.
    msg = {getsym("GUI_flush"), getsym("GUI_add_item"), getsym("GUI_get_pos"), getsym("GUI_set_pos"),
           getsym("GUI_grayed"), getsym("GUI_on"),      getsym("GUI_off"),     getsym("GUI_is_on"),
           getsym("activate")};
    class_sim_config = create_class(sizeof(ClassRecord), "Sim_config", sizeof(SimConfigData), class_gui_base);
    ClassRecord* c = class_sim_config;
    declare_method(c, "create", 1, sc_create);
    declare_method(c, "destroy", 1, sc_destroy);
    declare_method(c, "update", 1, sc_update);
    declare_method(c, "GUI_manager", 2, sc_gui_manager);
    declare_gui_action(c, "GUI_add_config", 3, sc_add_config);
    declare_gui_action(c, "GUI_store_settings", 1, sc_store_settings);
    declare_gui_action(c, "GUI_switch_to_sim", 2, sc_switch_to_sim);
    declare_method(c, "save_configs", 2, sc_save_configs);
    declare_method(c, "load_configs", 2, sc_load_configs);
    return 1;
}
