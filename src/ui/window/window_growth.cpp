// Places the registered controls by the client area's growth over its default size.
#include "ui/window/window_growth.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

#include "ui/window/form1.h"

namespace nimbra::ui {

// The client's size at construction is taken as its default, and Add records each control's
// geometry as it is then, so the object must be built, and every control added, before the client
// is first resized.
WindowGrowth::WindowGrowth(QWidget* client)
    : QObject(client), client_(client), default_(client->size()) {
    // With the default as the minimum, the client never shrinks below the layout the recorded
    // geometries were taken from; Place still clamps dx and dy at zero.
    client->setMinimumSize(default_);
    client->installEventFilter(this);
}

void WindowGrowth::Add(QWidget* w, Follow how) {
    // The geometry is read at this call; a control added after a resize would take the grown
    // geometry as its default one.
    controls_.push_back({w, w->geometry(), how});
}

bool WindowGrowth::eventFilter(QObject* watched, QEvent* event) {
    // Only the client's own resize re-places the controls, and the event still goes on to the
    // client.
    if (watched == client_ && event->type() == QEvent::Resize) Place();
    return QObject::eventFilter(watched, event);
}

void WindowGrowth::Place() {
    // Example: a client grown from 720 x 657 to 1000 x 700 gives dx 280 and dy 43; a Move control
    // at (600, 600) goes to (880, 643), and a Grow control of 500 x 400 becomes 780 x 443.
    const int dx = std::max(0, client_->width() - default_.width());
    const int dy = std::max(0, client_->height() - default_.height());
    for (const Control& c : controls_) {
        // The QPointer turns null once its widget is destroyed, so a deleted control is skipped.
        if (!c.widget) continue;
        QRect r = c.atDefault;
        switch (c.how) {
            case Follow::Move:
                r.translate(dx, dy);
                break;
            case Follow::Grow:
                r.adjust(0, 0, dx, dy);
                break;
            case Follow::MoveDownGrowWide:
                r.translate(0, dy);
                r.adjust(0, 0, dx, 0);
                break;
            case Follow::MoveRight:
                r.translate(dx, 0);
                break;
            case Follow::MoveDown:
                r.translate(0, dy);
                break;
        }
        c.widget->setGeometry(r);
    }
}

void LetWindowGrow(Form1& form) {
    const Form1Controls& c = form.Controls();
    // Parented to the client, the object lives as long as the client and needs no other owner.
    auto* growth = new WindowGrowth(c.client);
    using F = WindowGrowth::Follow;
    growth->Add(c.Label3, F::MoveRight);
    growth->Add(c.Frame1, F::Grow);
    growth->Add(c.MSChart1, F::Grow);
    growth->Add(c.Check1, F::Move);
    // The UTC box is looked up by object name inside Frame1 and follows only when it is found
    // there.
    if (auto* utc = c.Frame1->findChild<QCheckBox*>(QStringLiteral("CheckUtc")))
        growth->Add(utc, F::Move);
    growth->Add(c.Command1, F::MoveDown);
    growth->Add(c.Text4, F::MoveDownGrowWide);
    growth->Add(c.Text2, F::Move);
    growth->Add(c.HScroll1, F::Move);
}

}  // namespace nimbra::ui
