// The station archive: every frame received, across runs, stations and passes, kept once per
// reception (see duplicate_rule.h) with its copies' best reception time and every copy's
// source.
// An SQLite file in WAL mode holding the frames in packed batches; a load adds its frames inside
// large transactions, and the receptions' index lives in memory (archive_index.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "archive/archive_index.h"
#include "archive/hash_words.h"
#include "readers/received_frame.h"

namespace nimbra {

namespace sql {
class Database;
class Statement;
class Transaction;
}  // namespace sql
class BatchWriter;
class WalCheckpointer;

// $XDG_DATA_HOME/nimbra/archive.sqlite (~/.local/share/nimbra/archive.sqlite when unset).
std::string DefaultArchivePath();

// Empty: a frame of no bytes, which no load counts either, is not kept.
enum class AddOutcome { New, Known, Empty, Failed };

// The frames added so far, by outcome.
struct AddCounts {
    std::int64_t newFrames = 0, knownFrames = 0;
    // Counts one outcome; false for a failure.
    bool Count(AddOutcome outcome) {
        if (outcome == AddOutcome::New) ++newFrames;
        if (outcome == AddOutcome::Known) ++knownFrames;
        return outcome != AddOutcome::Failed;
    }
    AddCounts operator-(const AddCounts& o) const {
        return {newFrames - o.newFrames, knownFrames - o.knownFrames};
    }
};

// A frame as the archive holds it.
struct StoredFrame {
    std::int64_t id = 0;  // increases in the order stored
    std::string bytes;
    std::optional<std::int64_t> timeMs;
    TimeSource timeSource = TimeSource::None;
    FrameKind kind = FrameKind::Other;
};

// Which frames a load from the archive takes: reception times from..to inclusive (ms, UTC;
// either end may be left out) and the sources to include (all when empty). Frames without a
// reception time belong to a range only when it has neither end.
struct ArchiveRange {
    std::optional<std::int64_t> fromMs, toMs;
    std::vector<std::string> sources;
    // When not empty, only frames within one of these spans (first..last ms, inclusive) as
    // well: several passes loaded together.
    std::vector<std::pair<std::int64_t, std::int64_t>> spans = {};
};

// The first and last reception time of a range's frames (none when no frame has one).
struct TimeSpan {
    std::optional<std::int64_t> firstMs, lastMs;
};

struct SourceCount {
    std::string source;
    std::int64_t frames = 0;  // receptions with at least one copy from this source
    std::int64_t copies = 0;
};

// Counts one copy from `source` into `sources`, where each source stands once with its copies.
void CountCopy(std::vector<SourceCount>& sources, const std::string& source);
// Sorts sources by name, as the archive lists them.
void SortByName(std::vector<SourceCount>& sources);

// Entries found damaged (a stored frame whose bytes no longer give its hash, a key that breaks
// the batch's layout): never decoded, and told with the reception times they cover.
struct Damage {
    std::int64_t entries = 0;
    std::optional<std::int64_t> firstMs, lastMs;  // of those with a reception time
    void Note(std::optional<std::int64_t> timeMs);
    bool Any() const { return entries > 0; }
    // "3 damaged entries of the archive were skipped (received 2026-12-12 21:04:05 to
    // 2026-12-12 21:09:10)".
    std::string Text() const;
};

// What a check of the whole archive found (nimbra-cli --check).
struct CheckReport {
    std::vector<std::string> sqlite;  // SQLite's own check: "ok", or what it found
    std::int64_t entries = 0;         // receptions read and checked against their hashes
    Damage damage;                    // entries found damaged, by the layout or the hash
    std::string unreadable;           // why the frames could not be read at all, if so
    bool Sound() const {
        return sqlite.size() == 1 && sqlite[0] == "ok" && !damage.Any() && unreadable.empty();
    }
};

struct ArchiveInfo {
    std::int64_t framesByKind[4] = {};  // indexed by FrameKind
    std::optional<std::int64_t> firstMs, lastMs;
    std::vector<SourceCount> sources;  // by name
    Damage damage;                     // entries skipped
};

// The receptions of a range that have a time, with the sources of their copies: reception i
// has copies copyStart[i] .. copyStart[i + 1] - 1 in copySources, each naming sources[k].
struct TimedReceptions {
    struct Reception {
        std::int64_t timeMs;
        FrameKind kind;
        std::uint32_t copyStart;
    };
    std::vector<Reception> receptions;  // in the order stored
    std::vector<std::uint32_t> copySources;
    std::vector<std::string> sources;  // by source number
    std::uint32_t CopyEnd(std::size_t i) const {
        return i + 1 < receptions.size() ? receptions[i + 1].copyStart
                                         : static_cast<std::uint32_t>(copySources.size());
    }
};

class Archive {
  public:
    // Opens the archive at `path`, creating it (and its folder, see
    // createFolder) when missing. No value, and a
    // message for the operator in `error`, when the file is not an archive, is damaged, or
    // cannot be opened; such a file is left as it is. A file that cannot be written to (or
    // lies in a folder or on a mount that cannot be) opens read-only: ranges load, Add()
    // fails. Locks held by another program (one creating the same archive, say) are waited
    // for up to kBusyMs.
    struct Options {
        bool readOnly = false;  // only to read ranges (also the case for a read-only file)
        // A missing folder of a new archive is created (the default archive's); otherwise
        // the archive is not opened.
        bool createFolder = true;
        std::int64_t maxBytes =
            0;  // caps the file's size (0: none); reaching it acts as a full disk
        // SQLite's page cache: enough for a batch being added (its pages go to the log at each
        // commit and are then used again). More only takes fresh memory, which a load beside
        // the archive pays for too.
        std::int64_t cacheKiB = 2048;
        // The write-ahead log stays under this size while frames are added: they are committed
        // at least every quarter of it, a commit that leaves the log at half of it waits for
        // the log to be copied into the file (the next commit then starts it afresh), and the
        // log's file is cut back to this size when it starts afresh.
        std::int64_t logLimitBytes = std::int64_t{64} << 20;
    };
    static std::unique_ptr<Archive> Open(const std::string& path, std::string& error,
                                         const Options& options);
    static std::unique_ptr<Archive> Open(const std::string& path, std::string& error) {
        return Open(path, error, Options{});
    }
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    const std::string& Path() const { return path_; }
    bool ReadOnly() const { return readOnly_; }

    // Adds one copy of a frame received from `source` (a capture file's path, a live server's
    // address). Frames are committed in large batches: call Commit() at the end of a load, or
    // now and then in a live session. After a failure (a full disk, say) the open batch is
    // rolled back, Error() says why and every later Add() fails at once.
    AddOutcome Add(const ReceivedFrame& frame, const std::string& source) {
        return Add(frame, source, FrameHash(frame.bytes));
    }
    // The same with the frame's FrameHash() already known.
    AddOutcome Add(const ReceivedFrame& frame, const std::string& source, std::int64_t hash);
    bool Commit();
    // A capture's import into the archive, between its first and last frame: the mark is kept
    // with the frames, so an import cut off (a process killed, a full disk) leaves it behind.
    // BeginImport() says whether an earlier import of the same source was cut off: this one
    // then completes it. EndImport() takes the mark away with the last frames. false from
    // BeginImport() also when the archive failed.
    bool BeginImport(const std::string& source);
    void EndImport(const std::string& source);
    // Copies the write-ahead log into the file and empties it, unless another connection
    // stays busy with it for more than a second (the end of a live session: nothing is left in the
    // log while the archive stays open). Commits first.
    void CopyLog();
    const std::string& Error() const { return error_; }
    // The frames this object has added and committed, by outcome: what a batch rolled back
    // held is not among them.
    const AddCounts& Committed() const { return committed_; }
    // About `frames` more frames are on their way: the index makes room for them at once
    // rather than growing step by step. Only a hint.
    void ExpectFrames(std::size_t frames);
    // The frames about to be added, by their FrameHash(): the index then holds only the
    // receptions with these hashes and their copies, read from the stored batches that hold
    // them, rather than every stored reception. A pass loaded into a large archive so reads
    // 4 bytes per stored frame. A frame added with another hash makes the index whole again,
    // and so does any query. Call before the first Add(); does nothing after it.
    void IndexOnly(const std::vector<std::int64_t>& hashes);
    // About how many entries the archive holds (at most this many), without reading them.
    std::int64_t StoredEntries();
    // Names (by its FrameHash()) a frame that will be added a few frames later: the memory its
    // look-up needs is fetched while the frames before it are added. Only a hint; many frames
    // in a row gain.
    void LookAhead(std::int64_t hash) const { index_.Prefetch(hash); }

    // The frames of a range: by reception time, then those without one, in the order stored.
    // Every frame's bytes are checked against its stored hash first: a damaged one is skipped.
    // Returns false (and sets Error()) when the archive could not be read, or when damaged
    // entries were skipped (Error() says how many and the times they cover; the others were
    // all given).
    bool ForEachFrame(const ArchiveRange& range,
                      const std::function<void(const StoredFrame&)>& each);
    // The first and last reception time in a range, read from the time index: no frame is read.
    std::optional<TimeSpan> SpanOf(const ArchiveRange& range);
    std::optional<ArchiveInfo> Info();
    // The receptions of a range with a time (for passes); no value when the archive could not
    // be read.
    std::optional<TimedReceptions> Timed(const ArchiveRange& range);
    // SQLite's check of the file, then every stored entry's layout and every frame's hash.
    CheckReport Check();
    // Every source of a stored frame with its number of copies, by name.
    std::vector<SourceCount> SourcesOf(std::int64_t frameId);

    // Frames added since the last commit are made durable every this many frames.
    static constexpr std::int64_t kBatchFrames = 32'768;

    // How long a lock held by another connection is waited for.
    static constexpr int kBusyMs = 10'000;

  private:
    Archive() = default;
    // Write: read and write (created when missing); Read: read only; Immutable: read only,
    // as a file nobody changes (in a folder or on a mount where nothing can be written).
    enum class Access { Write, Read, Immutable };
    // Opens the connection and, for writing, brings the tables up to date. Throws.
    void Connect(Access access, const Options& options);
    void Begin();
    // Brings the in-memory index up to the file: the first time, and after another connection
    // has committed.
    void Refresh();
    void ApplyAllEntries();
    void ApplyWantedEntries();  // those IndexOnly() asked for
    void IndexWhole();          // after IndexOnly(): every reception from now on
    std::int64_t SourceId(const std::string& source);
    // The stored bytes of a reception (from the pending batch or the file), valid until the
    // next call.
    std::string_view BytesOf(const ArchiveIndex::Reception& r);
    bool Fail(const std::exception& e);
    void Forget();  // after a roll back: the index is rebuilt from the file when next needed

    std::string path_;
    bool readOnly_ = false;
    bool alone_ = false;  // no other connection had the file open when it was opened
    std::string error_;
    bool failed_ = false;
    std::unique_ptr<sql::Database> db_;
    std::unique_ptr<WalCheckpointer> checkpointer_;  // goes before db_, which copies the rest
    std::unique_ptr<sql::Transaction> batch_;
    std::int64_t inBatch_ = 0;
    std::int64_t inBatchBytes_ = 0;  // about what the open batch writes
    std::int64_t commitBytes_ = 0;   // a batch is committed at this much
    AddCounts pending_, committed_;  // the open batch's frames, and those committed
    std::unique_ptr<BatchWriter> writer_;
    std::unique_ptr<sql::Statement> findSource_, insertSource_;
    std::unordered_map<std::string, std::int64_t> sourceIds_;
    std::vector<std::string> sourceNames_;  // by id ("" where none)

    ArchiveIndex index_;
    std::unique_ptr<HashWordSet> wanted_;  // set: the index holds only these
    bool indexed_ = false;
    std::int64_t lastBatch_ = 0;  // the newest batch the index holds
    Damage damage_;               // entries the index left out as damaged
    Damage readDamage_;           // those the last ForEachFrame() skipped
    std::int64_t dataVersion_ = 0;
    std::size_t expected_ = 0;      // frames announced before the index was built
    std::int64_t bytesBatch_ = -1;  // the stored batch whose bytes batchBytes_ holds
    std::string batchBytes_;
};

}  // namespace nimbra
