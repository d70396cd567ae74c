#include "PreviewImageView.h"

#include "Drawing.h"
#include "Theme.h"
#include "texts/Texts.h"

#include <QAccessibleWidget>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>

#include <algorithm>

namespace zt3 {

namespace {
    // A picture for assistive tools, described by what it shows now.
    QAccessibleInterface* previewAccessibleFactory(const QString& className, QObject* object)
    {
        if (className == QLatin1String(PreviewImageView::staticMetaObject.className()))
            if (auto* view = qobject_cast<PreviewImageView*>(object))
                return new QAccessibleWidget(view, QAccessible::Graphic);
        return nullptr;
    }

    QString describe(const QList<QImage>& frames, bool still, const QString& framing)
    {
        if (frames.isEmpty())
            return emptyPreviewDescription();
        const QSize size = frames.front().size();
        const QString picture = still
            ? stillPreviewDescription(size.width(), size.height())
            : animatedPreviewDescription(size.width(), size.height(), static_cast<int>(frames.size()));
        return framing.isEmpty() ? picture : picture + framing;
    }

    // A still picture comes as the gadget's whole run of frames, each the same.
    bool allTheSame(const QList<QImage>& frames)
    {
        return std::all_of(frames.begin(), frames.end(), [&](const QImage& frame) { return frame == frames.front(); });
    }

    // Ink outside, yellow inside: the ink stands out from the paper around the view
    // (15:1), the yellow from the black ground (12.6:1), and of the two one stands out at
    // 3:1 or more from any colour a picture may have (at worst 3.2:1).
    void drawFocusMark(QPainter& painter, const QRect& bounds)
    {
        strokeInsetFrame(painter, bounds, 0, 4, Theme::foreground());
        strokeInsetFrame(painter, bounds.adjusted(2, 2, -2, -2), 0, 4, Theme::accent());
    }

    // One arrow key moves the picture by this part of the view; with Shift, by a quarter.
    constexpr double arrowStep = 1.0 / 20;
    constexpr double largeArrowStep = 1.0 / 4;
}

PreviewImageView::PreviewImageView(QWidget* parent)
    : QWidget(parent)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(previewAccessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    setAccessibleDescription(describe({}, false, {}));
    setFocusPolicy(Qt::StrongFocus);
    connect(&frameTimer_, &QTimer::timeout, this, [this] {
        frameShown_ = (frameShown_ + 1) % frames_.size();
        update();
    });
    setScale(2);
}

void PreviewImageView::setScale(int scale)
{
    scale_ = std::max(scale, 1);
    setFixedSize(screenSize * scale_);
}

void PreviewImageView::stopShowing()
{
    frameTimer_.stop();
    frames_.clear();
    frameShown_ = 0;
}

void PreviewImageView::describeShown()
{
    const QString description = describe(frames_, still_, framing_);
    // Told once for each new picture (or for none) and each new framing: the frames that a
    // framing brings a moment after it say nothing new.
    if (description != accessibleDescription())
        setAccessibleDescription(description);
    update();
}

void PreviewImageView::setFrames(const QList<QImage>& frames, std::chrono::milliseconds interval)
{
    // The frame on show stays where it was in the loop, so that a picture reframed while it
    // plays moves on without starting over.
    const qsizetype shown = frameShown_;
    stopShowing();
    frames_ = frames;
    still_ = allTheSame(frames_);
    if (frames_.size() > 1) {
        frameShown_ = shown % frames_.size();
        frameTimer_.start(interval);
    }
    describeShown();
}

void PreviewImageView::setFramingDescription(const QString& framing)
{
    framing_ = framing;
    describeShown();
}

void PreviewImageView::mousePressEvent(QMouseEvent* event)
{
    dragFrom_ = event->position();
    event->accept();
}

void PreviewImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || width() <= 0 || height() <= 0)
        return;
    const QPointF moved = event->position() - dragFrom_;
    dragFrom_ = event->position();
    emit dragged(moved.x() / width(), moved.y() / height());
}

void PreviewImageView::wheelEvent(QWheelEvent* event)
{
    // One notch is 120; a touchpad's smaller steps add up to notches.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        emit zoomStepped(steps);
    event->accept();
}

void PreviewImageView::keyPressEvent(QKeyEvent* event)
{
    const double step = event->modifiers() & Qt::ShiftModifier ? largeArrowStep : arrowStep;
    switch (event->key()) {
    case Qt::Key_Left:
        emit dragged(-step, 0);
        break;
    case Qt::Key_Right:
        emit dragged(step, 0);
        break;
    case Qt::Key_Up:
        emit dragged(0, -step);
        break;
    case Qt::Key_Down:
        emit dragged(0, step);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        emit zoomStepped(1);
        break;
    case Qt::Key_Minus:
        emit zoomStepped(-1);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PreviewImageView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // A press that starts a drag also brings the focus; only the keyboard's focus is marked.
    // Coming back with the window keeps the mark as it was.
    switch (event->reason()) {
    case Qt::MouseFocusReason:
        focusMarked_ = false;
        break;
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        focusMarked_ = true;
        break;
    default:
        break;
    }
    update();
}

void PreviewImageView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void PreviewImageView::clearImage()
{
    stopShowing();
    describeShown();
}

bool PreviewImageView::hasImage() const { return !frames_.isEmpty(); }

QImage PreviewImageView::currentImage() const { return frames_.isEmpty() ? QImage() : frames_.at(frameShown_); }

void PreviewImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect bounds = rect();
    painter.fillRect(bounds, Theme::screenGround());
    const QImage image = currentImage();
    if (image.isNull()) {
        if (hasFocus() && focusMarked_)
            drawFocusMark(painter, bounds);
        painter.setRenderHint(QPainter::TextAntialiasing);
        drawCentredText(painter, bounds, QStringLiteral("160 × 80"), monospacedSystemFont(32, QFont::Medium),
            Theme::background());
        return;
    }
    const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(bounds.size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((bounds.width() - fitted.width()) * 0.5, (bounds.height() - fitted.height()) * 0.5), fitted);
    // Every source pixel stays a crisp block, as on the gadget's screen.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image);
    // Keyboard framing needs to show where the keys go, at the cost of the picture's
    // outermost pixels while the focus is here.
    if (hasFocus() && focusMarked_)
        drawFocusMark(painter, bounds);
}

} // namespace zt3
