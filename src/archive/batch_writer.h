// Writes the archive's entries in packed batches: one row of the batches table holds up to
// kEntriesPerBatch entries (their keys blob) and the bytes of the receptions among them, and a
// row of batch_hashes the entries' hash words (see hash_words.h); adding a frame costs appends
// to a few buffers, not a row and its index entries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "archive/archive_index.h"
#include "archive/sqlite.h"

namespace nimbra {

class BatchWriter {
  public:
    // `withHashWords`: false only for an archive of a version before the hash words.
    explicit BatchWriter(sql::Database& db, bool withHashWords = true);

    // The next batch gets the id after `lastBatch`; anything pending is dropped (after a roll
    // back, say).
    void StartAfter(std::int64_t lastBatch);
    // Appends an entry (with the frame's bytes for a reception, whose offset and length are
    // set here) and returns its frame id; its batch is id / kEntriesPerBatch. `hash` is the
    // FrameHash() of the entry's frame (for a copy, of the reception it copies). Writes the
    // batch when it is full.
    std::int64_t Append(BatchEntry& entry, std::int64_t hash, std::string_view bytes = {});
    // Writes the pending entries as one batch row (nothing when none are pending).
    void Flush();

    std::int64_t PendingBatch() const { return batch_; }
    // Bytes of a reception still pending (the batch not written yet).
    std::string_view PendingBytes(std::uint32_t offset, std::uint32_t length) const {
        return std::string_view(bytes_).substr(offset, length);
    }
    // Calls `each(entry, frameId)` for the entries of the batch not written yet, in order.
    template <typename Each>
    void ForEachPending(Each&& each) const {
        for (std::int64_t i = 0; i < entries_; ++i)
            each(BatchEntry::Read(keys_.data() + i * BatchEntry::kSize),
                 batch_ * kEntriesPerBatch + i);
    }

  private:
    sql::Statement insert_;
    std::unique_ptr<sql::Statement> insertWords_;  // none without hash words
    std::int64_t batch_ = 1;
    std::int64_t entries_ = 0;
    std::string keys_, bytes_, words_;
};

}  // namespace nimbra
