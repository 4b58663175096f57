// nimbra-cli --explain: the bytes behind every value of the beacon and WOD records at one
// record position.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "explain/kept_frames.h"
#include "telemetry/decoder_state.h"

namespace nimbra::cli {

// Watches a load and keeps only the frames of record `record` (with a beacon's reception time),
// so a load of any size costs two frames.
class RecordFrames final : public FrameObserver {
  public:
    RecordFrames(const DecoderState& state, std::int64_t record)
        : state_(state), record_(record), kept_(record) {}

    void Frame(FrameKind kind, std::int64_t number, std::span<const std::uint8_t> bytes) override;

    std::int64_t Record() const { return record_; }
    std::span<const std::uint8_t> Find(FrameKind kind) const { return kept_.Find(kind, record_); }
    const std::string& BeaconTime() const { return beaconTime_; }
    TimeSource BeaconTimeSource() const { return beaconTimeSource_; }

  private:
    const DecoderState& state_;
    std::int64_t record_;
    KeptFrames kept_;
    std::string beaconTime_;
    TimeSource beaconTimeSource_ = TimeSource::None;
};

// Writes the frame of each group's record in hex, where its time came from, and one line per
// field: its bytes, raw integer, conversion and value. A group without that record gets a note;
// false (and a message on `err`) when neither group has it.
bool WriteExplanation(const DecoderState& state, const RecordFrames& frames, std::ostream& out,
                      std::ostream& err);

}  // namespace nimbra::cli
