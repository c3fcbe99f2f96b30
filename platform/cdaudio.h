// Music tracks in place of a CD drive, driven by the command strings of the
// classic media control interface ("open cdaudio alias NAME", "status NAME
// number of tracks", "play NAME from 3 to 3:4:10:0 notify", ...).
//
// The disc is a music folder holding one file per audio track, named by its
// track number ("02.flac", "3.ogg"); numbers without a file are data tracks,
// so a folder starting at 2 looks like a disc with a data track 1. A missing
// folder is a drive without a disc: every command fails. Lengths come from
// the files; a track plays by streaming its decoded sound, and its end posts
// MM_MCINOTIFY to the window given with "notify".
#pragma once

struct PlatWindow;

// wParam of MM_MCINOTIFY.
enum : unsigned { MCI_NOTIFY_SUCCESSFUL = 1, MCI_NOTIFY_SUPERSEDED = 2, MCI_NOTIFY_ABORTED = 4 };

// Runs one command; 0 on success, non-zero on failure. Replies (status
// queries) go into `reply` when given, cut to `reply_size` and terminated.
int plat_mci_send_string(const char* command, char* reply, int reply_size, PlatWindow* notify);
// Keeps a playing track fed and reports its end; called once a frame.
void plat_mci_poll();
// The music folder ("music" in the current directory unless set, or
// $VORTAK_MUSIC_DIR).
void plat_mci_set_music_dir(const char* dir);
