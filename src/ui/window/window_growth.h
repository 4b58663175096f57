// A window that grows: the client area starts at its default size (720 x 657), which is also
// its smallest, and may be resized or maximised. The extra room goes to the chart's frame and
// the chart; the parameter panel keeps its place and size; the time label, "B", "UTC", the
// record position and the slider keep their distance to the right and bottom edges; the status
// line grows along the bottom.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <vector>

class QWidget;

namespace nimbra::ui {

class Form1;

class WindowGrowth : public QObject {
  public:
    enum class Follow { Move, Grow, MoveDownGrowWide, MoveRight, MoveDown };

    // Watches `client` (owned by it); the controls registered below follow its size.
    explicit WindowGrowth(QWidget* client);
    // `w` follows the client's growth from the geometry it has at the default size.
    void Add(QWidget* w, Follow how);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Place();
    struct Control {
        QPointer<QWidget> widget;  // a control replaced later is left alone
        QRect atDefault;
        Follow how;
    };
    QWidget* client_;
    QSize default_;
    std::vector<Control> controls_;
};

// Lets `form` grow: its chart, time label, buttons, status line and slider follow the client.
void LetWindowGrow(Form1& form);

}  // namespace nimbra::ui
