// Names built to share one hash under plain 32-bit FNV-1a (from a state of 0,
// over lower-case letters): a chain of block pairs, the two blocks of each
// pair taking the hash from the same state to the same state, so every way of
// picking one block of each pair gives the same hash. With 16 pairs of six
// letters: 65,536 names of 96 letters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace colliding_names {

inline constexpr size_t BLOCK_LETTERS = 6;

inline uint32_t fnv1a(uint32_t state, const std::string& text) {
    for (unsigned char c : text) state = (state ^ c) * 16777619u;
    return state;
}

// Block number n: six lower-case letters drawn from a mix of n. Blocks
// tried in plain counting order share too much structure to meet soon; drawn
// at random, two meet after some 2^16 tries, as a birthday search should.
inline std::string block(uint64_t n) {
    uint64_t m = n + 0x9E3779B97F4A7C15u;
    m = (m ^ (m >> 30)) * 0xBF58476D1CE4E5B9u;
    m = (m ^ (m >> 27)) * 0x94D049BB133111EBu;
    m ^= m >> 31;
    std::string out(BLOCK_LETTERS, 'a');
    for (char& c : out) {
        c = static_cast<char>('a' + m % 26);
        m /= 26;
    }
    return out;
}

// Two different blocks that take `state` to one state; `first` numbers the
// first block tried.
inline std::pair<std::string, std::string> colliding_pair(uint32_t state, uint64_t first) {
    std::unordered_map<uint32_t, uint64_t> seen;
    seen.reserve(size_t{1} << 18);
    for (uint64_t n = first;; ++n) {
        const std::string b = block(n);
        const auto [at, fresh] = seen.emplace(fnv1a(state, b), n);
        if (!fresh && block(at->second) != b) return {block(at->second), b};
    }
}

// 2^pairs names of 6 * pairs letters, all with the same FNV-1a hash.
inline std::vector<std::string> make(int pairs) {
    std::vector<std::pair<std::string, std::string>> chain;
    uint32_t state = 0;
    for (int i = 0; i < pairs; ++i) {
        chain.push_back(colliding_pair(state, static_cast<uint64_t>(i) * 1000003u));
        state = fnv1a(state, chain.back().first);
    }
    std::vector<std::string> names;
    names.reserve(size_t{1} << pairs);
    for (size_t pick = 0; pick < (size_t{1} << pairs); ++pick) {
        std::string name;
        for (size_t i = 0; i < chain.size(); ++i) name += (pick >> i) & 1 ? chain[i].second : chain[i].first;
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace colliding_names
