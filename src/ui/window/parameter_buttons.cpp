// The option buttons' signals turned into one choice each.
#include "ui/window/parameter_buttons.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <memory>

namespace nimbra::ui {

void ConnectParameterButtons(QButtonGroup& group, QObject& context,
                             std::function<void(int index)> choose) {
    // A click that checks its button has chosen through the toggle already; only a click on the
    // checked button, which toggles nothing, chooses on its own. Every click starts with a press
    // (the mouse, Space, QAbstractButton::click alike), so the press tells which one it is.
    auto clickedChecked = std::make_shared<bool>(false);
    QObject::connect(&group, &QButtonGroup::idPressed, &context, [&group, clickedChecked](int id) {
        *clickedChecked = group.button(id)->isChecked();
    });
    QObject::connect(&group, &QButtonGroup::idToggled, &context, [choose](int id, bool checked) {
        if (checked) choose(id);
    });
    QObject::connect(&group, &QButtonGroup::idClicked, &context, [choose, clickedChecked](int id) {
        if (*clickedChecked) choose(id);
        *clickedChecked = false;
    });
}

}  // namespace nimbra::ui
