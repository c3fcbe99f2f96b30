// Process services: time, the program's directory, message boxes and the
// single-instance lock.
#pragma once

#include <cstdint>
#include <string>

// Milliseconds since an arbitrary start; wraps after 49 days.
uint32_t plat_tick_count();
void plat_sleep_ms(uint32_t ms);

// Records the program's own path (argv[0]) for plat_program_dir.
void plat_set_program_path(const char* argv0);
// The directory that holds the program file, with a trailing '/'.
std::string plat_program_dir();

// The processor's clock rate in MHz as the system reports it (0 when it
// does not), without measuring: nothing waits.
uint32_t plat_cpu_mhz();
// The machine's physical memory in bytes (0 when unknown).
uint64_t plat_total_memory();

enum class PlatBoxIcon { error, warning, information, question };

// Shows a message box with an OK button and waits for it to be closed. On a
// headless run (no display) the caption and text go to standard error.
// Returns 1 (the OK button).
int plat_message_box(PlatBoxIcon icon, const char* caption, const char* text);

// The single-instance test of a program named `name`. Returns true when a
// copy with that name already runs; that copy is asked to bring its main
// window to the front. Otherwise this process becomes the running copy until
// it ends, and the platform brings its main window to the front whenever a
// later copy asks.
bool plat_claim_single_instance(const char* name);
