// The on-screen message ticker: up to 10 timed texts, the newest in front
// and the front one shown at the bottom of the screen; and the mission's
// result texts, shown through it.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int TICKER_MAX_ENTRIES = 10;
inline constexpr int TICKER_LINE_LENGTH = 60;
inline constexpr int32_t RESULT_TEXT_TIME = 2000;  // cs
inline constexpr uint32_t TICKER_COLOUR = 0xFFFF0000u;

// Queues a text (any length) for time_cs centiseconds; 1. An 11th entry is
// dropped.
int add_ticker_message(const char* text, int32_t time_cs);
void clear_message_ticker();
// Result text n (1..16) followed by text 0, for 2000 cs; other n nothing.
// In a tutorial only n = 1 shows, and the tutor is told the player was killed.
void show_mission_result_text(int32_t n);
// The frame's step: every entry loses frame_cs; those with less left than
// that go; the front one is drawn unless `shown` is 0.
void update_message_ticker(int32_t frame_cs, int shown);
// Pausing notes the entry shown; resuming brings it to the front again
// while it is still queued.
void ticker_remember_message();
void ticker_restore_message();

// What the ticker holds, front first (for the tests and the overlays).
int ticker_count();
const std::string* ticker_text(int index);
int32_t ticker_time(int index);
// The two lines a text is drawn in: the whole text when it has 60
// characters or fewer, or no blank at or after the 60th.
void split_ticker_text(const std::string& text, std::string* first, std::string* second);
