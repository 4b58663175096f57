// A record's time text kept inside the record: at most 19 characters, as the readers and the
// WOD decoder give it ("YYYY-MM-DD HH:MM:SS" or whatever shorter text a capture held).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace nimbra {

class RecordTime {
  public:
    static constexpr std::size_t kCapacity = 19;

    RecordTime() = default;
    RecordTime(std::string_view text) { assign(text); }  // NOLINT: reads like the text it holds

    // Keeps the first 19 characters of `text`.
    void assign(std::string_view text) {
        size_ = static_cast<std::uint8_t>(std::min(text.size(), kCapacity));
        if (size_) std::memcpy(text_, text.data(), size_);
    }
    RecordTime& operator=(std::string_view text) {
        assign(text);
        return *this;
    }
    void clear() { size_ = 0; }

    std::string_view View() const { return {text_, size_}; }
    operator std::string_view() const { return View(); }  // NOLINT: a time is read as text
    std::string Str() const { return std::string(View()); }
    const char* data() const { return text_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view substr(std::size_t pos, std::size_t n = std::string_view::npos) const {
        return View().substr(pos, n);
    }

    friend bool operator==(const RecordTime& a, const RecordTime& b) { return a.View() == b.View(); }
    friend bool operator==(const RecordTime& a, std::string_view b) { return a.View() == b; }
    friend bool operator==(const RecordTime& a, const char* b) { return a.View() == b; }
    friend bool operator==(const RecordTime& a, const std::string& b) { return a.View() == b; }
    friend std::ostream& operator<<(std::ostream& os, const RecordTime& t) { return os << t.View(); }

  private:
    char text_[kCapacity]{};
    std::uint8_t size_ = 0;
};

}  // namespace nimbra
