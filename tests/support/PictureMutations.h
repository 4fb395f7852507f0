#pragma once

// Damaged copies of sound files for the robustness tests and benchmark: bit flips, cut files and random
// bytes in headers or anywhere, chosen by a seeded generator so that every damaged file can be made
// again from its seed.

#include <cstdint>
#include <random>
#include <string>

namespace glance::test {

enum class TMutation { BitFlips, Cut, HeaderBytes, RandomRun };

inline const char* MutationName(TMutation mutation) {
    switch (mutation) {
    case TMutation::BitFlips:
        return "bit flips";
    case TMutation::Cut:
        return "cut";
    case TMutation::HeaderBytes:
        return "header bytes";
    case TMutation::RandomRun:
        return "random run";
    }
    return "?";
}

// The kind of damage that seed gives.
inline TMutation MutationOf(std::uint32_t seed) {
    return static_cast<TMutation>(seed % 4);
}

// A damaged copy of sound, made from seed alone (a cut copy may be empty).
inline std::string Mutate(const std::string& sound, std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto below = [&random](std::size_t bound) {
        return static_cast<std::size_t>(std::uniform_int_distribution<std::size_t>(0, bound - 1)(random));
    };
    const auto randomByte = [&random] { return static_cast<char>(random() & 0xFF); };
    std::string damaged = sound;
    switch (MutationOf(seed)) {
    case TMutation::BitFlips:
        for (std::size_t flips = 1 + below(8); flips > 0; --flips)
            damaged[below(damaged.size())] ^= static_cast<char>(1 << below(8));
        break;
    case TMutation::Cut:
        damaged.resize(below(damaged.size()));
        break;
    case TMutation::HeaderBytes:
        for (std::size_t bytes = 1 + below(8); bytes > 0; --bytes)
            damaged[below(std::min<std::size_t>(damaged.size(), 64))] = randomByte();
        break;
    case TMutation::RandomRun: {
        const std::size_t start = below(damaged.size());
        const std::size_t length = std::min(1 + below(64), damaged.size() - start);
        for (std::size_t index = start; index < start + length; ++index)
            damaged[index] = randomByte();
        break;
    }
    }
    return damaged;
}

} // namespace glance::test
