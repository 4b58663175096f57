// Whether Shift or the right mouse button is down now and has gone down since the previous
// query of that key, learned from the application's own input events (an application-wide event
// filter) instead of asking the platform.
#pragma once

#include <QObject>

#include <array>

class QEvent;

namespace nimbra::ui {

enum class TrackedKey { Shift, RightButton, Control };

class KeyStateTracker : public QObject {
    Q_OBJECT

  public:
    explicit KeyStateTracker(QObject* parent = nullptr);

    // Installs the tracker as an event filter of the whole application.
    void Install();

    // True when the key is down now and was pressed since the previous query of that key (or
    // since start); every query clears the "pressed since" mark, as a held key must not count
    // twice.
    bool TakeNewPress(TrackedKey key);
    bool IsDown(TrackedKey key) const { return state(key).down; }

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct KeyState {
        bool down = false;
        bool pressedSinceQuery = false;
    };
    KeyState& state(TrackedKey key) { return keys_[static_cast<std::size_t>(key)]; }
    const KeyState& state(TrackedKey key) const { return keys_[static_cast<std::size_t>(key)]; }
    void Set(TrackedKey key, bool down);

    std::array<KeyState, 3> keys_{};
};

}  // namespace nimbra::ui
