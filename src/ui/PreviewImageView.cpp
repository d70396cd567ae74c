#include "PreviewImageView.h"

#include "Drawing.h"
#include "Theme.h"
#include "texts/Texts.h"

#include <QAccessibleWidget>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMovie>
#include <QWheelEvent>
#include <QPainter>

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

    QString describe(const QMovie* movie)
    {
        if (!movie)
            return emptyPreviewDescription();
        const QSize size = movie->currentImage().size();
        const int frames = movie->frameCount();
        if (frames > 1)
            return animatedPreviewDescription(size.width(), size.height(), frames);
        return stillPreviewDescription(size.width(), size.height());
    }
}

PreviewImageView::PreviewImageView(QWidget* parent)
    : QWidget(parent)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(previewAccessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    setAccessibleDescription(describe(nullptr));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumWidth(minimumWidth);
}

void PreviewImageView::setImageFile(const QString& path)
{
    delete movie_;
    movie_ = nullptr;
    // A file can carry a picture's signature and still not decode: try its first frame.
    if (!QImageReader(path).read().isNull()) {
        auto* movie = new QMovie(path, QByteArray(), this);
        if (movie->isValid()) {
            movie_ = movie;
            movie->setCacheMode(QMovie::CacheAll);
            connect(movie, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
            // A GIF without a loop count plays once in QMovie; the preview always loops,
            // and a still picture (one frame) simply stays.
            connect(movie, &QMovie::finished, this, [movie] {
                if (movie->frameCount() > 1)
                    movie->start();
            });
            movie->start();
        } else {
            delete movie;
        }
    }
    // One description for the new picture (or for none), announced once.
    setAccessibleDescription(describe(movie_));
    update();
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
    switch (event->key()) {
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

void PreviewImageView::clearImage()
{
    delete movie_;
    movie_ = nullptr;
    setAccessibleDescription(describe(nullptr));
    update();
}

bool PreviewImageView::hasImage() const { return movie_ != nullptr; }

QImage PreviewImageView::currentImage() const { return movie_ ? movie_->currentImage() : QImage(); }

QSize PreviewImageView::sizeHint() const { return { minimumWidth, minimumWidth / 2 }; }

QSize PreviewImageView::minimumSizeHint() const { return sizeHint(); }

void PreviewImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect bounds = rect();
    painter.fillRect(bounds, Theme::screenGround());
    const QImage image = currentImage();
    if (image.isNull()) {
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
}

} // namespace zt3
