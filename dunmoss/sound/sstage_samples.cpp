// The sound stage's set-up, status messages and samples.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/sound/sstage_local.h"
#include "platform/audio.h"

// Brings the sound stage up and down, keeps its last status message and manages the table of
// samples. Control runs from sstage_init, which takes the mixer and resets the sample table, to
// sstage_open, which builds the instance table and channels and sets the on flag that sample
// opening checks. An opened sample lives in a record whose slot number is its handle, and a failed
// open gives the slot back. Freeing by handle only queues the number; sstage_release_sample does
// the real release. Everything shares this one state object.
SstageState sstage;

namespace {

const char* const source_name = "Dunmoss\\Sstage\\Sstage";

// Names of the calls of a call log that is switched off in this system;
// nothing writes or reads the log, the symbols only carry the codes.
void bind_call_codes() {
    static const struct {
        const char* name;
        int code;
    } codes[] = {{"sstage_open_file_replay", 1}, {"sstage_make_inst", 2},
                 {"sstage_play_inst", 3},        {"sstage_update_inst", 4},
                 {"sstage_sound_attenuation_shape", 5}, {"sstage_update_replay", 6},
                 {"sstage_set_listener", 7},     {"sstage_free_handle", 8},
                 {"sstage_kill_inst", 9}};
    for (const auto& c : codes) {
        if (Symbol* symbol = getsym(c.name)) symbol->value = make_int_value(c.code);
    }
}

// The block includes the terminator and belongs to the caller, to be freed with block_free_hdr.
// None when the allocation fails.
char* copy_text(const std::string& text) {
    char* copy = static_cast<char*>(block_alloc_hdr(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// A new record in the slot of the next free handle; none when all are used.
sSound_handle* new_sample_record() {
    // The free chain gives 0 when it is empty, which is why 0 can stand for "no handle" in the
    // callers.
    const int handle = sstage.samples.take();
    if (!handle) return nullptr;
    // The braces zero every field, so sstage_release_sample can take a half-built record: no wave,
    // no samples and no path are each skipped there.
    sSound_handle* record = new sSound_handle{};
    record->handle = handle;
    sstage.samples.records[handle] = record;
    return record;
}

// Plain joining with no separator added, so the directory must end in its own, as the default
// does: "wavs\" and "door.wav" give "wavs\door.wav".
std::string full_sample_path(const char* name) { return std::string(sstage.sample_dir) + name; }

// Decodes the file through a root made from the sample directory.
bool decode_sample(const char* name, SoundPcm* pcm, int bits) {
    FileRoot* root = fileio_new_root(sstage.sample_dir, nullptr);
    FilePath* path = root ? fileio_new_path("", root) : nullptr;
    const bool ok = path && sstage_read_adpcm_wav(path, name, pcm, bits);
    fileio_free_path(path);
    fileio_free_root(root);
    return ok;
}

// The plain file on disk that the sample directory and name lead to; empty
// when there is none (the mixer opens plain files only).
std::string find_sample_file(const char* name) {
    FileRoot* root = fileio_new_root(sstage.sample_dir, nullptr);
    FilePath* path = root ? fileio_new_path("", root) : nullptr;
    FileHandle* file = path ? sfopen(path, name, "r") : nullptr;
    // The name is copied while the file is still open. A file with a member set counts as not
    // found here.
    std::string found = file && !file->member ? file->name : std::string();
    if (file) sfclose(file);
    fileio_free_path(path);
    fileio_free_root(root);
    return found;
}

}  // namespace

void sstage_message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Text longer than the buffer is cut to 255 characters. Only the newest message is kept, while
    // the count keeps rising.
    std::vsnprintf(sstage.message, sizeof sstage.message, format, args);
    va_end(args);
    ++sstage.message_count;
}

void sstage_mixer_message(int line, int code) {
    const std::string text = audio_error_text(code).substr(0, 255);
    sstage_message("%s %d %s", source_name, line, text.c_str());
}

int sstage_last_message(char* buffer, int n) {
    if (buffer && n > 0) {
        // strncpy leaves no terminator when the message fills the buffer, so the last byte is set
        // by hand: with n = 4, "Failed" comes back as "Fai".
        std::strncpy(buffer, sstage.message, static_cast<size_t>(n));
        buffer[n - 1] = '\0';
    }
    return sstage.message_count;
}

int sstage_init() {
    // The mixer flag keeps a repeated call from opening the device again, so the single
    // audio_close in sstage_close matches it.
    if (!sstage.mixer) {
        if (!audio_open()) return 0;
        sstage.mixer = 1;
    }
    sstage.initialised = 1;
    sstage.samples.reset();
    return 1;
}

int sstage_open() {
    if (!sstage.initialised || !sstage.mixer) return 0;
    if (!audio_is_open()) {
        sstage_mixer_message(__LINE__, AUDIO_ERR_NO_DEVICE);
        return 0;
    }
    if (!sstage.pending) sstage.pending = list_new();
    if (!sstage.playing) sstage.playing = list_new();
    sstage.instances.reset();
    sstage.instances_made = 1;
    // Stage channel i stands for mixer channel i and starts with no instance.
    for (int i = 0; i < SSTAGE_CHANNELS; ++i) sstage.channels[i] = {i, 0};
    audio_listener_orientation(sstage.front, sstage.up);
    sstage.on = 1;
    bind_call_codes();
    return 1;
}

int sstage_close() {
    // Both flags drop before the mixer test, so the stage is off afterwards even when the return
    // value is 0.
    sstage.initialised = 0;
    sstage.on = 0;
    if (!sstage.mixer) return 0;
    // The channels are flushed while the device is still open. Sample records outlive the close.
    for (int i = 0; i < SSTAGE_CHANNELS; ++i) audio_channel_flush(i);
    audio_close();
    sstage.mixer = 0;
    return 1;
}

int sstage_set_sample_dir(const FilePath* path) {
    if (!path) return 0;
    std::string text;
    if (path->has_roots) {
        // A path with roots uses only the first one: root "data\" and directory "wavs\" give
        // "data\wavs\". With an empty root list the old directory stays and the call still returns
        // 1.
        if (path->roots.empty()) return 1;
        text = path->roots.front()->dir + path->dir;
    } else {
        text = path->dir;
    }
    std::snprintf(sstage.sample_dir, sizeof sstage.sample_dir, "%s", text.c_str());
    return 1;
}

int sstage_open_decode_file(const char* name, int bits) {
    if (!sstage.on || !name) return 0;
    sSound_handle* record = new_sample_record();
    if (!record) return 0;
    if (decode_sample(name, &record->pcm, bits)) {
        record->wave = audio_wave_from_pcm(record->pcm.data, record->pcm.length / 2,
                                           record->pcm.channels, static_cast<int>(record->pcm.rate));
        if (!record->wave) sstage_mixer_message(__LINE__, audio_last_error());
    }
    // Reached both when decoding fails and when the mixer refuses the samples. In the second case
    // this message replaces the mixer's text, and the count has gone up by two.
    if (!record->wave) {
        sstage_message("Failed to open/decode sample file %s", name);
        sstage_release_sample(record);
        return 0;
    }
    record->path = copy_text(full_sample_path(name));
    record->open_mode = SSTAGE_OPEN_DECODED;
    return record->handle;
}

int sstage_open_file_replay(const char* name, int flags) {
    if (!sstage.on || !name) return 0;
    sSound_handle* record = new_sample_record();
    if (!record) return 0;
    // The path is stored before the file is looked for; on failure the release below frees it
    // together with the record.
    record->path = copy_text(full_sample_path(name));
    record->open_mode = flags;
    const std::string file = find_sample_file(name);
    record->wave = file.empty() ? 0 : audio_wave_from_file(file.c_str());
    if (!record->wave) {
        if (!file.empty()) sstage_mixer_message(__LINE__, audio_last_error());
        sstage_message("Failed to open sample file %s", name);
        sstage_release_sample(record);
        return 0;
    }
    return record->handle;
}

int sstage_open_file_flag16(const char* name) { return sstage_open_file_replay(name, SSTAGE_OPEN_FLAG16); }
int sstage_open_file_flag1(const char* name) { return sstage_open_file_replay(name, SSTAGE_OPEN_FLAG1); }

// Frees a record and all it owns, but only when the table slot named by its handle holds this same
// record; otherwise it just leaves a message.
void sstage_release_sample(sSound_handle* record) {
    if (!record || record->handle < 1 || record->handle >= SSTAGE_MAX_SAMPLES ||
        sstage.samples.records[record->handle] != record) {
        sstage_message("Local - Attempted to free illegal sSound_handle structure");
        return;
    }
    // The number joins the tail of the free chain, so it is handed out again only after the
    // numbers already waiting there.
    sstage.samples.give_back(record->handle);
    // The wave is the mixer's, so it is given back only while the mixer is held; after
    // sstage_close this step is skipped.
    if (record->wave && sstage.mixer) audio_wave_free(record->wave);
    if (record->pcm.data) block_free_hdr(record->pcm.data);
    if (record->path) block_free_hdr(record->path);
    delete record;
}

// Only queues the handle, so the record can still be found after this returns. Gives 0 for an
// unknown handle and for one already queued, which keeps a handle from being listed twice.
int sstage_free_handle(int handle) {
    if (!sstage.samples.find(handle)) return 0;
    if (!sstage.deferred_free) sstage.deferred_free = list_new();
    if (list_contains(handle, sstage.deferred_free)) return 0;
    return list_append(handle, sstage.deferred_free) ? 1 : 0;
}

const char* sstage_sample_name(int handle) {
    const sSound_handle* record = sstage.samples.find(handle);
    if (!record || !record->path) return nullptr;
    const char* name = record->path;
    for (const char* p = record->path; *p; ++p) {
        // Each separator moves the start on, so the text after the last one wins:
        // "C:wavs\door.wav" gives "door.wav". A forward slash does not count as a separator.
        if (*p == ':' || *p == '\\') name = p + 1;
    }
    return name;
}

int sstage_get_direct_sound() { return sstage.on && sstage.mixer && audio_is_open() ? 1 : 0; }

void sstage_reset() {
    // Slot 0 is never handed out, so the loops start at 1. What the records and lists own must go
    // before the state is overwritten below, since that drops the last pointers to it.
    for (int i = 1; i < SSTAGE_MAX_INSTANCES; ++i) delete sstage.instances.records[i];
    for (int i = 1; i < SSTAGE_MAX_SAMPLES; ++i) {
        if (sSound_handle* record = sstage.samples.records[i]) {
            if (record->pcm.data) block_free_hdr(record->pcm.data);
            if (record->path) block_free_hdr(record->path);
            delete record;
        }
    }
    list_free(sstage.pending);
    list_free(sstage.playing);
    list_free(sstage.deferred_free);
    sstage = SstageState{};
}
