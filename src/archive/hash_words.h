// The 4-byte words the archive keeps of each entry's frame hash, beside the entries themselves,
// and a set of them: a load looks up which stored batches hold its frames (and their copies)
// by reading 4 bytes per stored entry rather than the entries.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace nimbra {

// The high half of a FrameHash().
inline std::uint32_t HashWord(std::int64_t hash) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
}

// Words are stored little-endian, kHashWordSize bytes each, in the order of the batch's entries.
inline constexpr std::size_t kHashWordSize = 4;

inline void AppendHashWord(std::string& words, std::uint32_t word) {
    const char bytes[kHashWordSize] = {
        static_cast<char>(word & 0xFF), static_cast<char>((word >> 8) & 0xFF),
        static_cast<char>((word >> 16) & 0xFF), static_cast<char>((word >> 24) & 0xFF)};
    words.append(bytes, kHashWordSize);
}

inline std::uint32_t ReadHashWord(const char* at) {
    std::uint32_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, at, kHashWordSize);
        return word;
    }
    for (std::size_t i = 0; i < kHashWordSize; ++i)
        word |= std::uint32_t{static_cast<unsigned char>(at[i])} << (8 * i);
    return word;
}

// The words of a set of frame hashes, asked whether it holds a word. A bit per word's top bits
// (a bit array of 64 bits per word, at most 8 MiB) answers most questions, which are about
// words not held, with one predictable test; the words themselves are kept in a sorted array.
class HashWordSet {
  public:
    explicit HashWordSet(const std::vector<std::int64_t>& hashes) {
        for (std::int64_t hash : hashes)
            words_.push_back(HashWord(hash));
        std::sort(words_.begin(), words_.end());
        words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
        int bits = 16;
        while (bits < 26 && (std::size_t{1} << bits) < 64 * words_.size())
            ++bits;
        shift_ = 32 - bits;
        seen_.assign((std::size_t{1} << bits) / 64, 0);
        for (std::uint32_t word : words_)
            seen_[(word >> shift_) / 64] |= std::uint64_t{1} << ((word >> shift_) % 64);
    }

    bool Holds(std::uint32_t word) const {
        const std::uint32_t top = word >> shift_;
        if (!(seen_[top / 64] >> (top % 64) & 1)) return false;
        return std::binary_search(words_.begin(), words_.end(), word);
    }

  private:
    std::vector<std::uint32_t> words_;  // sorted, each once
    std::vector<std::uint64_t> seen_;   // a bit per value of a word's top bits
    int shift_ = 16;
};

}  // namespace nimbra
