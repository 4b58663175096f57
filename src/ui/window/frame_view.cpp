// The frame tab's hex view and field explanation.
#include "ui/window/frame_view.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include "ui/window/look.h"

namespace nimbra::ui {
namespace {

// The selected field in the panel's light yellow; the WOD time and the JPEG bytes beside it.
const QColor kFieldColour{255, 230, 110};
const QColor kTimeColour{190, 225, 255};
const QColor kDataColour{205, 240, 205};

// Gives an inclusive range, so the last byte is first + count - 1: first 10 with count 4 gives
// "bytes 10-13", and first 10 with count 1 gives "byte 10".
QString RangeText(ByteRange r) {
    return r.count == 1 ? QStringLiteral("byte %1").arg(r.first)
                        : QStringLiteral("bytes %1-%2").arg(r.first).arg(r.first + r.count - 1);
}

// The field's name, bytes, raw integer, conversion and value, a line each; a field without a
// value of its own (the JPEG bytes) shows its bytes and what they are.
QString Describe(const FieldExplanation& e) {
    const QString bytes = QStringLiteral("%1: %2").arg(RangeText(e.bytes), ToQ(e.byteText));
    // Without a value the raw and value lines are left out, so the text is three lines (name,
    // bytes, conversion) instead of five.
    if (!e.value) return QStringList{ToQ(e.name), bytes, ToQ(e.conversion)}.join('\n');
    return QStringList{ToQ(e.name), bytes, QStringLiteral("raw %1").arg(e.raw), ToQ(e.conversion),
                       QStringLiteral("value %1").arg(ToQ(e.valueText))}
        .join('\n');
}

}  // namespace

// The view's own store becomes the state's frame store before anything else, so every image frame
// decoded after construction can later be found by FrameOf.
FrameView::FrameView(DecoderState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName("FrameView");
    state_.Frames = &images_;

    hex_ = new QPlainTextEdit(this);
    hex_->setObjectName("FrameHex");
    hex_->setAccessibleName(QStringLiteral("frame bytes"));
    hex_->setFont(MonoFont(8));
    hex_->setReadOnly(true);
    hex_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The hex box and the side panel are placed at fixed pixel positions, side by side, with no
    // layout between them.
    hex_->setGeometry(8, 8, 400, 215);

    auto* side = new QWidget(this);
    side->setGeometry(416, 4, 281, 223);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    sourceBox_ = new QComboBox(side);
    sourceBox_->setObjectName("FrameSource");
    sourceBox_->setAccessibleName(QStringLiteral("frame shown"));
    // The item order matters: index 0 means Source::Record and index 1 means Source::ImageFrame,
    // both in the lambda below and in SetSource.
    sourceBox_->addItems({QStringLiteral("Record of the selected parameter"),
                          QStringLiteral("Image frame at the record position")});
    title_ = new QLabel(side);
    title_->setObjectName("FrameTitle");
    field_ = new QLabel(side);
    field_->setObjectName("FrameField");
    time_ = new QLabel(side);
    time_->setObjectName("FrameTime");
    for (QLabel* l : {title_, field_, time_}) {
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    layout->addWidget(sourceBox_);
    layout->addWidget(title_);
    layout->addWidget(field_);
    layout->addWidget(time_);
    layout->addStretch(1);

    // Switching the source redraws the last selection and position that Show was given. QComboBox
    // emits this only when the index really changes, so SetSource with the current source does not
    // redraw.
    connect(sourceBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        source_ = index == 1 ? Source::ImageFrame : Source::Record;
        Show(selected_, position_);
    });
    ShowNothing(QStringLiteral("No frame loaded"));
}

// The window destroys its state before its child widgets: the view leaves the state alone.
FrameView::~FrameView() = default;

void FrameView::SetSource(Source source) {
    sourceBox_->setCurrentIndex(source == Source::ImageFrame ? 1 : 0);
}

// Beacon and WOD frames come from the state's valid records. Image numbers must lie in
// 1..ImageFrameCount before the kept frames are asked: with 40 image frames, numbers 0, -3 and 41
// all give an empty span.
std::span<const std::uint8_t> FrameView::FrameOf(FrameKind kind, std::int64_t number) const {
    if (kind == FrameKind::Beacon || kind == FrameKind::Wod) {
        const TelemetryRecord* record =
            state_.ValidRecord(kind == FrameKind::Beacon ? Group::Beacon : Group::Wod, number);
        return record ? record->Frame() : std::span<const std::uint8_t>();
    }
    if (number < 1 || number > state_.ImageFrameCount) return {};
    return images_.Find(kind, number);
}

QString FrameView::FieldText() const {
    return field_->text();
}

// Clears the highlighted range and the extra selections along with the text, so Highlighted() is
// empty whenever no frame is shown.
void FrameView::ShowNothing(const QString& why) {
    highlighted_ = {};
    hex_->setExtraSelections({});
    hex_->clear();
    title_->setText(why);
    field_->clear();
    time_->clear();
}

// Rows hold 16 bytes. For first 14 and count 4 (bytes 14-17), the first pass gives rowEnd min(18,
// 16) = 16 and marks bytes 14-15 on row 0. The second pass starts at k = 16 and marks bytes 16-17
// on row 1.
void FrameView::Mark(ByteRange range, const QColor& colour,
                     QList<QTextEdit::ExtraSelection>& out) const {
    // One selection per row the range covers, from the first digit to the last.
    for (int k = range.first; k < range.first + range.count;) {
        const int rowEnd = std::min(range.first + range.count, (HexRow(k) + 1) * 16);
        const QTextBlock row = hex_->document()->findBlockByNumber(HexRow(k));
        QTextCursor cursor(row);
        cursor.setPosition(row.position() + HexColumn(k));
        // The + 2 reaches past both hex digits of the row's last byte in the range, so the
        // selection ends on its second digit.
        cursor.setPosition(row.position() + HexColumn(rowEnd - 1) + 2, QTextCursor::KeepAnchor);
        QTextEdit::ExtraSelection s;
        s.cursor = cursor;
        s.format.setBackground(colour);
        out << s;
        k = rowEnd;
    }
}

// The selection and position are stored first, even when nothing can be shown, so that a later
// change of source replays them.
void FrameView::Show(int selected, std::int64_t position) {
    selected_ = selected;
    position_ = position;
    const char sep = DecimalSeparator();
    const bool image = source_ == Source::ImageFrame;
    const Group group = GroupOf(selected);
    // An image source ignores the group. Otherwise the beacon group picks beacon records, and any
    // other group picks WOD records.
    const FrameKind kind = image                   ? FrameKind::Image
                           : group == Group::Beacon ? FrameKind::Beacon
                                                    : FrameKind::Wod;
    const auto frame = FrameOf(kind, position);
    const QString what = image                   ? QStringLiteral("Image frame")
                         : group == Group::Beacon ? QStringLiteral("Beacon record")
                                                  : QStringLiteral("WOD record");
    // No such record or image frame gives, for example, the title "WOD record 12: none in this
    // load" and an empty view.
    if (frame.empty()) {
        ShowNothing(QStringLiteral("%1 %2: none in this load").arg(what).arg(position));
        return;
    }

    // The hex text is one block per row joined by newlines, so block N is hex row N; Mark's
    // findBlockByNumber depends on this.
    QStringList rows;
    for (const auto& row : HexRows(frame))
        rows << QString::fromLatin1(row.c_str());
    hex_->setPlainText(rows.join(QLatin1Char('\n')));
    title_->setText(QStringLiteral("%1 %2, %3 bytes").arg(what).arg(position).arg(frame.size()));

    QList<QTextEdit::ExtraSelection> marks;
    FieldExplanation field;
    // For an image frame the chunk number is the highlighted field, and the JPEG bytes are marked
    // in green and described in the lower label.
    if (image) {
        field = ExplainImageChunk(frame);
        const FieldExplanation jpeg = ExplainImageData(frame);
        Mark(jpeg.bytes, kDataColour, marks);
        time_->setText(Describe(jpeg));
    } else {
        field = ExplainParameter(frame, selected, sep);
        // A WOD frame carries its own time field, which gets a blue mark and its bytes, conversion
        // and origin.
        if (kind == FrameKind::Wod) {
            const FieldExplanation time = ExplainWodTime(frame);
            Mark(time.bytes, kTimeColour, marks);
            time_->setText(QStringLiteral("%1 (%2: %3)\n%4\n%5")
                               .arg(ToQ(time.name), RangeText(time.bytes), ToQ(time.byteText),
                                    ToQ(time.conversion),
                                    QString::fromLatin1(RecordTimeOrigin(true, {}))));
        } else {
            // A beacon frame's time is the record's reception time. When the position has no valid
            // beacon record the label is left empty.
            const TelemetryRecord* record = state_.ValidRecord(Group::Beacon, position);
            time_->setText(
                record ? QStringLiteral("Reception time %1\n%2")
                             .arg(ToQ(record->Time.View()),
                                  QString::fromLatin1(RecordTimeOrigin(false, record->TimeFrom)))
                       : QString());
        }
    }
    // The field's mark is appended after the time or JPEG mark, and the whole list is set at once
    // because setExtraSelections replaces any earlier list.
    Mark(field.bytes, kFieldColour, marks);
    hex_->setExtraSelections(marks);
    highlighted_ = field.bytes;
    field_->setText(Describe(field));
}

}  // namespace nimbra::ui
