// "formatn.ftn": the named formations of the player's flight.
#include <cstring>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/ai/formations.h"
#include "sim/common/game_setup.h"

namespace {

constexpr const char* FORMATION_FILE = "formatn.ftn";
constexpr const char* FORMATION_HEADER = "FORMATION FILE MK2";
constexpr const char* DEFAULT_FORMATION = "TRANSIT";
constexpr int HEADER_SIZE = 32;  // 31 characters and the terminator
constexpr int NAME_SIZE = 16;    // 15 characters and the terminator

// A number that can't be read is a fatal stop, so the caller needs no error path. The formation in
// the message is its position in the file counted from 0, not its id.
int32_t read_number(FileHandle* file, const char* what, int32_t formation, const char* file_name) {
    int value = 0;
    if (!sfread_int(file, &value)) stop("init_forms: no %s for formation <%d> in %s", what, formation, file_name);
    return value;
}

}  // namespace

void read_formations(FileHandle* file, const char* file_name) {
    // The old list goes before anything is read, so the file replaces it instead of adding to it.
    free_formations();
    char header[HEADER_SIZE] = "";
    if (!sfread_string(file, header, sizeof header) || std::strcmp(header, FORMATION_HEADER) != 0)
        stop("init_forms: header mismatch, wrong version of FORMATION file");
    int count = 0;
    if (!sfread_int(file, &count)) stop("init_forms: no number of formations in %s", file_name);
    // A count of 0 passes here, but the search for the default name at the end then stops the run.
    if (count < 0 || count > MAX_FORMATIONS)
        stop("init_forms: number of formations <%d> in %s is not 0..%d", count, file_name, MAX_FORMATIONS);
    for (int32_t n = 0; n < count; ++n) {
        // Zeroed for each record, so nothing of the previous formation carries over.
        Formation f{};
        if (!sfread_string(file, f.name, NAME_SIZE))
            stop("init_forms: no name of at most 15 characters for formation <%d> in %s", n, file_name);
        f.id = read_number(file, "id", n, file_name);
        for (FormationSlot& s : f.slots) {
            s.slot = read_number(file, "slot number", n, file_name);
            s.angle = read_number(file, "angle", n, file_name);
            s.distance = read_number(file, "distance", n, file_name);
            // Both ends are allowed: angles from -360 to 360, distances from 0 to 100000.
            if (s.angle < -FORMATION_ANGLE_LIMIT || s.angle > FORMATION_ANGLE_LIMIT || s.distance < 0 ||
                s.distance > FORMATION_DISTANCE_LIMIT)
                stop("init_forms: slot <%d %d %d> of formation <%s> out of range in %s", s.slot, s.angle, s.distance,
                     f.name, file_name);
        }
        if (append_formation(f) == nullptr) stop("SopsGUI_fd_read: Unable to allocate formation memory");
    }
    // Looked up once all records are in, so the default formation may stand anywhere in the file.
    if (find_formation(DEFAULT_FORMATION) == nullptr) stop("No %s formation in formatn.ftn", DEFAULT_FORMATION);
}

int init_forms() {
    FileHandle* file = sfopen(data_path, FORMATION_FILE, "r");
    if (file == nullptr) stop("init_forms: Unable to read formation file formatn.ftn");
    // The reader leaves the file open for its caller, so it is closed here.
    read_formations(file, FORMATION_FILE);
    sfclose(file);
    return 1;
}
