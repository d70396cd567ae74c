#pragma once

#include <QFont>
#include <QString>

#include <functional>

class QColor;
class QFrame;
class QLabel;
class QObject;
class QPushButton;
class QWidget;

namespace zt3 {

// A read-only plain-text label that wraps by words (Chinese between characters, and
// inside a word wider than the line) and is never elided.
QLabel* label(const QString& text, qreal size, QFont::Weight weight, const QColor& color);

// A ThemedButton exactly 40 high and at least 190 wide when the title contains
// choosingWord(), else at least 136. `action` runs in `target`'s context with the button as
// sender.
QPushButton* button(const QString& title, QObject* target, std::function<void(QObject* sender)> action);

// A paper section box with a 2-point ink frame, its bold 12-point heading and then
// `content`, 14 points in from every edge, 12 points between heading and content.
QFrame* makeBox(const QString& title, QWidget* content);
// How far in from every edge of a section box its content starts.
inline constexpr int boxContentInset = 14;

} // namespace zt3
