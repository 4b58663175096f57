// Copies the archive's write-ahead log into the database file on a thread and connection of
// its own, so that the thread adding frames never waits for the disk to sync.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "archive/sqlite.h"

namespace nimbra {

class WalCheckpointer {
  public:
    // Watches `writer` (an archive in WAL mode, open for writing): once a commit leaves
    // kPagesBetween pages or more in the log (half `pagesLimit` when that is less), they are
    // copied on the checkpointer's thread.
    // It takes the place of SQLite's automatic checkpoints on `writer`. While the writer goes
    // on, the log cannot start again from its beginning and grows; a commit that leaves it at
    // `pagesLimit` pages or more waits for a copy of everything, so that the writer's next
    // transaction starts the log afresh.
    WalCheckpointer(sql::Database& writer, const std::string& path, int pagesLimit);
    // Lets a checkpoint under way end. What is left in the log is copied when the writer's
    // connection closes.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    static constexpr int kPagesBetween = 128;  // 8 MiB of 64 KiB pages

  private:
    static int OnCommit(void* self, sqlite3* db, const char* name, int pagesInLog);
    void Run();

    sql::Database& writer_;
    const std::string path_;
    std::unique_ptr<sql::Database> db_;  // opened on the checkpointer's thread
    std::mutex mutex_;
    std::condition_variable wake_, copied_;
    int pagesLimit_;
    int pagesBetween_;  // kPagesBetween, or half the limit when that is less
    bool pending_ = false, stop_ = false;
    bool unable_ = false;  // its connection could not be opened: the writer's close copies all
    std::uint64_t started_ = 0, finished_ = 0;  // checkpoints, counted
    std::thread thread_;
};

}  // namespace nimbra
