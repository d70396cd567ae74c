#pragma once

#include <QWidget>

namespace zt3 {

// Tells a screen reader a sentence wherever the keyboard focus is: an object of the
// notification role, of one transparent pixel, shown anew for each sentence. Assistive tools
// read a notification out when it appears, as they do not a label that changes out of
// the focus.
class Announcement : public QWidget {
    Q_OBJECT
public:
    explicit Announcement(QWidget* parent);

    void announce(const QString& sentence);
};

} // namespace zt3
