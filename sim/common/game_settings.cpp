// The realism settings files. "testin.gsf" holds fourteen double-quoted
// keywords; "testout.gsf" holds slots 0..12 one per line.
#include "sim/common/game_settings.h"

#include "dunmoss/files/tokens.h"
#include "dunmoss/files/user_files.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/common/game_setup.h"

#include <cstring>

int32_t difficulty_level = 2;

// Zero is GS_REALISTIC, which a slot holds until something sets it.
std::array<int32_t, GS_SLOT_COUNT> game_settings{};

// The order must match the GS_ value enum, since the slots store indices into this table and the
// masks below use them as bit numbers.
const char* const game_setting_values[GS_VALUE_COUNT] = {
    "REALISTIC", "SUPERTOUGH", "INVULNERABLE", "UNLIMITED", "ON", "OFF", "EASY", "FIREFORGET",
    "OLD_BRICK"};

namespace {

constexpr int WORD_SIZE = 32;  // 31 characters and the terminator
constexpr int FILE_WORDS = 14;

constexpr uint32_t bit(int value) { return 1u << value; }
// GS_ON is 4 and GS_OFF is 5, so the mask is 16 + 32 = 48.
constexpr uint32_t ON_OFF = bit(GS_ON) | bit(GS_OFF);
constexpr uint32_t ANY = (1u << GS_VALUE_COUNT) - 1;

// What each word of "testin.gsf" sets; slot -1 words are read and dropped.
struct FileWord {
    int slot;
    // Used only in the error message, so the dropped words need none.
    const char* field;
    uint32_t allowed;
};
// Rows follow the order of words in the file, not the slot numbers: the sixth word is dropped and
// the seventh sets GS_BRICK, which is slot 5. Moving a row changes which word it reads.
constexpr FileWord file_words[FILE_WORDS] = {
    {GS_DAMAGE_CAPACITY, "damage_capacity", bit(GS_REALISTIC) | bit(GS_SUPERTOUGH) | bit(GS_INVULNERABLE)},
    {-1, nullptr, ANY},
    {GS_FUEL_CAPACITY, "fuel_capacity", bit(GS_REALISTIC) | bit(GS_UNLIMITED)},
    {GS_GROUND_CRASHES, "ground_crashes", ON_OFF},
    {GS_COLLISIONS, "collisions", ON_OFF},
    {-1, nullptr, ANY},
    {GS_BRICK, "brick", ON_OFF | bit(GS_OLD_BRICK)},
    {GS_WEIGHT, "weight", ON_OFF},
    {GS_AUTO_TRIM, "auto_trim", ON_OFF},
    {GS_AUTO_HOVER, "auto_hover", ON_OFF},
    {GS_AUTO_LANDING, "auto_landing", ON_OFF},
    {GS_OVERTORQUE, "overtorque", ANY},
    {GS_STABILATOR, "stabilator", ON_OFF},
    {-1, nullptr, ANY},
};

// The match is exact, including case; an empty or unknown word gives -1.
int keyword_index(const char* word) {
    for (int i = 0; i < GS_VALUE_COUNT; ++i)
        if (std::strcmp(word, game_setting_values[i]) == 0) return i;
    return -1;
}

}  // namespace

// Takes one word per row of file_words, so a dropped word must still be present to keep the later
// ones in step. The slots without a row keep their values.
int read_game_settings() {
    FileHandle* file = sfopen(data_path, "testin.gsf", "r");
    if (!file) stop("Failed to open game settings file for read");
    for (const FileWord& w : file_words) {
        // A word that cannot be read counts as empty, never as the one before.
        char word[WORD_SIZE] = "";
        if (!sfread_string(file, word, WORD_SIZE)) word[0] = '\0';
        if (w.slot < 0) continue;
        const int value = keyword_index(word);
        // The test for -1 comes first, as bit() cannot shift by a negative count.
        if (value < 0 || (w.allowed & bit(value)) == 0) {
            sfclose(file);
            stop("invalid setting for %s <%s> in testin.gsf", w.field, word);
        }
        game_settings[static_cast<size_t>(w.slot)] = value;
    }
    sfclose(file);
    return 1;
}

int32_t damage_capacity_aside = -1;

// Writes through a UserFileWrite that is committed only when every write succeeded and abandoned
// otherwise. GS_RADAR_JAMMING, the slot after GS_STABILATOR, is not written.
int write_game_settings() {
    FilePath* path = fileio_working_path();
    UserFileWrite write;
    FileHandle* file = user_file_begin(&write, path, "testout.gsf", "wt");
    fileio_free_path(path);
    if (!file) stop("Failed to open game settings file for write");
    int ok = 1;
    for (int slot = 0; slot <= GS_STABILATOR; ++slot) {
        int32_t value = game_settings[static_cast<size_t>(slot)];
        // The swap affects only the written text; the slot itself keeps the forced value.
        if (slot == GS_DAMAGE_CAPACITY && damage_capacity_aside >= 0) value = damage_capacity_aside;
        // Slots only ever hold table indices; anything else is written as the first keyword.
        const char* keyword = game_setting_values[value >= 0 && value < GS_VALUE_COUNT ? value : 0];
        ok &= sfwrite_string(file, keyword, WORD_SIZE);
        // The last line ends without a newline.
        if (slot < GS_STABILATOR) ok &= sfwrite_newline(file);
    }
    if (!ok) {
        user_file_abandon(&write);
        stop("Failed to open game settings file for write");
    }
    if (!user_file_commit(&write)) stop("Failed to open game settings file for write");
    return 1;
}
