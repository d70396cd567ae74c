#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace zt3::test {

// The widget as painted, one pixel per device-independent pixel.
inline QImage render(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// One pixel's 8-bit colour. It compares with a QColor by its 8-bit value, since the
// palette keeps the exact fractions (0.96 is not 245/255).
struct Pixel {
    QRgb value;
};
inline bool operator==(Pixel a, Pixel b) { return a.value == b.value; }
inline bool operator!=(Pixel a, Pixel b) { return !(a == b); }
inline bool operator==(Pixel a, const QColor& colour) { return a.value == colour.rgb(); }
inline bool operator!=(Pixel a, const QColor& colour) { return !(a == colour); }
inline void PrintTo(Pixel pixel, std::ostream* out) { *out << QColor(pixel.value).name().toStdString(); }

inline Pixel pixel(const QImage& image, int x, int y) { return { image.pixel(x, y) }; }

// Shows `window` and waits until it is the active window, so that it holds the focus.
// Generous timeout: the tests run in parallel.
inline void showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 10000));
}

// Counts the pixels of `image` inside `area` whose colour is exactly `colour`.
inline int countColour(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += pixel(image, x, y) == colour;
    return count;
}

// The smallest rectangle inside `area` holding every pixel that is not `ground`.
inline QRect inkBounds(const QImage& image, const QRect& area, const QColor& ground)
{
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (pixel(image, x, y) != ground)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace zt3::test

// Colours print as #rrggbb in failure messages.
inline void PrintTo(const QColor& colour, std::ostream* out) { *out << colour.name(QColor::HexArgb).toStdString(); }
