// Set-up, mode change and tidy-up of the graphics system through the
// registered driver records. Kept apart from the graphics state so that
// code that only draws does not pull in the program's driver.
#include "dunmoss/scene/graphics_setup.h"

#include <cstring>

#include "dunmoss/graphics/draw2d.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/view_window.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"

// Brings the graphics system up, switches screen modes and takes it down again, by finding the
// driver record whose screen type matches a configuration and calling the routines that record
// points to. setup_graphics comes first and fills this list through init_graphics_drivers;
// config_graphics then changes mode, and tidyup_graphics ends by freeing the list. The null driver
// is installed wherever no real one is in charge, and graphics_state.driver is null at those
// times. graphics_state.config.screen_type links the calls, since mode change and tidy-up both act
// on the type stored there.
List* graphics_driver_list = nullptr;

namespace {

bool is_known_screen_type(int32_t type) { return (type >= 1 && type <= 5) || type == SCREEN_TYPE_SOFTWARE; }

// The list is circular and its head carries no driver, so the walk ends on coming back to the
// head. The first record of the type wins.
GraphicsDriver* find_driver(int32_t screen_type) {
    if (graphics_driver_list == nullptr) return nullptr;
    for (ListNode* n = graphics_driver_list->next; n != graphics_driver_list; n = n->next) {
        auto* driver = reinterpret_cast<GraphicsDriver*>(n->item);
        if (driver->screen_type == screen_type) return driver;
    }
    return nullptr;
}

// Sets up the driver of the configuration's screen type; 0 when the type
// has no driver in this program or its set-up fails, with the null driver
// left installed.
int setup_driver(ScreenConfig* config) {
    // Stored before the driver is tried, so after a failed set-up this already holds the new type;
    // tidyup_driver and config_graphics both read it.
    graphics_state.config.screen_type = config->screen_type;
    if (!is_known_screen_type(config->screen_type)) stop("Unknown graphics screen type for setup");
    GraphicsDriver* driver = find_driver(config->screen_type);
    if (driver == nullptr || driver->setup == nullptr || !driver->setup(config)) {
        graphics_state.driver = nullptr;
        install_null_driver();
        return 0;
    }
    graphics_state.driver = driver;
    return 1;
}

// The driver pointer is cleared before the driver's own tidy-up runs, so a second call finds no
// driver and does not tidy it twice.
void tidyup_driver() {
    const int32_t type = graphics_state.config.screen_type;
    // Type 0: no configuration was ever set up, so there is nothing to tidy.
    if (type != 0 && !is_known_screen_type(type)) stop("Unknown graphics screen type for tidyup");
    GraphicsDriver* driver = graphics_state.driver;
    graphics_state.driver = nullptr;
    if (driver != nullptr && driver->tidyup != nullptr) driver->tidyup();
}

// The whole screen becomes the clip window and the projection window, with
// the projection centred on it.
void reset_screen_window() {
    // The size comes from graphics_state.config, not from the configuration the caller asked for.
    // A 640 by 480 screen gives a clip window of 0..639 by 0..479, centre (320, 240) and zoom 2; a
    // width of 320 gives zoom 1.
    const int32_t width = graphics_state.config.width;
    const int32_t height = graphics_state.config.height;
    set_clip_window(0, width - 1, 0, height - 1);
    set_view_centre(width / 2, height / 2);
    set_view_zoom(width >= 400 ? 2.0f : 1.0f);
    select_digit_glyphs();
}

// Each pass takes the first record afresh instead of walking the nodes, because unregistering
// changes the list under the loop.
void free_driver_list() {
    if (graphics_driver_list == nullptr) return;
    while (list_count(graphics_driver_list) > 0) {
        auto* driver = reinterpret_cast<GraphicsDriver*>(list_first(graphics_driver_list));
        if (driver->unregister != nullptr) driver->unregister();
        // A driver that did not take itself out is taken out here.
        unregister_graphics_driver(driver);
    }
    list_free(graphics_driver_list);
    graphics_driver_list = nullptr;
}

void free_inverse_palette_table() {
    if (system_palette.inverse_table == nullptr) return;
    block_free(system_palette.inverse_table, PALETTE_INVERSE_SIZE);
    system_palette.inverse_table = nullptr;
}

}  // namespace

// Makes the list on demand, so a driver can be registered before init_graphics_drivers has run.
void register_graphics_driver(GraphicsDriver* driver) {
    if (driver == nullptr) return;
    if (graphics_driver_list == nullptr) graphics_driver_list = list_new();
    if (graphics_driver_list == nullptr || !list_add_unique(reinterpret_cast<ListItem>(driver),
                                                            graphics_driver_list))
        stop("No memory for graphics driver list");
}

void unregister_graphics_driver(GraphicsDriver* driver) {
    list_remove(reinterpret_cast<ListItem>(driver), graphics_driver_list);
}

// An existing list counts as already filled, and register_program_drivers is then skipped. After
// tidyup_graphics the list is null, so the next set-up registers the drivers again.
void init_graphics_drivers() {
    if (graphics_driver_list != nullptr) return;
    graphics_driver_list = list_new();
    if (graphics_driver_list == nullptr) stop("No memory for graphics driver list");
    register_program_drivers();
}

int setup_graphics(ScreenConfig* config) {
    // A provisional value taken from the configuration alone; it is narrowed to what is supported
    // once the driver is up.
    graphics_state.allowed_render_flags = graphics_state.config.render_flags;
    graphics_state.wanted_render_flags = DEFAULT_WANTED_RENDER_FLAGS;
    graphics_state.scene_type = SCENE_NONE;

    setup_trig_tables();
    init_system_palette();
    init_surface_list();
    install_null_driver();

    graphics_state.min_texture_width = 1;
    init_graphics_drivers();
    if (!setup_driver(config)) return 0;

    // A flag survives only if it is both supported and configured: supported 0x6 with configured
    // 0x3 leaves 0x2.
    graphics_state.allowed_render_flags =
        graphics_state.supported_render_flags & graphics_state.config.render_flags;
    reset_screen_window();
    matrix_stack_reset();
    set_stroke_text_size(5, 7, 2);
    init_view();
    // This also empties the light table, so light handles from before the set-up are no longer
    // valid.
    init_lighting();
    set_draw_mode(SCENE_2D);

    graphics_state.shading_shape = 0;
    graphics_state.shading_flagged = 0;
    graphics_state.shading_other = 0;
    graphics_ready = 1;
    return 1;
}

// For the same screen type the current driver changes mode in place; for another type the old
// driver is tidied up and the new one set up. A result of 1 can also mean that the old
// configuration was brought back, which requested_config_ok tells apart.
int config_graphics(ScreenConfig* config) {
    graphics_state.shading_shape = 0;
    graphics_state.shading_flagged = 0;
    graphics_state.shading_other = 0;
    graphics_ready = 0;
    set_draw_mode(SCENE_NONE);

    int result = 0;
    if (config->screen_type == graphics_state.config.screen_type) {
        if (!is_known_screen_type(config->screen_type)) stop("Unknown graphics screen type for config");
        GraphicsDriver* driver = find_driver(config->screen_type);
        if (driver != nullptr && driver->config != nullptr) result = driver->config(config);
        // With the pointer null after a failure, a later tidyup_driver does not call the failed
        // driver's tidy-up.
        graphics_state.driver = result ? driver : nullptr;
        // A driver that could set up neither mode may have left its
        // operations in the table.
        if (!result) install_null_driver();
    } else {
        ScreenConfig saved;
        // Must come before tidyup_driver, which clears the driver whose description is copied, and
        // before setup_driver, which overwrites the stored screen type.
        get_graphics_config(&saved);
        tidyup_driver();
        graphics_state.min_texture_width = 1;
        install_null_driver();
        result = setup_driver(config);
        graphics_state.requested_config_ok = 1;
        // Falls back to the saved configuration. If type 1 is running and type 2 has no driver,
        // the first attempt gives 0, type 1 is set up again, and the function returns 1 with
        // requested_config_ok at 0.
        if (!result) {
            graphics_state.min_texture_width = 1;
            install_null_driver();
            result = setup_driver(&saved);
            graphics_state.requested_config_ok = 0;
        }
    }
    if (result) {
        graphics_state.allowed_render_flags =
            graphics_state.supported_render_flags & graphics_state.config.render_flags;
        // After a fallback the clip window and projection are left as they were before the call.
        if (graphics_state.requested_config_ok) reset_screen_window();
    }
    graphics_ready = result ? 1 : 0;
    return result;
}

void tidyup_graphics() {
    graphics_ready = 0;
    // Surfaces go first, while the driver is still set up; the driver records go only after the
    // null driver has taken over.
    free_all_surfaces();
    tidyup_driver();
    install_null_driver();
    free_driver_list();
    free_inverse_palette_table();
    graphics_state.scene_type = SCENE_NONE;
}

void get_graphics_config(ScreenConfig* config) {
    if (config == nullptr) return;
    const ScreenConfig& now = graphics_state.config;
    *config = now;
    config->screen_flags = now.screen_flags | SCREEN_FLAG_VALID;
    const char* description =
        graphics_state.driver != nullptr ? graphics_state.driver->description : now.description;
    std::memcpy(config->description, description, SCREEN_DESCRIPTION_SIZE);
    // A description that fills the whole array loses its last character to the terminator.
    config->description[SCREEN_DESCRIPTION_SIZE - 1] = '\0';
}
