// The window's sharing: File → "Share Frames…" (the station, the NORAD number and the SiDS
// targets on or off), the outbox sent in the background from the window's start (so it resumes
// by itself after a restart) with each live frame queued as it arrives, the status line's
// "shared N, waiting M, rejected R" per target, "Fetch from SatNOGS DB…" (cancellable, its
// progress on the status line) and "Export Frames…". The work is the core's (src/share/).
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "share/outbox.h"
#include "share/share_service.h"
#include "share/sids.h"
#include "ui/window/share_dialog.h"

class QAction;
class QMainWindow;
class QMenu;
class QTimer;

namespace nimbra::ui {

class LiveView;

inline const char* const kShareStationKey = "share/station";
inline const char* const kShareNoradKey = "share/norad";
inline const char* const kShareTokenFileKey = "share/tokenFile";

struct FetchChoice {
    QString norad;
    QString tokenFile;  // empty: SATNOGS_DB_TOKEN
};

class ShareMenu {
  public:
    // Adds the items to `file` before `before`; `archivePath` names the archive the outbox is
    // kept in; `showStatus` writes the status line.
    ShareMenu(QMainWindow& window, QMenu* file, QAction* before, std::string archivePath,
              std::function<void(const QString&)> showStatus);
    ~ShareMenu();

    QAction* ShareFrames() const { return share_; }
    QAction* FetchSatnogs() const { return fetch_; }
    QAction* ExportFrames() const { return export_; }

    // Replaced by tests: the dialogs. No value for Cancel.
    std::function<std::optional<ShareSettings>(const ShareSettings&)> chooseSharing;
    std::function<std::optional<FetchChoice>(const FetchChoice&)> chooseFetch;
    std::function<std::optional<QString>()> chooseExportFile;

    // Each frame of `live`'s sessions is queued for the enabled targets as it arrives.
    void FollowLive(LiveView& live);
    void RunShareDialog();
    void RunFetch();  // a second call while a fetch runs cancels it
    void RunExport();
    bool Fetching() const { return fetchThread_.joinable(); }
    void WaitForFetch();
    // "URL: shared N, waiting M, rejected R; …" for every enabled target; empty without one.
    QString StatusText();
    // Starts (again) the sending of every enabled target.
    void Restart();

  private:
    ShareSettings Current();
    void Tick();

    QMainWindow& window_;
    std::string path_;
    std::function<void(const QString&)> showStatus_;
    QAction* share_;
    QAction* fetch_;
    QAction* export_;
    std::unique_ptr<share::Outbox> outbox_;
    std::unique_ptr<share::ShareService> service_;
    std::vector<std::int64_t> enabled_;
    QTimer* timer_ = nullptr;
    QString lastStatus_;
    std::int64_t queued_ = 0, moved_ = -1;  // frames queued here; and sent, rejected, queued
                                            // when the status was last read
    std::thread fetchThread_;
    std::atomic<bool> fetchCancel_{false};
};

}  // namespace nimbra::ui
