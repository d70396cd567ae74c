#pragma once

#include <QImage>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace zt3 {

// The black 2:1 preview of the gadget's screen, always a whole enlargement of its 160 × 80
// pixels. Without an image it shows the caption "160 × 80"; with one, the image scaled to
// fit, aspect kept, centred, enlarged without smoothing; a list of frames plays and loops by itself. Dragging it,
// the arrow keys, its wheel and the + and - keys are reported, for moving and zooming the
// picture behind it; it takes the keyboard focus, so all of it works without a mouse.
class PreviewImageView : public QWidget {
    Q_OBJECT
public:
    // The gadget's screen, in pixels.
    static constexpr QSize screenSize { 160, 80 };

    explicit PreviewImageView(QWidget* parent = nullptr);

    // Shows `frames` one after another, each for `interval`, looping; one frame stays, and
    // none leaves the view without an image.
    void setFrames(const QList<QImage>& frames, std::chrono::milliseconds interval);
    void clearImage();
    bool hasImage() const;
    // The frame on show, or a null image without one.
    QImage currentImage() const;
    // Where the picture behind the frames is framed, in words: told to assistive tools with
    // the picture, anew on every move and zoom, so that a screen reader hears the keys work.
    void setFramingDescription(const QString& framing);

    // The view shows the screen `scale` times enlarged (at least once), and is exactly that
    // size.
    void setScale(int scale);
    int scale() const { return scale_; }

signals:
    // The pointer moved this much with the button held, or an arrow key was pressed, in
    // parts of the view's size.
    void dragged(double dx, double dy);
    // Wheel notches or key presses: positive zooms in.
    void zoomStepped(int steps);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void stopShowing();
    void describeShown();

    QList<QImage> frames_;
    bool still_ = false; // every frame the same picture
    QString framing_;
    qsizetype frameShown_ = 0;
    QTimer frameTimer_;
    QPointF dragFrom_;
    bool focusMarked_ = false; // the focus came by the keyboard
    int scale_ = 0;
};

} // namespace zt3
