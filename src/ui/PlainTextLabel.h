#pragma once

#include <QLabel>

namespace zt3 {

// A plain-text label that wraps at word boundaries and, where one word is wider than the
// line (a long file name), inside the word, so that no text is ever cut off or elided.
// QLabel's own wrapping lets such a word overflow its width.
class PlainTextLabel : public QLabel {
    Q_OBJECT
public:
    explicit PlainTextLabel(const QString& text, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out in lines `width` wide; draws them at `origin` when given a painter.
    // Returns the height of the lines.
    qreal layOut(qreal width, QPainter* painter = nullptr, QPointF origin = {}) const;
};

} // namespace zt3
