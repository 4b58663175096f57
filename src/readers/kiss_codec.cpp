#include "readers/kiss_codec.h"

namespace nimbra::kiss {

void Unescape(std::string_view piece, std::string& out) {
    out.clear();
    const size_t n = piece.size();
    for (size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(piece[i]);
        if (c == FESC && i + 1 < n) {
            auto next = static_cast<unsigned char>(piece[i + 1]);
            if (next == TFEND || next == TFESC) {
                out.push_back(static_cast<char>(next == TFEND ? FEND : FESC));
                ++i;  // a produced byte never starts another escape
                continue;
            }
        }
        out.push_back(static_cast<char>(c));
    }
}

std::string Encode(std::string_view frame) {
    std::string out;
    out.reserve(frame.size() + frame.size() / 16 + 2);
    out.push_back(static_cast<char>(FEND));
    for (char ch : frame) {
        auto c = static_cast<unsigned char>(ch);
        if (c == FEND) {
            out.push_back(static_cast<char>(FESC));
            out.push_back(static_cast<char>(TFEND));
        } else if (c == FESC) {
            out.push_back(static_cast<char>(FESC));
            out.push_back(static_cast<char>(TFESC));
        } else {
            out.push_back(ch);
        }
    }
    out.push_back(static_cast<char>(FEND));
    return out;
}

}  // namespace nimbra::kiss
