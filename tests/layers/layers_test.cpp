// The layer rule, read off the sources: code includes only downward
// (platform <- dunmoss <- sim, creator, launcher), outside libraries are
// reached only through platform/, and within the engine's graphics the image
// loaders and the device-facing system never reach into the scene code.
// The game's rooms (sim/<room>/) include only rooms on their floor or below,
// and each name is declared in one header under sim/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Scans the source tree as plain text, line by line with regular expressions, so nothing is
// preprocessed or compiled. One path turns include lines into records and checks each against a
// table of path-prefix rules and against the floor numbers of the game's rooms. The other collects
// column-0 declarations from headers under sim/ and groups them by name to find those in more than
// one header. Both give a list of messages, and an empty list means the tree passes. Each check
// runs twice: on the real tree at VORTAK_SOURCE_DIR, and on a small temporary tree that shows it
// still catches what it should.
struct Include {
    std::string file;  // relative to the source root, with '/'
    int line;
    std::string target;  // as written between the quotes or angle brackets
};

// rfind with position 0 can match only at the start, so the rest of the string is not searched. An
// empty prefix matches every string, which the rule with an empty `from` relies on.
bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The comparison is case-sensitive; a file with another extension is not scanned for includes.
bool is_source(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".cc" || ext == ".hpp";
}

std::vector<Include> read_includes(const fs::path& root) {
    // The match is anchored at the line start, so an #include inside a string literal, as in the
    // test tables below, is not taken for a real one. Spaces around the # are accepted: "  #
    // include <SDL.h>" gives "SDL.h". Conditionals are not evaluated, so an include in either
    // branch of an #if counts.
    static const std::regex include_line(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<Include> found;
    for (const char* top : {"platform", "dunmoss", "sim", "creator", "launcher", "tools", "tests", "bench"}) {
        const fs::path dir = root / top;
        // The small test trees hold only some of these folders, and recursive_directory_iterator
        // would throw on a missing one.
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (!entry.is_regular_file() || !is_source(entry.path())) continue;
            std::ifstream in(entry.path());
            std::string text;
            int line = 0;
            // Relative with '/' separators, because the rules compare this text with prefixes such
            // as "dunmoss/graphics/".
            const std::string rel = entry.path().lexically_relative(root).generic_string();
            while (std::getline(in, text)) {
                ++line;
                std::smatch m;
                if (std::regex_search(text, m, include_line)) found.push_back({rel, line, m[1].str()});
            }
        }
    }
    return found;
}

// Prefixes are matched against the text as written in the include, so "SDL" covers both "SDL.h"
// and "SDL2/SDL.h". A library new to the project needs its prefix added here before the rule on
// outside libraries can see it.
bool is_outside_library(const std::string& target) {
    for (const char* prefix : {"SDL", "AL/", "alc", "libavformat/", "libavcodec/", "libavutil/",
                               "libswscale/", "libswresample/", "enet/"})
        if (starts_with(target, prefix)) return true;
    return false;
}

// One forbidden kind of include for a part of the tree. Both path fields are plain prefixes and
// need not end at a folder: "bench/display_sdl_bench" exempts files whose path begins that way.
struct Rule {
    const char* from;                      // files under this folder
    std::vector<const char*> except_from;  // ... less these
    // Gets the include target as written, not a resolved path, so a header named relative to its
    // own folder would not match the "dunmoss/" or "sim/" prefixes.
    bool (*forbidden)(const std::string& target);
    const char* message;
};

bool game_header(const std::string& t) {
    return starts_with(t, "sim/") || starts_with(t, "creator/") || starts_with(t, "launcher/");
}
bool engine_or_game_header(const std::string& t) { return starts_with(t, "dunmoss/") || game_header(t); }
bool scene_header(const std::string& t) { return starts_with(t, "dunmoss/scene/"); }
bool image_header(const std::string& t) { return starts_with(t, "dunmoss/image/"); }

const std::vector<Rule>& rules() {
    // No include in the test table of RulesCatchWrongIncludes breaks two of these rules at once. A
    // new rule that overlaps an old one would add a second message for the same include and upset
    // the count that test expects.
    static const std::vector<Rule> table = {
        {"dunmoss/", {}, game_header, "the engine includes a program's header"},
        {"platform/", {}, engine_or_game_header, "the platform layer includes from a layer above it"},
        {"", {"platform/", "tests/platform/", "bench/display_sdl_bench"}, is_outside_library,
         "an outside library's header is included outside platform/"},
        {"dunmoss/graphics/", {}, scene_header, "the graphics system includes scene code"},
        {"dunmoss/image/", {}, scene_header, "the image loaders include scene code"},
        {"dunmoss/graphics/", {}, image_header, "the graphics system includes the image loaders"},
    };
    return table;
}

// The game's rooms, bottom to top (docs/ARCHITECTURE.md): a room includes
// headers of rooms on its own floor or below. sim/main.cpp stands above all.
const std::map<std::string, int>& game_floors() {
    // Smaller numbers are lower floors. Rooms sharing a number, such as heli and weapons on 3, may
    // include each other. A new folder under sim/ must be entered here, or its includes of other
    // rooms are reported.
    static const std::map<std::string, int> floors = {
        {"terrain", 0}, {"dragdrop", 0}, {"common", 1}, {"environment", 2},
        {"objects", 3}, {"heli", 3}, {"weapons", 3}, {"ai", 3}, {"network", 3},
        {"scenery", 4}, {"missions", 5}, {"campaign", 6}, {"controls", 7}, {"screens", 8}, {"shell", 9},
    };
    return floors;
}

// The room of a path under sim/ ("" for sim/main.cpp and other top files).
std::string game_room(const std::string& path) {
    // Skips the four characters of "sim/", so the caller must have checked that prefix first.
    // "sim/terrain/q.cpp" leaves "terrain/q.cpp" and gives "terrain"; "sim/main.cpp" leaves no
    // slash and gives "".
    const std::string rest = path.substr(4);
    const size_t slash = rest.find('/');
    return slash == std::string::npos ? "" : rest.substr(0, slash);
}

// An include from one game room into another that the order forbids, as a
// message; empty when allowed.
std::string game_order_violation(const Include& inc) {
    if (!starts_with(inc.file, "sim/") || !starts_with(inc.target, "sim/")) return "";
    const std::string from = game_room(inc.file), to = game_room(inc.target);
    // Files directly under sim/ may include any room, and a room may include itself even when it
    // has no floor yet.
    if (from.empty() || from == to) return "";
    const auto& floors = game_floors();
    // Both rooms are looked up before at() is used below, since at() throws on a missing key. An
    // unlisted room is thus reported as a violation: sim/rooftop/ including sim/common/ fails
    // although common is low.
    if (floors.find(from) == floors.end()) return "sim/" + from + "/ is a game room missing from the order";
    if (floors.find(to) == floors.end()) return "sim/" + to + "/ is a game room missing from the order";
    // From terrain (0) to common (1), 1 <= 0 is false and the include is reported; from heli (3)
    // to weapons (3), 3 <= 3 holds and it passes.
    if (floors.at(to) <= floors.at(from)) return "";
    return "sim/" + from + "/ includes sim/" + to + "/, a room above it in the game's order";
}

bool rule_applies(const Rule& rule, const std::string& file) {
    if (!starts_with(file, rule.from)) return false;
    for (const char* except : rule.except_from)
        if (starts_with(file, except)) return false;
    return true;
}

std::vector<std::string> violations(const fs::path& root) {
    std::vector<std::string> out;
    for (const Include& inc : read_includes(root)) {
        // The loop does not stop at the first match, so an include that breaks several rules gives
        // a message for each.
        for (const Rule& rule : rules())
            if (rule_applies(rule, inc.file) && rule.forbidden(inc.target))
                out.push_back(inc.file + ":" + std::to_string(inc.line) + ": " + rule.message + " (" +
                              inc.target + ")");
        const std::string game = game_order_violation(inc);
        if (!game.empty()) out.push_back(inc.file + ":" + std::to_string(inc.line) + ": " + game + " (" + inc.target + ")");
    }
    return out;
}

// ---- one declaration per name ------------------------------------------------
// A simple reading of headers under sim/: at namespace level (column 0),
// function declarations, extern globals, constants, aliases and class,
// struct and enum definitions. Forward declarations ("struct X;") and
// anything inside a class or a function body are left alone.
struct Declaration {
    std::string name;
    std::string file;
    int line;
};

// Reads one line at a time, so a declaration is found only if the part its pattern needs stands on
// one line; a type, for example, needs its opening brace beside its name. A line gives at most one
// name.
std::vector<Declaration> read_declarations(const fs::path& root) {
    // The opening brace is required, which is what leaves "struct Ghost;" out. A base list or an
    // enum's underlying type may stand before it.
    static const std::regex type_def(R"(^(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)\s*(?:final\s*)?(?::[^;]*)?\{)");
    // Parentheses are excluded before the name, so extern functions are left to the function
    // pattern. "extern int t[4][8];" gives "t".
    static const std::regex extern_var(R"(^extern\s+[^(]*?\b(\w+)\s*(?:\[[^\]]*\])*\s*;)");
    static const std::regex constant(R"(^(?:inline\s+)?constexpr\s+[^=(]*?\b(\w+)\s*(?:\[[^\]]*\])?\s*=)");
    static const std::regex alias(R"(^using\s+(\w+)\s*=)");
    // A type and a separator must come before the name, so a bare call or macro such as "FOO(x)"
    // is not taken for a declaration.
    static const std::regex function(R"(^(?:(?:inline|static|constexpr|extern|\[\[\w+\]\])\s+)*[A-Za-z_][\w:<>,\s\*&]*?[\s\*&](\w+)\s*\()");
    std::vector<Declaration> found;
    const fs::path dir = root / "sim";
    if (!fs::is_directory(dir)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
        std::ifstream in(entry.path());
        const std::string rel = entry.path().lexically_relative(root).generic_string();
        std::string text;
        int line = 0, depth = 0;
        bool in_comment = false;
        while (std::getline(in, text)) {
            ++line;
            // Lines within a block comment are dropped whole, the closing line included, so their
            // braces never reach the depth count.
            if (in_comment) {
                if (text.find("*/") != std::string::npos) in_comment = false;
                continue;
            }
            if (starts_with(text, "/*")) {
                in_comment = text.find("*/") == std::string::npos;
                continue;
            }
            // Trailing comments are cut off before the braces are counted, as a lone brace in one
            // would shift the depth for the rest of the file.
            const std::string code = text.substr(0, text.find("//"));
            // The depth before the line decides, not the one after it: "struct MissionData {"
            // starts at 0 and is read, while its members start at 1 and are skipped. The count
            // must still be updated for skipped lines, so it comes before the test.
            const int depth_before = depth;
            for (char c : code) depth += c == '{' ? 1 : c == '}' ? -1 : 0;
            if (depth_before != 0 || code.empty() || std::isspace(static_cast<unsigned char>(code[0])) ||
                code[0] == '#' || code[0] == '}')
                continue;
            // "return f(x)" has the same shape as a type followed by a function name, so it has to
            // be ruled out by its first word.
            if (starts_with(code, "namespace") || starts_with(code, "template") || starts_with(code, "return"))
                continue;
            std::smatch m;
            // The chain stops at the first pattern that matches, so m holds that pattern's
            // captures. Group 1 must therefore be the name in all five.
            if (std::regex_search(code, m, type_def) || std::regex_search(code, m, extern_var) ||
                std::regex_search(code, m, constant) || std::regex_search(code, m, alias) ||
                std::regex_search(code, m, function))
                found.push_back({m[1].str(), rel, line});
        }
    }
    return found;
}

// One message per name declared in more than one header.
std::vector<std::string> duplicate_declarations(const fs::path& root) {
    // The ordered map makes the messages come out sorted by name, whatever order the directory
    // walk takes.
    std::map<std::string, std::vector<Declaration>> by_name;
    for (const Declaration& d : read_declarations(root)) by_name[d.name].push_back(d);
    std::vector<std::string> out;
    for (const auto& [name, list] : by_name) {
        std::set<std::string> files;
        for (const Declaration& d : list) files.insert(d.file);
        // Files are counted, not declarations, so overloads of a function within one header are
        // allowed.
        if (files.size() < 2) continue;
        std::string where;
        for (const Declaration& d : list) where += " " + d.file + ":" + std::to_string(d.line);
        out.push_back(name + " is declared in more than one header:" + where);
    }
    return out;
}

TEST(Layers, EveryGameNameDeclaredOnce) {
    const std::vector<std::string> found = duplicate_declarations(VORTAK_SOURCE_DIR);
    for (const std::string& v : found) ADD_FAILURE() << v;
    EXPECT_TRUE(found.empty());
    // The reading sees the declarations it is meant to: a function, a
    // global, a class of the game's rooms.
    std::set<std::string> names;
    // Guards against a pass for the wrong reason: if the patterns or the path stopped matching,
    // nothing would be read and no duplicate found.
    for (const Declaration& d : read_declarations(VORTAK_SOURCE_DIR)) names.insert(d.name);
    for (const char* known : {"live_object", "game_update", "MissionData", "update_view_detail", "CONTROL_FULL_SCALE"})
        EXPECT_EQ(names.count(known), 1u) << known;
}

// The rule on a small tree made here: a name in two headers is caught, one
// header with a source beside it, forward declarations and members are not.
TEST(Layers, DuplicateDeclarationsCaught) {
    // The process id keeps test processes running at the same time out of each other's trees.
    const fs::path root = fs::temp_directory_path() / ("vortak_decls_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const struct {
        const char* name;
        const char* first;   // text of sim/a/a.h
        const char* second;  // text of sim/b/b.h
        bool duplicate;
    } cases[] = {
        {"heli_key_fields", "int* heli_key_fields(int h);\n", "long* heli_key_fields(int h);\n", true},
        {"shatter_switch", "extern int shatter_switch;\n", "extern int32_t shatter_switch;  // on\n", true},
        {"MissionData", "struct MissionData {\n    int clock;\n};\n", "struct MissionData {\n};\n", true},
        {"DAY_CS", "inline constexpr int DAY_CS = 1;\n", "constexpr int DAY_CS = 2;\n", true},
        {"Ghost", "struct Ghost;\n", "struct Ghost;\n", false},
        {"member", "struct A {\n    int member(int);\n};\n", "struct B {\n    int member(int);\n};\n", false},
        {"commented", "// void commented(int);\n", "/*\nvoid commented(int);\n*/\n", false},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty tree, so the count of messages below belongs to it alone.
        fs::remove_all(root);
        fs::create_directories(root / "sim/a");
        fs::create_directories(root / "sim/b");
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the tree is read.
        std::ofstream(root / "sim/a/a.h") << "#pragma once\n" << c.first;
        std::ofstream(root / "sim/b/b.h") << "#pragma once\n" << c.second;
        // Repeats the second header's text in a source file, to show that only headers are
        // compared.
        std::ofstream(root / "sim/b/b.cpp") << c.second;
        const std::vector<std::string> found = duplicate_declarations(root);
        bool reported = false;
        // The space after the name makes this a whole-word match on the start of the message.
        for (const std::string& v : found) reported |= starts_with(v, std::string(c.name) + " ");
        EXPECT_EQ(reported, c.duplicate) << c.name;
        EXPECT_EQ(found.size(), c.duplicate ? 1u : 0u) << c.name;
    }
    fs::remove_all(root);
}

TEST(Layers, EveryIncludeGoesDownward) {
    const std::vector<std::string> found = violations(VORTAK_SOURCE_DIR);
    for (const std::string& v : found) ADD_FAILURE() << v;
    EXPECT_TRUE(found.empty());
}

// The rules themselves, on a small tree made here: each wrong include is
// caught, and the allowed ones pass.
TEST(Layers, RulesCatchWrongIncludes) {
    // Unlike the duplicate test, all cases share one tree and one scan, so every file name in the
    // table must be different.
    const fs::path root = fs::temp_directory_path() / ("vortak_layers_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const struct {
        const char* file;
        const char* include;
        bool wrong;
    } cases[] = {
        {"dunmoss/world/a.cpp", "#include \"sim/shell/game.h\"", true},
        {"dunmoss/world/b.cpp", "#include \"creator/editor.h\"", true},
        {"platform/c.cpp", "#include \"dunmoss/runtime/fatal.h\"", true},
        {"sim/shell/d.cpp", "#include <SDL.h>", true},
        {"dunmoss/sound/e.cpp", "#include <AL/al.h>", true},
        {"dunmoss/video/f.cpp", "#include <libavcodec/avcodec.h>", true},
        {"sim/network/g.cpp", "#include <enet/enet.h>", true},
        {"dunmoss/image/h.cpp", "#include \"dunmoss/scene/view.h\"", true},
        {"dunmoss/graphics/i.cpp", "#include \"dunmoss/scene/view.h\"", true},
        {"dunmoss/graphics/j.cpp", "#include \"dunmoss/image/sur.h\"", true},
        {"platform/audio_openal.cpp", "#include <AL/al.h>", false},
        {"tests/platform/k_test.cpp", "#include <SDL.h>", false},
        {"dunmoss/scene/l.cpp", "#include \"dunmoss/image/sur.h\"", false},
        {"sim/shell/m.cpp", "#include \"dunmoss/scene/view.h\"", false},
        {"dunmoss/image/n.cpp", "#include \"dunmoss/graphics/surface.h\"", false},
        // The game's order.
        {"sim/objects/o.cpp", "#include \"sim/scenery/repeat.h\"", true},
        {"sim/common/p.cpp", "#include \"sim/shell/game_modes.h\"", true},
        {"sim/terrain/q.cpp", "#include \"sim/common/geometry.h\"", true},
        {"sim/controls/r.cpp", "#include \"sim/screens/gui_controller.h\"", true},
        {"sim/rooftop/s.cpp", "#include \"sim/common/geometry.h\"", true},
        {"sim/heli/t.cpp", "#include \"sim/weapons/weapons_placeholder.h\"", false},
        {"sim/weapons/u.cpp", "#include \"sim/objects/a_mobile.h\"", false},
        {"sim/shell/v.cpp", "#include \"sim/screens/gui_controller.h\"", false},
        {"sim/common/w.cpp", "#include \"sim/terrain/terrain.h\"", false},
        {"sim/x.cpp", "#include \"sim/shell/game_modes.h\"", false},
    };
    int expected = 0;
    for (const auto& c : cases) {
        fs::create_directories((root / c.file).parent_path());
        // The include is the file's first line, which is why the search below looks for ":1:"
        // after the path.
        std::ofstream(root / c.file) << c.include << "\n";
        expected += c.wrong ? 1 : 0;
    }
    const std::vector<std::string> found = violations(root);
    // The total catches extra messages that the check per file would miss, such as two for one
    // include. The table has 15 wrong includes among its 25, so 15 messages are expected.
    EXPECT_EQ(static_cast<int>(found.size()), expected);
    for (const auto& c : cases) {
        bool reported = false;
        for (const std::string& v : found) reported |= starts_with(v, std::string(c.file) + ":1:");
        EXPECT_EQ(reported, c.wrong) << c.file << ": " << c.include;
    }
    fs::remove_all(root);
}

}  // namespace
