/*
 * Checks the readers and writers that turn the bytes of a file handle into numbers, texts, symbols
 * and lines, and back. Most tests are tables: the fixture writes a case's input to a file, opens
 * it, calls one reader and compares the result, the value left in the output and the bytes still
 * in the stream. Those remaining bytes matter as much as the value, because the next read starts
 * there. The writers are checked by the exact bytes they leave, then by reading a mixed file back.
 * The last tests cover archive members, null handles and fatal messages.
 */
#include "dunmoss/files/tokens.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "dunmoss/files/fastpack.h"
#include "dunmoss/files/fileio.h"
#include "support/files.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"

namespace {

namespace fs = std::filesystem;
using namespace test_files;
using namespace std::string_literals;

// What is left in the stream, through the byte reader.
std::string rest_of(FileHandle* file) { return read_all(file); }

// Text readers get a heap buffer of exactly n bytes, so that AddressSanitizer
// reports a write even one byte past it.
struct TextRead {
    int result;
    std::string text;
};
// Serves each reader with the (file, buffer, size) form. The buffer starts full of 'X', so a
// missing terminator is noticed by memchr, and strnlen keeps the copy inside the buffer even then.
// The text is returned on failure too, since the tables check what a failed read leaves behind.
TextRead read_text(int (*reader)(FileHandle*, char*, int), FileHandle* file, int n) {
    std::vector<char> buffer(static_cast<size_t>(n), 'X');
    const int result = reader(file, buffer.data(), n);
    EXPECT_NE(std::memchr(buffer.data(), 0, buffer.size()), nullptr) << "buffer left unterminated";
    return {result, std::string(buffer.data(), strnlen(buffer.data(), buffer.size()))};
}

// A read of one number: the reader's result, the value it leaves and what
// is left in the stream.
template <typename T>
struct ReadCase {
    std::string input;
    int result;
    T value;
    std::string rest;
};

struct TextCase {
    std::string input;
    int n;
    int result;
    std::string text;
    std::string rest;
};

class Tokens : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(top.empty());
        block_alloc_setup();
        setup_symbols();
        // The path has empty text and its root is top itself, so a file written as top / "in.txt"
        // is the one sfopen finds under the name "in.txt".
        path = set_up_file_path(top, "");
        ASSERT_NE(path, nullptr);
    }
    void TearDown() override {
        fileio_tidyup();
        freesym();
    }
    // A fresh file holding `bytes`, opened for reading.
    FileHandle* open_with(const std::string& bytes, const char* mode = "rb") {
        write_file(top / "in.txt", bytes);
        FileHandle* file = sfopen(path, "in.txt", mode);
        EXPECT_NE(file, nullptr);
        return file;
    }
    // The bytes that `write` puts into a new file opened with `mode`.
    std::string written_by(const std::function<void(FileHandle*)>& write, const char* mode = "wb") {
        FileHandle* file = sfopen(path, "out.txt", mode);
        EXPECT_NE(file, nullptr);
        // Leaves before the callback runs, because a writer such as the "pad unknown" case uses
        // the handle without a check.
        if (file == nullptr) return "<none>";
        write(file);
        EXPECT_EQ(sfclose(file), 1);
        return read_file(top / "out.txt");
    }
    // One number read from each case's input into a value that starts at 99.
    template <typename T>
    void expect_reads(int (*reader)(FileHandle*, T*), const std::vector<ReadCase<T>>& cases) {
        for (const ReadCase<T>& c : cases) {
            SCOPED_TRACE(c.input);
            FileHandle* file = open_with(c.input);
            // 99 occurs in no input, so it tells two kinds of failure apart: sfread_hex and
            // sfread_double store 0 when they find no number, while sfread_float and sfread_uint
            // leave the old value. Callers that rely on a default must know which kind they use.
            T got = static_cast<T>(99);
            EXPECT_EQ(reader(file, &got), c.result);
            // Floating-point values are compared within a few units in the last place, since 0.325
            // for one has no exact binary form; integers must match exactly.
            if constexpr (std::is_same_v<T, float>)
                EXPECT_FLOAT_EQ(got, c.value);
            else if constexpr (std::is_same_v<T, double>)
                EXPECT_DOUBLE_EQ(got, c.value);
            else
                EXPECT_EQ(got, c.value);
            EXPECT_EQ(rest_of(file), c.rest);
            sfclose(file);
        }
    }
    // One text read from each case's input into a buffer of the case's size.
    void expect_text_reads(int (*reader)(FileHandle*, char*, int), const std::vector<TextCase>& cases) {
        for (const TextCase& c : cases) {
            SCOPED_TRACE(c.input);
            FileHandle* file = open_with(c.input);
            const TextRead got = read_text(reader, file, c.n);
            EXPECT_EQ(got.result, c.result);
            EXPECT_EQ(got.text, c.text);
            EXPECT_EQ(rest_of(file), c.rest);
            sfclose(file);
        }
    }
    const TempDir temp{"tokens_test"};
    const fs::path top = temp.path();
    FilePath* path = nullptr;
};

// ---- numbers ----

struct IntCase {
    std::string input;
    std::vector<std::pair<int, int>> reads;  // (result, value) of successive sfread_int calls
    std::string rest;
};

TEST_F(Tokens, IntegersSkipCommentsAndStopAtTheFirstForeignCharacter) {
    // A number ends at the first character that cannot continue it, and that character stays for
    // the next read: "3-4" gives 3 and then -4. A failed read stores 0 and still uses up a lone
    // sign, so "--5" fails on the first '-' and reads -5 on the second call. 2147483648 is one
    // above the largest int and wraps to the smallest, with result 1.
    const IntCase cases[] = {
        {"12 # a note\n34", {{1, 12}, {1, 34}, {0, 0}}, ""},
        {"#c1\r\n\n#c2\n\r  -15 ", {{1, -15}}, " "},  // CR LF and LF CR after comments
        {"12#note\n7", {{1, 12}, {1, 7}}, ""},        // a comment right after a token
        {"- 5", {{0, 0}, {1, 5}}, ""},                // a lone sign is consumed
        {"+7a", {{1, 7}, {0, 0}}, "a"},
        {"3-4", {{1, 3}, {1, -4}}, ""},
        {"--5", {{0, 0}, {1, -5}}, ""},               // the second sign is left
        {"2147483648", {{1, -2147483647 - 1}}, ""},   // wraps
        {"# only a comment", {{0, 0}}, ""},
        {"\v\f\t x", {{0, 0}}, "x"},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.input);
        FileHandle* file = open_with(c.input);
        for (const auto& [result, value] : c.reads) {
            int got = 99;
            EXPECT_EQ(sfread_int(file, &got), result);
            EXPECT_EQ(got, value);
        }
        EXPECT_EQ(rest_of(file), c.rest);
        sfclose(file);
    }
}

TEST_F(Tokens, HexadecimalDigitsInEitherCase) {
    // Digits fill the 32 bits of an int, so eight F's are -1 and not an error. "1aF" is 1 * 256 +
    // 10 * 16 + 15 = 431.
    expect_reads<int>(sfread_hex, {
        {"1aF", 1, 0x1AF, ""},
        {" # c\n ffG", 1, 0xFF, "G"},
        {"FFFFFFFF", 1, -1, ""},
        {"0x10", 1, 0, "x10"},  // no prefix: the 0 is the number
        {"xyz", 0, 0, "xyz"},
        {"", 0, 0, ""},
    });
}

TEST_F(Tokens, DoublesTakeOnePointAndNoExponent) {
    // An 'e' ends the number here, so "1e3" gives 1.0 and leaves "e3" to be taken for something
    // else; sfread_float below does read exponents. A second point ends the number in the same
    // way.
    expect_reads<double>(sfread_double, {
        {"-.25", 1, -0.25, ""},
        {"1e3", 1, 1.0, "e3"},
        {"-3.", 1, -3.0, ""},
        {"+12.5x", 1, 12.5, "x"},
        {"1.2.3", 1, 1.2, ".3"},
        {"5-", 1, 5.0, "-"},
        {"#c\n 0.125", 1, 0.125, ""},
        {"-", 0, 0.0, ""},
        {"abc", 0, 0.0, "abc"},
    });
}

TEST_F(Tokens, FormattedScansOfFloatsUnsignedAndTriples) {
    // On failure the value stays as it was, but input may be gone: "1ex" loses "1e" before the
    // scan finds no digit, and only "x" is left. An exponent too large for a float gives infinity
    // and still counts as success.
    expect_reads<float>(sfread_float, {
        {"1.5", 1, 1.5f, ""},
        {"# c\n -2e2,", 1, -200.0f, ","},
        {"+.5 ", 1, 0.5f, " "},
        {"3.25e-1x", 1, 0.325f, "x"},
        {"1e999", 1, std::numeric_limits<float>::infinity(), ""},
        {"abc", 0, 99.0f, "abc"},
        {"1ex", 0, 99.0f, "x"},  // an exponent mark without digits
    });

    expect_reads<unsigned>(sfread_uint, {
        {"42 ", 1, 42u, " "},
        {"#c\n+7", 1, 7u, ""},
        {"4294967295", 1, 4294967295u, ""},
        {"-1", 1, 4294967295u, ""},
        {"x", 0, 99u, "x"},
    });

    // Only a comment before the first number is skipped. In "1 # between" the 1 is read and lost:
    // the scan stops at '#', the call fails and none of the three outputs is set, so a caller
    // cannot pick up the rest by reading again.
    const struct TripleCase {
        std::string input;
        int result;
        std::vector<int> values;
        std::string rest;
    } triples[] = {
        {"1 -2\r\n 3;", 1, {1, -2, 3}, ";"},
        {"# lead\n+4 5 6", 1, {4, 5, 6}, ""},
        {"1 # between\n 2 3", 0, {0, 0, 0}, "# between\n 2 3"},  // the scan knows no comments
        {"1 2", 0, {0, 0, 0}, ""},
    };
    for (const TripleCase& c : triples) {
        SCOPED_TRACE(c.input);
        FileHandle* file = open_with(c.input);
        std::vector<int> got = {0, 0, 0};
        EXPECT_EQ(sfread_3int(file, &got[0], &got[1], &got[2]), c.result);
        EXPECT_EQ(got, c.values);
        EXPECT_EQ(rest_of(file), c.rest);
        sfclose(file);
    }
}

// ---- texts ----

TEST_F(Tokens, QuotedStringsWithBackslashEscapes) {
    // A backslash only makes the next character literal, so a backslash and an 'n' give "n" and
    // not a line end. The size includes the terminator: 5 holds "abcd". With "abcde" the 'e' has
    // been read when the reader finds no room, so the call fails with "abcd" in the buffer and the
    // closing quote next in the stream.
    expect_text_reads(sfread_string, {
        {"\"a\\\"b\" z", 80, 1, "a\"b", " z"},
        {"\"a\\nb\\\\\"", 80, 1, "anb\\", ""},
        {"# c\n  \"two\nlines\"", 80, 1, "two\nlines", ""},
        {"\"\"", 80, 1, "", ""},
        {"\"abcd\"x", 5, 1, "abcd", "x"},  // exactly fills the buffer
        {"\"abcde\"x", 5, 0, "abcd", "\"x"},  // one too many: fails, what was read is gone
        {"\"abc", 80, 0, "abc", ""},          // unclosed at end of file
        {"\"ab\\", 80, 0, "ab", ""},
        {"abc", 80, 0, "", "abc"},            // not a quoted string
        {"", 80, 0, "", ""},
    });
}

TEST_F(Tokens, TokensAreWordsOrQuotedTexts) {
    const std::string long_word(300, 'w');
    // Unlike sfread_string, a text that is too long is cut and the read succeeds, with the rest of
    // the token skipped so that the next read starts after it. An empty quoted text is consumed
    // yet gives 0, so a result of 0 does not prove the end of the file. A backslash before an
    // ordinary letter is kept, where sfread_string drops it.
    expect_text_reads(sfread_token, {
        {"\"a b\" c", 80, 1, "a b", " c"},
        {"a\"b c", 80, 1, "a\"b", " c"},
        {"  word\tnext", 80, 1, "word", "\tnext"},
        {"# c\r\nKVRPC 5", 80, 1, "KVRPC", " 5"},
        {"\xe9t\xe9 x", 80, 1, "\xe9t\xe9", " x"},      // bytes above 127 belong to words
        {"\"\tx\"", 80, 0, "", "\tx\""},                // a tab ends a quoted text
        {"\"\" x", 80, 0, "", " x"},                    // empty quoted text
        {"\"a\\\\\\\\b\"", 80, 1, "a\\b", ""},          // four backslashes give one
        {"\"a\\\\\"b\"", 80, 1, "a\"b", ""},            // a pair then a quote: a quote that does not close
        {"\"a\\\"b\"", 80, 1, "a\"b", ""},
        {"\"a\\b\"", 80, 1, "a\\b", ""},                // any other escape stays as it is
        {"ab\x01" "cd", 80, 1, "ab", "\x01" "cd"},      // a control character ends it
        {"abcdefghij xyz", 5, 1, "abcd", " xyz"},       // too long: cut, the rest skipped
        {"\"abcdefgh\" z", 4, 1, "abc", " z"},
        {"\"ab\\\"cd\" z", 3, 1, "ab", " z"},           // the escape past the buffer is not stored
        {long_word + " end", 32, 1, long_word.substr(0, 31), " end"},
        {"", 80, 0, "", ""},
        {"# only a comment\n", 80, 0, "", ""},
    });
}

TEST_F(Tokens, WordsEndAtWhiteSpaceAZeroByteOrTheEnd) {
    // The character that ends a word is consumed, unlike with sfread_token. "abcd" just fits in 5,
    // but "abcde" fails: the 'e' is the fifth character, already read, and the buffer keeps
    // "abcd". The s suffix on "ab\0cd" keeps the bytes after the zero, which a plain literal would
    // lose.
    expect_text_reads(sfread_word, {
        {"abc def", 10, 1, "abc", "def"},   // the blank is consumed
        {"abcd", 5, 1, "abcd", ""},
        {"abcd f", 5, 1, "abcd", "f"},
        {"abcde f", 5, 0, "abcd", " f"},    // n characters without an end: fails
        {"ab\0cd"s, 10, 1, "ab", "cd"},
        {"# c\n(x)", 10, 1, "(x)", ""},
        {"", 10, 0, "", ""},
    });
}

// ---- symbols ----

struct SymbolCase {
    std::string input;
    int result;
    const char* name;  // the symbol expected; null: the output untouched
    std::string rest;
};

TEST_F(Tokens, SymbolsEndAtDelimitersAndAreInterned) {
    // A symbol that no input names: finding it again in the output means that nothing was stored,
    // as opposed to nil being stored.
    Symbol* untouched = getsym("untouched");
    const std::string name255(255, 's');
    // Failures come in two kinds. A first character that may not begin a symbol stays in the
    // stream and the output is untouched; a parenthesis at the start or a name over 255 characters
    // is consumed and stores nil. For 900 letters the reader gives up after 256, so 644 of them
    // remain and would be read as another symbol.
    const SymbolCase cases[] = {
        {"foo)", 1, "foo", ")"},
        {"# c\n Bar\tx", 1, "bar", "\tx"},
        {"a.b:c(d", 1, "a.b:c", "(d"},
        {"(foo", 0, "nil", "foo"},   // the parenthesis is consumed
        {")", 0, "nil", ""},
        {"12ab", 0, nullptr, "12ab"},
        {"-x", 0, nullptr, "-x"},
        {"+x", 0, nullptr, "+x"},
        {"\"x\"", 0, nullptr, "\"x\""},
        {"", 0, nullptr, ""},
        {std::string("\0x", 2), 0, nullptr, std::string("\0x", 2)},  // a zero byte stays
        {std::string("ab\0x", 4), 1, "ab", "x"},
        {name255 + " ", 1, name255.c_str(), " "},
        {std::string(256, 's') + " x", 0, "nil", " x"},
        {std::string(900, 'q') + " y", 0, "nil", std::string(900 - 256, 'q') + " y"},
    };
    for (const SymbolCase& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 40));
        FileHandle* file = open_with(c.input);
        Symbol* got = untouched;
        EXPECT_EQ(sfread_symbol(file, &got), c.result);
        EXPECT_EQ(got, c.name ? getsym(c.name) : untouched);
        EXPECT_EQ(rest_of(file), c.rest);
        sfclose(file);
    }
}

TEST_F(Tokens, LongSymbolsAreFoundAgainByTheirWholeName) {
    // Both names have 150 + 1 + 49 = 200 characters and differ in the 151st alone, so a table that
    // compared or kept only the start of a name would merge them.
    const std::string stem(150, 'k');
    const std::string first = stem + "A" + std::string(49, 'z');
    const std::string second = stem + "B" + std::string(49, 'z');
    FileHandle* file = open_with(first + "\n" + second + "\n" + first + " ");
    Symbol* a = nullptr;
    Symbol* b = nullptr;
    Symbol* again = nullptr;
    ASSERT_EQ(sfread_symbol(file, &a), 1);
    ASSERT_EQ(sfread_symbol(file, &b), 1);
    ASSERT_EQ(sfread_symbol(file, &again), 1);
    sfclose(file);
    EXPECT_STREQ(a->name, first.c_str());
    EXPECT_NE(a, b);  // they differ past the 32nd character only
    EXPECT_EQ(a, again);
    EXPECT_EQ(getsym(second.c_str()), b);
}

// ---- lines ----

struct LineCase {
    std::string input;
    int n;
    std::vector<std::string> lines;  // then sfread_line gives 0
};

TEST_F(Tokens, LinesEndAtAnyLineEndAndLongLinesGoOn) {
    // CR LF and LF CR count as one line end, while two equal characters count as two. With a size
    // of 4, "abcdef" comes in two pieces of three; the line end after the second piece is taken
    // with it, so the next call gives "x" and not an empty line.
    const LineCase cases[] = {
        {"ab\r\ncd", 80, {"ab", "cd"}},
        {"a\n\nb\n", 80, {"a", "", "b"}},  // two LFs are two lines
        {"a\n\rb", 80, {"a", "b"}},
        {"a\rb", 80, {"a", "b"}},
        {"a\r\rb", 80, {"a", "", "b"}},
        {"# not a comment here\n", 80, {"# not a comment here"}},
        {"abcdef\nx", 4, {"abc", "def", "x"}},  // exactly n - 1 then a line end: no empty line
        {"abcdefg\r\n", 4, {"abc", "def", "g"}},
        {"\n", 80, {""}},
        {"", 80, {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.input);
        FileHandle* file = open_with(c.input);
        for (const std::string& line : c.lines) {
            const TextRead got = read_text(sfread_line, file, c.n);
            EXPECT_EQ(got.result, 1);
            EXPECT_EQ(got.text, line);
        }
        EXPECT_EQ(read_text(sfread_line, file, c.n).result, 0);
        sfclose(file);
    }
}

TEST_F(Tokens, SkippingALineWantsTheHandlesOwnLineEnd) {
    // Binary handles want CR LF and text handles a bare LF. On a mismatch the reader stops at the
    // first character that is wrong: "junk\r\rnext" loses "junk" and one CR, and the second CR
    // stays. Calling again from there does not get past it.
    const struct Case {
        std::string input;
        const char* mode;
        int result;
        std::string rest;
    } cases[] = {
        {"junk 1 2\r\nnext", "rb", 1, "next"},
        {"\r\nnext", "rb", 1, "next"},
        {"junk\nnext", "rb", 0, "\nnext"},  // a LF-only end on a binary handle
        {"junk\r\rnext", "rb", 0, "\rnext"},
        {"junk\nnext", "rt", 1, "next"},
        {"junk\r\nnext", "rt", 0, "\r\nnext"},
        {"junk", "rb", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " " + c.mode);
        FileHandle* file = open_with(c.input, c.mode);
        EXPECT_EQ(sfskip_line(file), c.result);
        EXPECT_EQ(rest_of(file), c.rest);
        sfclose(file);
    }
}

// ---- archive members ----

// Reads stop at a member's last byte even when the archive goes on with
// bytes that would continue the token.
TEST_F(Tokens, ReadsStopAtTheEndOfAnArchiveMember) {
    // Each next byte is chosen to show an overrun in the result: "-7" followed by '7' would read
    // as -77, and the unclosed quoted text would find its closing quote outside the member and
    // succeed.
    const struct Case {
        std::string member;
        char next;  // the archive byte right after the member
        std::function<std::string(FileHandle*)> read;
        std::string expected;
    } cases[] = {
        {"-7", '7', [](FileHandle* f) { int v = 0; const int r = sfread_int(f, &v); return std::to_string(r) + ":" + std::to_string(v); }, "1:-7"},
        {"12 34", '5', [](FileHandle* f) { unsigned a = 0, b = 0; sfread_uint(f, &a); const int r = sfread_uint(f, &b); return std::to_string(r) + ":" + std::to_string(b); }, "1:34"},
        {"2.5", '5', [](FileHandle* f) { float v = 0; const int r = sfread_float(f, &v); return std::to_string(r) + ":" + std::to_string(v); }, "1:2.500000"},
        {"1 2 3", '4', [](FileHandle* f) { int a = 0, b = 0, c = 0; const int r = sfread_3int(f, &a, &b, &c); return std::to_string(r) + ":" + std::to_string(c); }, "1:3"},
        {"abc", 'd', [](FileHandle* f) { return read_text(sfread_token, f, 80).text; }, "abc"},
        {"\"ab", '"', [](FileHandle* f) { return std::to_string(read_text(sfread_string, f, 80).result); }, "0"},
        {"sym", 'x', [](FileHandle* f) { Symbol* s = nullptr; sfread_symbol(f, &s); return std::string(s ? s->name : "<none>"); }, "sym"},
        {"line", 'x', [](FileHandle* f) { return read_text(sfread_line, f, 80).text; }, "line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        std::vector<uint8_t> bytes = fastpack_build({{"M.TXT", {c.member.begin(), c.member.end()}}});
        // Entry 0 of the directory: its offset field, little-endian.
        const uint32_t offset = bytes[40] | bytes[41] << 8 | bytes[42] << 16 | uint32_t(bytes[43]) << 24;
        // Makes sure that the byte about to be replaced is the one the archive builder puts after
        // the data, and not part of the member or the directory.
        ASSERT_EQ(bytes.at(offset + c.member.size()), 0x1A);
        bytes[offset + c.member.size()] = static_cast<uint8_t>(c.next);
        write_file(top / "FASTFILE.DAT", std::string(bytes.begin(), bytes.end()));
        FileHandle* file = sfopen(path, "M.TXT", "rb");
        ASSERT_NE(file, nullptr);
        ASSERT_NE(file->member, nullptr);
        EXPECT_EQ(c.read(file), c.expected);
        sfclose(file);
        // The next case writes a different FASTFILE.DAT under the same name, so nothing kept from
        // this one may answer for it.
        sffree_archives();
    }
}

// ---- writers ----

TEST_F(Tokens, WritersFormatValuesAndEndLinesByTheHandlesMode) {
    // Numbers are followed by one blank so that the next value cannot run into them. The width 6
    // in "padded" includes that blank: three blanks, "ab" and one more. Sizes for strings and
    // comments count a terminator, so 4 lets three characters through. sfpad_column counts from
    // line_start, adding 12 - 5 = 7 blanks after "abcde" and none when the column is reached. With
    // line_start at -1 it writes nothing and returns 0, which the lambda turns into 1 for the
    // shared check.
    const struct Case {
        const char* label;
        const char* mode;
        std::function<int(FileHandle*)> write;
        std::string bytes;
    } cases[] = {
        {"int", "wb", [](FileHandle* f) { return sfwrite_int(f, -12); }, "-12 "},
        {"uint", "wb", [](FileHandle* f) { return sfwrite_uint(f, 4000000000u); }, "4000000000 "},
        {"float", "wb", [](FileHandle* f) { return sfwrite_float(f, 1.5f); }, "1.500000 "},
        {"3int", "wb", [](FileHandle* f) { return sfwrite_3int(f, 1, -2, 3); }, "1 -2 3 "},
        {"xfer", "wb", [](FileHandle* f) { int a = 4, b = 5, c = 6; return sfxfer_3int(f, 0, &a, &b, &c); }, "4 5 6 "},
        {"padded", "wb", [](FileHandle* f) { return sfwrite_padded(f, "ab", 6); }, "   ab "},
        {"string", "wb", [](FileHandle* f) { return sfwrite_string(f, "a\"b\\c", 80); }, "\"a\\\"b\\\\c\""},
        {"string cut", "wb", [](FileHandle* f) { return sfwrite_string(f, "abcdef", 4); }, "\"abc\""},
        {"comment", "wb", [](FileHandle* f) { return sfwrite_comment(f, "note", 80); }, "#note\r\n"},
        {"comment cut", "wt", [](FileHandle* f) { return sfwrite_comment(f, "abcdef", 3); }, "#ab\n"},
        {"line binary", "w", [](FileHandle* f) { return sfwrite_line(f, "x"); }, "x\r\n"},
        {"line text", "wt", [](FileHandle* f) { return sfwrite_line(f, "x"); }, "x\n"},
        {"newline", "wb", [](FileHandle* f) { return sfwrite_newline(f); }, "\r\n"},
        {"pad", "wb", [](FileHandle* f) { sfwrite_block(f, "abcde", 1, 5); return sfpad_column(f, 12); }, "abcde       "},
        {"pad past", "wb", [](FileHandle* f) { sfwrite_block(f, "abcdefghijkl", 1, 12); return sfpad_column(f, 12); }, "abcdefghijkl"},
        {"pad after line", "wb", [](FileHandle* f) { sfwrite_line(f, "long line"); sfwrite_block(f, "x", 1, 1); return sfpad_column(f, 4); }, "long line\r\nx   "},
        {"pad unknown", "wb", [](FileHandle* f) { f->line_start = -1; return sfpad_column(f, 4) == 0; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int result = 0;
        EXPECT_EQ(written_by([&](FileHandle* f) { result = c.write(f); }, c.mode), c.bytes);
        EXPECT_EQ(result, 1);
    }
}

TEST_F(Tokens, WrittenValuesReadBackTheSame) {
    const std::string awkward = "say \"hi\" \\o/ # not a comment";
    const std::string bytes = written_by([&](FileHandle* f) {
        sfwrite_comment(f, "written by the test", 80);
        sfwrite_int(f, -42);
        sfwrite_uint(f, 7);
        sfwrite_float(f, 2.5f);
        int a = 1, b = -2, c = 3;
        sfxfer_3int(f, 0, &a, &b, &c);
        sfwrite_newline(f);
        sfwrite_string(f, awkward.c_str(), 200);
        // Written twice because two readers with different escape rules, sfread_string and
        // sfread_token, each read one copy back below.
        sfwrite_string(f, awkward.c_str(), 200);
        sfwrite_padded(f, "Sym", 8);
        sfwrite_newline(f);
        sfwrite_comment(f, "between", 80);
        sfwrite_line(f, "free text");
    });
    EXPECT_NE(bytes.find("2.500000 1 -2 3 \r\n"), std::string::npos);
    // The handle is binary, so each LF must follow a CR; a bare one would make sfskip_line fail on
    // reading. The test at > 0 comes first to keep at - 1 in range.
    for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
        EXPECT_TRUE(at > 0 && bytes[at - 1] == '\r') << "bare LF at " << at;
    }

    write_file(top / "in.txt", bytes);
    FileHandle* file = sfopen(path, "in.txt", "rb");
    ASSERT_NE(file, nullptr);
    int i = 0, a = 0, b = 0, c = 0;
    unsigned u = 0;
    float x = 0;
    EXPECT_EQ(sfread_int(file, &i), 1);
    EXPECT_EQ(i, -42);
    EXPECT_EQ(sfread_uint(file, &u), 1);
    EXPECT_EQ(u, 7u);
    EXPECT_EQ(sfread_float(file, &x), 1);
    EXPECT_EQ(x, 2.5f);
    // The second argument picks the direction: 1 reads into the three values, 0 wrote them above.
    EXPECT_EQ(sfxfer_3int(file, 1, &a, &b, &c), 1);
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{1, -2, 3}));
    const TextRead as_string = read_text(sfread_string, file, 200);
    EXPECT_EQ(as_string.result, 1);
    EXPECT_EQ(as_string.text, awkward);
    const TextRead as_token = read_text(sfread_token, file, 200);
    EXPECT_EQ(as_token.result, 1);
    EXPECT_EQ(as_token.text, awkward);
    Symbol* sym = nullptr;
    EXPECT_EQ(sfread_symbol(file, &sym), 1);
    EXPECT_EQ(sym, getsym("sym"));
    // The symbol stopped at the blank that pads it, so the rest of that line has to be skipped
    // before the lines are read. sfread_line takes comments as ordinary text, hence the '#' in the
    // next result.
    EXPECT_EQ(sfskip_line(file), 1);
    EXPECT_EQ(read_text(sfread_line, file, 80).text, "#between");
    EXPECT_EQ(read_text(sfread_line, file, 80).text, "free text");
    EXPECT_EQ(read_text(sfread_line, file, 80).result, 0);
    sfclose(file);
}

TEST_F(Tokens, AMissingHandleReadsAndWritesNothing) {
    char buffer[8] = "keep";
    int i = 5;
    Symbol* s = nullptr;
    EXPECT_EQ(sfread_int(nullptr, &i), 0);
    // The output keeps its old value here, whereas a failed read from an open file stores 0.
    EXPECT_EQ(i, 5);
    EXPECT_EQ(sfread_token(nullptr, buffer, sizeof buffer), 0);
    EXPECT_EQ(sfread_line(nullptr, buffer, sizeof buffer), 0);
    EXPECT_EQ(sfread_symbol(nullptr, &s), 0);
    EXPECT_EQ(sfskip_line(nullptr), 0);
    EXPECT_EQ(sfwrite_line(nullptr, "x"), 0);
    EXPECT_EQ(sfpad_column(nullptr, 4), 0);
}

// ---- failed reads as data readers report them ----

// How the data readers check a label: the next quoted text, which must match
// exactly; a missing or over-long text counts as empty.
void expect_label(FileHandle* file, const char* label, const char* file_name) {
    char found[80];
    // A failed read can leave the first part of a text in the buffer, 79 characters for an
    // over-long one. Clearing it makes the message show an empty label and keeps a cut text from
    // being compared as if it were whole.
    if (!sfread_string(file, found, sizeof found)) found[0] = 0;
    if (std::strcmp(found, label) != 0) {
        stop("Found <%s> not <%s> when reading file <%s>\n", found, label, file_name);
    }
}

// How a loader reads a class name: a word that must fit its buffer.
void expect_class_name(FileHandle* file, const char* file_name) {
    char name[32];
    // The 32 bytes include the terminator, so a name of 31 characters is the longest that can be
    // read.
    if (!sfread_word(file, name, sizeof name)) stop("failed to read classname in <%s>", file_name);
}

TEST_F(Tokens, AFailedReadEndsInTheReadersFatalMessage) {
    const std::string huge(5000, 'h');
    const struct Case {
        std::string input;
        std::function<void(FileHandle*)> read;
        const char* message;
    } cases[] = {
        {"\"Speed:\" 5", [](FileHandle* f) { expect_label(f, "Height:", "eniheli.dat"); },
         "Fatal Error: Found <Speed:> not <Height:> when reading file <eniheli.dat>"},
        {"Height: 5", [](FileHandle* f) { expect_label(f, "Height:", "eniheli.dat"); },
         "Found <> not <Height:> when reading file <eniheli.dat>"},
        {"\"" + huge + "\"", [](FileHandle* f) { expect_label(f, "Height:", "x.dat"); },
         "Found <> not <Height:> when reading file <x.dat>"},
        {"\"" + huge, [](FileHandle* f) { expect_label(f, "Height:", "x.dat"); },
         "Found <> not <Height:> when reading file <x.dat>"},
        {huge + " (", [](FileHandle* f) { expect_class_name(f, "world.wld"); },
         "Fatal Error: failed to read classname in <world.wld>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FileHandle* file = open_with(c.input);
        // The read runs in a child process, which the fatal stop ends; the parent's handle is
        // still open and is closed below. The message is a pattern looked for anywhere in the
        // child's error output, so it may leave out the "Fatal Error: " in front.
        EXPECT_EXIT(c.read(file), ::testing::ExitedWithCode(FATAL_EXIT_CODE), c.message);
        sfclose(file);
    }

    // A matching label reads on to its value.
    FileHandle* file = open_with("# header\n\"Height:\" 25");
    // Returns normally and leaves the stream right after the closing quote, so the number can be
    // read next.
    expect_label(file, "Height:", "eniheli.dat");
    int value = 0;
    EXPECT_EQ(sfread_int(file, &value), 1);
    EXPECT_EQ(value, 25);
    sfclose(file);
}

}  // namespace
