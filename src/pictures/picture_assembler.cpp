// Placing chunks into pictures and keeping their files.
#include "pictures/picture_assembler.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "io/file_io.h"

namespace nimbra {
namespace {

std::string KeyOf(int number, std::string_view data) {
    std::string key;
    key.reserve(2 + data.size());
    key += static_cast<char>(number >> 8);
    key += static_cast<char>(number & 0xFF);
    key += data;
    return key;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) || ec;  // unsure counts as taken
}

// Seconds from `now` to the span of reception times of `p`; none when either is unknown.
std::optional<std::int64_t> Distance(const Picture& p, const std::optional<ReceptionTime>& now) {
    if (!now || !p.time) return std::nullopt;
    const std::int64_t first = p.time->seconds;
    const std::int64_t last = std::max(first, p.lastSeconds.value_or(first));
    if (now->seconds < first) return first - now->seconds;
    if (now->seconds > last) return now->seconds - last;
    return 0;
}

}  // namespace

void PictureAssembler::SetFolder(std::string folder) {
    folder_ = std::move(folder);
}

std::string PictureAssembler::PathOf(const Picture& picture) const {
    if (picture.fileName.empty()) return {};
    return (std::filesystem::path(folder_) / picture.fileName).string();
}

Picture& PictureAssembler::At(int picture) {
    return pictures_[static_cast<std::size_t>(picture)];
}

void PictureAssembler::StartPicture(std::string_view time) {
    Picture picture;
    picture.time = ParseReceptionTime(time);
    pictures_.push_back(std::move(picture));
    MakeCurrent(static_cast<int>(pictures_.size()) - 1);
}

void PictureAssembler::MakeCurrent(int picture) {
    if (picture == current_) return;
    // The picture left behind is written now, so a long session never holds many unwritten.
    if (current_ >= 0 && !At(current_).written) Write(At(current_));
    current_ = picture;
}

void PictureAssembler::Place(int picture, int number, std::string_view data,
                             std::string_view time) {
    Picture& p = At(picture);
    std::string& slot = p.chunks[number];
    if (!slot.empty()) {
        auto& list = holders_[KeyOf(number, slot)];
        list.erase(std::remove(list.begin(), list.end(), picture), list.end());
        if (list.empty()) holders_.erase(KeyOf(number, slot));
    }
    slot.assign(data);
    holders_[KeyOf(number, data)].push_back(picture);
    if (const auto t = ParseReceptionTime(time))
        p.lastSeconds = std::max(t->seconds, p.lastSeconds.value_or(t->seconds));
    p.written = false;
    pending_.clear();
    ++revision_;
}

int PictureAssembler::CopyHolder(const std::vector<int>& holders,
                                 const std::optional<ReceptionTime>& now) const {
    // The latest few are enough: copies come within a pass, and a hostile stream of alike
    // chunks must not make this slow.
    constexpr std::size_t kLookBack = 64;
    int best = -1;
    std::int64_t bestDistance = kCopySeconds + 1;
    const std::size_t first = holders.size() > kLookBack ? holders.size() - kLookBack : 0;
    for (std::size_t i = holders.size(); i-- > first;) {
        const int k = holders[i];
        const auto d = Distance(pictures_[static_cast<std::size_t>(k)], now);
        if (!d) {
            // Without times, the current picture or else the latest holder.
            if (k == current_) return k;
            if (best < 0 && bestDistance > kCopySeconds) best = k;
            continue;
        }
        if (*d < bestDistance || (*d == bestDistance && k == current_)) {
            best = k;
            bestDistance = *d;
        }
    }
    return best;
}

int PictureAssembler::TargetFor(const std::optional<ReceptionTime>& now) const {
    // Without times: the picture of the copies just received, else the current one.
    if (!now || !pictures_[static_cast<std::size_t>(current_)].time)
        return pending_.empty() ? current_ : pendingHolder_;
    // With times: the picture received nearest in time (another station's pass loaded after
    // the first goes back to its pictures), the current one when alike.
    constexpr std::size_t kLookBack = 64;
    int best = current_;
    std::int64_t bestDistance = *Distance(pictures_[static_cast<std::size_t>(current_)], now);
    const std::size_t first = pictures_.size() > kLookBack ? pictures_.size() - kLookBack : 0;
    for (std::size_t i = first; i < pictures_.size() && bestDistance > 0; ++i) {
        const auto d = Distance(pictures_[i], now);
        if (d && *d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = *d;
        }
    }
    return best;
}

void PictureAssembler::AddChunk(int number, std::string_view data, std::string_view time) {
    if (!enabled_) return;
    data = data.substr(0, Picture::kChunkSize);
    if (number < 0 || number > Picture::kLastChunk) {
        if (current_ < 0) {
            ++stray_;
        } else {
            ++At(current_).outOfRange;
        }
        ++revision_;
        return;
    }
    const auto now = ParseReceptionTime(time);

    // A copy (a repeat, another station's, a resend) changes no picture. Pictures may share
    // whole chunks (one camera, one header), so a run of copies is held back: the first new
    // chunk after it tells which picture it was for.
    if (const auto held = holders_.find(KeyOf(number, data)); held != holders_.end()) {
        if (const int holder = CopyHolder(held->second, now); holder >= 0) {
            ++At(holder).copies;
            if (pending_.empty()) pendingHolder_ = holder;
            pending_.push_back({number, std::string(data), std::string(time)});
            return;
        }
    }

    if (current_ < 0) {
        StartPicture(time);
    } else if (number == 0) {
        const Picture& p = At(current_);
        const bool loneStart = p.chunks.size() == 1 && p.chunks.count(0) == 1;
        const bool soon = !p.time || !now || now->seconds - p.time->seconds <= kLoneStartSeconds;
        if (!(loneStart && soon)) StartPicture(time);
    } else {
        const int target = TargetFor(now);
        if (At(target).chunks.count(number)) {
            // A number the picture holds with other bytes: a new picture, whose chunk 0 was
            // lost or came among the copies alike an earlier picture's chunks.
            // The copies from the last chunk 0 on, numbered below this chunk, are the new
            // picture's own; those before (a chunk of the earlier picture sent again) stay
            // out, and so do their times: the picture is dated by the first chunk it holds.
            std::vector<Held> seed = std::move(pending_);
            const auto start = std::find_if(seed.rbegin(), seed.rend(),
                                            [](const Held& h) { return h.number == 0; });
            if (start != seed.rend()) seed.erase(seed.begin(), std::prev(start.base()));
            std::erase_if(seed, [number](const Held& h) { return h.number >= number; });
            StartPicture(seed.empty() ? time : std::string_view(seed.front().time));
            for (const Held& h : seed)
                Place(current_, h.number, h.data, h.time);
        } else {
            MakeCurrent(target);
        }
    }
    Place(current_, number, data, time);
}

std::string PictureAssembler::FreeName(const Picture& picture) {
    auto take = [&](const std::string& name) {
        if (namesTaken_.count(name) || Exists((std::filesystem::path(folder_) / name).string()))
            return false;
        namesTaken_.insert(name);
        return true;
    };
    if (picture.time) {
        const std::string base = "nimbra_" + FileNameTime(*picture.time);
        if (take(base + ".jpg")) return base + ".jpg";
        for (int n = 2;; ++n)
            if (take(base + "_" + std::to_string(n) + ".jpg"))
                return base + "_" + std::to_string(n) + ".jpg";
    }
    for (;;)
        if (const std::string name = "nimbra_unknown_" + std::to_string(++unknownNumber_) + ".jpg";
            take(name))
            return name;
}

bool PictureAssembler::Write(Picture& picture) {
    if (folder_.empty() || picture.chunks.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) {
        ++failedWrites_;
        if (writeError_.empty()) writeError_ = folder_ + ": " + ec.message();
        return false;
    }
    if (picture.fileName.empty()) picture.fileName = FreeName(picture);
    const FileResult result = WriteFileAtomically(PathOf(picture), picture.Bytes());
    if (!result.ok) {
        ++failedWrites_;
        if (writeError_.empty()) writeError_ = PathOf(picture) + ": " + result.error;
        return false;
    }
    picture.written = true;
    return true;
}

bool PictureAssembler::Flush() {
    bool ok = true;
    for (Picture& p : pictures_) {
        if (p.written) continue;
        const int failed = failedWrites_;
        ok = Write(p) && ok;
        // A folder that cannot be made fails every picture alike: try again next time.
        if (failedWrites_ > failed && p.fileName.empty()) break;
    }
    return ok;
}

}  // namespace nimbra
