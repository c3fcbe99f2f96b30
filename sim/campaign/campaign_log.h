// The campaign's two logs and the text form of campaign times.
//
// "campaign.log" takes one line per campaign event, "missing.log" one line
// per file the group loader could not find. Both live in the user
// directory; each line is appended on its own (the file opened, written and
// closed), and a log that cannot be opened loses the line quietly.
//
// Times are centiseconds; their text form is days:hours:minutes:seconds.
#pragma once

#include <cstdint>

// Creates both logs empty with their headings.
void init_campaign_logs();
void campaign_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void missing_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "d:h:m:s" (missing fields count 0) to centiseconds, wrapping in 32 bits
// as the campaign clock does; the wide form is exact (each field taken
// within the 32-bit range) so that a reader can refuse a time too large.
uint32_t timestr_to_ctime(const char* text);
int64_t timestr_to_ctime_wide(const char* text);
// "dd:hh:mm:ss" in one of ten buffers that take turns (a text stays valid
// for the next nine calls); more than 999 days is fatal.
const char* ctime_to_timestr(uint32_t time);
