// Writes the archive's entries in packed batches: one row of the batches table holds up to
// kEntriesPerBatch entries (their keys blob) and the bytes of the receptions among them, so
// adding a frame costs an append to two buffers, not a row and its index entries.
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
    explicit BatchWriter(sql::Database& db);

    // The next batch gets the id after `lastBatch`; anything pending is dropped (after a roll
    // back, say).
    void StartAfter(std::int64_t lastBatch);
    // Appends an entry (with the frame's bytes for a reception, whose offset and length are
    // set here) and returns its frame id; its batch is id / kEntriesPerBatch. Writes the
    // batch when it is full.
    std::int64_t Append(BatchEntry& entry, std::string_view bytes = {});
    // Writes the pending entries as one batch row (nothing when none are pending).
    void Flush();

    std::int64_t PendingBatch() const { return batch_; }
    // Bytes of a reception still pending (the batch not written yet).
    std::string_view PendingBytes(std::uint32_t offset, std::uint32_t length) const {
        return std::string_view(bytes_).substr(offset, length);
    }

  private:
    sql::Statement insert_;
    std::int64_t batch_ = 1;
    std::int64_t entries_ = 0;
    std::string keys_, bytes_;
};

}  // namespace nimbra
