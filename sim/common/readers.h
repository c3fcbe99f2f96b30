// Readers shared by the game's data files: words with comments, labelled
// values, colours, world-file object counts, and the player lookup.
#pragma once

#include <cstdint>

struct FileHandle;
struct FilePath;
struct Symbol;

inline constexpr int EXPECT_WORD_SIZE = 80;  // 79 characters and the terminator
inline constexpr int COUNT_REPEAT_LIMIT = 1000;

extern Symbol* player_symbol;  // "Vortak1", kept by find_player

int read_word_skip_comments(FileHandle* file, char* buffer, int size);
int expect_word(FileHandle* file, const char* label, const char* file_name);
// Four integers into a colour: the first in the highest byte.
int read_colour(FileHandle* file, uint32_t* colour);
int count_world_objects(const FilePath* path, const char* file_name);
int32_t find_player();
int get_player_num();
