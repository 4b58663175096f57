// The About window "Info".
#include "ui/window/info_window.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "ui/window/look.h"
#include "ui/window/satellite_picture.h"

namespace nimbra::ui {
namespace {

const char* const kDisclaimer =
    "THIS PROGRAM COMES AS IS, WITHOUT ANY WARRANTY. EVERY WARRANTY, EXPRESS OR IMPLIED, THE "
    "IMPLIED WARRANTIES OF MERCHANTABILITY AND OF FITNESS FOR A PARTICULAR PURPOSE INCLUDED, IS "
    "DISCLAIMED. WHATEVER THE FORM OF ACTION, ITS AUTHOR SHALL NOT BE LIABLE FOR ANY DAMAGES, "
    "DIRECT OR CONSEQUENTIAL, THAT ARISE FROM LOSS OF USE, OF DATA OR OF PROFITS OUT OF THE USE "
    "OR THE PERFORMANCE OF THIS PROGRAM.";

// Creates a named child label with the given geometry and font; every text label in the window is
// made this way.
QLabel* Label(QWidget* parent, const char* name, QRect geometry, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setFont(font);
    return label;
}

}  // namespace

// The version and release date are macros pasted into the literal at compile time, so the line
// cannot change while the program runs.
QString VersionLine() {
    return QStringLiteral("Version " NIMBRA_VERSION "    (" NIMBRA_RELEASE_DATE ")");
}

// A top-level window of its own, with only a title and a Close button: CustomizeWindowHint drops
// the buttons that are not listed.
Info::Info(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName("Info");
    setWindowTitle(QStringLiteral("Info"));
    setWindowIcon(SatelliteIcon());
    // The size is fixed, so the window cannot be resized and the label geometries below keep their
    // places.
    setFixedSize(Px(9165), Px(4785));
    // A white Window colour shows only because autoFillBackground is set as well.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    QLabel* title = Label(this, "Label1", TwipRect(120, 120, 4335, 375), SansFont(12));
    title->setText(QStringLiteral("NIMBRA Telemetry Decoder"));

    auto* frame = new QFrame(this);
    frame->setObjectName("Frame1");
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setGeometry(TwipRect(120, 1440, 3375, 615));
    label2_ = Label(frame, "Label2", TwipRect(120, 240, 3135, 255), SansFont(8));
    label2_->setAlignment(Qt::AlignCenter);
    label2_->setText(VersionLine());

    QLabel* picture = Label(this, "Image1", TwipRect(4560, 120, 4500, 3240), SansFont(8));
    // The picture is made at the label's size after the geometry is set, so it fills the label.
    picture->setPixmap(SatellitePicture(picture->size()));
    picture->setAccessibleName(QStringLiteral("picture of the satellite"));

    label11_ = Label(this, "Label11", TwipRect(120, 3480, 9015, 1095), SansFont(7));
    // The disclaimer text is greyed through the label's palette, not through a style sheet.
    QPalette grey = label11_->palette();
    grey.setColor(QPalette::WindowText, kStatusText);
    label11_->setPalette(grey);
    label11_->setWordWrap(true);
    label11_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label11_->setText(QString::fromLatin1(kDisclaimer));

    close_ = new QPushButton(QStringLiteral("&Close"), this);
    close_->setObjectName("CmdClose");
    close_->setFont(SansFont(8));
    close_->setGeometry(TwipRect(2280, 2640, 1215, 375));
    // As the default button, Close is pressed by Enter.
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);

    // The window is centred on the primary screen's usable area. With no screen it stays where Qt
    // puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Only Escape without modifiers closes the window; every other key, Shift+Escape included, goes to
// QWidget.
void Info::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace nimbra::ui
