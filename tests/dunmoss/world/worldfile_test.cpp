// World files of every version, the record body reader, forward references
// by symbolic name, the writer and the faults a world file can carry.
#include "dunmoss/world/worldfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "support/files.h"

namespace {

// What the Probe class's fd_read saw of its body, by object id.
std::vector<std::pair<int32_t, std::string>> bodies;

// Probe: reads ":target" as a symbolic name and ":level" as a number, keeps
// the body's text, joins the world, and writes ":level" back.
intptr_t probe_fd_read(int32_t id, intptr_t body_arg, intptr_t, intptr_t, intptr_t) {
    // The search for a key does not depend on where the last read stopped: crate_a in
    // SavedWorldsLoadTheSame has :level ahead of :target, and its level is still found although
    // :target is looked up first. A key that is absent leaves its field as it was.
    auto* body = reinterpret_cast<RecordBody*>(body_arg);
    bodies.emplace_back(id, std::string(body->text, static_cast<size_t>(body->size)));
    WorldData* data = world_data(id);
    if (reader_find_key(body, ":target")) load_symbolic_id(body, &data->spare[0]);
    if (reader_find_key(body, ":level")) reader_read_int(body, &data->class_word);
    // This method takes the place of World's fd_read, which attaches the object there, so Probe
    // has to send "attach" itself.
    send1(id, getsym("attach"));
    return id;
}

// Only the text between the parentheses is appended here; the writer supplies the class, name,
// position, angles, shape and the parentheses. :target is not written back, so a saved Probe comes
// back without its reference.
intptr_t probe_fd_write(int32_t id, intptr_t body_arg, intptr_t, intptr_t, intptr_t) {
    auto* body = reinterpret_cast<RecordBody*>(body_arg);
    record_body_append(body, (":level " + std::to_string(world_data(id)->class_word)).c_str());
    return id;
}

// Gives each test a fresh object and world set-up, a Probe class and a temporary directory.
// GoogleTest makes a new fixture object per test, so anything that must outlast one test is kept
// in statics.
class WorldFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The comma expression runs once per process, on the first SetUp. Symbols and trig tables
        // are not rebuilt for later tests, while objects and world are set up again below.
        static const bool ready = (setup_symbols(), setup_symbol_t(), setup_trig_tables(), true);
        (void)ready;
        // The pointers are stored before setup_objects and setup_world run, because those calls
        // make the globals point at new records.
        for (ClassRecord* c : {class_base, class_world, class_mobile, probe}) retired().push_back(c);
        setup_objects();
        setup_world();
        // Instances have the size of WorldData, so the handlers can use spare and class_word of
        // any Probe. It has to be created after setup_world, since class_world is its parent.
        probe = create_class(sizeof(ClassRecord), "Probe", sizeof(WorldData), class_world);
        declare_method(probe, "fd_read", 2, probe_fd_read);
        declare_method(probe, "fd_write", 2, probe_fd_write);
        // This vector is shared by the whole test program; without clearing it, the checks on
        // bodies.size() would count records read by earlier tests.
        bodies.clear();
        path = test_files::set_up_file_path(dir.path(), "worlds");
        ASSERT_NE(path, nullptr);
    }
    void TearDown() override {
        // The probe member goes away with this fixture object, so its record is put in the kept
        // list now; the next fixture starts with a null probe.
        retired().push_back(probe);
        fileio_tidyup();
    }

    // Class records live for the whole run; a new set-up forgets them.
    static std::vector<ClassRecord*>& retired() {
        // The vector is allocated and never freed, so no destructor runs at exit and the stored
        // pointers stay reachable to the end.
        static auto* kept = new std::vector<ClassRecord*>;
        return *kept;
    }

    void write(const std::string& name, const std::string& text) {
        test_files::write_file(dir.path() / "worlds" / name, text);
    }

    // Loads the text as a world file; the ids read, in order.
    std::vector<int32_t> load(const std::string& text) {
        // Each call overwrites test.wld, so a test may load several texts in turn. Objects from an
        // earlier call are not removed here.
        write("test.wld", text);
        List* list = list_new();
        EXPECT_EQ(load_worldfile(path, "test.wld", list), 1);
        std::vector<int32_t> ids;
        // The list is a ring through its head, so the walk ends on coming back to list. For an
        // empty world the head is its own next and no id is collected.
        for (ListNode* n = list->next; n != list; n = n->next) ids.push_back(static_cast<int32_t>(n->item));
        list_free(list);
        return ids;
    }

    test_files::TempDir dir{"worldfile"};
    FilePath* path = nullptr;
    ClassRecord* probe = nullptr;
};

// Version 5 has no record count and reads until a Paths line, so the World record placed after
// Paths in the third text creates nothing. Version 4 stops after the number given by Objects.
TEST_F(WorldFiles, EmptyWorlds) {
    EXPECT_TRUE(load("KVRPC 5\nPaths 0 1\n").empty());
    EXPECT_TRUE(load("KVRPC 4\nObjects 0\n").empty());  // no Paths needed
    EXPECT_TRUE(load("# a comment line\nKVRPC 5\n# another\nPaths\nWorld nil 0 0 0 0 0 0 nil ()\n").empty());
    EXPECT_EQ(worldfile_version, 5);
}

// Positions are stored in 1/1024 units. Versions 1 to 4 are given whole numbers here, so -5
// becomes -5120; version 5 also takes decimals and drops the fraction after scaling, so 0.001 *
// 1024 = 1.024 gives 1 and -1.024 gives -1.
TEST_F(WorldFiles, PositionsOfEveryVersion) {
    struct Case {
        const char* header;
        const char* position;
        Vector expected;
    };
    const std::vector<Case> cases = {
        {"KVRPC 1\nObjects 1\n", "10 0 -5", {10240, 0, -5120}},
        {"KVRPC 2\nObjects 1\n", "1 2 3", {1024, 2048, 3072}},
        {"KVRPC 3\nObjects 1\n", "-1 -2 -3", {-1024, -2048, -3072}},
        {"KVRPC 4\nObjects 1\n", "10 0 -5", {10240, 0, -5120}},
        {"KVRPC 5\n", "1.5 0 0.001", {1536, 0, 1}},
        {"KVRPC 5\n", "-1.5 12.25 -0.001", {-1536, 12544, -1}},  // toward zero
        {"KVRPC 5\n", "7 8 9", {7168, 8192, 9216}},
    };
    for (const Case& c : cases) {
        // One tail serves both kinds of header: the older versions are done after their single
        // counted record, and version 5 needs the Paths line to end.
        const std::vector<int32_t> ids =
            load(std::string(c.header) + "World nil " + c.position + " 0 0 0 nil ( )\nPaths 0 1\n");
        ASSERT_EQ(ids.size(), 1u) << c.header << c.position;
        const BaseData* data = base_data(ids[0]);
        EXPECT_EQ((Vector{data->x, data->y, data->z}), c.expected) << c.header << c.position;
    }
}

// The factor is exactly 182 per degree: 10 gives 1820, 90 gives 16380 and -30 gives -5460. A full
// turn is therefore 65520 and not 65536, which matters if the factor is ever replaced by a
// division of the whole circle.
TEST_F(WorldFiles, AnglesAreDegreesTimes182) {
    const std::vector<int32_t> ids = load("KVRPC 5\nWorld nil 0 0 0 10 90 -30 nil ( )\nPaths 0 1\n");
    ASSERT_EQ(ids.size(), 1u);
    Matrix expected{};
    matrix_set_angles(&expected, Angles{1820, 16380, -5460});
    const WorldData* data = world_data(ids[0]);
    EXPECT_EQ(data->matrix, expected);
    // The pointer refers to the matrix inside the same object, so a plain copy of WorldData still
    // points at the original's matrix.
    EXPECT_EQ(data->orientation, &data->matrix);
    EXPECT_TRUE(list_contains(ids[0], world_list()));  // World's fd_read attaches
}

// The body starts after the first opening parenthesis, and words before it are skipped. Depth is
// counted, so "(1 2)" does not end the body; the outer pair is dropped, and spaces and line ends
// inside are kept as they are.
TEST_F(WorldFiles, BodiesKeepNestedParenthesesAndLineEnds) {
    const std::vector<int32_t> ids = load(
        "KVRPC 5\n"
        "Probe nil 0 0 0 0 0 0 nil ignored words ( :a (1 2) :b 3 )\n"
        "Probe nil 0 0 0 0 0 0 nil (:level 4\r\n  :x ((deep) (er)) )\n"
        "Probe nil 0 0 0 0 0 0 nil ()\n"
        "Paths 0 1\n");
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[0].second, " :a (1 2) :b 3 ");
    EXPECT_EQ(bodies[1].second, ":level 4\r\n  :x ((deep) (er)) ");
    EXPECT_EQ(bodies[2].second, "");
    // The line end sticks to the number, as it does not separate tokens, yet "4\r\n" still reads
    // as 4.
    EXPECT_EQ(world_data(ids[1])->class_word, 4);
}

// A body of 1023 characters is accepted whole, and one more is fatal rather than cut. The fatal
// load runs in a child process, so this process keeps its state and goes on.
TEST_F(WorldFiles, BodyLimitIs1023Characters) {
    const std::string fits(RECORD_BODY_MAX, 'x');
    load("KVRPC 5\nProbe nil 0 0 0 0 0 0 nil (" + fits + ")\nPaths 0 1\n");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].second.size(), 1023u);
    write("long.wld", "KVRPC 5\nProbe nil 0 0 0 0 0 0 nil (" + fits + "y)\nPaths 0 1\n");
    EXPECT_EXIT(load_worldfile(path, "long.wld", nullptr), ::testing::ExitedWithCode(1),
                "Error during World file read \\(object id = [0-9]+\\)");
}

// The first mention of beacon reserves an object id and binds the name to it. The relay's mention
// finds the name already bound and gets the same id, and the beacon's own record then fills that
// id instead of taking a new one. The beacon's :target is an ordinary backward reference, as
// spotter exists by then.
TEST_F(WorldFiles, ForwardReferencesFillTheReservedId) {
    const std::vector<int32_t> ids = load(
        "KVRPC 5\n"
        "Probe spotter 0 0 0 0 0 0 nil ( :target beacon :level 1 )\n"
        "Probe relay 0 0 0 0 0 0 nil ( :target beacon :level 2 )\n"
        "Probe beacon 5 0 0 0 0 0 nil ( :target spotter :level 3 )\n"
        "Paths 0 1\n");
    ASSERT_EQ(ids.size(), 3u);
    const int32_t spotter = ids[0], relay = ids[1], beacon = ids[2];
    EXPECT_EQ(world_data(spotter)->spare[0], beacon);  // reserved before the beacon was read
    EXPECT_EQ(world_data(relay)->spare[0], beacon);    // one id for both references
    EXPECT_EQ(world_data(beacon)->spare[0], spotter);
    // The class is null while the id is only reserved, so this shows that the record really filled
    // it.
    EXPECT_EQ(object_record(beacon)->object_class, probe);
    EXPECT_EQ(base_data(beacon)->x, 5120);
    EXPECT_EQ(base_data(beacon)->symbolic_name, getsym("beacon"));
    EXPECT_EQ(getsym("beacon")->value.tag, TAG_OBJECT);
    EXPECT_EQ(getsym("beacon")->value.payload, beacon);
}

// Bodies made in the test, read token by token.
RecordBody body_of(const std::string& text) {
    // Zero filling puts position at the start and a terminator after the text. Nothing checks the
    // length here, so callers must pass at most RECORD_BODY_MAX characters.
    RecordBody body{};
    std::memcpy(body.text, text.data(), text.size());
    body.size = static_cast<int32_t>(text.size());
    return body;
}

TEST(RecordReader, Integers) {
    struct Case {
        const char* text;
        int result;
        int32_t value;
    };
    // The result says whether text follows the token, not whether it was a number: "abc " gives 1
    // with value 0. A first letter t or T reads as 1. "5" alone reaches the end of the body, so
    // the result is 0 and the value stays at 99.
    const std::vector<Case> cases = {
        {"True ", 1, 1},  {"t7 ", 1, 1},     {"T ", 1, 1},          {"false ", 1, 0},
        {"-12x ", 1, -12}, {"+8 ", 1, 8},    {"abc ", 1, 0},        {"5 ", 1, 5},
        {"5", 0, 99},     {"   ", 0, 99},    {"(3) ", 1, 0},        {"\"42\" ", 1, 42},
    };
    for (const Case& c : cases) {
        RecordBody body = body_of(c.text);
        int32_t value = 99;
        EXPECT_EQ(reader_read_int(&body, &value), c.result) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(RecordReader, Tokens) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    // A parenthesis is a token by itself even without spaces around it. Quotes let a token hold
    // spaces, but a tab or an opening parenthesis still ends it. Carriage return and line feed are
    // ordinary characters, so "line\r\nend" is one token.
    const std::vector<Case> cases = {
        {":a (1 2) :b 3", {":a", "(", "1", "2", ")", ":b", "3"}},
        {"\"two words\" next", {"two words", "next"}},
        {"\"ends at\ttab\"", {"ends at", "tab\""}},
        {"\"ends at(paren", {"ends at", "(", "paren"}},
        {"line\r\nend", {"line\r\nend"}},
        {"\t\t spaced\t", {"spaced"}},
    };
    for (const Case& c : cases) {
        RecordBody body = body_of(c.text);
        std::vector<std::string> tokens;
        char token[64];
        for (int more = 1; more;) {
            // The last token of a body comes with result 0, so it has to be stored before the loop
            // looks at more. The empty check drops the blank token left by trailing spaces.
            more = reader_read_token(&body, token, sizeof token);
            if (token[0] != '\0') tokens.push_back(token);
        }
        EXPECT_EQ(tokens, c.tokens) << c.text;
    }
}

// A buffer of 4 holds three characters and the terminator. The rest of "abcdefghij" is skipped, so
// the second read starts at "next" and not at "defghij".
TEST(RecordReader, LongTokensAreCutAndConsumed) {
    RecordBody body = body_of("abcdefghij next ");
    char token[4];
    EXPECT_EQ(reader_read_token(&body, token, sizeof token), 1);
    EXPECT_STREQ(token, "abc");
    EXPECT_EQ(reader_read_token(&body, token, sizeof token), 1);
    EXPECT_STREQ(token, "nex");
    // A body whose numbers were spoiled by a handler is still read in bounds.
    body.size = 5000;
    // A negative position is read as the start of the body, which is why "abc" comes back again.
    body.position = -7;
    EXPECT_EQ(reader_read_token(&body, token, sizeof token), 1);
    EXPECT_STREQ(token, "abc");
}

TEST(RecordReader, FindKey) {
    struct Case {
        const char* text;
        const char* key;
        int found;
        int32_t value;  // read after the key; 99 when nothing is
    };
    // A key counts as found only when text follows it, and the number after it obeys the same
    // rule. In " :a 1 :b 5" the key is found, but 5 is the last thing in the body, so the read
    // leaves 99; a trailing space makes it readable. With a line end in front, the token is
    // "1\r\n:b", which does not equal ":b".
    const std::vector<Case> cases = {
        {" :a (1 2) :b 3 ", ":b", 1, 3},
        {" :a 1 :b 5", ":b", 1, 99},     // the last token needs text after it
        {" :a 1 :b 5 ", ":b", 1, 5},
        {" :a 1 :b", ":b", 0, 99},       // nothing after the key
        {" :a 1\r\n:b 7 ", ":b", 0, 99},  // the line end belongs to the key's token
        {" :A 1 ", ":a", 0, 99},          // case counts
        {" :ab 1 ", ":a", 0, 99},
    };
    for (const Case& c : cases) {
        RecordBody body = body_of(c.text);
        EXPECT_EQ(reader_find_key(&body, c.key), c.found) << c.text;
        int32_t value = 99;
        if (c.found) reader_read_int(&body, &value);
        EXPECT_EQ(value, c.value) << c.text;
        if (!c.found) {
            // A failed search leaves the position at 0, so another key can be tried on the same
            // body.
            EXPECT_EQ(body.position, 0) << c.text;
        }
    }
}

// An append is taken whole or refused whole. After 1000 characters, 24 more would make 1024 and
// are refused without changing the size, so the following 23 still fit and give exactly 1023.
TEST(RecordReader, AppendStopsAtTheLimit) {
    RecordBody body{};
    EXPECT_EQ(record_body_append(&body, std::string(1000, 'a').c_str()), 1);
    EXPECT_EQ(record_body_append(&body, std::string(24, 'b').c_str()), 0);
    EXPECT_EQ(record_body_append(&body, std::string(23, 'b').c_str()), 1);
    EXPECT_EQ(body.size, RECORD_BODY_MAX);
    EXPECT_EQ(body.text[RECORD_BODY_MAX], '\0');
}

TEST_F(WorldFiles, SymbolicIdsFromBodies) {
    RecordBody body = body_of("fresh_name fresh_name nil Probe ");
    // The value -1 makes it visible that "nil" writes 0 to the id as well as returning 0.
    int32_t first = 0, second = 0, none = -1;
    EXPECT_EQ(load_symbolic_id(&body, &first), 1);
    EXPECT_EQ(load_symbolic_id(&body, &second), 1);
    EXPECT_NE(first, 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(load_symbolic_id(&body, &none), 0);
    EXPECT_EQ(none, 0);
    // A reserved id holds no class until a record fills it.
    EXPECT_EQ(object_record(first)->object_class, nullptr);

    // A name of 32 characters is fatal and is not cut, since a cut name could match some other
    // symbol.
    RecordBody too_long = body_of(std::string(32, 'n') + " ");
    EXPECT_EXIT(load_symbolic_id(&too_long, &none), ::testing::ExitedWithCode(1), "Symbolic name too long");
    // A symbol already holding something other than an object must not be rebound, or its value
    // would be lost.
    getsym("number_name")->value = make_int_value(5);
    RecordBody not_object = body_of("number_name ");
    EXPECT_EXIT(load_symbolic_id(&not_object, &none), ::testing::ExitedWithCode(1),
                "Existing symbol NOT an object - load_symbolic_id");
}

TEST_F(WorldFiles, QuotedLines) {
    struct Case {
        const char* text;
        int n;
        int result;
        const char* stored;
    };
    // The result is the length of the text, so an empty string gives 0 and a fault gives -1. White
    // space before the opening quote is skipped. On a fault the characters read so far stay in the
    // buffer, terminated: "abcd" with n = 3 leaves "abc".
    const std::vector<Case> cases = {
        {"  \"abc\"", 31, 3, "abc"},
        {"\r\n\t\"\"", 31, 0, ""},
        {"abc", 31, -1, ""},
        {"\"abc", 31, -1, "abc"},          // no closing quote before the end
        {"\"ab\ncd\"", 31, -1, "ab"},      // nor before a line end
        {"\"abcd\"", 3, -1, "abc"},        // a fourth character for three places
        {"\"abc\"", 3, 3, "abc"},
    };
    for (const Case& c : cases) {
        write("quoted.txt", c.text);
        FileHandle* file = sfopen(path, "quoted.txt", "rb");
        ASSERT_NE(file, nullptr);
        // read_quoted stores up to n characters and a terminator, hence n + 1 places. The filling
        // with 'z' keeps a missing terminator from passing as one.
        std::vector<char> buffer(static_cast<size_t>(c.n) + 1, 'z');
        EXPECT_EQ(read_quoted(buffer.data(), c.n, file), c.result) << c.text;
        EXPECT_STREQ(buffer.data(), c.stored) << c.text;
        sfclose(file);
    }
}

TEST_F(WorldFiles, FaultsAreFatalWithTheirTexts) {
    const std::string record = "World nil 0 0 0 0 0 0 nil ( )\n";
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // Each message is a regular expression searched for in the error output, so "twin" may fail
    // with either of its two texts. The large positions overflow 32 bits only after scaling:
    // 2100000 * 1024 = 2150400000, above 2147483647. In "angle missing" the word nil stands where
    // the third angle is expected, and in "body cut short" the one closing parenthesis ends only
    // the inner pair.
    const std::vector<Case> cases = {
        {"empty", "", "load_worldfile - first line"},
        {"wrong magic", "KVRPD 5\n", "load_worldfile - first token KVRPD"},
        {"version 6", "KVRPC 6\n", "load_worldfile - wrong version 6"},
        {"version 0", "KVRPC 0\n", "load_worldfile - wrong version 0"},
        {"no Objects", "KVRPC 4\nThings 1\n" + record, "Error during load test.wld"},
        {"no Paths", "KVRPC 5\n" + record, "failed to read classname"},
        {"too few records", "KVRPC 3\nObjects 2\n" + record, "failed to read classname"},
        {"unknown class", "KVRPC 5\nTank nil\n", "Loader does not recognise class Tank"},
        {"class name over 31", "KVRPC 5\n" + std::string(40, 'W') + " nil\n",
         "Loader does not recognise class WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
        {"no name", "KVRPC 5\nWorld", "load_objects reached EOF while reading name"},
        {"number for a name", "KVRPC 5\nWorld 12 0 0 0 0 0 0 nil ()\n", "Error during load test.wld"},
        {"name of a live object", "KVRPC 5\nWorld twin 0 0 0 0 0 0 nil ()\nWorld twin 0 0 0 0 0 0 nil ()\n",
         "reserved object id invalid|already in use"},
        {"position missing", "KVRPC 5\nWorld nil 1.0 x", "Error during World file read"},
        {"position too large", "KVRPC 5\nWorld nil 3000000 0 0 0 0 0 nil ()\n", "Error during World file read"},
        {"old position too large", "KVRPC 4\nObjects 1\nWorld nil 0 2100000 0 0 0 0 nil ()\n",
         "Error during World file read"},
        {"exponent overflow", "KVRPC 5\nWorld nil 1e300 0 0 0 0 0 nil ()\n", "Error during World file read"},
        {"angle missing", "KVRPC 5\nWorld nil 0 0 0 0 0 nil ()\n", "Error during World file read"},
        {"shape name over 15", "KVRPC 5\nWorld nil 0 0 0 0 0 0 a_long_shape_name.fsd ()\n",
         "Error during World file read"},
        {"body cut short", "KVRPC 5\nWorld nil 0 0 0 0 0 0 nil ( :a (1 2)\n", "Error during World file read"},
    };
    for (const Case& c : cases) {
        write("test.wld", c.text);
        // Every case ends its own child process, so no half-loaded world or reserved name reaches
        // the next one.
        EXPECT_EXIT(load_worldfile(path, "test.wld", nullptr), ::testing::ExitedWithCode(1), c.message) << c.what;
    }
}

TEST_F(WorldFiles, NamesStayInsideTheirRoots) {
    // The path is the root's sub-directory "worlds": one step up is still inside.
    test_files::write_file(dir.path() / "beside.wld", "KVRPC 5\nPaths 0 1\n");
    EXPECT_EQ(load_worldfile(path, "../beside.wld", nullptr), 1);
    // The outside file lies in the parent directory, which other runs may share, so its name is
    // built from this run's temporary directory.
    const std::string outside = dir.path().filename().string() + "_outside.wld";
    test_files::write_file(dir.path().parent_path() / outside, "KVRPC 5\nPaths 0 1\n");
    // Climbing with either kind of slash and giving an absolute path all end in the same message
    // as a file that does not exist, although the outside file is there.
    for (const std::string& name : {"../../" + outside, "..\\..\\" + outside,
                                    (dir.path().parent_path() / outside).string(), std::string("missing.wld")}) {
        EXPECT_EXIT(load_worldfile(path, name.c_str(), nullptr), ::testing::ExitedWithCode(1),
                    "World file .*not found")
            << name;
    }
    // The file is not inside the temporary directory, so it is removed by hand.
    test_files::fs::remove(dir.path().parent_path() / outside);
}

TEST_F(WorldFiles, SavedWorldsLoadTheSame) {
    const std::vector<int32_t> ids = load(
        "KVRPC 5\n"
        "Probe crate_a 12.25 -3.5 100 0 90 0 nil ( :level 7 :target crate_b )\n"
        "Probe crate_b 0.25 0 -1 -45 170 30 nil ( :level 2 )\n"
        "World nil 1 2 3 10 -90 -170 nil ( )\n"
        "Paths 0 1\n");
    ASSERT_EQ(ids.size(), 3u);
    write("saved.wld", "an older file in the way");
    ASSERT_EQ(save_worldfile(path, "SAVED.WLD", nullptr), 1);  // replaces saved.wld
    const std::string text = test_files::read_file(dir.path() / "worlds" / "saved.wld");
    // Positions are written with two decimals and angles as whole degrees, with CRLF line ends.
    // The positions here are exact in both forms; a single unit (1/1024) would be written as 0.00
    // and come back as 0. An empty body leaves the two spaces between its parentheses.
    EXPECT_EQ(text,
              "KVRPC 5\r\n"
              "Probe crate_a\r\n12.25 -3.50 100.00 0 90 0 nil ( :level 7 )\r\n"
              "Probe crate_b\r\n0.25 0.00 -1.00 -45 170 30 nil ( :level 2 )\r\n"
              "World nil\r\n1.00 2.00 3.00 10 -90 -170 nil (  )\r\n"
              "Paths 0 1\r\n");
    EXPECT_FALSE(test_files::fs::exists(dir.path() / "worlds" / "SAVED.WLD"));
    EXPECT_FALSE(test_files::fs::exists(dir.path() / "worlds" / "SAVED.WLD.tmp"));

    // Loaded again once the first objects are gone, every object comes back
    // the same, under the same names.
    std::vector<WorldData> before;
    // Whole copies are taken, since the objects are about to be destroyed.
    for (int32_t id : ids) before.push_back(*world_data(id));
    kill_all_objects();
    // Without this release, loading crate_a again would stop on a name that belongs to a live
    // object.
    EXPECT_EQ(getsym("crate_a")->value.tag, TAG_SYMBOL);  // a dead object's name is free again
    write("copy.wld", text);
    List* list = list_new();
    ASSERT_EQ(load_worldfile(path, "copy.wld", list), 1);
    ASSERT_EQ(list_count(list), 3);
    // The list is in file order, the same order as before, so one index pairs old and new. The
    // count of three checked above keeps it in range.
    size_t i = 0;
    for (ListNode* n = list->next; n != list; n = n->next, ++i) {
        const WorldData* after = world_data(static_cast<int32_t>(n->item));
        EXPECT_EQ((Vector{after->base.x, after->base.y, after->base.z}),
                  (Vector{before[i].base.x, before[i].base.y, before[i].base.z}));
        EXPECT_EQ(after->matrix, before[i].matrix) << i;
        EXPECT_EQ(after->class_word, before[i].class_word) << i;
    }
    list_free(list);
}

TEST_F(WorldFiles, AFailedSaveLeavesTheOldFile) {
    write("kept.wld", "KVRPC 5\nPaths 0 1\n");
    // A directory in the place of kept.wld.tmp makes opening it fail. The save goes to that name
    // first, so the old file is not touched until the new one is complete.
    test_files::fs::create_directories(dir.path() / "worlds" / "kept.wld.tmp");  // the temporary cannot be made
    EXPECT_EXIT(save_worldfile(path, "kept.wld", nullptr), ::testing::ExitedWithCode(1),
                "Could not open file kept.wld for write");
    // The child process shares the disk with this one, so the check sees whatever the failed save
    // did to the file.
    EXPECT_EQ(test_files::read_file(dir.path() / "worlds" / "kept.wld"), "KVRPC 5\nPaths 0 1\n");
}

}  // namespace
