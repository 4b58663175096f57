// The archive's checkpoints on a thread of their own.
#include "archive/wal_checkpointer.h"

#include <algorithm>

namespace nimbra {

WalCheckpointer::WalCheckpointer(sql::Database& writer, const std::string& path, int pagesLimit)
    : writer_(writer),
      path_(path),
      pagesLimit_(pagesLimit),
      pagesBetween_(std::min(kPagesBetween, std::max(1, pagesLimit / 2))) {
    thread_ = std::thread([this] { Run(); });
    sqlite3_wal_hook(writer_.handle(), &WalCheckpointer::OnCommit, this);
}

WalCheckpointer::~WalCheckpointer() {
    sqlite3_wal_hook(writer_.handle(), nullptr, nullptr);
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

int WalCheckpointer::OnCommit(void* self, sqlite3*, const char*, int pagesInLog) {
    auto* c = static_cast<WalCheckpointer*>(self);
    if (pagesInLog < c->pagesBetween_) return SQLITE_OK;
    std::unique_lock lock(c->mutex_);
    if (c->unable_) return SQLITE_OK;
    c->pending_ = true;
    c->wake_.notify_one();
    if (pagesInLog >= c->pagesLimit_) {
        // A checkpoint under way may have started before this commit: the next one copies it.
        const std::uint64_t wanted = c->started_ + 1;
        c->copied_.wait(lock, [c, wanted] { return c->finished_ >= wanted || c->unable_; });
    }
    return SQLITE_OK;
}

void WalCheckpointer::Run() {
    // The connection is opened here, beside the writer rather than before it starts.
    try {
        db_ = std::make_unique<sql::Database>(path_, SQLITE_OPEN_READWRITE);
        // NORMAL: the log is synced before it is copied and the file after, as on the writer.
        db_->Exec("PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0;");
    } catch (const sql::SqliteError&) {
        std::lock_guard lock(mutex_);
        unable_ = true;
        copied_.notify_all();
        return;
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stop_; });
        if (stop_) return;
        pending_ = false;
        const std::uint64_t number = ++started_;
        lock.unlock();
        // Passive: copies what no reader still needs and never waits for a lock. A failure (a
        // full disk, say) leaves the frames safe in the log for a later checkpoint.
        sqlite3_wal_checkpoint_v2(db_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                  nullptr);
        lock.lock();
        finished_ = number;
        copied_.notify_all();
    }
}

}  // namespace nimbra
