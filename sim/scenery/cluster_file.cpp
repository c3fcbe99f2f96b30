// Cluster files: one scenery object a line, relative to the cluster origin.
//
//   x y z  pitch heading roll  name  ( body )
//
// x, y, z are metres (decimals), the angles whole degrees, the name a word
// or quoted text naming the shape, the body a Repeat record body with the
// filter keys ":levels", ":notlevels" and ":notdetails". The line number of
// the error texts counts entries, from 1, comment lines not counted.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/worldfile.h"
#include "sim/scenery/cluster.h"
#include "sim/scenery/cluster_local.h"
#include "sim/scenery/repeat.h"
#include "sim/scenery/repeat_local.h"
#include "sim/common/geometry.h"

namespace {

constexpr int32_t DEGREE_FACTOR = 182;      // whole degrees to 16-bit angles
constexpr int32_t OFFSET_UNITS = 128;       // offsets are kept in eighths of a metre
constexpr int CLUSTER_BODY_MAX = 1024;      // characters between the parentheses

struct OpenFile {
    FileHandle* file;
    ~OpenFile() {
        if (file != nullptr) sfclose(file);
    }
};

// Metres to eighths of a metre: units (x 1024) truncated, then / 128
// toward zero. False for a value whose units leave 32 bits.
bool to_offset(double metres, int32_t* out) {
    const double units = std::trunc(metres * 1024.0);
    if (!std::isfinite(units) || units < INT32_MIN || units > INT32_MAX) return false;
    *out = static_cast<int32_t>(units) / OFFSET_UNITS;
    return true;
}

bool read_offset(FileHandle* file, int32_t* out) {
    double metres = 0.0;
    return sfread_double(file, &metres) && to_offset(metres, out);
}

bool read_angle(FileHandle* file, int32_t* out) {
    int degrees = 0;
    if (!sfread_int(file, &degrees)) return false;
    // Only the low 16 bits of an angle count; the product wraps.
    *out = static_cast<int32_t>((static_cast<uint32_t>(degrees) * DEGREE_FACTOR) & 0xFFFF);
    return true;
}

// The size of the open file, so that a name of any length fits the buffer.
long file_size(FileHandle* file) {
    long here = 0, end = 0;
    if (!sfgetpos(file, &here) || !sfseek(file, 2, 0) || !sfgetpos(file, &end)) return 0;
    sfsetpos(file, here);
    return end;
}

[[noreturn]] void parenthesis_error(const ClusterLine& line) {
    stop("Parenthesis error in cluster file <%s>, line <%d>", line.file_name, line.number);
}

// The body: up to the first '(' on this line, then up to its matching ')'.
void read_line_body(FileHandle* file, const ClusterLine& line, std::string* body) {
    int c = sfgetc(file);
    while (c != '(') {
        if (c < 0 || c == '\n' || c == '\r') parenthesis_error(line);
        c = sfgetc(file);
    }
    body->clear();
    for (int depth = 1;;) {
        c = sfgetc(file);
        if (c < 0) parenthesis_error(line);
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) return;
        if (static_cast<int>(body->size()) == CLUSTER_BODY_MAX) parenthesis_error(line);
        body->push_back(static_cast<char>(c));
    }
}

// A cluster origin plus an offset in eighths, held to 32 bits: a point that
// far out lies outside every grid, which the grid then refuses.
int32_t placed(int32_t origin, int32_t eighths) {
    const int64_t at = int64_t{origin} + int64_t{eighths} * OFFSET_UNITS;
    return static_cast<int32_t>(std::clamp<int64_t>(at, INT32_MIN, INT32_MAX));
}

// Every placement of one line: the offset turned by each instance's heading
// about the vertical axis, the line's angles plus that heading.
void place_line(int32_t repeat, const ClusterLine& line, const cluster_record& record) {
    List* locations = list_new();
    if (locations == nullptr) stop("Cannot allocate memory in read_cluster_file.");
    for (const cluster_instance& instance : record.instances) {
        Vector turned{};
        rotate_about_y(Vector{line.offset[0], line.offset[1], line.offset[2]}, turned, instance.heading);
        Matrix matrix = identity_matrix;
        matrix_set_angles(&matrix, Angles{line.angles[0], line.angles[1] + instance.heading, line.angles[2]});
        location_record* location =
            new_location_record(placed(instance.x, turned.x), placed(instance.y, turned.y),
                                placed(instance.z, turned.z), matrix, 0);
        if (location == nullptr || list_append(reinterpret_cast<ListItem>(location), locations) == nullptr) {
            free_location_record(location);
            free_location_list(locations);
            stop("Cannot allocate memory in read_cluster_file.");
        }
    }
    normal_inform_blocks_about_object(repeat, locations);
    const bool left_over = list_count(locations) != 0;
    free_location_list(locations);
    if (left_over) stop("location list should be empty by now!");
}

}  // namespace

bool read_cluster_line(FileHandle* file, std::string* name_buffer, ClusterLine* line, std::string* body) {
    double x = 0.0;
    if (!sfread_double(file, &x)) return false;
    ++line->number;
    bool ok = to_offset(x, &line->offset[0]) && read_offset(file, &line->offset[1]) &&
              read_offset(file, &line->offset[2]);
    for (int32_t& a : line->angles) ok = ok && read_angle(file, &a);
    ok = ok && sfread_token(file, name_buffer->data(), static_cast<int>(name_buffer->size()));
    line->name = ok ? name_buffer->c_str() : "";
    if (!ok || line->name[0] == '\0') {
        stop("Error in cluster file <%s>, line <%d>", line->file_name, line->number);
    }
    read_line_body(file, *line, body);
    return true;
}

void read_cluster_file(const cluster_record& record) {
    const OpenFile in{sfopen(repeat_grid().cluster_path, record.name.c_str(), "rb")};
    if (in.file == nullptr) stop("Cluster file %s not found", record.name.c_str());
    // A name can be no longer than the file that holds it.
    std::string name_buffer(static_cast<size_t>(file_size(in.file)) + 2, '\0');
    ClusterLine line{};
    line.file_name = record.name.c_str();
    std::string body;
    while (read_cluster_line(in.file, &name_buffer, &line, &body)) {
        const int32_t repeat = make_cluster_repeat(line.name, body.c_str());
        if (repeat != 0) place_line(repeat, line, record);
    }
}
