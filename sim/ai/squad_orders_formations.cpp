// The squad formation file: "SARGE_FORMATIONS_VERSION 1", "FORMATION_NUM"
// and per formation its name, its categories of object types with the
// places each may take, and every place's offset in metres.
#include <strings.h>

#include <cstring>
#include <vector>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/ai/squad_orders.h"
#include "sim/ai/squad_orders_local.h"
#include "sim/common/game_setup.h"
#include "sim/objects/common.h"

using namespace squad_files;

namespace {

// Holds the program's one table of squad formations and answers lookups in it. load_formations
// opens the file once and read_squad_formations parses it into a local table, which replaces the
// shared one after the last formation is read. The lookups never load anything, so on an empty
// table they find nothing. Pointers from squad_formation lead into the table and are good only
// until it is replaced or freed.
constexpr int32_t FORMATIONS_VERSION = 1;

std::vector<SquadFormation> formations;
// Kept apart from the table's size, because a file with FORMATION_NUM 0 is loaded and still leaves
// the table empty.
bool loaded = false;

// The complaint is used as a format string with the word found as its one argument, so it may hold
// a single %s at most. At the end of the file the keyword does not match either, and that is fatal
// too.
void expect_word(FileHandle* file, const char* keyword, const char* complaint) {
    Word word{};
    next_word(file, word);
    if (!is(word, keyword)) stop(complaint, word.data());
}

int32_t object_type(FileHandle* file, const char* complaint) {
    Word name{};
    sfread_token(file, name.data(), WORD_SIZE);
    const int32_t type = obtype_by_name(name.data());
    // Type 0 stands both for an unknown name and for NO_TYPE, so the name itself has to tell them
    // apart.
    if (type == 0 && strcasecmp(name.data(), "NO_TYPE") != 0) stop(complaint, name.data());
    return type;
}

// Categories up to "OFFSETS"; the word that ended them must be it.
void read_categories(FileHandle* file, const char* file_name, SquadFormation& f) {
    Word word{};
    while (next_word(file, word) && is(word, "FORMATION_CATAGORY")) {
        if (f.category_count == SQUAD_FORMATION_CATEGORIES)
            stop("%s: formation %s has more than %d catagories", file_name, f.name, SQUAD_FORMATION_CATEGORIES);
        SquadFormationCategory& c = f.categories[f.category_count++];
        c.lowest = object_type(file, "formation couldnt find object type <%s>");
        c.highest = object_type(file, "formation couldnt find object type <%s> ");
        int max = 0;
        sfread_int(file, &max);
        // Each category owns at least one place. The 0 it starts from also makes a number that was
        // not stored fatal.
        if (max <= 0) stop("formation bad max <%d> ", max);
        c.max_count = max;
    }
    if (f.category_count == 0) stop("no formation catagories for %s", f.name);
    if (!is(word, "OFFSETS")) stop("formation.sat file should be OFFSETS was <%s>", word.data());
}

// Offsets are read one at a time, so a count beyond what the file holds
// ends at the file's end rather than in a table of that size.
void read_offsets(FileHandle* file, const char* file_name, SquadFormation& f) {
    // Offsets follow the categories without a break: with 2 and 3 places, five x z pairs are read,
    // and the second category owns offsets 2 to 4. squad_formation_first_place counts the same
    // way.
    for (int32_t c = 0; c < f.category_count; ++c)
        for (int32_t i = 0; i < f.categories[c].max_count; ++i) {
            float x = 0, z = 0;
            if (!sfread_float(file, &x) || !sfread_float(file, &z))
                stop("%s: formation %s is missing OFFSETS", file_name, f.name);
            f.offsets.push_back(Vector{scaled(x, 1024, file_name, "OFFSETS"), 0, scaled(z, 1024, file_name, "OFFSETS")});
        }
}

}  // namespace

void read_squad_formations(FileHandle* file, const char* file_name) {
    formations.clear();
    // Set here and not in load_formations, so that a table read from an open file also keeps a
    // later load_formations from replacing it.
    loaded = true;
    expect_word(file, "SARGE_FORMATIONS_VERSION", "formation.sat file should start with - SARGE_FORMATIONS_VERSION");
    unsigned version = 0;
    sfread_uint(file, &version);
    if (version != FORMATIONS_VERSION)
        stop("Version number. you should be using version %d but inn fact are using <%d>", FORMATIONS_VERSION,
             static_cast<int>(version));
    expect_word(file, "FORMATION_NUM", "formation.sat file should be FORMATION_NUM was <%s>");
    int count = 0;
    sfread_int(file, &count);
    // Must come before the table is sized, since a negative count would turn into a huge size_t.
    if (count < 0 || count > SQUAD_FORMATIONS_MAX) stop(" bad g_formations_num really %d ", count);
    // The elements start zeroed, and read_categories relies on category_count being 0.
    std::vector<SquadFormation> table(static_cast<size_t>(count));
    for (SquadFormation& f : table) {
        expect_word(file, "FORMATION", "formation.sat file should be FORMATION was <%s>");
        read_name(file, f.name, SQUAD_NAME_SIZE, file_name, "FORMATION");
        read_categories(file, file_name, f);
        read_offsets(file, file_name, f);
    }
    formations = std::move(table);
}

void load_formations(const char* file_name) {
    if (loaded) return;
    FileHandle* file = sfopen(data_path, file_name, "r");
    if (file == nullptr) stop("couldn't find %s\n", file_name);
    read_squad_formations(file, file_name);
    sfclose(file);
}

int32_t squad_formation_count() { return static_cast<int32_t>(formations.size()); }

const SquadFormation* squad_formation(int32_t index) {
    if (index < 0 || index >= squad_formation_count()) return nullptr;
    return &formations[static_cast<size_t>(index)];
}

// Of several formations with the same name, the first in the file is found.
int32_t find_squad_formation(const char* name) {
    for (int32_t i = 0; i < squad_formation_count(); ++i)
        if (strcasecmp(formations[static_cast<size_t>(i)].name, name) == 0) return i;
    return -1;
}

// Type ranges include both ends, and where they overlap the earlier category wins. With 2 and 3
// places, a type that fits only the second category gets place 2. The formation must not be null.
int32_t squad_formation_first_place(const SquadFormation* formation, int32_t object_type) {
    int32_t place = 0;
    for (int32_t c = 0; c < formation->category_count; ++c) {
        const SquadFormationCategory& cat = formation->categories[c];
        if (object_type >= cat.lowest && object_type <= cat.highest) return place;
        place += cat.max_count;
    }
    return -1;
}

void free_squad_formations() {
    formations.clear();
    // Lets the next load_formations read the file again.
    loaded = false;
}
