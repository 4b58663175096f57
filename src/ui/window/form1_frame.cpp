// Form1's "frame" tab: built after the other tabs, it follows the selected parameter and the
// record position.
#include <QScrollBar>

#include "ui/window/form1.h"
#include "ui/window/frame_view.h"

namespace nimbra::ui {

void Form1::ConnectFrameView() {
    frameView_ = new FrameView(state_);
    frameView_->setAutoFillBackground(true);  // the form's grey, like the other pages
    c_.SSTab1->addTab(frameView_, QStringLiteral("frame"));
}

void Form1::ShowFrame() {
    frameView_->Show(SelectedParameter(), c_.HScroll1->value());
}

}  // namespace nimbra::ui
