// Key presses reach only the focused widget, so Shift pressed while another program had the
// focus is learned from the modifiers of the next mouse event instead.
#include "ui/chart/key_state_tracker.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace nimbra::ui {

KeyStateTracker::KeyStateTracker(QObject* parent) : QObject(parent) {}

void KeyStateTracker::Install() {
    QCoreApplication::instance()->installEventFilter(this);
}

bool KeyStateTracker::TakeNewPress(TrackedKey key) {
    KeyState& k = state(key);
    const bool newlyDown = k.down && k.pressedSinceQuery;
    k.pressedSinceQuery = false;
    return newlyDown;
}

void KeyStateTracker::Set(TrackedKey key, bool down) {
    KeyState& k = state(key);
    if (down && !k.down) k.pressedSinceQuery = true;
    k.down = down;
}

bool KeyStateTracker::eventFilter(QObject* watched, QEvent* event) {
    // One event passes the filter once per receiver it propagates to; setting a state twice is
    // harmless, since only an up-to-down change marks a press.
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Shift && !key->isAutoRepeat())
                Set(TrackedKey::Shift, event->type() == QEvent::KeyPress);
            if (key->key() == Qt::Key_Control && !key->isAutoRepeat())
                Set(TrackedKey::Control, event->type() == QEvent::KeyPress);
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            Set(TrackedKey::Shift, mouse->modifiers().testFlag(Qt::ShiftModifier));
            Set(TrackedKey::Control, mouse->modifiers().testFlag(Qt::ControlModifier));
            // buttons() is the state after the event: down on a press, up on its release.
            Set(TrackedKey::RightButton, mouse->buttons().testFlag(Qt::RightButton));
            break;
        }
        case QEvent::ApplicationStateChange:
            // Releases made while another program has the focus never reach us.
            if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() !=
                Qt::ApplicationActive) {
                Set(TrackedKey::Shift, false);
                Set(TrackedKey::RightButton, false);
                Set(TrackedKey::Control, false);
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace nimbra::ui
