// What a picture holds and how it reads to an operator.
#include "pictures/picture.h"

#include <algorithm>

namespace nimbra {
namespace {

bool HasEndMarker(const std::string& previous, const std::string& last) {
    if (last.find("\xFF\xD9") != std::string::npos) return true;
    // The marker may straddle the last two chunks.
    return !previous.empty() && !last.empty() && previous.back() == '\xFF' && last[0] == '\xD9';
}

}  // namespace

std::vector<int> Picture::Missing() const {
    std::vector<int> missing;
    int next = 0;
    for (const auto& [number, bytes] : chunks) {
        for (; next < number; ++next)
            missing.push_back(next);
        next = number + 1;
    }
    return missing;
}

bool Picture::HasStart() const {
    const auto it = chunks.find(0);
    return it != chunks.end() && it->second.rfind("\xFF\xD8", 0) == 0;
}

bool Picture::HasEnd() const {
    if (chunks.empty()) return false;
    const auto last = chunks.rbegin();
    const auto previous = chunks.find(last->first - 1);
    return HasEndMarker(previous == chunks.end() ? std::string() : previous->second, last->second);
}

std::string Picture::Bytes() const {
    std::string bytes(static_cast<std::size_t>(Expected()) * kChunkSize, '\0');
    for (const auto& [number, data] : chunks)
        std::copy(data.begin(), data.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(number * kChunkSize));
    if (Complete()) {
        // The padding after the end marker in the last chunk is not part of the JPEG.
        const std::size_t end = bytes.rfind("\xFF\xD9");
        if (end != std::string::npos) bytes.resize(end + 2);
    }
    return bytes;
}

std::string Picture::TimeText() const {
    return time ? time->text : std::string("unknown time");
}

std::string Picture::Summary() const {
    const std::vector<int> missing = Missing();
    std::string text = std::to_string(Received()) + " of " + std::to_string(Expected()) + " chunks";
    if (Complete()) return text + ", complete";
    // Only the numbers: a count before them read as one more missing chunk ("missing 1, 0").
    if (!missing.empty()) text += ", missing " + NumberRanges(missing);
    if (chunks.count(0) && !HasStart()) text += ", no start marker";
    if (!HasEnd()) text += ", end not received";
    return text;
}

std::string NumberRanges(const std::vector<int>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(numbers[i]);
        if (j > i) text += "-" + std::to_string(numbers[j]);
        i = j + 1;
    }
    return text;
}

}  // namespace nimbra
