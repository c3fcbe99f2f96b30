// The file layer: roots, paths and handles on plain files or archive members.
#include "dunmoss/files/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <new>

#include "dunmoss/runtime/fatal.h"
#include "platform/system.h"

// Turns data-file names written the Windows way into open streams, on plain files or on archive
// members. A name is joined to the directory of a path and to each of its roots, normalised as
// text, matched on disk without regard to case, and opened if it is a regular file. Roots, paths
// and open handles are held in three lists that own them, and the four standard pointers below
// alias entries of those lists. fileio_setup must run before the standard pointers are used;
// fileio_tidyup frees the lists, so pointers obtained earlier are dead afterwards. The read, seek
// and end-of-file calls translate positions so that a member looks like a file of its own.
FileRoot* fileio_program_root = nullptr;
FileRoot* fileio_current_root = nullptr;
FilePath* fileio_program_path = nullptr;
FilePath* fileio_current_path = nullptr;
int32_t fileio_lookup_mode = 4;

namespace {

// This list owns its roots: fileio_tidyup and fileio_free_root delete them. The root lists inside
// FilePath objects only refer to them.
std::vector<FileRoot*> roots;
std::vector<FilePath*> paths;
// Owns every tracked handle until close_handle takes it out and deletes it.
std::vector<FileHandle*> open_files;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The first test keeps an empty string from being read past its terminator.
bool has_drive(const char* text) { return text[0] != '\0' && text[1] == ':'; }

std::string current_directory() {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return "/";
    return buffer;
}

// Lexical normal form: '/' separators, no "." or "..", no doubled
// separators; the trailing separator is kept. A drive-letter prefix is kept
// as it is; other relative texts are taken from the current directory.
std::string normalise(const std::string& text) {
    std::string prefix;
    std::string rest = text;
    std::replace(rest.begin(), rest.end(), '\\', '/');
    // A drive text always comes out rooted: "X:a\..\b" splits into "X:" and "a/../b" and ends as
    // "X:/b". The current directory plays no part in it.
    if (has_drive(rest.c_str())) {
        prefix = rest.substr(0, 2);
        rest.erase(0, 2);
    } else if (rest.empty() || rest[0] != '/') {
        rest = current_directory() + "/" + rest;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound includes rest.size() so that a final empty part is handled too; start then becomes
    // size + 1 and the loop ends.
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        const std::string part = rest.substr(start, end - start);
        if (part == "..") {
            // A ".." with nothing left to remove is dropped, so "/../a" becomes "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = prefix;
    for (const std::string& part : parts) out += "/" + part;
    // With no parts left, the result is "/" or "X:/", so the text returned is never empty and
    // callers may look at its last character.
    if (out.empty() || out == prefix || (!text.empty() && is_separator(text.back()))) out += "/";
    return out;
}

bool ascii_equal_nocase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    }
    // True only when both texts ended together; a mere prefix leaves one of them on a character.
    return *a == *b;
}

// The entry of `dir` whose name equals `name` without regard to case; the
// smallest such name when there are several, so the choice is stable.
std::string match_nocase(const std::string& dir, const std::string& name) {
    DIR* d = opendir(dir.c_str());
    if (!d) return {};
    std::string best;
    while (const dirent* entry = readdir(d)) {
        if (!ascii_equal_nocase(entry->d_name, name.c_str())) continue;
        // Directory order is not fixed, hence the byte comparison: of "boom.wav" and "BOOM.WAV"
        // the second wins, as capitals sort first.
        if (best.empty() || std::strcmp(entry->d_name, best.c_str()) < 0) best = entry->d_name;
    }
    closedir(d);
    return best;
}

bool is_directory(const std::string& full) {
    // The name is first turned into its real spelling on disk, then stat follows links, so a link
    // to a directory counts as a directory.
    const std::string found = fileio_find_on_disk(full, 0);
    struct stat st;
    return !found.empty() && stat(found.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The existence test of roots and paths, on a text that may be relative.
bool directory_exists(const std::string& text) {
    if (text.empty() || text.size() >= FILEIO_MAX_PATH) return false;
    return is_directory(normalise(text));
}

std::string with_separator(std::string text) {
    if (!text.empty() && !is_separator(text.back())) text += '/';
    return text;
}

FileRoot* add_root(const std::string& full) {
    FileRoot* root = new (std::nothrow) FileRoot{full};
    if (root) roots.push_back(root);
    return root;
}

FilePath* add_path(const std::string& dir, FileRoot* root) {
    // has_roots records whether a root was given at creation and does not change afterwards. If
    // fileio_free_root later empties the list, the path still counts as a rooted one and simply
    // yields no plain-file candidates.
    FilePath* path = new (std::nothrow) FilePath{dir, root != nullptr, {}};
    if (!path) return nullptr;
    if (root) path->roots.push_back(root);
    paths.push_back(path);
    return path;
}

template <typename T>
void erase_item(std::vector<T*>& list, T* item) {
    // Removes the pointer alone and does nothing when it is absent; deleting the object is left to
    // the caller.
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

void close_handle(FileHandle* file, bool* ok) {
    erase_item(open_files, file);
    // fclose also writes out buffered data, so a failure here can mean that earlier writes were
    // lost. The handle is deleted in either case.
    const bool closed = file->stream && std::fclose(file->stream) == 0;
    if (ok) *ok = closed;
    delete file;
}

// The platform's mode for a mode text of the layer: its r, w or a, a '+'
// when given, always binary ("t" only changes how our writers end lines).
bool platform_mode(const char* mode, char* out) {
    // At most three characters and the terminator are written, which is what the caller's
    // four-byte buffer holds: "r+t" becomes "r+b" and "wt" becomes "wb".
    if (!mode || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) return false;
    int n = 0;
    out[n++] = mode[0];
    if (std::strchr(mode, '+')) out[n++] = '+';
    out[n++] = 'b';
    out[n] = '\0';
    return true;
}

bool writes(const char* mode) { return mode[0] != 'r' || std::strchr(mode, '+') != nullptr; }

// The resolved form of a directory, without a trailing separator; empty
// when it cannot be resolved.
std::string resolved(const std::string& dir) {
    char buffer[PATH_MAX];
    // realpath needs an existing path. It also drops the trailing separator that root directories
    // carry, which lies_within relies on.
    if (!realpath(dir.c_str(), buffer)) return {};
    return buffer;
}

bool lies_within(const std::string& file, const std::string& dir) {
    if (dir.empty()) return false;
    if (dir == "/") return true;
    // The separator test stops a sibling from matching by prefix: for the directory "/data", the
    // file "/data2/x" has '2' at index 5, not '/'. "/" is handled earlier because it already ends
    // in its separator.
    return file.size() > dir.size() && file.compare(0, dir.size(), dir) == 0 && file[dir.size()] == '/';
}

// Where a write to `disk` lands once every link is followed, when that lies
// inside `base` (the candidate's root, or a rootless path's directory) or
// inside any root of the layer; empty otherwise. A link in the data tree
// named like a file the game writes must not carry the write out of the
// roots. The caller opens the result without following a last link, so one
// put there meanwhile makes the open fail.
std::string write_target(const std::string& disk, const std::string& base) {
    const size_t slash = disk.rfind('/');
    if (slash == std::string::npos || slash + 1 >= disk.size()) return {};
    // Only the parent is resolved at first, since a file about to be created does not exist yet
    // and realpath would fail on the whole name.
    const std::string parent = resolved(slash == 0 ? "/" : disk.substr(0, slash));
    if (parent.empty()) return {};
    std::string target = (parent == "/" ? "" : parent) + "/" + disk.substr(slash + 1);
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        target = resolved(target);  // empty for a link to nothing
        if (target.empty()) return {};
    }
    // The candidate's own base is tried first, as it may be a rootless path's directory that
    // appears in no root.
    if (lies_within(target, resolved(base))) return target;
    for (const FileRoot* root : roots)
        if (lies_within(target, resolved(root->dir))) return target;
    debug_trace("FIOWARN", "fileio notice: write to %s leads out of the roots", disk.c_str());
    return {};
}

int open_flags(const char* fmode) {
    const bool both = std::strchr(fmode, '+') != nullptr;
    switch (fmode[0]) {
    case 'w':
        return (both ? O_RDWR : O_WRONLY) | O_CREAT;  // truncated once known to be a regular file
    case 'a':
        return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
        return both ? O_RDWR : O_RDONLY;
    }
}

}  // namespace

// Opens first and then examines the descriptor, so the object checked is the very one that will be
// used, whatever happens to the name in between. Non-blocking mode serves only the open and is
// removed before the stream is handed out.
FILE* fileio_open_regular(const std::string& disk, const char* fmode, int follow_last_link) {
    if (disk.empty() || !fmode) return nullptr;
    // Without blocking: opening a FIFO waits for its other end.
    const int flags = open_flags(fmode) | O_NONBLOCK | O_CLOEXEC | (follow_last_link ? 0 : O_NOFOLLOW);
    const int fd = open(disk.c_str(), flags, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const int status = fcntl(fd, F_GETFL);
    // The order matters: the regular-file test comes first and cuts the chain short, so truncation
    // is reached only for a regular file whose flags were already restored.
    if (!regular || status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 ||
        (fmode[0] == 'w' && ftruncate(fd, 0) != 0)) {
        close(fd);
        return nullptr;
    }
    FILE* stream = fdopen(fd, fmode);
    // A successful fdopen takes over the descriptor and fclose will close it; after a failure it
    // is still ours to close.
    if (!stream) close(fd);
    return stream;
}

namespace {

// Opens a plain file; anything but a regular file counts as missing.
FileHandle* open_plain(const std::string& candidate, const std::string& base, const char* mode) {
    char fmode[4];
    if (!platform_mode(mode, fmode)) return nullptr;
    const std::string full = normalise(candidate);
    // The limit counts the terminator, so 259 characters is the longest name accepted. A final
    // separator names a directory and is refused.
    if (full.size() >= FILEIO_MAX_PATH || full.back() == '/') return nullptr;
    // Only "w" and "a" may name a new file. "r+" needs an existing one, yet still passes through
    // write_target below because it can write.
    std::string disk = fileio_find_on_disk(full, mode[0] != 'r');
    if (disk.empty()) return nullptr;
    if (writes(mode)) disk = write_target(disk, base);
    // An empty `disk` from write_target makes this return null. Writes do not follow a last link
    // because write_target has already resolved it.
    FILE* stream = fileio_open_regular(disk, fmode, !writes(mode));
    if (!stream) return nullptr;
    FileHandle* file = new (std::nothrow) FileHandle{};
    if (!file) stop("sfopen(): out of memory");
    // Where an append stream starts out is up to the platform. Moving to the end makes line_start
    // below right: 120 for a file that already holds 120 bytes.
    if (mode[0] == 'a') std::fseek(stream, 0, SEEK_END);
    // Keeps the spelling found on disk rather than the caller's, so sfdelete removes the file that
    // was really opened.
    file->name = disk;
    file->stream = stream;
    file->member = nullptr;
    file->line_start = std::ftell(stream);
    file->binary = fileio_mode_binary(mode);
    fileio_track_open(file);
    return file;
}

// One past the member's last byte, as an archive position: offset 100 and size 20 give 120.
long member_end(const FileHandle* file) {
    return static_cast<long>(file->member->offset) + static_cast<long>(file->member->size);
}

}  // namespace

// ---- set-up ----------------------------------------------------------------

void read_wfm_mode() {
    const std::string disk = fileio_find_on_disk(normalise("wfm"), 0);
    FILE* f = fileio_open_regular(disk, "rb", 1);
    if (!f) return;
    const int c = std::fgetc(f);
    // A file starting with '5' sets the mode to 5, whose bit 0 puts archive members ahead of plain
    // files. An empty or absent file leaves the mode as it was.
    if (c != EOF) fileio_lookup_mode = c - '0';
    std::fclose(f);
}

int fileio_setup() {
    // A repeated set-up starts afresh, which also closes open handles and frees all listed roots
    // and paths.
    if (fileio_program_root || fileio_current_root) fileio_tidyup();
    // The standard roots are taken as they are, without the existence test.
    fileio_program_root = add_root(with_separator(normalise(plat_program_dir())));
    fileio_current_root = add_root(with_separator(normalise(current_directory())));
    if (!fileio_program_root || !fileio_current_root) stop("fileio_setup(): out of memory");
    fileio_program_path = add_path("", fileio_program_root);
    fileio_current_path = add_path("", fileio_current_root);
    if (!fileio_program_path || !fileio_current_path) stop("fileio_setup(): out of memory");
    return 1;
}

void fileio_tidyup() {
    for (FileRoot* root : roots) delete root;
    roots.clear();
    for (FilePath* path : paths) delete path;
    paths.clear();
    // Each close removes the front entry from the list, so the loop takes the front again rather
    // than hold an iterator that the removal would invalidate.
    while (!open_files.empty()) {
        FileHandle* file = open_files.front();
        debug_trace("FIOWARN", "fileio notice: file, %s, still open at fileio_tidyup",
                    file->name.c_str());
        close_handle(file, nullptr);
    }
    // Comes after the handles are closed, since a member's handle points at an entry of a cached
    // archive.
    sffree_archives();
    fileio_program_root = nullptr;
    fileio_current_root = nullptr;
    fileio_program_path = nullptr;
    fileio_current_path = nullptr;
}

// ---- roots and paths -------------------------------------------------------

FileRoot* fileio_new_root(const char* dir, FileRoot* parent) {
    if (!dir) return nullptr;
    if (parent && fileio_is_absolute(dir)) return nullptr;
    // The parent already ends in a separator: "/game/" and "wavs\fx" give "/game/wavs\fx",
    // normalised to "/game/wavs/fx/". The caller's letter case is kept and matched to the disk at
    // each use.
    const std::string text = parent ? parent->dir + dir : std::string(dir);
    if (text.empty()) return nullptr;
    const std::string full = with_separator(normalise(text));
    if (full.size() >= FILEIO_MAX_PATH || !is_directory(full)) return nullptr;
    return add_root(full);
}

void fileio_free_root(FileRoot* root) {
    if (!root) return;
    erase_item(roots, root);
    // A path still naming the root would otherwise search freed memory.
    for (FilePath* path : paths) erase_item(path->roots, root);
    // The standard pointers must not outlive their root; fileio_setup also tests them to decide
    // whether to tidy up first.
    if (root == fileio_program_root) fileio_program_root = nullptr;
    if (root == fileio_current_root) fileio_current_root = nullptr;
    delete root;
}

FilePath* fileio_new_path(const char* dir, FileRoot* root) {
    if (!dir) return nullptr;
    if (root) {
        if (fileio_is_absolute(dir) || !directory_exists(root->dir + dir)) return nullptr;
    } else {
        if (!fileio_is_absolute(dir) || !directory_exists(dir)) return nullptr;
    }
    // The directory is stored as given, not normalised. An empty one stays empty and stands for
    // the root itself.
    return add_path(with_separator(dir), root);
}

int fileio_add_root(FilePath* path, FileRoot* root) {
    if (!path || !root || !path->has_roots) return 0;
    // A root already in the list counts as success and is not added twice, so it is not searched
    // twice.
    if (std::find(path->roots.begin(), path->roots.end(), root) != path->roots.end()) return 1;
    if (!directory_exists(root->dir + path->dir)) return 0;
    path->roots.push_back(root);
    return 1;
}

FilePath* fileio_copy_path(const FilePath* path) {
    if (!path) return nullptr;
    // The copy refers to the same roots as the original. Listing it lets fileio_free_root strike a
    // freed root from it as well.
    FilePath* copy = new (std::nothrow) FilePath{*path};
    if (copy) paths.push_back(copy);
    return copy;
}

void fileio_free_path(FilePath* path) {
    if (!path) return;
    erase_item(paths, path);
    if (path == fileio_program_path) fileio_program_path = nullptr;
    if (path == fileio_current_path) fileio_current_path = nullptr;
    delete path;
}

FilePath* fileio_detach_path(const FilePath* path) {
    if (!path) return nullptr;
    FilePath* copy = new (std::nothrow) FilePath{path->dir, path->has_roots, {}};
    if (!copy) return nullptr;
    for (const FileRoot* root : path->roots) {
        FileRoot* own = root ? new (std::nothrow) FileRoot{root->dir} : nullptr;
        if (!own) {
            // At this point the copy holds just the roots duplicated so far, so the ordinary
            // release frees exactly those.
            fileio_free_detached_path(copy);
            return nullptr;
        }
        copy->roots.push_back(own);
    }
    return copy;
}

void fileio_free_detached_path(FilePath* path) {
    if (!path) return;
    for (FileRoot* root : path->roots) delete root;
    delete path;
}

// ---- names -----------------------------------------------------------------

int fileio_is_absolute(const char* text) {
    if (!text) return 0;
    // One leading backslash does not count as absolute here; fileio_name_inside refuses that form
    // separately.
    return has_drive(text) || (text[0] == '\\' && text[1] == '\\') || text[0] == '/';
}

namespace {

void copy_part(char* out, int size, const char* from, size_t length) {
    if (!out) return;
    const size_t n = std::min(length, static_cast<size_t>(size - 1));
    std::memcpy(out, from, n);
    out[n] = '\0';
}

void append_part(std::string& out, const char* part) {
    if (part) out += part;
}

}  // namespace

// "X:wavs\fx\boom.wav" splits into "X:", "wavs\fx\", "boom" and ".wav". Parts too long for their
// buffers are cut.
void fileio_split_path(const char* path, char* drive, char* dir, char* fname, char* ext) {
    if (!path) path = "";
    const char* p = path;
    if (has_drive(p)) {
        copy_part(drive, FILEIO_MAX_DRIVE, p, 2);
        p += 2;
    } else {
        copy_part(drive, FILEIO_MAX_DRIVE, p, 0);
    }
    const char* name = p;
    for (const char* q = p; *q; ++q) {
        if (is_separator(*q)) name = q + 1;
    }
    copy_part(dir, FILEIO_MAX_DIR, p, static_cast<size_t>(name - p));
    // Searched from the file name on, so a dot in a directory is ignored; the last dot wins, and
    // "a.b.wav" gives "a.b" and ".wav".
    const char* dot = std::strrchr(name, '.');
    const size_t name_length = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
    copy_part(fname, FILEIO_MAX_FNAME, name, name_length);
    copy_part(ext, FILEIO_MAX_EXT, dot ? dot : "", dot ? std::strlen(dot) : 0);
}

void fileio_make_path(char* path, const char* drive, const char* dir, const char* fname,
                      const char* ext) {
    if (!path) return;
    std::string out;
    if (drive && drive[0]) {
        // Only the letter is taken, so "X" and "X:" both work; the extension below is likewise
        // accepted with or without its dot.
        out += drive[0];
        out += ':';
    }
    if (dir && dir[0]) {
        out += dir;
        if (!is_separator(out.back())) out += '/';
    }
    append_part(out, fname);
    if (ext && ext[0]) {
        if (ext[0] != '.') out += '.';
        out += ext;
    }
    copy_part(path, FILEIO_MAX_PATH, out.data(), out.size());
}

char* fileio_full_path(char* buffer, const char* text, size_t size) {
    if (!buffer || !text || size == 0) return nullptr;
    const std::string full = normalise(text);
    if (full.size() >= size) return nullptr;
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    return buffer;
}

void fileio_get_ext(const char* name, char* ext) {
    const size_t length = name ? std::strlen(name) : 0;
    if (length < 3) {
        ext[0] = '\0';
        return;
    }
    // Takes the last three characters whether or not a dot precedes them: "boom.wav" gives "WAV",
    // but "a.c" gives "A.C".
    for (int i = 0; i < 3; ++i)
        ext[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[length - 3 + i])));
    ext[3] = '\0';
}

std::string fileio_find_on_disk(const std::string& full_name, int for_create) {
    // Drive texts such as "X:/a" do not start with '/' and are therefore never found on disk.
    if (full_name.empty() || full_name[0] != '/') return {};
    std::string found;  // without a trailing separator; empty stands for "/"
    size_t start = 1;
    while (start < full_name.size()) {
        size_t end = full_name.find('/', start);
        if (end == std::string::npos) end = full_name.size();
        const std::string part = full_name.substr(start, end - start);
        // Also true when just a trailing separator follows: in "/a/b/" the part "b" ends at index
        // 4, which is size - 1.
        const bool last = end >= full_name.size() - 1;
        start = end + 1;
        if (part.empty()) continue;
        const std::string exact = found + "/" + part;
        struct stat st;
        // The exact spelling is tried before any directory scan. lstat does not follow links, so a
        // link to nothing still counts as an entry here and is left to the later open.
        if (lstat(exact.c_str(), &st) == 0) {
            found = exact;
            continue;
        }
        const std::string match = match_nocase(found.empty() ? "/" : found, part);
        if (!match.empty()) {
            found += "/" + match;
        } else if (last && for_create) {
            // A new file keeps the caller's spelling. Directories before it must exist, as none
            // are created.
            found = exact;
        } else {
            return {};
        }
    }
    if (found.empty()) return "/";
    if (full_name.back() == '/') found += '/';
    return found;
}

int fileio_name_inside(const std::string& base, const char* name) {
    if (!name || fileio_is_absolute(name) || name[0] == '\\') return 0;
    const std::string text = base + "/" + name;
    // Depth counts components below the starting directory. Base "wavs/fx/" with "..\..\a" runs 2,
    // 1, 0, 1 and passes; a further ".." would reach -1 and is refused at once, even if later
    // parts came back down.
    int depth = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return 0;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return 1;
}

int fileio_mode_binary(const char* mode) {
    const char* letter = mode ? std::strpbrk(mode, "BbTt") : nullptr;
    return !letter || *letter == 'B' || *letter == 'b';
}

// The handle must come from new, because close_handle deletes it.
void fileio_track_open(FileHandle* file) { open_files.push_back(file); }

// ---- handles ---------------------------------------------------------------

FileHandle* sfopen(const FilePath* path, const char* name, const char* mode) {
    if (!path || !name || !mode) return nullptr;
    // Names come from data files: none may reach outside the path's roots.
    if (!fileio_name_inside(path->has_roots ? path->dir : std::string(), name)) return nullptr;
    struct Candidate {
        std::string name, base;
    };
    // Each full name travels with the directory it was built from, which write_target needs to
    // judge where a write may land.
    std::vector<Candidate> candidates;
    if (path->has_roots) {
        for (const FileRoot* root : path->roots) {
            if (!root || root->dir.empty()) stop("Path: %s, corrupt", path->dir.c_str());
            candidates.push_back({root->dir + path->dir + name, root->dir});
        }
    } else {
        candidates.push_back({path->dir + name, path->dir});
    }
    // Members are read only: an open for writing or appending looks for plain
    // files alone rather than hand back a handle it cannot write.
    const bool members = mode[0] == 'r';
    const bool members_first = members && (fileio_lookup_mode & 1) != 0;
    if (members_first) {
        if (FileHandle* member = sffopen(path, name, mode)) return member;
    }
    for (const Candidate& candidate : candidates) {
        if (FileHandle* file = open_plain(candidate.name, candidate.base, mode)) return file;
        // sffopen gets the whole path, not this candidate's root. A member found through any root
        // is thus taken after the first root's plain file misses, ahead of plain files under later
        // roots.
        if (members && !members_first) {
            if (FileHandle* member = sffopen(path, name, mode)) return member;
        }
    }
    return nullptr;
}

int sfclose(FileHandle* file) {
    if (!file) return 0;
    bool ok = false;
    close_handle(file, &ok);
    return ok;
}

int sfdelete(FileHandle* file) {
    // A refused handle stays open and still belongs to the caller.
    if (!file || file->member || file->name.empty()) return 0;
    // Copied because sfclose deletes the handle that holds the name. Removal is tried even when
    // closing failed, but the result is 1 only if both succeeded.
    const std::string name = file->name;
    const int closed = sfclose(file);
    const bool removed = std::remove(name.c_str()) == 0;
    return closed && removed;
}

int sfsetpos(FileHandle* file, long position) {
    if (!file || !file->stream) return 0;
    if (file->member) {
        if (position < 0) return 0;
        // For a member at offset 100, position 5 becomes 105 in the archive. A position past the
        // member's end is accepted, and reads there report the end.
        position += static_cast<long>(file->member->offset);
    }
    return std::fseek(file->stream, position, SEEK_SET) == 0;
}

int sfgetpos(FileHandle* file, long* position) {
    if (!file || !file->stream || !position) return 0;
    const long at = std::ftell(file->stream);
    if (at < 0) return 0;
    *position = file->member ? at - static_cast<long>(file->member->offset) : at;
    return 1;
}

int sfseek(FileHandle* file, int origin, long offset) {
    if (!file || !file->stream || origin < 0 || origin > 2) return 0;
    if (!file->member) {
        // The C standard does not fix the values of the SEEK_ constants, so the layer's 0, 1 and 2
        // are mapped through a table.
        static constexpr int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        return std::fseek(file->stream, offset, whence[origin]) == 0;
    }
    const long start = static_cast<long>(file->member->offset);
    long base = start;
    if (origin == 1) {
        base = std::ftell(file->stream);
        if (base < 0) return 0;
    } else if (origin == 2) {
        // With offset 100 and size 20, seeking -4 from the end goes to 116.
        base = member_end(file);
    }
    const long target = base + offset;
    // Never before the member: those bytes belong to the archive.
    if (target < start) return 0;
    return std::fseek(file->stream, target, SEEK_SET) == 0;
}

int sfeof(FileHandle* file) {
    if (!file || !file->stream) return 1;
    // The two kinds differ: a plain file reports its end only after a read has run into it, a
    // member as soon as its position reaches the end.
    if (!file->member) return std::feof(file->stream) != 0;
    const long at = std::ftell(file->stream);
    return at < 0 || at >= member_end(file);
}

int sferror(FileHandle* file) { return file && file->stream && std::ferror(file->stream) != 0; }

int sfgetc(FileHandle* file) {
    if (!file || !file->stream) return -1;
    const int c = std::fgetc(file->stream);
    if (c == EOF) return -1;
    // A member ends at its last byte whatever follows it in the archive (the
    // 0x1A a packer puts there included); the byte stays unread.
    if (file->member && std::ftell(file->stream) > member_end(file)) {
        // With the end at 120, reading the byte at 119 leaves the position at 120 and is accepted.
        // The next read leaves 121, and pushing the byte back restores 120, so sfeof and later
        // reads still see the end.
        std::ungetc(c, file->stream);
        return -1;
    }
    return c;
}

int sfungetc(int c, FileHandle* file) {
    // Refusing negative values means the -1 that sfgetc returns at the end can be passed straight
    // back without harm.
    if (!file || !file->stream || c < 0) return -1;
    return std::ungetc(c, file->stream) == EOF ? -1 : c;
}

int sfread_byte(FileHandle* file, uint8_t* byte) {
    const int c = sfgetc(file);
    if (c < 0) return 0;
    if (byte) *byte = static_cast<uint8_t>(c);
    return 1;
}

int sfwrite_byte(FileHandle* file, uint8_t byte) {
    return file && file->stream && std::fputc(byte, file->stream) != EOF;
}

int sfread_u16(FileHandle* file, uint16_t* value) {
    // Two separate statements fix the order of the reads, low byte first: 0x34 then 0x12 gives
    // 0x1234. A failure leaves *value untouched, though a byte may have been consumed.
    const int lo = sfgetc(file);
    const int hi = sfgetc(file);
    if (lo < 0 || hi < 0) return 0;
    if (value) *value = static_cast<uint16_t>(lo | hi << 8);
    return 1;
}

int sfread_u32(FileHandle* file, uint32_t* value) {
    uint32_t v = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int c = sfgetc(file);
        if (c < 0) return 0;
        // The cast comes before the shift because a byte of 128 or more shifted by 24 would
        // overflow an int.
        v |= static_cast<uint32_t>(c) << shift;
    }
    if (value) *value = v;
    return 1;
}

int sfread_block(FileHandle* file, void* buffer, size_t item_size, size_t count) {
    if (!file || !file->stream) return 0;
    size_t items = count;
    if (file->member && item_size > 0) {
        const long at = std::ftell(file->stream);
        const long end = member_end(file);
        const size_t left = at >= 0 && at < end ? static_cast<size_t>(end - at) : 0;
        // Only whole items are read: with 10 bytes left and items of 4, a request for 3 reads 2
        // and returns 0. The item_size test above avoids a division by zero.
        items = std::min(count, left / item_size);
    }
    if (items > 0) std::fread(buffer, item_size, items, file->stream);
    if (items < count) return 0;
    // A plain file that runs short sets end-of-file, which gives 0; reading exactly up to its last
    // byte does not, and gives 1.
    return !std::feof(file->stream) && !std::ferror(file->stream);
}

int sfwrite_block(FileHandle* file, const void* buffer, size_t item_size, size_t count) {
    if (!file || !file->stream) return 0;
    std::fwrite(buffer, item_size, count, file->stream);
    // The error flag stays set, so an earlier failure on the stream also gives 0. Buffered data
    // may still fail to be written later, which sfclose reports.
    return !std::ferror(file->stream);
}

void sfmark_line_start(FileHandle* file) {
    if (!file || !file->stream) return;
    // ftell counts bytes still waiting in the stream's buffer, so no flush is needed first.
    file->line_start = std::ftell(file->stream);
}
