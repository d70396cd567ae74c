#include "Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyle>
#include <QStyleFactory>

#include <memory>
#include <optional>
#include <utility>

namespace zt3 {

namespace Theme {

namespace {
    QColor srgb(double red, double green, double blue)
    {
        return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), 1.0f);
    }
}

// Function-local statics: made once on first use (thread-safe), the same object after.
const QColor& background()
{
    static const QColor colour = srgb(0.96, 0.94, 0.89);
    return colour;
}
const QColor& foreground()
{
    static const QColor colour = srgb(0.09, 0.10, 0.10);
    return colour;
}
const QColor& emphasis()
{
    static const QColor colour = srgb(0.78, 0.15, 0.10);
    return colour;
}
const QColor& primaryAction()
{
    static const QColor colour = srgb(0.08, 0.23, 0.67);
    return colour;
}
const QColor& accent()
{
    static const QColor colour = srgb(0.96, 0.76, 0.12);
    return colour;
}
const QColor& onPrimaryAction()
{
    static const QColor colour(255, 255, 255);
    return colour;
}
const QColor& screenGround()
{
    static const QColor colour(0, 0, 0);
    return colour;
}
// The ratios beside these in Theme.h are against paper.
const QColor& secondaryText()
{
    static const QColor colour(0x68, 0x66, 0x61);
    return colour;
}
const QColor& disabledText()
{
    static const QColor colour(0x68, 0x66, 0x61);
    return colour;
}
const QColor& disabledEdge()
{
    static const QColor colour(0x8A, 0x86, 0x7E);
    return colour;
}
const QColor& disconnected()
{
    static const QColor colour(0xCE, 0x0B, 0x00);
    return colour;
}
const QColor& connected()
{
    static const QColor colour(0x1E, 0x74, 0x34);
    return colour;
}
const QColor& mismatched()
{
    static const QColor colour(0x94, 0x56, 0x00);
    return colour;
}

} // namespace Theme

namespace {
    // The window is laid out in device-independent pixels, one per point, so a font's
    // point size becomes its pixel size whatever the screen's logical DPI says.
    QFont sized(QFont font, qreal pointSize, QFont::Weight weight)
    {
        font.setPixelSize(qMax(1, qRound(pointSize)));
        font.setWeight(weight);
        return font;
    }

    // The face drawn for `weight` when the family has no face of that weight and the weight
    // is above medium: the next heavier upright face, as CSS matches weights. Noto Sans CJK
    // has no semibold face, and Qt's nearest match would draw semibold headings in the
    // medium face of the texts beside them.
    std::optional<QString> nextHeavierFace(const QString& family, int weight)
    {
        if (weight <= QFont::Medium)
            return std::nullopt;
        std::optional<std::pair<int, QString>> heavier;
        for (const auto& style : QFontDatabase::styles(family)) {
            const int faceWeight = QFontDatabase::weight(family, style);
            if (QFontDatabase::italic(family, style) || faceWeight < weight)
                continue;
            if (faceWeight == weight)
                return std::nullopt;
            if (!heavier || faceWeight < heavier->first)
                heavier = { faceWeight, style };
        }
        return heavier ? std::optional(heavier->second) : std::nullopt;
    }
}

QFont systemFont(qreal pointSize, QFont::Weight weight)
{
    const QString family = QStringLiteral("Noto Sans CJK SC");
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    if (const auto face = nextHeavierFace(family, weight))
        font.setStyleName(*face);
    return sized(font, pointSize, weight);
}

QFont monospacedSystemFont(qreal pointSize, QFont::Weight weight)
{
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), pointSize, weight);
}

QPalette lightPalette()
{
    static const QPalette palette = [] {
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        auto result = fusion->standardPalette();
        result.setColor(QPalette::Window, Theme::background());
        result.setColor(QPalette::Button, Theme::background());
        for (const auto group : { QPalette::Active, QPalette::Inactive })
            for (const auto role : { QPalette::WindowText, QPalette::ButtonText, QPalette::Text })
                result.setColor(group, role, Theme::foreground());
        result.setColor(QPalette::Highlight, Theme::primaryAction());
        result.setColor(QPalette::HighlightedText, Theme::onPrimaryAction());
        return result;
    }();
    return palette;
}

void applyLightAppearance()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(lightPalette());
}

} // namespace zt3
