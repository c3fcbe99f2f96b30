// Interning a map's worth of names: 120,000 permutations of one word, whose
// letters are all the same, against as many random words of that length.
// The two should take about as long: the hash must not sum the letters.
// Then 65,536 names of 96 letters built offline to share one unkeyed FNV-1a
// hash, against as many random names of that length: the keyed hash must
// spread them like any others.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "tests/support/colliding_names.h"

namespace {

constexpr size_t NAME_COUNT = 120000;

std::vector<std::string> anagrams() {
    std::string word = "helicopter";  // ten letters, more than enough orders
    std::sort(word.begin(), word.end());
    std::vector<std::string> out;
    do out.push_back(word);
    while (out.size() < NAME_COUNT && std::next_permutation(word.begin(), word.end()));
    return out;
}

std::vector<std::string> random_words(size_t count = NAME_COUNT, size_t length = 10) {
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::vector<std::string> out(count, std::string(length, ' '));
    for (std::string& word : out)
        for (char& c : word) c = static_cast<char>(letter(random));
    return out;
}

void intern_all(benchmark::State& state, const std::vector<std::string>& names) {
    block_alloc_setup();
    for (auto _ : state) {
        setup_symbols();
        for (const std::string& name : names) benchmark::DoNotOptimize(getsym(name.c_str()));
        state.PauseTiming();
        freesym();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(names.size()));
}

void BM_InternAnagrams(benchmark::State& state) {
    static const std::vector<std::string> names = anagrams();
    intern_all(state, names);
}
BENCHMARK(BM_InternAnagrams)->Unit(benchmark::kMillisecond);

void BM_InternRandomWords(benchmark::State& state) {
    static const std::vector<std::string> names = random_words();
    intern_all(state, names);
}
BENCHMARK(BM_InternRandomWords)->Unit(benchmark::kMillisecond);

void BM_InternCollidingNames(benchmark::State& state) {
    static const std::vector<std::string> names = colliding_names::make(16);
    intern_all(state, names);
}
BENCHMARK(BM_InternCollidingNames)->Unit(benchmark::kMillisecond);

void BM_InternRandomNames96(benchmark::State& state) {
    static const std::vector<std::string> names = random_words(size_t{1} << 16, 96);
    intern_all(state, names);
}
BENCHMARK(BM_InternRandomNames96)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
