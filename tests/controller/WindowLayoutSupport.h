#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QString>

namespace zt3::testing {

// A changed text asks for a new layout one container at a time, through posted events;
// a user sees the window only once they have all run.
inline void settleLayout()
{
    for (int level = 0; level < 10; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// A file name of `length` Chinese characters, without an extension.
inline QString longChineseName(int length)
{
    QString name;
    while (name.size() < length)
        name += QStringLiteral("像素动画工作台的离线动画素材");
    name.truncate(length);
    return name;
}

} // namespace zt3::testing
