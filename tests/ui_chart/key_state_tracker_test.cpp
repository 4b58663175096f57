// The key-state tracker's rule: a key counts when it is down now and went down since the
// previous query of that key.
#include "ui/chart/key_state_tracker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace nimbra::ui {
namespace {

// Steps of a scenario: an input event, or a query with the answer it must give.
enum class Step {
    ShiftDown,
    ShiftUp,
    // The press carries Qt's auto-repeat flag; the "auto-repeat is no new press" case expects it
    // not to re-arm Shift after a query has taken the first press.
    ShiftRepeat,
    RightDown,
    RightUp,
    // No Shift key event is sent here: the tracker has to read Shift from the mouse events'
    // modifiers alone.
    LeftClickWithShift,  // Shift pressed while another program had the focus
    LeftClickPlain,
    // Goes to the application object, not the target widget. The "leaving the program forgets held
    // keys" case expects a Shift held before it to give no press afterwards.
    Deactivate,
    // The Ask steps send nothing: the test loop turns each one into a TakeNewPress call and checks
    // the answer.
    AskShiftYes,
    AskShiftNo,
    AskRightYes,
    AskRightNo,
};

// Delivers one input step synchronously with sendEvent, so the tracker has seen it before the next
// step is checked. Ask steps reach the default branch and send nothing.
void Send(QWidget& target, Step step) {
    const QPointF at(5, 5);
    auto key = [&](QEvent::Type type, bool repeat) {
        // Every key event is Shift with no modifiers and no text, so the repeat flag is the only
        // difference between ShiftDown and ShiftRepeat.
        QKeyEvent e(type, Qt::Key_Shift, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(&target, &e);
    };
    auto mouse = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
                     Qt::KeyboardModifiers mods) {
        // The held-buttons mask is the set still down after the event: the button itself on a
        // press, NoButton after a release.
        QMouseEvent e(type, at, at, button, held, mods);
        QApplication::sendEvent(&target, &e);
    };
    switch (step) {
        case Step::ShiftDown:
            key(QEvent::KeyPress, false);
            break;
        case Step::ShiftUp:
            key(QEvent::KeyRelease, false);
            break;
        case Step::ShiftRepeat:
            key(QEvent::KeyPress, true);
            break;
        case Step::RightDown:
            mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
            break;
        case Step::RightUp:
            mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
            break;
        // A second such click with no plain click in between gives no new press. A LeftClickPlain
        // in between counts as Shift going up, so the next Shift click is a fresh press.
        case Step::LeftClickWithShift:
            mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
            mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
            break;
        case Step::LeftClickPlain:
            mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            break;
        // The braces give the local event its own scope inside the switch.
        case Step::Deactivate: {
            QApplicationStateChangeEvent e(Qt::ApplicationInactive);
            QApplication::sendEvent(qApp, &e);
            break;
        }
        default:
            break;
    }
}

// Each case gets a fresh tracker and widget, so no mark carries over from one case to the next.
TEST(KeyStateTracker, CountsOnlyKeysDownNowAndNewlyPressed) {
    using S = Step;
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"press then ask twice", {S::ShiftDown, S::AskShiftYes, S::AskShiftNo}},
        {"pressed and released before the query", {S::ShiftDown, S::ShiftUp, S::AskShiftNo}},
        {"released after the query, pressed again",
         {S::ShiftDown, S::AskShiftYes, S::ShiftUp, S::ShiftDown, S::AskShiftYes}},
        {"auto-repeat is no new press",
         {S::ShiftDown, S::AskShiftYes, S::ShiftRepeat, S::AskShiftNo}},
        {"nothing pressed", {S::AskShiftNo, S::AskRightNo}},
        {"right button", {S::RightDown, S::AskShiftNo, S::AskRightYes, S::AskRightNo}},
        {"right button released before", {S::RightDown, S::RightUp, S::AskRightNo}},
        {"Shift learned from a click",
         {S::LeftClickWithShift, S::AskShiftYes, S::LeftClickWithShift, S::AskShiftNo}},
        {"a click without Shift ends a missed release",
         {S::ShiftDown, S::AskShiftYes, S::LeftClickPlain, S::LeftClickWithShift, S::AskShiftYes}},
        {"each key keeps its own mark",
         {S::RightDown, S::ShiftDown, S::AskShiftYes, S::AskRightYes, S::AskShiftNo}},
        {"leaving the program forgets held keys", {S::ShiftDown, S::Deactivate, S::AskShiftNo}},
    };
    for (const Case& c : cases) {
        // Together with the step index traced below, a failure names both the case and the step
        // that broke.
        SCOPED_TRACE(c.name);
        KeyStateTracker tracker;
        // Install runs before any event is sent. The tracker is never given the target widget, so
        // it can only see the events through whatever Install sets up.
        tracker.Install();
        QWidget target;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            // Answers are checked in step order, because each TakeNewPress consumes that key's
            // mark. In "each key keeps its own mark", asking about Shift leaves the right button's
            // mark alone.
            switch (c.steps[i]) {
                case S::AskShiftYes:
                    EXPECT_TRUE(tracker.TakeNewPress(TrackedKey::Shift));
                    break;
                case S::AskShiftNo:
                    EXPECT_FALSE(tracker.TakeNewPress(TrackedKey::Shift));
                    break;
                case S::AskRightYes:
                    EXPECT_TRUE(tracker.TakeNewPress(TrackedKey::RightButton));
                    break;
                case S::AskRightNo:
                    EXPECT_FALSE(tracker.TakeNewPress(TrackedKey::RightButton));
                    break;
                default:
                    Send(target, c.steps[i]);
            }
        }
    }
}

}  // namespace
}  // namespace nimbra::ui
