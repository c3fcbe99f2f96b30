/*
 * Picks the per-user directory from the environment and replaces files by writing a temporary one
 * and renaming it. The state of a write lives in the caller's UserFileWrite: user_file_begin
 * resets and fills it, the caller writes through the handle, and user_file_commit or
 * user_file_abandon ends it.
 */
#include "dunmoss/files/user_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

std::string env_text(const char* name) {
    // A variable set to nothing counts as unset, so the next choice is tried.
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string user_directory_name() {
    std::string dir = env_text("VORTAK_USER_DIR");
    if (!dir.empty()) return dir;
    dir = env_text("XDG_DATA_HOME");
    if (!dir.empty()) return dir + "/vortak";
    dir = env_text("HOME");
    if (!dir.empty()) return dir + "/.local/share/vortak";
    return "";
}

// The directory a path object's files are made in.
std::string write_directory(const FilePath* path) {
    if (!path) return "";
    if (!path->has_roots) return path->dir;
    if (path->roots.empty()) return "";
    // Plain concatenation: "/a/" and "b/" give "/a/b/", so both parts must bring their own
    // slashes.
    return path->roots.front()->dir + path->dir;
}

}  // namespace

std::string user_directory() {
    const std::string name = user_directory_name();
    if (name.empty()) return "";
    char full[FILEIO_MAX_PATH];
    if (!fileio_full_path(full, name.c_str(), sizeof full)) return "";
    std::error_code error;
    fs::create_directories(full, error);
    // This test decides, not the creation's error code: an existing directory passes, a plain file
    // of that name fails.
    if (!fs::is_directory(full, error)) return "";
    std::string dir = full;
    if (dir.back() != '/') dir += '/';
    return dir;
}

FilePath* fileio_working_path() {
    const std::string dir = user_directory();
    return dir.empty() ? nullptr : fileio_new_path(dir.c_str(), nullptr);
}

FileHandle* user_file_begin(UserFileWrite* write, const FilePath* path, const char* name,
                            const char* mode) {
    write->file = nullptr;
    write->temp_name.clear();
    write->final_name.clear();
    if (!name || !*name || !mode || mode[0] != 'w') return nullptr;
    const std::string dir = write_directory(path);
    if (dir.empty() || !fileio_name_inside("", name)) return nullptr;
    char full[FILEIO_MAX_PATH];
    if (!fileio_full_path(full, (dir + name).c_str(), sizeof full)) return nullptr;
    const std::string final_name = fileio_find_on_disk(full, 1);
    if (final_name.empty()) return nullptr;
    // The process id keeps two programs apart: "x.cfg" in process 42 becomes "x.cfg.tmp42".
    const std::string temp_leaf = std::string(name) + ".tmp" + std::to_string(getpid());
    FilePath* target = fileio_new_path(dir.c_str(), nullptr);
    if (!target) return nullptr;
    write->file = sfopen(target, temp_leaf.c_str(), mode);
    fileio_free_path(target);
    if (!write->file) return nullptr;
    write->temp_name = write->file->name;
    write->final_name = final_name;
    return write->file;
}

int user_file_commit(UserFileWrite* write) {
    FileHandle* file = write->file;
    if (!file) return 0;
    // fflush must come before fsync, which sees only what has left the stdio buffer; ferror also
    // catches earlier writes whose results the caller ignored.
    bool ok = std::fflush(file->stream) == 0 && !std::ferror(file->stream);
    ok = ok && fsync(fileno(file->stream)) == 0;
    write->file = nullptr;
    // sfclose stands first so that the handle is closed even after a failed flush.
    ok = sfclose(file) && ok;
    ok = ok && std::rename(write->temp_name.c_str(), write->final_name.c_str()) == 0;
    if (!ok) std::remove(write->temp_name.c_str());
    return ok;
}

void user_file_abandon(UserFileWrite* write) {
    if (write->file) sfclose(write->file);
    write->file = nullptr;
    // After a failed begin the name is empty and nothing is removed.
    if (!write->temp_name.empty()) std::remove(write->temp_name.c_str());
}
