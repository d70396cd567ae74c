#include "Announcement.h"

#include <QAccessibleWidget>

namespace zt3 {

namespace {
    QAccessibleInterface* announcementAccessibleFactory(const QString& className, QObject* object)
    {
        if (className == QLatin1String(Announcement::staticMetaObject.className()))
            if (auto* announcement = qobject_cast<Announcement*>(object))
                return new QAccessibleWidget(announcement, QAccessible::Notification);
        return nullptr;
    }
}

Announcement::Announcement(QWidget* parent)
    : QWidget(parent)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(announcementAccessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The smallest a screen reader takes for an object on the screen; it draws nothing.
    setFixedSize(1, 1);
    // Hidden until the first sentence, so that it does not appear with the window.
    setVisible(false);
}

void Announcement::announce(const QString& sentence)
{
    // Hidden first: the same sentence twice is told twice.
    setVisible(false);
    setAccessibleName(sentence);
    setVisible(true);
}

} // namespace zt3
