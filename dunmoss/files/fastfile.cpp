// FASTFILE archives: the directory reader and the member opener.
//
// Layout, integers 32-bit little-endian, offsets from the file's start:
//   0 "FASTF101"   8 directory size N (header included)   12 flags (bit 0 set:
//   refused)   16 unused   20 first entry index   24 entry count (signed)
//   28 + 24 * (first + i): entry i = 12-byte upper-case name, offset, size,
//   unused.
// The entries must lie within the first N bytes, and each member within the
// file; the byte after a member's data is 0x1A.
#include <cctype>
#include <cstring>
#include <memory>
#include <new>

#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/fatal.h"

namespace {

constexpr char MAGIC[8] = {'F', 'A', 'S', 'T', 'F', '1', '0', '1'};
constexpr size_t HEADER_SIZE = 28;
constexpr size_t ENTRY_SIZE = 24;
constexpr size_t NAME_SIZE = 12;

// Newest first; never shrinks until fileio_tidyup.
std::vector<std::unique_ptr<FastArchive>> archives;

uint32_t get_u32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

long file_size(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(f);
    std::rewind(f);
    return size;
}

// The directory block checked and parsed; null when it is not a valid archive.
std::unique_ptr<FastArchive> read_directory(FILE* f, const char* archive_path) {
    const long size = file_size(f);
    uint8_t header[16];
    if (size < 0 || std::fread(header, 1, sizeof header, f) != sizeof header) return nullptr;
    if (std::memcmp(header, MAGIC, sizeof MAGIC) != 0 || (get_u32(header + 12) & 1) != 0)
        return nullptr;
    const uint32_t block_size = get_u32(header + 8);
    if (block_size < HEADER_SIZE || block_size > static_cast<uint64_t>(size)) {
        debug_trace("FIOWARN", "fileio notice: archive, %s, directory size %u invalid",
                    archive_path, block_size);
        return nullptr;
    }
    std::unique_ptr<FastArchive> archive;
    std::vector<uint8_t> block;
    try {
        archive = std::make_unique<FastArchive>();
        archive->path = archive_path;
        block.resize(block_size);
    } catch (const std::bad_alloc&) {
        stop("sffopen_header(): out of memory");
    }
    std::rewind(f);
    if (std::fread(block.data(), 1, block.size(), f) != block.size()) return nullptr;
    archive->file_size = static_cast<uint64_t>(size);
    const int32_t first = static_cast<int32_t>(get_u32(&block[20]));
    const int32_t count = static_cast<int32_t>(get_u32(&block[24]));
    if (count <= 0) return archive;
    const int64_t end = static_cast<int64_t>(HEADER_SIZE) +
                        static_cast<int64_t>(ENTRY_SIZE) * (static_cast<int64_t>(first) + count);
    if (first < 0 || end > static_cast<int64_t>(block_size)) {
        debug_trace("FIOWARN", "fileio notice: archive, %s, entries outside its directory",
                    archive_path);
        return nullptr;
    }
    try {
        archive->entries.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        stop("sffopen_header(): out of memory");
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* entry = &block[HEADER_SIZE + ENTRY_SIZE * static_cast<size_t>(first + i)];
        FastMember& member = archive->entries[static_cast<size_t>(i)];
        std::memcpy(member.name.data(), entry, NAME_SIZE);
        member.offset = get_u32(entry + 12);
        member.size = get_u32(entry + 16);
    }
    return archive;
}

// The first entry whose name begins with `name` (so "SKY.PC" finds
// "SKY.PCX"); a zero byte in the entry ends its name.
const FastMember* find_member(const FastArchive& archive, const std::string& name) {
    for (const FastMember& entry : archive.entries) {
        if (std::memcmp(entry.name.data(), name.data(), name.size()) == 0) return &entry;
    }
    return nullptr;
}

std::string upper_member_name(const char* name) {
    std::string out = name;
    for (char& c : out) {
        c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Opens `member_name` in the archive of directory `dir_part`; null when there
// is no such archive or member.
FileHandle* open_member(const std::string& dir_part, const std::string& member_name,
                        const char* mode) {
    char full[FILEIO_MAX_PATH];
    if (!fileio_full_path(full, (dir_part + "FASTFILE.DAT").c_str(), sizeof full)) return nullptr;
    const std::string disk = fileio_find_on_disk(full, 0);
    if (disk.empty()) return nullptr;
    const FastArchive* archive = sffopen_header(disk.c_str());
    if (!archive) return nullptr;
    const FastMember* member = find_member(*archive, member_name);
    if (!member) return nullptr;
    if (static_cast<uint64_t>(member->offset) + member->size > archive->file_size) {
        debug_trace("FIOWARN", "fileio notice: archive, %s, member %s outside the file",
                    archive->path.c_str(), member_name.c_str());
        return nullptr;
    }
    // Read-only whatever the caller asked: a write must never reach the archive.
    FILE* stream = fileio_open_regular(archive->path, "rb", 1);
    if (!stream) return nullptr;
    if (std::fseek(stream, static_cast<long>(member->offset), SEEK_SET) != 0) {
        std::fclose(stream);
        return nullptr;
    }
    FileHandle* file = new (std::nothrow) FileHandle{};
    if (!file) stop("sffopen(): out of memory");
    file->stream = stream;
    file->member = member;
    file->line_start = 0;
    file->binary = fileio_mode_binary(mode);
    fileio_track_open(file);
    return file;
}

}  // namespace

FastArchive* sffopen_header(const char* archive_path) {
    if (!archive_path) return nullptr;
    for (const auto& archive : archives) {
        if (archive->path == archive_path) return archive.get();
    }
    // A FIFO or device named FASTFILE.DAT is no archive: it would block.
    FILE* f = fileio_open_regular(archive_path, "rb", 1);
    if (!f) return nullptr;
    std::unique_ptr<FastArchive> archive = read_directory(f, archive_path);
    std::fclose(f);
    if (!archive) return nullptr;
    archives.insert(archives.begin(), std::move(archive));
    return archives.front().get();
}

FileHandle* sffopen(const FilePath* path, const char* name, const char* mode) {
    if (!path || !name || !mode) return nullptr;
    if (!fileio_name_inside(path->has_roots ? path->dir : std::string(), name)) return nullptr;
    const std::string member_name = upper_member_name(name);
    if (member_name.empty() || member_name.size() > NAME_SIZE) return nullptr;
    std::vector<std::string> dir_parts;
    if (path->has_roots) {
        for (const FileRoot* root : path->roots) {
            if (!root || root->dir.empty()) stop("Path: %s, corrupt", path->dir.c_str());
            dir_parts.push_back(root->dir + path->dir);
        }
    } else {
        dir_parts.push_back(path->dir);
    }
    for (const std::string& dir_part : dir_parts) {
        if (dir_part.size() <= 1) continue;
        if (FileHandle* file = open_member(dir_part, member_name, mode)) return file;
    }
    return nullptr;
}

void sffree_archives() { archives.clear(); }
