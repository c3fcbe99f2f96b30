// Control of the music-track double: a scripted disc whose replies tests set.
#pragma once

#include <string>
#include <vector>

struct CdDoubleTrack {
    std::string type;  // "audio" or anything else
    int minutes, seconds, frames;
};

// No disc, empty log, every command answered.
void cdaudio_double_reset();
// A disc is in the drive with these tracks (numbered from 1).
void cdaudio_double_insert(const std::vector<CdDoubleTrack>& tracks);
void cdaudio_double_eject();
// What "number of tracks" reports instead of the list's size (-1: the size).
void cdaudio_double_set_track_count(int count);
// Commands starting with this text fail while it is set ("" for none).
void cdaudio_double_fail(const std::string& prefix);
// Every command in order, as sent.
const std::vector<std::string>& cdaudio_double_log();
