#include "PreviewImageView.h"

#include "Drawing.h"
#include "Vavediz.h"

#include <QImageReader>
#include <QMovie>
#include <QPainter>

namespace zt3 {

PreviewImageView::PreviewImageView(QWidget* parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumWidth(minimumWidth);
}

void PreviewImageView::setImageFile(const QString& path)
{
    clearImage();
    // A file can carry a picture's signature and still not decode: try its first frame.
    if (QImageReader(path).read().isNull())
        return;
    auto* movie = new QMovie(path, QByteArray(), this);
    if (!movie->isValid()) {
        delete movie;
        return;
    }
    movie_ = movie;
    movie->setCacheMode(QMovie::CacheAll);
    connect(movie, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
    // A GIF without a loop count plays once in QMovie; the preview always loops, and a
    // still picture (one frame) simply stays.
    connect(movie, &QMovie::finished, this, [movie] {
        if (movie->frameCount() > 1)
            movie->start();
    });
    movie->start();
    update();
}

void PreviewImageView::clearImage()
{
    delete movie_;
    movie_ = nullptr;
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
    painter.fillRect(bounds, Vavediz::black());
    const QImage image = currentImage();
    if (image.isNull()) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        drawCentredText(painter, bounds, QStringLiteral("160 × 80"), monospacedSystemFont(32, QFont::Medium),
            Vavediz::paper());
        return;
    }
    const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(bounds.size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((bounds.width() - fitted.width()) * 0.5, (bounds.height() - fitted.height()) * 0.5), fitted);
    // Every source pixel stays a crisp block, as on the gadget's screen.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image);
}

} // namespace zt3
