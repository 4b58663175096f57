// KISS framing: escaping and unescaping, cutting a byte stream into frames.
#include "readers/kiss_codec.h"

namespace nimbra::kiss {

void Unescape(std::string_view piece, std::string& out) {
    out.clear();
    // Copy the runs between escapes whole; most frames have no FESC at all.
    for (std::size_t i = 0; i < piece.size();) {
        std::size_t fesc = piece.find(static_cast<char>(FESC), i);
        if (fesc == std::string_view::npos || fesc + 1 == piece.size()) {
            out.append(piece.substr(i));  // a FESC at the very end stays as it is
            break;
        }
        out.append(piece.substr(i, fesc - i));
        const auto next = static_cast<unsigned char>(piece[fesc + 1]);
        if (next == TFEND || next == TFESC) {
            out.push_back(static_cast<char>(next == TFEND ? FEND : FESC));
            i = fesc + 2;  // a produced byte never starts another escape
        } else {
            out.push_back(static_cast<char>(FESC));
            i = fesc + 1;
        }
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
