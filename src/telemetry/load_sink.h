// Where a streamed load hands its records and its frame log as they are made, so that a load of
// any size can be written out without being held in memory.
#pragma once

#include <cstddef>
#include <string>

#include "telemetry/catalogue.h"

namespace nimbra {

struct TelemetryRecord;

class LoadSink {
  public:
    virtual ~LoadSink() = default;
    // A record just decoded, the newest of its group.
    virtual void Record(Group group, const TelemetryRecord& record) = 0;
    // The frame log written since the last call; the sink takes it and leaves `pending` empty.
    virtual void Log(std::string& pending) = 0;
};

// For a reading that keeps nothing: records and log are dropped as they come.
class DiscardingSink final : public LoadSink {
  public:
    void Record(Group, const TelemetryRecord&) override {}
    void Log(std::string& pending) override { pending.clear(); }
};

// With a sink the frame log is handed over whenever it holds this much.
inline constexpr std::size_t kLogPiece = std::size_t{1} << 20;

}  // namespace nimbra
