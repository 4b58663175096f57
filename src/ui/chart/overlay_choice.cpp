// The overlay's parameters from one Ctrl-click to the next.
#include "ui/chart/overlay_choice.h"

#include <algorithm>

namespace nimbra::ui {
namespace {

// Only indices inside the catalogue count, so the -1 passed for "no parameter held" is rejected
// here.
bool IsParameter(int index) {
    return index >= 0 && index < kParameterCount;
}

}  // namespace

// Example with four parameters in one group: current [], held 3, clicked 5 gives [3, 5]; clicking
// 5 again gives [3]; clicking 3 then leaves [3]. A click on a parameter that is not in the
// catalogue returns the overlay unchanged.
std::vector<int> NextOverlay(std::vector<int> current, int held, int clicked) {
    if (!IsParameter(clicked)) return current;
    // Only the front is checked, because every step below keeps all members in one group.
    if (!current.empty() && GroupOf(current.front()) != GroupOf(clicked)) current.clear();
    if (current.empty() && IsParameter(held) && held != clicked &&
        GroupOf(held) == GroupOf(clicked))
        current.push_back(held);
    const auto at = std::find(current.begin(), current.end(), clicked);
    if (at != current.end()) {
        // Taking out the last member is refused, so the overlay never becomes empty.
        if (current.size() > 1) current.erase(at);
        return current;
    }
    current.push_back(clicked);
    if (current.size() > kMaxOverlay) current.erase(current.begin());
    return current;
}

// The first triple in catalogue order whose X parameter lies in `group` and is measured in µT
// wins; nullopt when no triple matches.
std::optional<XyzTriple> MagnetometerTriple(Group group) {
    for (const XyzTriple& t : XyzTriples)
        if (GroupOf(t.x) == group &&
            ParameterCatalogue[static_cast<std::size_t>(t.x)].unit == "\u00B5T")
            return t;
    return std::nullopt;
}

}  // namespace nimbra::ui
