// The FASTFILE packer shared by the fastpack tool and the tests.
#include "dunmoss/files/fastpack.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Packs the files of a directory into one archive, built whole in memory and then written out.
// fastpack_directory has collect list the files, sorts them by archive name, drops duplicates,
// reads the contents and passes them to fastpack_build, which lays out the bytes. Problems go as
// text lines into an optional report. A file that cannot be packed by name is skipped, while a
// read or write failure ends the run with -1.
constexpr size_t HEADER_SIZE = 28;
constexpr size_t ENTRY_SIZE = 24;
constexpr size_t NAME_SIZE = 12;
constexpr uint8_t MEMBER_END = 0x1A;
// Offsets and sizes are stored in 32 bits, so the whole archive has to stay within that range.
constexpr uint64_t LARGEST_ARCHIVE = 0xFFFFFFFFu;

// Stores the low byte first: 0x12345678 becomes 78 56 34 12. The four bytes at `at` must already
// exist in `out`.
void put_u32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Makes the same change as the archive opener does to a requested name, so the two match:
// "maps/sky.pcx" becomes "MAPS\SKY.PCX". The cast matters because toupper is undefined for
// negative char values.
std::string archive_name(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

struct Found {
    std::string name;  // archive name
    fs::path file;
};

bool read_file(const fs::path& file, std::vector<uint8_t>& data) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void note(std::string* report, const std::string& line) {
    if (report) *report += line + "\n";
}

// Collects the files under `dir`, named relative to `top` with '\'.
bool collect(const fs::path& dir, const std::string& prefix, int recurse,
             std::vector<Found>& found, std::string* report) {
    std::error_code error;
    fs::directory_iterator it(dir, error);
    if (error) {
        note(report, "cannot read " + dir.string() + ": " + error.message());
        return false;
    }
    std::vector<fs::directory_entry> entries(begin(it), end(it));
    // Directory order is unspecified, so sorting makes the result repeatable and settles which of
    // two equal archive names comes first.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const fs::directory_entry& entry : entries) {
        const std::string name = prefix + entry.path().filename().string();
        if (entry.is_directory(error)) {
            if (recurse && !collect(entry.path(), name + "\\", recurse, found, report)) return false;
            continue;
        }
        if (!entry.is_regular_file(error)) continue;
        // Keeps an earlier archive in the top directory, in any letter case, from being packed
        // into the new one.
        if (archive_name(name) == "FASTFILE.DAT") continue;
        // The length includes the subdirectory: "MAPS\SKY.DAT" has 12 characters and fits,
        // "MAPS\HILL.DAT" has 13 and is skipped.
        if (name.size() > NAME_SIZE) {
            note(report, "skipped " + name + ": name longer than 12 characters");
            continue;
        }
        found.push_back({archive_name(name), entry.path()});
    }
    return true;
}

}  // namespace

std::vector<uint8_t> fastpack_build(const std::vector<FastpackMember>& members) {
    const size_t directory_size = HEADER_SIZE + ENTRY_SIZE * members.size();
    // Zero filling leaves the flags and unused fields at 0 and pads names shorter than 12
    // characters.
    std::vector<uint8_t> out(directory_size, 0);
    const char magic[] = "FASTF101";
    std::copy(magic, magic + 8, out.begin());
    put_u32(out, 8, static_cast<uint32_t>(directory_size));
    put_u32(out, 20, 0);
    put_u32(out, 24, static_cast<uint32_t>(members.size()));
    for (size_t i = 0; i < members.size(); ++i) {
        const size_t at = HEADER_SIZE + ENTRY_SIZE * i;
        const std::string name = archive_name(members[i].name);
        std::copy_n(name.begin(), std::min(name.size(), NAME_SIZE), out.begin() + at);
        // The current end of `out` is where this member's data will start, so the offset must be
        // stored before the insert. Members of 3 and 5 bytes have a directory of 76 bytes and
        // start at 76 and 80, because an end byte follows each; that byte is not counted in the
        // size.
        put_u32(out, at + 12, static_cast<uint32_t>(out.size()));
        put_u32(out, at + 16, static_cast<uint32_t>(members[i].data.size()));
        out.insert(out.end(), members[i].data.begin(), members[i].data.end());
        out.push_back(MEMBER_END);
    }
    return out;
}

int fastpack_directory(const char* dir, const char* archive, int recurse, std::string* report) {
    if (!dir || !archive) return -1;
    std::vector<Found> found;
    if (!collect(fs::path(dir), "", recurse, found, report)) return -1;
    // The opener takes the first entry that begins with the requested name, and sorting puts "SKY"
    // before "SKY.PCX", so an exact name wins. Being stable, the sort keeps files that differ only
    // in case in collection order, and the first is packed.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.name < b.name; });
    std::vector<FastpackMember> members;
    std::set<std::string> names;
    uint64_t total = HEADER_SIZE;
    for (const Found& f : found) {
        if (!names.insert(f.name).second) {
            note(report, "skipped " + f.file.string() + ": " + f.name + " already packed");
            continue;
        }
        FastpackMember member{f.name, {}};
        if (!read_file(f.file, member.data)) {
            note(report, "cannot read " + f.file.string());
            return -1;
        }
        // Adds the entry, the data and the end byte, matching what fastpack_build will produce: 3
        // bytes of data add 28.
        total += ENTRY_SIZE + member.data.size() + 1;
        if (total > LARGEST_ARCHIVE) {
            note(report, "archive would exceed 4 GiB");
            return -1;
        }
        members.push_back(std::move(member));
    }
    const std::vector<uint8_t> bytes = fastpack_build(members);
    // Opened only after every member has been read, so an earlier failure leaves an existing
    // archive untouched.
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last bytes, so the check must follow it to catch a late write error.
    out.close();
    if (!out) {
        note(report, std::string("cannot write ") + archive);
        return -1;
    }
    // An empty directory gives 0, with an archive that holds just the header.
    return static_cast<int>(members.size());
}
