// The "frame" tab: the shown record's frame in hex, 16 bytes a row, with the selected
// parameter's bytes highlighted and its raw integer, conversion and value; the WOD time of a
// WOD frame; the chunk number and JPEG bytes of an image frame.
#pragma once

#include <QTextEdit>
#include <QWidget>
#include <cstdint>
#include <span>

#include "explain/frame_explain.h"
#include "explain/kept_frames.h"
#include "telemetry/decoder_state.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace nimbra::ui {

class FrameView : public QWidget {
  public:
    // Shows the frames the records of `state` keep, and keeps the bytes of every image frame
    // `state` decodes from now on (it becomes the state's frame observer); the view must not
    // show a frame once `state` is gone.
    explicit FrameView(DecoderState& state, QWidget* parent = nullptr);
    ~FrameView() override;

    // What the view shows: the record of the selected parameter's group, or the image frame
    // with the same number as the record position.
    enum class Source { Record, ImageFrame };
    void SetSource(Source source);

    // Shows the frame at record position `position` for parameter `selected`.
    void Show(int selected, std::int64_t position);

    // The bytes highlighted as the selected field (a parameter, or an image frame's chunk
    // number); empty when no frame is shown.
    ByteRange Highlighted() const { return highlighted_; }
    QPlainTextEdit* Hex() const { return hex_; }
    QString FieldText() const;  // the field's lines as shown: name, bytes, raw, conversion, value

  private:
    // The one place the view gets a frame from: frame `number` of `kind` if it belongs to the
    // current load, else empty.
    std::span<const std::uint8_t> FrameOf(FrameKind kind, std::int64_t number) const;
    void ShowNothing(const QString& why);
    void Mark(ByteRange range, const QColor& colour, QList<QTextEdit::ExtraSelection>& out) const;

    DecoderState& state_;
    KeptFrames images_{FrameKind::Image};
    Source source_ = Source::Record;
    int selected_ = 0;
    std::int64_t position_ = 0;
    ByteRange highlighted_;

    QComboBox* sourceBox_ = nullptr;
    QLabel* title_ = nullptr;
    QPlainTextEdit* hex_ = nullptr;
    QLabel* field_ = nullptr;
    QLabel* time_ = nullptr;
};

}  // namespace nimbra::ui
