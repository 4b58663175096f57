// Hex text that is not hex: lines of a text capture (a SatNOGS line, a gr-satellites hex line)
// whose frame is spelled with characters that are no hex digits. The readers' reading still
// turns them into bytes (as zeros); a load counts them per file and says where they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra {

struct NotHexLine {
    std::int64_t line = 0;    // from 1
    std::int64_t column = 0;  // of the first bad character, from 1; 0: the line holds no hex
    char character = 0;       // that character
};

// The lines of one file, the first few kept with their place.
struct NotHexLines {
    static constexpr std::size_t kKept = 10;

    std::int64_t count = 0;
    std::vector<NotHexLine> first;  // the first kKept, in file order

    void Add(const NotHexLine& line) {
        ++count;
        if (first.size() < kKept) first.push_back(line);
    }
};

// The character as the summaries print it: "G" in quotes when it is printable ASCII, else its
// byte as 0x1B, so that no control byte from a capture reaches a terminal.
std::string CharacterText(char c);

// "line 3, column 37: "G"" or "line 9: no hex".
std::string NotHexLineText(const NotHexLine& line);

// "pass.csv: 2 lines of hex that is not hex (line 3, column 37: "G"; line 9: no hex)", with
// "; …" when more lines were found than kept.
std::string NotHexSummary(std::string_view file, const NotHexLines& lines);

}  // namespace nimbra
