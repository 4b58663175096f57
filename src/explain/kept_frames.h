// The bytes of decoded frames kept per record number, so a record's value can be traced back
// to its bytes after the load.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "telemetry/frame_observer.h"

namespace nimbra {

class KeptFrames final : public FrameObserver {
  public:
    // Keeps every frame of the load.
    KeptFrames() = default;
    // Keeps only the frames numbered `only` (of each kind), for one record position.
    explicit KeptFrames(std::int64_t only) : only_(only) {}
    // Keeps every frame of one kind only (the records keep their own frames).
    explicit KeptFrames(FrameKind kind) : kind_(kind) {}

    void Frame(FrameKind kind, std::int64_t number, std::span<const std::uint8_t> bytes) override;

    // The frame numbered `number` of `kind` as last kept, or empty. A new load overwrites from
    // number 1 on, like the record tables: the caller checks the number against the load's count.
    std::span<const std::uint8_t> Find(FrameKind kind, std::int64_t number) const;

  private:
    struct Store {
        std::size_t frameSize = 0;
        std::vector<std::uint8_t> bytes;  // frame n at (n - 1) * frameSize, or at 0 with only_
        std::int64_t filled = 0;          // highest number kept
    };
    std::optional<std::int64_t> only_;
    std::optional<FrameKind> kind_;
    std::array<Store, 3> stores_;
};

}  // namespace nimbra
