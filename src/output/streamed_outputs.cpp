// Records are gathered in batches per group and formatted by a second thread; at most a few
// batches wait, so a fast reader is held back rather than memory growing.
#include "output/streamed_outputs.h"

#include <system_error>
#include <utility>

#include "telemetry/record_table.h"

namespace nimbra {
namespace {

// A batch is handed on at 2048 records. With 4 batches waiting, Record blocks in Hand until the
// formatter takes one. Pieces reach the file at about a megabyte.
constexpr std::size_t kBatchRecords = 2048;
constexpr std::size_t kMaxWaiting = 4;
constexpr std::size_t kPiece = std::size_t{1} << 20;

struct GroupRange {
    int first, count;
};
GroupRange RangeOf(Group g) {
    return g == Group::Beacon
               ? GroupRange{kFirstBeaconParameter, kLastBeaconParameter - kFirstBeaconParameter + 1}
               : GroupRange{kFirstWodParameter, kLastWodParameter - kFirstWodParameter + 1};
}

}  // namespace

StreamedOutputs::StreamedOutputs(const std::string& currentFile, bool csv,
                                 const std::string& logPath, char decimalSeparator)
    : csv_enabled_(csv), separator_(decimalSeparator), logPath_(logPath) {
    // Index 0 is WOD and index 1 is beacon, the same choice Record makes from the group.
    batches_[0].group = Group::Wod;
    batches_[1].group = Group::Beacon;
    if (csv_enabled_) {
        const std::string base = OutputBase(currentFile);
        for (Group g : {Group::Wod, Group::Beacon}) {
            CsvFile& f = FileOf(g);
            f.path = base + (g == Group::Wod ? "_wod.csv" : "_beacon.csv");
            f.file = std::make_unique<AtomicFileWriter>(f.path);
            f.piece.reserve(kPiece + 4096);
            // The header goes into the piece before any record, so it is written first.
            AppendCsvHeader(f.piece, g);
        }
        try {
            formatter_ = std::thread(&StreamedOutputs::FormatLoop, this);
        } catch (const std::system_error&) {
            // No second thread: the batches are formatted as they fill.
        }
    }
    if (!logPath_.empty()) log_ = std::make_unique<AtomicFileWriter>(logPath_);
}

StreamedOutputs::~StreamedOutputs() {
    StopFormatter();
}

void StreamedOutputs::Record(Group group, const TelemetryRecord& record) {
    if (!csv_enabled_) return;
    Batch& b = batches_[group == Group::Wod ? 0 : 1];
    const GroupRange range = RangeOf(group);
    // Times are packed into one string with end offsets: "ab" then "cde" gives times "abcde" and
    // ends {2, 5}. Record k's values start at k × count.
    b.times += record.Time;
    b.timeEnds.push_back(static_cast<std::uint32_t>(b.times.size()));
    double row[kParameterCount];
    record.Value.Row(row);
    b.values.insert(b.values.end(), row, row + range.count);
    if (b.timeEnds.size() >= kBatchRecords) Hand(b);
}

void StreamedOutputs::Hand(Batch& batch) {
    if (batch.timeEnds.empty()) return;
    Batch next;
    next.group = batch.group;
    if (!formatter_.joinable()) {
        Format(batch);
    } else {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return queue_.size() < kMaxWaiting; });
        queue_.push_back(std::move(batch));
        // A spare batch returned by the formatter replaces the one handed over, so its buffers'
        // capacity is reused. Its group is reset because it may have served the other group.
        if (!spare_.empty()) {
            next = std::move(spare_.back());
            spare_.pop_back();
            next.group = queue_.back().group;
        }
        changed_.notify_all();
    }
    next.times.clear();
    next.timeEnds.clear();
    next.values.clear();
    batch = std::move(next);
}

void StreamedOutputs::Format(const Batch& b) {
    // While the thread runs, only it calls Format, and FinishCsv touches the files only after the
    // join. So f.piece and f.file are used without the mutex.
    CsvFile& f = FileOf(b.group);
    const GroupRange range = RangeOf(b.group);
    std::size_t start = 0;
    for (std::size_t k = 0; k < b.timeEnds.size(); ++k) {
        const std::string_view time(b.times.data() + start, b.timeEnds[k] - start);
        start = b.timeEnds[k];
        AppendCsvLine(f.piece, time, b.values.data() + k * static_cast<std::size_t>(range.count),
                      range.count, separator_);
        // Only pieces above kPiece are written here; the rest stays for FinishCsv.
        if (f.piece.size() > kPiece) {
            f.file->Write(f.piece);
            f.piece.clear();
        }
    }
}

void StreamedOutputs::FormatLoop() {
    for (;;) {
        Batch b;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !queue_.empty() || stopping_; });
            // The loop returns only when the queue is empty, so stopping still formats every batch
            // queued before it.
            if (queue_.empty()) return;
            b = std::move(queue_.front());
            queue_.pop_front();
            // This frees a slot for a Hand waiting on a full queue; the formatting then runs
            // outside the lock.
            changed_.notify_all();
        }
        Format(b);
        std::lock_guard lock(mutex_);
        if (spare_.size() < kMaxWaiting) spare_.push_back(std::move(b));
    }
}

void StreamedOutputs::StopFormatter() {
    // With no thread, or one already joined by FinishCsv, the destructor does nothing here.
    if (!formatter_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    formatter_.join();
}

void StreamedOutputs::Log(std::string& pending) {
    // Without a log file the text is dropped; pending is emptied either way so the caller can
    // reuse it.
    if (log_) log_->Write(pending);
    pending.clear();
}

ExportStatus StreamedOutputs::FinishCsv() {
    // The partial batches are handed on before the stop, so the last records are formatted too.
    for (Batch& b : batches_)
        Hand(b);
    StopFormatter();  // the queue is emptied before the thread ends

    ExportStatus status;
    std::string failures;
    // A failed file does not stop the other one: whatever can be written is written.
    for (Group g : {Group::Wod, Group::Beacon}) {
        CsvFile& f = FileOf(g);
        if (!f.file) continue;
        // The remaining text is written before Commit. A group with no writer, when CSV is off, is
        // skipped, leaving the status ok with empty text.
        f.file->Write(f.piece);
        f.piece.clear();
        const FileResult result = f.file->Commit();
        if (result.ok) {
            status.written.push_back(f.path);
            status.text = WrittenText(f.path);
        } else {
            status.ok = false;
            if (!failures.empty()) failures += "; ";
            failures += NotWrittenText(f.path, result.error);
        }
    }
    if (!status.ok) status.text = failures;
    return status;
}

ExportStatus StreamedOutputs::FinishLog(std::string& rest) {
    // With no log requested, the status is ok with no text and nothing written.
    if (!log_) return {};
    log_->Write(rest);
    rest.clear();
    const FileResult result = log_->Commit();
    if (!result.ok) return {false, NotWrittenText(logPath_, result.error), {}};
    return {true, WrittenText(logPath_), {logPath_}};
}

}  // namespace nimbra
