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

constexpr const char* TYPES_FILE = "allyheli.dat";
constexpr int NAME_SIZE = 256;
constexpr int32_t ANGLE_PER_DEGREE = 182;
constexpr int32_t MAX_TYPES = 1000;

bool loaded = false;
std::vector<AllyheliType> types;

struct FileCloser {
    void operator()(FileHandle* file) const { sfclose(file); }
};

int32_t read_int(FileHandle* file, const char* label) {
    expect_word(file, label, TYPES_FILE);
    int value = 0;
    if (!sfread_int(file, &value)) stop("No number after <%s> in %s", label, TYPES_FILE);
    return value;
}

std::string read_name(FileHandle* file, const char* label) {
    expect_word(file, label, TYPES_FILE);
    char name[NAME_SIZE];
    if (!sfread_string(file, name, NAME_SIZE)) stop("No name after <%s> in %s", label, TYPES_FILE);
    return name;
}

void read_rotor(FileHandle* file, AllyheliType& t, int r) {
    char label[EXPECT_WORD_SIZE];
    std::snprintf(label, sizeof label, "Rotor %d Shape Name('NONE' if not got):", r + 1);
    t.rotor_shape[static_cast<size_t>(r)] = read_name(file, label);
    std::snprintf(label, sizeof label, "Rotor %d x,y,z Offsets(mm):", r + 1);
    expect_word(file, label, TYPES_FILE);
    for (int32_t& v : t.rotor_offset[static_cast<size_t>(r)]) {
        int value = 0;
        if (!sfread_int(file, &value)) stop("No number after <%s> in %s", label, TYPES_FILE);
        v = value;
    }
    std::snprintf(label, sizeof label, "Is Rotor %d Tail?(Yes/No):", r + 1);
    const std::string tail = read_name(file, label);
    if (tail != "Yes" && tail != "No") stop("Is Tail should be Yes or No, not <%s>,in allyheli.dat", tail.c_str());
    t.rotor_is_tail[static_cast<size_t>(r)] = tail == "Yes" ? 1 : 0;
}

AllyheliType read_type(FileHandle* file, int index) {
    char label[EXPECT_WORD_SIZE];
    std::snprintf(label, sizeof label, "Allyheli Type %d", index);
    expect_word(file, label, TYPES_FILE);
    AllyheliType t;
    t.name = read_name(file, "Name Of Allyheli Type(Max 8 chars):");
    if (find_allyheli_type(t.name.c_str()) != nullptr)
        stop("Used <%s> more than once for Allyheli Type in allyheli.dat", t.name.c_str());
    t.category = obtype_by_name(read_name(file, "Catagory Of Allyheli:").c_str());
    t.strength = read_int(file, "Strength(kp):");
    t.shape = read_name(file, "Shape:");
    t.centre_height = read_int(file, "Height Of Centre(mm):");
    if (t.centre_height < 0) stop("Invalid Height Of Centre for %s", t.name.c_str());
    const int32_t pitch = read_int(file, "Landed Backward Pitch Angle(degs):");
    if (pitch < -360 || pitch > 360) stop("Value <%d> after <%s> out of range in %s", pitch, "Landed Backward Pitch Angle(degs):", TYPES_FILE);
    t.landed_pitch = pitch * ANGLE_PER_DEGREE;
    t.dead_shape = read_name(file, "Dead Shape:");
    t.shadow = read_name(file, "Shadow:");
    read_rotor(file, t, 0);
    read_rotor(file, t, 1);
    t.flier_type = read_name(file, "Auto Flier Type:");
    const std::string side = read_name(file, "'GOOD SIDE','BAD SIDE' or 'NEUTRAL'?:");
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
    const int32_t count = read_int(file.get(), "Number Of Allyheli Types:");
    if (count > MAX_TYPES) stop("Cannot allocate memory in read_allyheli_data");
    for (int32_t i = 1; i <= count; ++i) types.push_back(read_type(file.get(), i));
}

void read_allyheli_data() { read_allyheli_types(data_path, TYPES_FILE); }

void free_allyheli_types() {
    std::vector<AllyheliType>().swap(types);
    loaded = false;
}

const std::vector<AllyheliType>& allyheli_types() { return types; }

const AllyheliType* find_allyheli_type(const char* name) {
    if (name == nullptr) return nullptr;
    for (const AllyheliType& t : types)
        if (t.name == name) return &t;
    return nullptr;
}
