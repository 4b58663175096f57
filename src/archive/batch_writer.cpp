// The packed batches of the archive's entries.
#include "archive/batch_writer.h"

#include "archive/hash_words.h"

namespace nimbra {
namespace {
// A batch is written early when its bytes reach this (a capture of huge frames).
constexpr std::size_t kMaxBatchBytes = std::size_t{64} << 20;
}  // namespace

BatchWriter::BatchWriter(sql::Database& db, bool withHashWords)
    : insert_(db, "INSERT INTO batches(id, keys, bytes) VALUES(?1, ?2, ?3)") {
    // Without hash words, Flush writes no batch_hashes row.
    if (withHashWords)
        insertWords_ = std::make_unique<sql::Statement>(
            db, "INSERT INTO batch_hashes(id, words) VALUES(?1, ?2)");
}

void BatchWriter::StartAfter(std::int64_t lastBatch) {
    batch_ = lastBatch + 1;
    entries_ = 0;
    keys_.clear();
    bytes_.clear();
    words_.clear();
}

std::int64_t BatchWriter::Append(BatchEntry& entry, std::int64_t hash, std::string_view bytes) {
    if (entry.type == BatchEntry::Type::Reception) {
        // Only a reception carries bytes; its offset is its start in the pending buffer, which
        // PendingBytes reads until the flush. Other entries add just a key and a hash word.
        entry.offset = static_cast<std::uint32_t>(bytes_.size());
        entry.length = static_cast<std::uint32_t>(bytes.size());
        bytes_.append(bytes);
    }
    entry.AppendTo(keys_);
    AppendHashWord(words_, HashWord(hash));
    // The id comes from the current batch and position, taken before a Flush moves on to the next
    // batch.
    const std::int64_t id = batch_ * kEntriesPerBatch + entries_;
    if (++entries_ == kEntriesPerBatch || bytes_.size() >= kMaxBatchBytes) Flush();
    return id;
}

void BatchWriter::Flush() {
    if (entries_ == 0) return;
    insert_.Bind(1, batch_).BindBlob(2, keys_).BindBlob(3, bytes_);
    insert_.Step();
    insert_.Reset();
    if (insertWords_) {
        insertWords_->Bind(1, batch_).BindBlob(2, words_);
        insertWords_->Step();
        insertWords_->Reset();
    }
    // Clears the buffers and moves to the next batch id, so the next Append starts a new row.
    StartAfter(batch_);
}

}  // namespace nimbra
