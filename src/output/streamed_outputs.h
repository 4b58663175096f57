// The CSV files and the frame log of a streamed load, written while the frames are decoded:
// each output goes into its temporary file as it is made and is renamed into place at the end,
// so the bytes are those of the exports of a load held in memory, and memory stays flat.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/file_io.h"
#include "output/exports.h"
#include "telemetry/load_sink.h"

namespace nimbra {

class StreamedOutputs final : public LoadSink {
  public:
    // CSV files OutputBase(currentFile) + "_wod.csv" and "_beacon.csv" when `csv`; the log into
    // `logPath` unless it is empty.
    StreamedOutputs(const std::string& currentFile, bool csv, const std::string& logPath,
                    char decimalSeparator);
    ~StreamedOutputs() override;
    StreamedOutputs(const StreamedOutputs&) = delete;
    StreamedOutputs& operator=(const StreamedOutputs&) = delete;

    void Record(Group group, const TelemetryRecord& record) override;
    void Log(std::string& pending) override;

    // Completes the CSV files and puts them in place, the WOD file first, as WriteCsvFiles does.
    ExportStatus FinishCsv();
    // Writes `rest` (the log not handed over yet) and puts the log in place.
    ExportStatus FinishLog(std::string& rest);

  private:
    // Records of one group waiting to be formatted: times end to end, the group's values.
    struct Batch {
        Group group = Group::Beacon;
        std::string times;
        std::vector<std::uint32_t> timeEnds;
        std::vector<double> values;
    };
    struct CsvFile {
        std::string path;
        std::unique_ptr<AtomicFileWriter> file;
        std::string piece;  // formatted text not written yet
    };

    void Hand(Batch& batch);  // to the formatter (or formats it here without one)
    void Format(const Batch& batch);
    void FormatLoop();
    void StopFormatter();
    CsvFile& FileOf(Group g) { return csv_[g == Group::Wod ? 0 : 1]; }

    bool csv_enabled_;
    char separator_;
    std::array<CsvFile, 2> csv_;  // WOD, beacon
    std::array<Batch, 2> batches_;
    std::string logPath_;
    std::unique_ptr<AtomicFileWriter> log_;

    // The formatter: the CSV text is made on the second core while the frames are decoded.
    std::thread formatter_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> queue_;
    std::vector<Batch> spare_;  // emptied batches, reused
    bool stopping_ = false;
};

}  // namespace nimbra
