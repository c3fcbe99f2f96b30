// Interning a map's worth of names: 120,000 permutations of one word, whose
// letters are all the same, against as many random words of that length.
// The two should take about as long: the hash must not sum the letters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"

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

std::vector<std::string> random_words() {
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::vector<std::string> out(NAME_COUNT, std::string(10, ' '));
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

}  // namespace

BENCHMARK_MAIN();
