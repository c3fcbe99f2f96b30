// What the cluster sources share: one line of a cluster file as read.
#pragma once

#include <cstdint>
#include <string>

struct FileHandle;

struct ClusterLine {
    const char* file_name;  // for the error texts
    int number;             // entries read so far, from 1
    int32_t offset[3];      // eighths of a metre from the cluster origin
    int32_t angles[3];      // pitch, heading, roll: 16-bit angles
    const char* name;       // the shape: points into the reader's buffer
};

// Reads the next entry of a cluster file: false at the end (no number
// first). The name goes into `name_buffer`, which must hold the longest
// name the file can have; a bad entry or body is fatal with its number.
bool read_cluster_line(FileHandle* file, std::string* name_buffer, ClusterLine* line, std::string* body);

// The filters of a cluster line's body at the current difficulty and world
// detail; `threshold` gets the ":notdetails" value (0 without the key).
bool cluster_line_included(const char* body, int32_t* threshold);

