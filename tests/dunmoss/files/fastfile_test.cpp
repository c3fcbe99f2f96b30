/*
 * Packs small members into an archive with fastpack_build, writes it as FASTFILE.DAT in a
 * temporary directory and reads it back through the sf calls, so packer and reader are checked
 * against each other. The tests cover where a member ends, how positions and names are resolved,
 * which damaged archives are refused and which of a member and a plain file is found first. Opened
 * archives and fileio_lookup_mode are state outside the fixture: a test that rewrites an archive
 * calls sffree_archives, and one that changes the mode sets it back to 4.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dunmoss/files/fastpack.h"
#include "dunmoss/files/fileio.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace test_files;

FastpackMember member(const std::string& name, const std::string& data) {
    return {name, std::vector<uint8_t>(data.begin(), data.end())};
}

std::string archive_bytes(const std::vector<FastpackMember>& members) {
    const std::vector<uint8_t> bytes = fastpack_build(members);
    return std::string(bytes.begin(), bytes.end());
}

// Writes the lowest byte first whatever the host's byte order: 0x1000 becomes 00 10 00 00. The
// four bytes must already exist in the string, as nothing is appended.
void put_u32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

class FastfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(top.empty());
        path = set_up_file_path(top, "data");
        ASSERT_NE(path, nullptr);
    }
    // Runs before the fixture's members are destroyed, so the file layer is wound up while the
    // temporary directory still exists.
    void TearDown() override { fileio_tidyup(); }
    void archive(const std::string& bytes) { write_file(top / "data/FASTFILE.DAT", bytes); }
    // Has to stay above top, which is initialised from it; members are built in the order they are
    // declared.
    const TempDir temp{"fastfile_test"};
    const fs::path top = temp.path();
    FilePath* path = nullptr;
};

// Character reads end at the member's last byte: a 0x1A inside the member is
// data, the one after it is not, and the end stays reported.
TEST_F(FastfileTest, CharacterReadsEndAtTheMemberEnd) {
    // The explicit lengths state the byte count outright, and the literal before "b" is split
    // because a hex escape would otherwise take the b as a further digit.
    const std::vector<std::string> datas = {"ab", std::string("ab\x1A", 3), std::string("\x1A", 1),
                                            "", std::string("a\x1A" "b", 3), "line\r\n"};
    std::vector<FastpackMember> members;
    for (size_t i = 0; i < datas.size(); ++i) members.push_back(member("M" + std::to_string(i), datas[i]));
    std::string bytes = archive_bytes(members);
    archive(bytes);
    for (size_t i = 0; i < datas.size(); ++i) {
        FileHandle* file = sfopen(path, ("M" + std::to_string(i)).c_str(), "r");
        ASSERT_NE(file, nullptr) << i;
        EXPECT_EQ(file->binary, 1);
        EXPECT_EQ(read_all(file), datas[i]) << i;
        EXPECT_EQ(sfgetc(file), -1) << i;
        EXPECT_EQ(sfeof(file), 1) << i;
        sfclose(file);
    }
    // Without the 0x1A after it, a member still ends at its size.
    const size_t end_mark = bytes.find(std::string("ab\x1A\x1A", 4)) + 3;
    // The search finds the data of M1, which ends in a 0x1A of its own, followed by the mark after
    // it; adding 3 lands on that mark. Replacing it shows that the size alone ends the member.
    bytes[end_mark] = 'X';
    archive(bytes);
    sffree_archives();
    EXPECT_EQ(open_and_read(path, "M1"), std::string("ab\x1A", 3));
}

// Positions, seeks and the end test of a member count from its own bytes.
TEST_F(FastfileTest, MemberPositionsAreRelativeToTheMember) {
    archive(archive_bytes({member("FIRST", "abcdefgh"), member("DIGITS", "0123456789")}));
    struct Case {
        int origin;  // -1: sfsetpos
        long offset;
        int ok;
        long position;  // afterwards
        int eof;
        int next;  // next sfgetc
    };
    // Every row starts at position 2 of ten bytes. Origin 1 with offset 3 lands on 5, and origin 2
    // with -10 lands on 0, while -11 would fall before the start and fails, leaving 2. Going past
    // the end is allowed: position 20 is reported as such, with the end flag set and no character
    // to read.
    const Case cases[] = {
        {0, 0, 1, 0, 0, '0'},   {0, 4, 1, 4, 0, '4'},  {1, 3, 1, 5, 0, '5'},   {1, -2, 1, 0, 0, '0'},
        {2, 0, 1, 10, 1, -1},   {2, -1, 1, 9, 0, '9'}, {2, -10, 1, 0, 0, '0'}, {0, 20, 1, 20, 1, -1},
        {0, -1, 0, 2, 0, '2'},  {2, -11, 0, 2, 0, '2'}, {-1, 7, 1, 7, 0, '7'}, {-1, -1, 0, 2, 0, '2'},
    };
    for (const Case& c : cases) {
        // The second member is used on purpose: its data does not start where the first one's
        // does, so a position counted from the wrong base would show.
        FileHandle* file = sfopen(path, "digits", "rb");
        ASSERT_NE(file, nullptr);
        long position = -1;
        EXPECT_EQ(sfgetpos(file, &position), 1);
        EXPECT_EQ(position, 0);
        // The origin comes before the offset here, the reverse of fseek.
        ASSERT_EQ(sfseek(file, 0, 2), 1);  // a failed seek leaves the position at 2
        const int ok = c.origin < 0 ? sfsetpos(file, c.offset) : sfseek(file, c.origin, c.offset);
        const std::string label = std::to_string(c.origin) + "," + std::to_string(c.offset);
        EXPECT_EQ(ok, c.ok) << label;
        EXPECT_EQ(sfgetpos(file, &position), 1);
        EXPECT_EQ(position, c.position) << label;
        EXPECT_EQ(sfeof(file), c.eof) << label;
        EXPECT_EQ(sfgetc(file), c.next) << label;
        sfclose(file);
    }
}

TEST_F(FastfileTest, BlockReadsStopAtTheMemberEnd) {
    archive(archive_bytes({member("TEN", "0123456789"), member("NEXT", "ABCDEFGHIJKLMNOP")}));
    struct Case {
        size_t item_size;
        size_t count;
        long start;
        int result;
        std::string copied;
    };
    // The result is 1 only when all the items arrived. Three items of 4 ask for 12 bytes where 10
    // remain, so two whole items, 01234567, are copied and the odd 89 is left out. A start of 12
    // lies past the end and copies nothing.
    const Case cases[] = {
        {1, 10, 0, 1, "0123456789"}, {1, 16, 0, 0, "0123456789"}, {4, 3, 0, 0, "01234567"},
        {5, 2, 0, 1, "0123456789"},  {1, 4, 8, 0, "89"},          {1, 1, 12, 0, ""},
    };
    for (const Case& c : cases) {
        FileHandle* file = sfopen(path, "TEN", "rb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(sfsetpos(file, c.start), 1);
        std::string buffer(c.item_size * c.count, '.');
        EXPECT_EQ(sfread_block(file, buffer.data(), c.item_size, c.count), c.result);
        EXPECT_EQ(buffer.substr(0, c.copied.size()), c.copied);
        // Behind the expected bytes the buffer must still hold its dots; letters there would have
        // come from NEXT, the member that follows.
        EXPECT_EQ(buffer.find_first_not_of('.', c.copied.size()), std::string::npos)
            << "read beyond the member: " << buffer;
        sfclose(file);
    }
}

TEST_F(FastfileTest, MemberNamesMatchByPrefixInUpperCase) {
    archive(archive_bytes({member("SKY.PCX", "sky"), member("SKY.PC", "short"),
                           member("SUB\\B.TXT", "sub"), member("TWELVE12.TXT", "twelve")}));
    struct Case {
        const char* name;
        const char* expected;
    };
    // The wanted name may be shorter than the stored one but not longer: SKY.PC stops at SKY.PCX,
    // which is packed first, while SKY.PCXX matches nothing. A slash counts as a backslash, and an
    // empty name finds nothing although it is a prefix of every name.
    const Case cases[] = {
        {"SKY.PCX", "sky"},      {"sky.pcx", "sky"},       {"SKY.PC", "sky"},  // first entry wins
        {"SKY.PCXX", "<none>"},  {"sub\\b.txt", "sub"},    {"SUB/B.TXT", "sub"},
        {"twelve12.txt", "twelve"}, {"twelve12.txtx", "<none>"}, {"", "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(open_and_read(path, c.name), c.expected) << c.name;
}

// Damaged archives are treated as absent: no member opens, nothing is read
// outside the file, and a plain file of the same name is still found.
TEST_F(FastfileTest, CorruptArchivesAreRefused) {
    const std::string good = archive_bytes({member("A.TXT", "member"), member("B.TXT", "bee")});
    struct Case {
        const char* what;
        std::string bytes;
        const char* a;  // what "a.txt" opens as
    };
    auto with_u32 = [&](size_t at, uint32_t value) {
        std::string bytes = good;
        put_u32(bytes, at, value);
        return bytes;
    };
    std::string bad_magic = good;
    bad_magic[7] = '2';
    // Each row damages one field of the intact archive. A count of 3 is refused because two
    // members were packed, and of the flags only bit 0 matters, as 6 still opens. In the last row
    // a 32-bit sum of offset and 0xFFFFFFFF would wrap to offset - 1 and look valid, so the bounds
    // test must not rely on such a sum.
    const Case cases[] = {
        {"intact", good, "member"},
        {"magic", bad_magic, "plain"},
        {"flag bit 0", with_u32(12, 1), "plain"},
        {"flags other bits", with_u32(12, 6), "member"},
        {"short header", good.substr(0, 10), "plain"},
        {"short directory", good.substr(0, 40), "plain"},
        {"directory beyond file", with_u32(8, 0x7FFFFFF0), "plain"},
        {"directory below header", with_u32(8, 20), "plain"},
        {"count beyond directory", with_u32(24, 3), "plain"},
        {"count huge", with_u32(24, 0x7FFFFFFF), "plain"},
        {"first beyond directory", with_u32(20, 1), "plain"},
        {"first negative", with_u32(20, 0xFFFFFFFF), "plain"},
        {"count zero", with_u32(24, 0), "plain"},
        {"count negative", with_u32(24, 0xFFFFFFFE), "plain"},
        {"member offset beyond file", with_u32(28 + 12, 0xFFFFFF00), "plain"},
        {"member size beyond file", with_u32(28 + 16, 0x1000), "plain"},
        {"size wraps offset", with_u32(28 + 16, 0xFFFFFFFF), "plain"},
    };
    for (const Case& c : cases) {
        archive(c.bytes);
        sffree_archives();
        // With the plain file of the previous row gone, the first open can succeed only through
        // the archive.
        fs::remove(top / "data/a.txt");
        EXPECT_EQ(open_and_read(path, "a.txt"), c.a == std::string("member") ? "member" : "<none>") << c.what;
        write_file(top / "data/a.txt", "plain");
        // In mode 5 a member comes before a plain file, so "plain" here proves that the archive
        // was passed over. Mode 4 prefers the plain file and turns to the archive when there is
        // none.
        fileio_lookup_mode = 5;
        EXPECT_EQ(open_and_read(path, "A.TXT"), c.a) << c.what;
        fileio_lookup_mode = 4;
    }
}

// A member opens read-only whatever the mode: the archive never changes.
TEST_F(FastfileTest, WritingNeverReachesTheArchive) {
    const std::string bytes = archive_bytes({member("A.TXT", "member")});
    archive(bytes);
    // sffopen goes to the archive even for the writing modes, so the refusal has to come from the
    // write itself, which returns 0.
    for (const char* mode : {"r+", "r+b", "w", "wb", "a"}) {
        FileHandle* file = sffopen(path, "A.TXT", mode);
        ASSERT_NE(file, nullptr) << mode;
        EXPECT_EQ(sfwrite_block(file, "XYZ", 1, 3), 0) << mode;
        sfclose(file);
        EXPECT_EQ(read_file(top / "data/FASTFILE.DAT"), bytes) << mode;
    }
    // Through sfopen a write makes a plain file instead of opening the member.
    fileio_lookup_mode = 5;
    FileHandle* file = sfopen(path, "a.txt", "w");
    ASSERT_NE(file, nullptr);
    // A null member marks a handle on a plain file.
    EXPECT_EQ(file->member, nullptr);
    EXPECT_EQ(sfwrite_block(file, "plain", 1, 5), 1);
    sfclose(file);
    EXPECT_EQ(read_file(top / "data/FASTFILE.DAT"), bytes);
    EXPECT_EQ(open_and_read(path, "A.TXT"), "member");  // members first
    fileio_lookup_mode = 4;
    EXPECT_EQ(open_and_read(path, "A.TXT"), "plain");
}

TEST_F(FastfileTest, MembersOpenAtOnceKeepTheirOwnPositions) {
    archive(archive_bytes({member("ONE", "abc"), member("TWO", "xyz")}));
    // Two handles share one member here, so a position kept per member instead of per handle would
    // make one_again start at c.
    FileHandle* one = sfopen(path, "ONE", "rb");
    FileHandle* one_again = sfopen(path, "one", "rb");
    FileHandle* two = sfopen(path, "TWO", "rt");
    ASSERT_TRUE(one && one_again && two);
    EXPECT_EQ(two->binary, 0);
    EXPECT_EQ(sfgetc(one), 'a');
    EXPECT_EQ(sfgetc(two), 'x');
    EXPECT_EQ(sfgetc(one), 'b');
    EXPECT_EQ(sfgetc(one_again), 'a');
    EXPECT_EQ(sfgetc(two), 'y');
    sfclose(one);
    sfclose(one_again);
    sfclose(two);
}

TEST_F(FastfileTest, PackedDirectoryReadsBack) {
    const fs::path source = top / "source";
    write_file(source / "Sky.pcx", "sky");
    write_file(source / "sub/b.txt", "bee");
    write_file(source / "averylongname.txt", "long");
    write_file(source / "dup.txt", "lower");
    // Differs from the file above by case alone, so the test needs a file system that keeps both.
    write_file(source / "DUP.TXT", "upper");
    std::string report;
    // Five files go in and three are packed: averylongname.txt has 17 characters, too long for a
    // member name, and the two dup files are the same name once case is ignored. The report must
    // mention both refusals. Capitals sort before small letters, so DUP.TXT is the one that stays.
    EXPECT_EQ(fastpack_directory(source.c_str(), (top / "data/fastfile.dat").c_str(), 1, &report), 3);
    EXPECT_NE(report.find("averylongname.txt"), std::string::npos) << report;
    EXPECT_NE(report.find("already packed"), std::string::npos) << report;
    EXPECT_EQ(open_and_read(path, "SKY.PCX"), "sky");
    EXPECT_EQ(open_and_read(path, "sub\\b.txt"), "bee");
    EXPECT_EQ(open_and_read(path, "dup.txt"), "upper");  // the name sorted first is packed
    EXPECT_EQ(open_and_read(path, "averylongname.txt"), "<none>");
    EXPECT_EQ(fastpack_directory((top / "missing").c_str(), (top / "x.dat").c_str(), 0, &report), -1);
}

}  // namespace
