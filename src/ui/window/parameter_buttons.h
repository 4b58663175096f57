// When a parameter's option button chooses its parameter: whenever the button becomes checked,
// however that happens (mouse, keyboard, an accessibility client, code), and on a click on the
// button that is checked already, which charts it again (with Shift, its X/Y/Z triple).
#pragma once

#include <functional>

class QButtonGroup;
class QObject;

namespace nimbra::ui {

// `choose` runs once per choice; `context` ends the connections when it goes.
void ConnectParameterButtons(QButtonGroup& group, QObject& context,
                             std::function<void(int index)> choose);

}  // namespace nimbra::ui
