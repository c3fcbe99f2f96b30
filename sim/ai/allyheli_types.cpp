// "allyheli.dat": the allied helicopter types, labelled as the enemy
// helicopters' file. Names and shapes keep their whole text.
#include <cstdio>
#include <memory>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/ai/allyheli.h"
#include "sim/common/game_setup.h"
#include "sim/common/readers.h"
#include "sim/objects/common.h"

namespace {

// Loads the allied helicopter types from a labelled text file into one list and looks them up by
// name. Reading is strict: a wrong label, side or count stops the program with a message. The list
// is read once, and free_allyheli_types must run before another read.
constexpr const char* TYPES_FILE = "allyheli.dat";
constexpr int32_t MAX_TYPES = 1000;

bool loaded = false;
std::vector<AllyheliType> types;

struct FileCloser {
    void operator()(FileHandle* file) const { sfclose(file); }
};

// Handed to the shared reader; it sees just the types before the current one, since a type joins
// the list after read_type returns.
bool known_type(const char* name) { return find_allyheli_type(name) != nullptr; }

AllyheliType read_type(FileHandle* file, int index) {
    char label[EXPECT_WORD_SIZE];
    // Labels count from 1, so the third entry must begin with "Allyheli Type 3".
    std::snprintf(label, sizeof label, "Allyheli Type %d", index);
    expect_word(file, label, TYPES_FILE);
    AllyheliType t;
    read_aiheli_type_head(file, t, "Allyheli", TYPES_FILE, known_type);
    t.flier_type = read_labelled_name(file, "Auto Flier Type:", TYPES_FILE);
    const std::string side = read_labelled_name(file, "'GOOD SIDE','BAD SIDE' or 'NEUTRAL'?:", TYPES_FILE);
    if (side == "GOOD SIDE") t.side = 2;
    else if (side == "BAD SIDE") t.side = 1;
    else if (side == "NEUTRAL") t.side = 0;
    else stop("Incorrect side <%s> for <%s> in allyheli.dat", side.c_str(), t.name.c_str());
    return t;
}

}  // namespace

void read_allyheli_types(const FilePath* directory, const char* file_name) {
    if (loaded) stop("allyheli_details not a NULL list at start of read_allyheli_data");
    const std::unique_ptr<FileHandle, FileCloser> file(sfopen(directory, file_name, "r"));
    if (!file) stop("Unable to open allyheli.dat data file");
    loaded = true;
    expect_word(file.get(), "Allyheli Type Data File v1", file_name);
    const int32_t count = read_labelled_int(file.get(), "Number Of Allyheli Types:", TYPES_FILE);
    if (count > MAX_TYPES) stop("Cannot allocate memory in read_allyheli_data");
    for (int32_t i = 1; i <= count; ++i) types.push_back(read_type(file.get(), i));
}

void read_allyheli_data() { read_allyheli_types(data_path, TYPES_FILE); }

void free_allyheli_types() {
    // Swapping with an empty vector gives the memory back, which clear would not. Pointers from
    // find_allyheli_type are dead afterwards.
    std::vector<AllyheliType>().swap(types);
    loaded = false;
}

const std::vector<AllyheliType>& allyheli_types() { return types; }

// Compares whole names exactly and returns the first match, or null for a null or unknown name.
const AllyheliType* find_allyheli_type(const char* name) {
    if (name == nullptr) return nullptr;
    for (const AllyheliType& t : types)
        if (t.name == name) return &t;
    return nullptr;
}
