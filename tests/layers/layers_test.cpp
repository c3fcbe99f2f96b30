// The layer rule, read off the sources: code includes only downward
// (platform <- dunmoss <- sim, creator, launcher), outside libraries are
// reached only through platform/, and within the engine's graphics the image
// loaders and the device-facing system never reach into the scene code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Include {
    std::string file;  // relative to the source root, with '/'
    int line;
    std::string target;  // as written between the quotes or angle brackets
};

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

bool is_source(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".cc" || ext == ".hpp";
}

std::vector<Include> read_includes(const fs::path& root) {
    static const std::regex include_line(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<Include> found;
    for (const char* top : {"platform", "dunmoss", "sim", "creator", "launcher", "tools", "tests", "bench"}) {
        const fs::path dir = root / top;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (!entry.is_regular_file() || !is_source(entry.path())) continue;
            std::ifstream in(entry.path());
            std::string text;
            int line = 0;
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

bool is_outside_library(const std::string& target) {
    for (const char* prefix : {"SDL", "AL/", "alc", "libavformat/", "libavcodec/", "libavutil/",
                               "libswscale/", "libswresample/", "enet/"})
        if (starts_with(target, prefix)) return true;
    return false;
}

struct Rule {
    const char* from;                      // files under this folder
    std::vector<const char*> except_from;  // ... less these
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

bool rule_applies(const Rule& rule, const std::string& file) {
    if (!starts_with(file, rule.from)) return false;
    for (const char* except : rule.except_from)
        if (starts_with(file, except)) return false;
    return true;
}

std::vector<std::string> violations(const fs::path& root) {
    std::vector<std::string> out;
    for (const Include& inc : read_includes(root))
        for (const Rule& rule : rules())
            if (rule_applies(rule, inc.file) && rule.forbidden(inc.target))
                out.push_back(inc.file + ":" + std::to_string(inc.line) + ": " + rule.message + " (" +
                              inc.target + ")");
    return out;
}

TEST(Layers, EveryIncludeGoesDownward) {
    const std::vector<std::string> found = violations(VORTAK_SOURCE_DIR);
    for (const std::string& v : found) ADD_FAILURE() << v;
    EXPECT_TRUE(found.empty());
}

// The rules themselves, on a small tree made here: each wrong include is
// caught, and the allowed ones pass.
TEST(Layers, RulesCatchWrongIncludes) {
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
    };
    int expected = 0;
    for (const auto& c : cases) {
        fs::create_directories((root / c.file).parent_path());
        std::ofstream(root / c.file) << c.include << "\n";
        expected += c.wrong ? 1 : 0;
    }
    const std::vector<std::string> found = violations(root);
    EXPECT_EQ(static_cast<int>(found.size()), expected);
    for (const auto& c : cases) {
        bool reported = false;
        for (const std::string& v : found) reported |= starts_with(v, std::string(c.file) + ":1:");
        EXPECT_EQ(reported, c.wrong) << c.file << ": " << c.include;
    }
    fs::remove_all(root);
}

}  // namespace
