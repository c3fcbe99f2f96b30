/*
 * Pulls words, labels and colours out of data files through a FileHandle and looks up the player's
 * object. The word and colour readers return 0 when input runs out, while a wrong label, an absent
 * world file or an absent player goes to stop. find_player has to run before get_player_num,
 * because it fills player_symbol, whose name supplies the number.
 */
#include "sim/common/readers.h"

#include <cstring>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"

Symbol* player_symbol = nullptr;

namespace {

constexpr int CLASS_WORD_SIZE = 32;  // 31 characters and the terminator

void skip_rest_of_line(FileHandle* file) {
    for (int c = sfgetc(file); c >= 0 && c != '\n'; c = sfgetc(file)) {
    }
}

}  // namespace

int read_word_skip_comments(FileHandle* file, char* buffer, int size) {
    for (;;) {
        const int result = sfread_token(file, buffer, size);
        if (!result) return 0;
        // A word starting with # drops the rest of its line, and the loop then tries the next
        // word.
        if (buffer[0] == '#') {
            skip_rest_of_line(file);
            continue;
        }
        // Three characters are compared, so a longer word such as ENDING also finishes the
        // reading.
        if (std::strncmp(buffer, "END", 3) == 0) return 0;
        return result;
    }
}

int expect_word(FileHandle* file, const char* label, const char* file_name) {
    char word[EXPECT_WORD_SIZE] = "";
    // A failed read counts as an empty word, so the message below shows <>.
    if (!sfread_string(file, word, EXPECT_WORD_SIZE)) word[0] = '\0';
    if (std::strcmp(word, label) != 0)
        stop("Found <%s> not <%s> when reading file <%s>\n", word, label, file_name);
    return 1;
}

int read_colour(FileHandle* file, uint32_t* colour) {
    int parts[4];
    for (int& part : parts)
        if (!sfread_int(file, &part)) return 0;
    *colour = (static_cast<uint32_t>(parts[0] & 0xFF) << 24) |
              (static_cast<uint32_t>(parts[1] & 0xFF) << 16) |
              (static_cast<uint32_t>(parts[2] & 0xFF) << 8) | static_cast<uint32_t>(parts[3] & 0xFF);
    return 1;
}

int count_world_objects(const FilePath* path, const char* file_name) {
    FileHandle* file = sfopen(path, file_name, "r");
    if (!file) stop("World file %s not found", file_name);
    char previous[CLASS_WORD_SIZE] = "";
    int repeats = 0;
    int count = 0;
    for (;;) {
        long before = 0, after = 0;
        sfgetpos(file, &before);
        char word[CLASS_WORD_SIZE] = "";
        const int read = sfread_token(file, word, CLASS_WORD_SIZE);
        sfgetpos(file, &after);
        // A failed read that still moved the position is skipped; one that did not move would
        // otherwise loop for ever.
        if (!read && (sfeof(file) || after == before)) break;  // the end, or nothing more to take
        if (!read) continue;
        if (std::strcmp(word, previous) == 0) {
            // The first of a run sets repeats to 0, so the 1001st equal word in a row ends the
            // count and is itself not counted.
            if (++repeats >= COUNT_REPEAT_LIMIT) break;
        } else {
            repeats = 0;
            std::memcpy(previous, word, sizeof previous);
        }
        if (class_by_name(word)) ++count;
    }
    sfclose(file);
    return count;
}

int32_t find_player() {
    player_symbol = getsym("Vortak1");
    // The symbol must hold an object, and that object must have a record, before its number is
    // handed out.
    if (!player_symbol || player_symbol->value.tag != TAG_OBJECT ||
        !object_record(static_cast<int32_t>(player_symbol->value.payload)))
        stop("No player in world.kvr");
    return static_cast<int32_t>(player_symbol->value.payload);
}

int get_player_num() {
    const char* name = player_symbol ? player_symbol->name : "";
    if (std::strncmp(name, "Vortak", 6) != 0) stop("get_player_num");
    int number = 0;
    // The bound of 100 keeps a long row of digits from overflowing: after 999 the loop ends and
    // the range test refuses it.
    for (const char* c = name + 6; *c >= '0' && *c <= '9' && number < 100; ++c)
        number = number * 10 + (*c - '0');
    if (number < 1 || number > 6) stop("get_player_num %d", number);
    return number;
}
