#pragma once

#include <QLabel>

namespace zt3 {

// A plain-text label that wraps at word boundaries and, where one word is wider than the
// line (a long file name), inside the word, so that no text is cut off unless the label is
// told to keep to its room. QLabel's own wrapping lets such a word overflow its width.
//
// Its lines are set tighter than the font asks. Noto Sans CJK wants 1.45 of its size per
// line, mostly empty room that the fixed-size window cannot spare: here lines stand 1.25
// apart, and the label keeps above its first line and below its last only as much room
// as ink reaches there (never less than Chinese glyphs need, so that a label's height
// does not jump with its text), so that every glyph still shows whole.
class PlainTextLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr qreal linePitch = 1.25;

    explicit PlainTextLabel(const QString& text, QWidget* parent = nullptr);

    // A status line (the device's state, the current phase) is a status bar to assistive
    // tools, which announce its changes; other labels are plain static text.
    void setStatusLine(bool statusLine) { statusLine_ = statusLine; }
    bool isStatusLine() const { return statusLine_; }

    // Kept to one line: a text that does not fit loses characters in its middle, shown as
    // "…", so that its beginning and its end stay readable. Its accessible name is still
    // the whole text.
    void setElidedInTheMiddle(bool elided);
    bool isElidedInTheMiddle() const { return elided_; }
    // Keeps room for exactly `lines` lines whatever its text (0: as many as the text
    // needs), so that a note whose text changes never moves what stands below it. A text
    // that needs more lines shows each of its paragraphs on one line, losing characters in
    // the middle where it is too long, and the last line shown ends in "…" when paragraphs
    // are left out.
    void setLineRoom(int lines);
    int lineRoom() const { return lineRoom_; }
    // The text as drawn at the label's present width.
    QString shownText() const;
    // Whether characters of the text are left out at the present width. Its tool tip and
    // accessible description are then the whole text.
    bool isCut() const;

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out in lines `width` wide; draws them at `origin` when given a painter.
    // Returns the height of the lines.
    qreal layOut(qreal width, QPainter* painter = nullptr, QPointF origin = {}) const;

    QString lineText(qreal width) const;
    QString linesInRoom(qreal width) const;
    qreal roomHeight() const;

    bool statusLine_ = false;
    bool elided_ = false;
    int lineRoom_ = 0;
};

} // namespace zt3
