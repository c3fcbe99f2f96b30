// Start-up set-up of the game: data directories, the global object lists
// and the fonts.
#include "sim/common/game_setup.h"

#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/font.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/world.h"
#include "dunmoss/video/movie.h"

FilePath* gui_path = nullptr;
FilePath* data_path = nullptr;
FilePath* fonts_path = nullptr;
FilePath* wavs_path = nullptr;
FilePath* replay_path = nullptr;
FilePath* anim_path = nullptr;
FilePath* anim2d_path = nullptr;
FilePath* shatter_path = nullptr;
FilePath* cockpit_path = nullptr;
FilePath* iom_path = nullptr;
FilePath* runway_path = nullptr;
FilePath* video_path = nullptr;

std::array<List*, GLOBAL_LIST_COUNT + 1> global_lists{};

int32_t mission_weather = 0;
int32_t mission_start_time = 0;
int32_t game_type = 0;
int32_t mission_area = 0;
int32_t mission_type = 0;
FilePath* mission_path = nullptr;
char world_file_name[32] = "";
int32_t last_setup_area = -1;
int32_t terrain_area = 0;
int32_t ground_texture_area = 0;
int32_t area_changed = 0;

// These defaults equal the wide-screen names; load_fonts sets them again once the screen width is
// known.
const char* main_font_name = "hudfont";
const char* red_font_name = "fontm";
const char* yellow_font_name = "vkf12y";
const char* green_font_name = "vkf12g";
const char* white_font_name = "fonts";
const char* blue_font_name = "fontn";

namespace {

// The data tree's directories live under the directory the game starts in.
FilePath* data_directory(const char* name) { return fileio_new_path(name, fileio_current_root); }

// Builds the directory for error messages only: the first root's text followed directly by the
// path's own, with no separator added. A null path gives an empty string, so a message can still
// be formed.
std::string directory_text(const FilePath* path) {
    if (!path) return "";
    if (!path->has_roots || path->roots.empty()) return path->dir;
    return path->roots.front()->dir + path->dir;
}

// Stops the game when a font cannot be loaded. The main font's message names only the directory,
// the others' also the font.
void load_role_font(const char* name, bool main) {
    if (load_font(fonts_path, name)) return;
    const std::string dir = directory_text(fonts_path);
    if (main) stop("Unable to load font from %s", dir.c_str());
    stop("Unable to load font %s.ufn from %s", name, dir.c_str());
}

}  // namespace

// Must run before load_fonts and read_game_settings, which open their files through fonts_path and
// data_path.
int setup_data_directories() {
    // Paths and names are paired by position, so a new directory needs an entry at the same place
    // in both arrays.
    FilePath** const paths[] = {&gui_path, &data_path, &fonts_path, &wavs_path,
                                &replay_path, &anim_path, &anim2d_path, &shatter_path,
                                &cockpit_path, &iom_path, &runway_path};
    const char* const names[] = {"gui", "data", "fonts", "wavs", "replay", "anim",
                                 "anim2d", "shatter", "cockpit", "iom", "runway"};
    for (size_t i = 0; i < std::size(paths); ++i) *paths[i] = data_directory(names[i]);
    // The videos are the data tree's "video" directory when there is one.
    video_path = data_directory("video");
    return 1;
}

// Lists are numbered from 1, and list 1 becomes the current world list. This must come before
// select_global_list, which would otherwise pass on a null list.
int init_global_lists() {
    for (int n = 1; n <= GLOBAL_LIST_COUNT; ++n) global_lists[static_cast<size_t>(n)] = list_new();
    set_world_list(global_lists[1]);
    return 1;
}

// A number outside 1..4 leaves the current world list as it is, and the result is 1 all the same.
int select_global_list(int n) {
    if (n >= 1 && n <= GLOBAL_LIST_COUNT) set_world_list(global_lists[static_cast<size_t>(n)]);
    return 1;
}

// Sets up the font system, picks the role names by screen width, loads those fonts and selects the
// main one. The fonts that are used by fixed name follow. Any failure is fatal.
int load_fonts() {
    if (!setup_fonts(fonts_path)) stop("Unable to initialise Text");
    const ScreenConfig* screen = get_screen_config();
    // A width of 511 takes the small fonts and 512 the large ones; without a screen configuration
    // the large ones are used.
    const bool narrow = screen && screen->width < 512;
    main_font_name = narrow ? "vkf6" : "hudfont";
    red_font_name = narrow ? "vkf6r" : "fontm";
    yellow_font_name = narrow ? "vkf6y" : "vkf12y";
    green_font_name = narrow ? "vkf6g" : "vkf12g";
    white_font_name = narrow ? "vkf6w" : "fonts";
    blue_font_name = narrow ? "vkf6b" : "fontn";
    load_role_font(main_font_name, true);
    for (const char* name : {red_font_name, yellow_font_name, green_font_name, white_font_name,
                             blue_font_name})
        load_role_font(name, false);
    // The main font must be loaded by now, and it is selected by the name chosen above.
    if (!select_font(main_font_name)) stop("Unable to set default font");
    const std::string dir = directory_text(fonts_path);
    // These are needed at either width: a wide screen has no role that loads "vkf6", and a narrow
    // one has none that loads "fonts".
    if (!load_font(fonts_path, "pradar")) stop("Unable to load pradar font from %s", dir.c_str());
    if (!load_font(fonts_path, "fonts")) stop("Unable to load bold message font fonts");
    if (!load_font(fonts_path, "vkfred16")) stop("Unable to load msg font from %s", dir.c_str());
    if (!load_font(fonts_path, "vkf6")) stop("Unable to load radar font from %s", dir.c_str());
    if (!load_font(fonts_path, "vkf6r")) stop("Unable to load red debug font from %s", dir.c_str());
    return 1;
}
