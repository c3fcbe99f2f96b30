/*
 * Builds small directory trees in a temporary directory and checks how the names given to sfopen
 * turn into real files: case and separators, the order of roots and archives, what must not be
 * reached or written, and which objects outlive others. The fixture makes a root at top/root
 * before each test; a test writes files, makes paths over the root and compares the text that
 * open_and_read returns. The lookup mode and the layer's own lists are shared by the whole
 * process, so TearDown resets them. The FileioNames tests work on text alone and need no fixture.
 */
#include "dunmoss/files/fileio.h"
#include "support/files.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "dunmoss/files/fastpack.h"
#include "dunmoss/files/tokens.h"

namespace {

namespace fs = std::filesystem;
using namespace test_files;

void write_archive(const fs::path& file, const std::vector<FastpackMember>& members) {
    const std::vector<uint8_t> bytes = fastpack_build(members);
    write_file(file, std::string(bytes.begin(), bytes.end()));
}

FastpackMember member(const std::string& name, const std::string& data) {
    return {name, std::vector<uint8_t>(data.begin(), data.end())};
}

// Descriptors the process holds open, counted from /proc.
int open_descriptors() {
    // The count exceeds the number of files a test has open: readdir also returns "." and "..",
    // and opendir holds a descriptor of its own. These extras are the same in each call, so only
    // the difference between two calls means anything.
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (readdir(d)) ++n;
    closedir(d);
    return n;
}

class FileioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With an empty top, top / "root" would be a relative path and the tree would be built in
        // the current directory.
        ASSERT_FALSE(top.empty());
        root = set_up_file_root(top / "root");
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override {
        fileio_tidyup();
        // The mode is a global that some tests change; left at 5 it would alter the order of plain
        // files and archives for the next test.
        fileio_lookup_mode = 4;
    }
    const TempDir temp{"fileio_test"};
    const fs::path top = temp.path();
    FileRoot* root = nullptr;
};

TEST_F(FileioTest, NamesMatchWithoutRegardToCaseAndWithBackslashes) {
    write_file(top / "root/Camp/CO/sta/cols.fcd", "lower");
    write_file(top / "root/Camp/CO/sta/COLS.FCD", "upper");
    write_file(top / "root/Camp/CO/sta/Sub/Map.txt", "map");
    FilePath* path = fileio_new_path("camp\\co\\STA", root);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->dir, "camp\\co\\STA/");
    FilePath* upper = fileio_new_path("CAMP\\CO", root);
    ASSERT_NE(upper, nullptr);
    struct Case {
        const FilePath* path;
        const char* name;
        const char* expected;
    };
    // For "Cols.Fcd" neither file matches exactly, so the smaller name in byte order is taken: 'C'
    // is 67 and 'c' is 99, hence COLS.FCD and the text "upper". The result then does not depend on
    // the order in which the directory lists its entries.
    const Case cases[] = {
        {path, "cols.fcd", "lower"},          // exact case wins
        {path, "COLS.FCD", "upper"},          // exact case wins
        {path, "Cols.Fcd", "upper"},          // several inexact: the smallest name
        {path, "sub\\MAP.TXT", "map"},        // sub-directory in the name
        {path, "SUB/map.txt", "map"},
        {upper, "sta\\sub\\map.txt", "map"},
        {path, "missing.txt", "<none>"},
        {path, "sub", "<none>"},              // a directory is not a file
    };
    for (const Case& c : cases) EXPECT_EQ(open_and_read(c.path, c.name), c.expected) << c.name;
}

TEST_F(FileioTest, WritingReusesTheExistingNameOfAnyCase) {
    write_file(top / "root/gui/Settings.TXT", "old");
    FilePath* path = fileio_new_path("GUI", root);
    ASSERT_NE(path, nullptr);
    FileHandle* file = sfopen(path, "settings.txt", "w");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(sfwrite_block(file, "new", 1, 3), 1);
    EXPECT_EQ(sfclose(file), 1);
    EXPECT_EQ(read_file(top / "root/gui/Settings.TXT"), "new");
    EXPECT_FALSE(fs::exists(top / "root/gui/settings.txt"));
}

TEST_F(FileioTest, NamesCannotReachOutsideTheRoots) {
    write_file(top / "outside.txt", "secret");
    write_file(top / "root/top.txt", "top");
    write_file(top / "root/camp/a.txt", "a");
    FilePath* path = fileio_new_path("camp", root);
    ASSERT_NE(path, nullptr);
    const std::string absolute = (top / "outside.txt").string();
    struct Case {
        std::string name;
        const char* expected;
    };
    // Names start in root/camp. One ".." reaches root, which is allowed; a second reaches top,
    // where outside.txt does exist, so the refusal is not just a missing file. There is no
    // directory x: "x\..\a.txt" opens because the pair is folded as text. In
    // "x\..\..\..\outside.txt" x uses up the first "..", and the other two leave camp and then
    // root.
    const Case cases[] = {
        {"a.txt", "a"},
        {"..\\top.txt", "top"},  // climbs out of the path but stays under the root
        {"x\\..\\a.txt", "a"},
        {"..\\..\\outside.txt", "<none>"},
        {"../../outside.txt", "<none>"},
        {"x\\..\\..\\..\\outside.txt", "<none>"},
        {absolute, "<none>"},
        {"C:\\outside.txt", "<none>"},
        {"\\\\server\\outside.txt", "<none>"},
        {"\\..\\outside.txt", "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(open_and_read(path, c.name.c_str()), c.expected) << c.name;

    // Writing is refused the same way and creates nothing.
    EXPECT_EQ(sfopen(path, "..\\..\\made.txt", "w"), nullptr);
    EXPECT_FALSE(fs::exists(top / "made.txt"));

    // A path without roots confines names to its own directory.
    FilePath* rootless = fileio_new_path((top / "root/camp").c_str(), nullptr);
    ASSERT_NE(rootless, nullptr);
    EXPECT_EQ(open_and_read(rootless, "a.txt"), "a");
    // The same name opened top.txt through the rooted path above, whose bound is root; here the
    // bound is root/camp itself, so one ".." is already too far.
    EXPECT_EQ(open_and_read(rootless, "..\\top.txt"), "<none>");
}

// Which copy of a file sfopen returns, given where copies exist: plain files
// and archive members under the first and second root of one path.
TEST_F(FileioTest, LookupOrderFollowsModeBitZero) {
    FileRoot* second = fileio_new_root((top / "second").c_str(), nullptr);
    EXPECT_EQ(second, nullptr);  // missing directory
    fs::create_directories(top / "second/data");
    fs::create_directories(top / "root/data");
    second = fileio_new_root((top / "second").c_str(), nullptr);
    ASSERT_NE(second, nullptr);
    FilePath* path = fileio_new_path("data", root);
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(fileio_add_root(path, second), 1);

    enum : int { P1 = 1, M1 = 2, M2 = 4, P2 = 8 };
    struct Case {
        int32_t mode;
        int where;
        const char* expected;
    };
    // With bit zero clear (4) the order is P1, M1, M2, P2: the first root's plain file, then the
    // archives, then the second root's plain file. With it set (5) the order is M1, M2, P1, P2. So
    // P1 | M2 gives "plain1" in mode 4, while P1 | M2 | P2 gives "member2" in mode 5.
    const Case cases[] = {
        {4, P1 | M1 | M2 | P2, "plain1"}, {4, M1 | M2 | P2, "member1"}, {4, M2 | P2, "member2"},
        {4, P2, "plain2"},                {4, P1 | M2, "plain1"},       {4, 0, "<none>"},
        {5, P1 | M1 | M2 | P2, "member1"}, {5, P1 | M2 | P2, "member2"}, {5, P1 | P2, "plain1"},
        {5, P2, "plain2"},
    };
    std::vector<FastpackMember> first_members, second_members;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each case has a file name of its own, so one tree holds all the cases and no copy made
        // for one can answer for another. Written in upper case, the names are looked up in lower
        // case below.
        const std::string name = "C" + std::to_string(i) + ".TXT";
        const int where = cases[i].where;
        if (where & P1) write_file(top / "root/data" / name, "plain1");
        if (where & P2) write_file(top / "second/data" / name, "plain2");
        if (where & M1) first_members.push_back(member(name, "member1"));
        if (where & M2) second_members.push_back(member(name, "member2"));
    }
    write_archive(top / "root/data/FASTFILE.DAT", first_members);
    write_archive(top / "second/data/fastfile.dat", second_members);
    for (size_t i = 0; i < std::size(cases); ++i) {
        fileio_lookup_mode = cases[i].mode;
        const std::string name = "c" + std::to_string(i) + ".txt";
        EXPECT_EQ(open_and_read(path, name.c_str()), cases[i].expected) << "case " << i;
    }
}

TEST_F(FileioTest, ModeLettersSetTheBinaryFlagAndAppendSetsTheLineStart) {
    write_file(top / "root/f.txt", "12345");
    struct Case {
        const char* mode;
        int binary;
        long line_start;
    };
    // A "t" anywhere clears the flag, even with a "b" after it as in "rtb"; without one the handle
    // is binary. In append mode line_start is the end of the existing data, 5 for "12345",
    // although that data holds no line end.
    const Case cases[] = {
        {"r", 1, 0}, {"rb", 1, 0}, {"rt", 0, 0}, {"r+t", 0, 0}, {"rtb", 0, 0},
        {"a", 1, 5}, {"ab", 1, 5}, {"at", 0, 5},
    };
    for (const Case& c : cases) {
        FileHandle* file = sfopen(fileio_new_path("", root), "f.txt", c.mode);
        ASSERT_NE(file, nullptr) << c.mode;
        EXPECT_EQ(file->binary, c.binary) << c.mode;
        EXPECT_EQ(file->line_start, c.line_start) << c.mode;
        EXPECT_EQ(file->member, nullptr);
        sfclose(file);
    }
    EXPECT_EQ(sfopen(fileio_new_path("", root), "f.txt", "x"), nullptr);
}

// The mode letters decide how the line writers end a line on this handle.
TEST_F(FileioTest, LineEndsFollowTheModeLetters) {
    struct Case {
        const char* mode;
        const char* written;
    };
    const Case cases[] = {{"w", "x\r\n\r\n"}, {"wb", "x\r\n\r\n"}, {"wt", "x\n\n"}, {"w+t", "x\n\n"}};
    FilePath* path = fileio_new_path("", root);
    for (const Case& c : cases) {
        FileHandle* file = sfopen(path, "lines.txt", c.mode);
        ASSERT_NE(file, nullptr) << c.mode;
        EXPECT_EQ(sfwrite_line(file, "x"), 1);
        EXPECT_EQ(sfwrite_newline(file), 1);
        // line_start is the file offset just after the last line end, which here is the whole
        // length written: 5 for "x\r\n\r\n" and 3 for "x\n\n".
        EXPECT_EQ(file->line_start, static_cast<long>(std::strlen(c.written))) << c.mode;
        EXPECT_EQ(sfclose(file), 1);
        EXPECT_EQ(read_file(top / "root/lines.txt"), c.written) << c.mode;
    }
}

TEST_F(FileioTest, ByteReadsAreLittleEndianAndFailWhenShort) {
    write_file(top / "root/bytes.bin", std::string("\x01\x02\x03\x04\x05\x06\x07", 7));
    FileHandle* file = sfopen(fileio_new_path("", root), "bytes.bin", "rb");
    ASSERT_NE(file, nullptr);
    uint32_t u32 = 0;
    uint16_t u16 = 0;
    uint8_t byte = 0;
    EXPECT_EQ(sfread_u32(file, &u32), 1);
    EXPECT_EQ(u32, 0x04030201u);
    EXPECT_EQ(sfread_u16(file, &u16), 1);
    EXPECT_EQ(u16, 0x0605);
    EXPECT_EQ(sfread_u16(file, &u16), 0);  // one byte left
    EXPECT_EQ(sfread_byte(file, &byte), 0);
    EXPECT_EQ(sfeof(file), 1);
    long position = -1;
    // The origin comes before the distance, the reverse of fseek. 2 means the end of the file, so
    // -3 leads to 7 - 3 = 4. The seek also has to work after earlier reads have hit the end.
    EXPECT_EQ(sfseek(file, 2, -3), 1);
    EXPECT_EQ(sfgetpos(file, &position), 1);
    EXPECT_EQ(position, 4);
    char block[8] = {};
    EXPECT_EQ(sfread_block(file, block, 1, 3), 1);
    EXPECT_STREQ(block, "\x05\x06\x07");
    EXPECT_EQ(sfread_block(file, block, 1, 1), 0);
    EXPECT_EQ(sfclose(file), 1);
    EXPECT_EQ(sfclose(nullptr), 0);
}

TEST_F(FileioTest, PathCreationChecksTheTextAndTheDirectory) {
    fs::create_directories(top / "root/gui");
    const std::string absolute = (top / "root/gui").string();
    struct Case {
        std::string text;
        bool with_root;
        bool made;
    };
    // Under a root the text must be relative, and without one it must be absolute: the same
    // absolute text fails with a root and works without. "GUI\" shows that a closing separator is
    // accepted.
    const Case cases[] = {
        {"gui", true, true},           {"GUI\\", true, true},    {"", true, true},
        {"missing", true, false},      {"C:\\gui", true, false}, {absolute, true, false},
        {"gui", false, false},         {absolute, false, true},  {"\\\\nosuchhost\\share", false, false},
    };
    for (const Case& c : cases) {
        FilePath* path = fileio_new_path(c.text.c_str(), c.with_root ? root : nullptr);
        EXPECT_EQ(path != nullptr, c.made) << c.text << " " << c.with_root;
        if (!path) continue;
        if (!c.text.empty()) {
            EXPECT_TRUE(path->dir.back() == '/' || path->dir.back() == '\\') << c.text;
        }
        EXPECT_EQ(path->has_roots, c.with_root ? 1 : 0);
    }
    // The empty text under a root names the root itself.
    write_file(top / "root/here.txt", "here");
    EXPECT_EQ(open_and_read(fileio_new_path("", root), "HERE.TXT"), "here");

    FilePath* rootless = fileio_new_path(absolute.c_str(), nullptr);
    EXPECT_EQ(fileio_add_root(rootless, root), 0);  // no root list
    FilePath* gui = fileio_new_path("gui", root);
    EXPECT_EQ(fileio_add_root(gui, root), 1);  // already present
    EXPECT_EQ(gui->roots.size(), 1u);
    // top is a good root in itself, but a root joins a path only if the path's own directory
    // exists under it.
    FileRoot* other = fileio_new_root(top.c_str(), nullptr);
    EXPECT_EQ(fileio_add_root(gui, other), 0);  // top/gui does not exist
    FilePath* copy = fileio_copy_path(gui);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->roots, gui->roots);
    // Freeing a root takes it out of the lists of both paths, the copy included, so neither is
    // left with a pointer to freed memory.
    fileio_free_root(root);
    root = nullptr;
    EXPECT_TRUE(gui->roots.empty());
    EXPECT_TRUE(copy->roots.empty());
}

// A detached copy finds the same files after its original, the original's
// roots and the whole layer are gone, in the original's root order and
// through archives as well.
TEST_F(FileioTest, DetachedPathOutlivesItsOriginalItsRootsAndTheTidyUp) {
    // a.txt lies under both roots, so its text tells which root was searched first; b.txt and the
    // archive lie under the second only and show that the later root was kept too.
    write_file(top / "root/gui/a.txt", "first root");
    write_file(top / "second/gui/a.txt", "second root");
    write_file(top / "second/gui/b.txt", "only second");
    write_archive(top / "second/gui/FASTFILE.DAT", {member("C.TXT", "member")});
    write_file(top / "plain/d.txt", "rootless");
    FileRoot* second = fileio_new_root((top / "second").c_str(), nullptr);
    FilePath* gui = fileio_new_path("gui", root);
    ASSERT_EQ(fileio_add_root(gui, second), 1);
    FilePath* plain = fileio_new_path((top / "plain").c_str(), nullptr);
    ASSERT_NE(plain, nullptr);

    FilePath* kept = fileio_detach_path(gui);
    FilePath* kept_plain = fileio_detach_path(plain);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept_plain, nullptr);
    EXPECT_EQ(fileio_detach_path(nullptr), nullptr);
    ASSERT_EQ(kept->roots.size(), 2u);
    EXPECT_NE(kept->roots[0], root);  // its own roots, not the layer's

    // What the detached paths were made from is released before they are used, so anything they
    // still shared with it would be read after being freed.
    fileio_free_path(gui);
    fileio_free_path(plain);
    fileio_free_root(second);
    fileio_free_root(root);
    root = nullptr;
    struct Case {
        const FilePath* path;
        const char* name;
        const char* text;
    };
    const Case cases[] = {{kept, "A.TXT", "first root"}, {kept, "b.txt", "only second"},
                          {kept, "c.txt", "member"},     {kept_plain, "d.txt", "rootless"}};
    for (const Case& c : cases) EXPECT_EQ(open_and_read(c.path, c.name), c.text) << c.name;

    fileio_tidyup();  // the layer frees every path it lists: not these
    root = set_up_file_root(top / "root");
    for (const Case& c : cases) EXPECT_EQ(open_and_read(c.path, c.name), c.text) << c.name;
    fileio_free_detached_path(kept);
    fileio_free_detached_path(kept_plain);
    fileio_free_detached_path(nullptr);
}

TEST(FileioNames, IsAbsolute) {
    struct Case {
        const char* text;
        int absolute;
    };
    const Case cases[] = {{"/usr", 1}, {"C:\\x", 1}, {"c:", 1}, {"\\\\host\\share", 1},
                          {"gui\\x", 0}, {"\\gui", 0}, {"", 0}, {"a", 0}};
    for (const Case& c : cases) EXPECT_EQ(fileio_is_absolute(c.text), c.absolute) << c.text;
}

TEST(FileioNames, GetExtCopesWithShortNames) {
    struct Case {
        const char* name;
        const char* ext;
    };
    // The extension is the last three characters in upper case, and no dot is looked for: "abc"
    // gives "ABC". With fewer than three characters the result is empty.
    const Case cases[] = {{"sky.pcx", "PCX"}, {"a.fsd", "FSD"}, {"abc", "ABC"},
                          {"ab", ""}, {"a", ""}, {"", ""}};
    for (const Case& c : cases) {
        // A heap copy of exactly the name's size, so a read before it is caught.
        const size_t n = std::strlen(c.name) + 1;
        std::unique_ptr<char[]> name(new char[n]);
        std::memcpy(name.get(), c.name, n);
        char ext[4] = {'?', '?', '?', '?'};
        fileio_get_ext(name.get(), ext);
        EXPECT_STREQ(ext, c.ext) << c.name;
    }
}

TEST(FileioNames, SplitMakeAndFullPath) {
    char drive[FILEIO_MAX_DRIVE], dir[FILEIO_MAX_DIR], fname[FILEIO_MAX_FNAME], ext[FILEIO_MAX_EXT];
    fileio_split_path("C:\\camp\\co\\sky.pcx", drive, dir, fname, ext);
    EXPECT_STREQ(drive, "C:");
    EXPECT_STREQ(dir, "\\camp\\co\\");
    EXPECT_STREQ(fname, "sky");
    EXPECT_STREQ(ext, ".pcx");
    // The dot in "a.b" belongs to a directory, so only a dot after the last separator may start an
    // extension.
    fileio_split_path("/a.b/name", drive, dir, fname, ext);
    EXPECT_STREQ(drive, "");
    EXPECT_STREQ(dir, "/a.b/");
    EXPECT_STREQ(fname, "name");
    EXPECT_STREQ(ext, "");
    char path[FILEIO_MAX_PATH];
    fileio_make_path(path, nullptr, "/data", "sky", "pcx");
    EXPECT_STREQ(path, "/data/sky.pcx");

    struct Case {
        const char* text;
        const char* full;
    };
    // Backslashes become slashes, "." and empty parts go, and ".." removes the part before it but
    // stops at the top, so "/../.." is "/". A closing separator is kept: "\a\.\b\" ends in a
    // slash, while "/a/b/.." does not.
    const Case cases[] = {{"/a/b/../c", "/a/c"},   {"\\a\\.\\b\\", "/a/b/"}, {"/a//b", "/a/b"},
                          {"/../..", "/"},         {"/a/b/..", "/a"}};
    for (const Case& c : cases) EXPECT_STREQ(fileio_full_path(path, c.text, sizeof path), c.full);
    char small[4];
    // The text needs 7 characters and a terminator, 8 bytes against 4. The result is null and not
    // a shortened path, which could name another file.
    EXPECT_EQ(fileio_full_path(small, "/abcdef", sizeof small), nullptr);
}

TEST_F(FileioTest, DeleteRemovesPlainFilesOnly) {
    write_file(top / "root/gone.txt", "x");
    FilePath* path = fileio_new_path("", root);
    FileHandle* file = sfopen(path, "GONE.TXT", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(sfdelete(file), 1);
    EXPECT_FALSE(fs::exists(top / "root/gone.txt"));
    EXPECT_EQ(sfdelete(nullptr), 0);
    write_archive(top / "root/FASTFILE.DAT", {member("M.TXT", "m")});
    FileHandle* m = sfopen(path, "m.txt", "rb");
    ASSERT_NE(m, nullptr);
    // Removing the file behind a member would take the whole archive with it, so the call is
    // refused. The handle stays open after the refusal and still needs sfclose.
    EXPECT_EQ(sfdelete(m), 0);
    EXPECT_TRUE(fs::exists(top / "root/FASTFILE.DAT"));
    sfclose(m);
}

TEST_F(FileioTest, TidyupClosesFilesStillOpen) {
    write_file(top / "root/open.txt", "x");
    const int before = open_descriptors();
    // The handle is stored nowhere, so only the layer's own record of open files can lead to its
    // being closed.
    ASSERT_NE(sfopen(fileio_new_path("", root), "open.txt", "rb"), nullptr);
    EXPECT_EQ(open_descriptors(), before + 1);
    fileio_tidyup();
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(fileio_current_path, nullptr);
}

TEST_F(FileioTest, WfmSetsTheLookupMode) {
    // read_wfm_mode looks in the current directory, which belongs to the whole process, so the old
    // one is put back at the end for later tests.
    const fs::path previous = fs::current_path();
    fs::current_path(top);
    read_wfm_mode();
    EXPECT_EQ(fileio_lookup_mode, 4);  // no file
    write_file(top / "WFM", "1\n");
    read_wfm_mode();
    EXPECT_EQ(fileio_lookup_mode, 1);
    fs::current_path(previous);
}

// Reads follow links wherever they lead (data kept on another disk); a
// write through a link whose target lies outside the roots is refused and
// leaves the target as it was, while links that stay inside are followed.
TEST_F(FileioTest, WritesNeverFollowALinkOutOfTheRoots) {
    write_file(top / "outside/victim.txt", "precious");
    write_file(top / "root/data/inside.txt", "inside");
    fs::create_directories(top / "outside/dir");
    fs::create_symlink(top / "outside/victim.txt", top / "root/data/GRAB0001.PCX");
    fs::create_symlink(top / "outside/absent.txt", top / "root/data/dangling.txt");
    fs::create_symlink(top / "outside/dir", top / "root/data/saves");
    fs::create_symlink(top / "root/data/inside.txt", top / "root/data/alias.txt");
    FilePath* path = fileio_new_path("data", root);
    ASSERT_NE(path, nullptr);

    EXPECT_EQ(open_and_read(path, "GRAB0001.PCX"), "precious");
    struct Case {
        const char* name;
        const char* mode;
        bool opens;
    };
    // The modes matter as much as the names: "wb" would empty the target, "ab" and "r+b" would
    // change it in place, and on the dangling link "wb" would create absent.txt outside. For
    // "saves\world.dat" the link is a directory on the way, so a check of the last name alone is
    // not enough.
    const Case cases[] = {
        {"GRAB0001.PCX", "wb", false}, {"grab0001.pcx", "w", false}, {"GRAB0001.PCX", "ab", false},
        {"GRAB0001.PCX", "r+b", false}, {"dangling.txt", "wb", false}, {"saves\\world.dat", "wb", false},
        {"alias.txt", "ab", true},      {"new.txt", "wb", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.mode);
        FileHandle* file = sfopen(path, c.name, c.mode);
        EXPECT_EQ(file != nullptr, c.opens);
        if (file) {
            sfwrite_block(file, "+", 1, 1);
            sfclose(file);
        }
    }
    EXPECT_EQ(read_file(top / "outside/victim.txt"), "precious");
    EXPECT_FALSE(fs::exists(top / "outside/absent.txt"));
    EXPECT_FALSE(fs::exists(top / "outside/dir/world.dat"));
    EXPECT_EQ(read_file(top / "root/data/inside.txt"), "inside+");
    // The write went through the link to its target and did not replace the link with a new file.
    EXPECT_TRUE(fs::is_symlink(top / "root/data/alias.txt"));

    // A rootless path's own directory bounds its writes the same way.
    FilePath* rootless = fileio_new_path((top / "root/data").c_str(), nullptr);
    ASSERT_NE(rootless, nullptr);
    EXPECT_EQ(sfopen(rootless, "GRAB0001.PCX", "wb"), nullptr);
    EXPECT_EQ(read_file(top / "outside/victim.txt"), "precious");
}

// A FIFO, or anything else that is not a regular file, named like a data
// file counts as missing: opening it must not wait for a writer.
TEST_F(FileioTest, OnlyRegularFilesOpen) {
    fs::create_directories(top / "root/data");
    // Opening a FIFO for reading normally blocks until a writer appears, and opening it for
    // writing blocks until a reader does. A mistake here can therefore show as a test that hangs
    // and not as a failed comparison.
    ASSERT_EQ(mkfifo((top / "root/data/pipe.txt").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((top / "root/data/FASTFILE.DAT").c_str(), 0600), 0);
    fs::create_directories(top / "root/data/folder.txt");
    FilePath* path = fileio_new_path("data", root);
    ASSERT_NE(path, nullptr);
    for (const char* mode : {"rb", "r", "wb", "ab", "r+b"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(sfopen(path, "pipe.txt", mode), nullptr);
        EXPECT_EQ(sfopen(path, "folder.txt", mode), nullptr);
    }
    // No archive to read members from, nor a plain file.
    EXPECT_EQ(sfopen(path, "member.txt", "rb"), nullptr);
    fileio_lookup_mode = 5;
    EXPECT_EQ(sfopen(path, "member.txt", "rb"), nullptr);
    EXPECT_EQ(sffopen_header((top / "root/data/FASTFILE.DAT").c_str()), nullptr);
    EXPECT_TRUE(fs::is_fifo(top / "root/data/pipe.txt"));

    const fs::path previous = fs::current_path();
    fs::current_path(top);
    ASSERT_EQ(mkfifo("wfm", 0600), 0);
    // Set back from 5, so that the comparison below shows the FIFO left the mode alone.
    fileio_lookup_mode = 4;
    read_wfm_mode();
    EXPECT_EQ(fileio_lookup_mode, 4);
    fs::current_path(previous);
}

TEST_F(FileioTest, CorruptPathIsFatal) {
    FilePath* path = fileio_new_path("", root);
    path->dir = "data\\";
    path->roots.push_back(nullptr);
    // EXPECT_EXIT runs the call in a child process, so the exit does not end this one. The last
    // argument is a pattern: four backslashes in the source are two in the pattern and match the
    // single backslash of dir.
    EXPECT_EXIT(sfopen(path, "x.txt", "rb"), ::testing::ExitedWithCode(1), "Path: data\\\\, corrupt");
}

}  // namespace
