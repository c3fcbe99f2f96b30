// Option commands (the Ctrl keys in flight) and the options summary written
// when the user quits.
#include <cstdio>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/user_files.h"
#include "sim/controls/controls.h"
#include "sim/common/mode_state.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/common/ini_file.h"
#include "sim/common/user_config.h"

namespace {

// Changes the game's options by command number and writes a summary of them to an ini file.
// ctrl_option_key passes a key's number on to options_menu_command, which alters user_settings or
// terrain_detail and then calls sync_realism_settings, so that code depending on the settings is
// brought up to date. write_ini_options only reads those values and does not load anything back.
constexpr const char* OPTIONS_SUMMARY = "Vortak.Ini";

// Suits settings that are just on or off; those with other values, such as ammunition and jamming,
// are switched by hand below.
void flip_setting(UserSetting setting) { user_settings[setting] = !user_settings[setting]; }

// Pads to at least three digits and does not cut: 7 gives "007" and 1234 stays "1234".
std::string three_digits(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", static_cast<int>(value));
    return text;
}

}  // namespace

void options_menu_command(int32_t command) {
    auto& s = user_settings;
    // Only the low 16 bits choose the command, so 76537, which is 65536 + 11001, acts as 11001.
    switch (command & 0xFFFF) {
        case 101: escape_pressed(0, 1); break;
        case 11001: terrain_detail = 0; break;
        case 11002: terrain_detail = 1; break;
        case 11003: terrain_detail = 2; break;
        // On is stored as 3 here, and any nonzero value switches to 0.
        case 12001: s[CFG_UNLIMITED_AMMO] = s[CFG_UNLIMITED_AMMO] == 0 ? 3 : 0; break;
        case 12002: s[CFG_WEAPON_ACCURACY] = 7; break;
        case 12003: s[CFG_WEAPON_ACCURACY] = 6; break;
        case 12004: s[CFG_WEAPON_ACCURACY] = 0; break;
        // The test is against 6, the on value, so a setting that is neither 0 nor 6 goes to 6
        // first.
        case 12006: s[CFG_RADAR_JAMMING] = s[CFG_RADAR_JAMMING] != 6 ? 6 : 0; break;
        case 12007: flip_setting(CFG_HUD_RADAR); break;
        case 12008: flip_setting(CFG_TARGET_INFO); break;
        case 12009: flip_setting(CFG_REVERSE_THROTTLE); break;
        case 13001: flip_setting(CFG_EXTRA_STABILITY); break;
        case 13002: flip_setting(CFG_GROUND_EFFECT); break;
        case 13003: flip_setting(CFG_WIND_EFFECTS); break;
        case 13004: flip_setting(CFG_BLAST_EFFECTS); break;
        default: break;
    }
    // Runs after each command, even one that matched no case.
    sync_realism_settings();
}

intptr_t ctrl_option_key(intptr_t command, int32_t) {
    // While game_update is 5 the key is ignored.
    if (game_update != 5) options_menu_command(static_cast<int32_t>(command));
    return 0;
}

// Returns what write_profile_strings reports, or 0 when there is no working directory and nothing
// was written.
int write_ini_options() {
    const auto& s = user_settings;
    const std::vector<ProfileEntry> entries = {
        {"Terrain", "Detail", three_digits(terrain_detail)},
        {"Options", "Unlimited Ammo", three_digits(s[CFG_UNLIMITED_AMMO])},
        {"Flight Model", "Wind Effects", three_digits(s[CFG_WIND_EFFECTS])},
        {"Flight Model", "Blast Effects", three_digits(s[CFG_BLAST_EFFECTS])},
        {"Flight Model", "Extra Stability", three_digits(s[CFG_EXTRA_STABILITY])},
        {"Flight Model", "Extra Ground Effect", three_digits(s[CFG_GROUND_EFFECT])},
        {"Flight Model", "Building Collisions", three_digits(building_collisions)},
        {"Flight Model", "Rotor Strikes", three_digits(rotor_strikes)},
        {"Options", "Weapon Accuracy", three_digits(s[CFG_WEAPON_ACCURACY])},
        {"Options", "Radar Jamming", three_digits(s[CFG_RADAR_JAMMING])},
        {"Options", "Hud Radar", three_digits(s[CFG_HUD_RADAR])},
        {"Options", "Display Target Info", three_digits(s[CFG_TARGET_INFO])},
        {"Options", "Reverse Throttle", three_digits(s[CFG_REVERSE_THROTTLE])},
    };
    FilePath* const directory = fileio_working_path();
    if (directory == nullptr) return 0;
    // The result is kept in a variable because the path still has to be freed before returning.
    const int written = write_profile_strings(directory, OPTIONS_SUMMARY, entries);
    fileio_free_path(directory);
    return written;
}
