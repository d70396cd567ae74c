#include "WindowApplication.h"

#include "AppDelegate.h"
#include "ui/QtTranslation.h"

#include <QApplication>
#include <QTimer>

namespace zt3 {

int runWindowApplication(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    // Lets the desktop match the window to zt3tool.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("zt3tool"));
    installQtChineseTranslation(application);
    AppDelegate delegate;
    // Launching finishes once the event loop runs, as with any desktop application.
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return application.exec();
}

} // namespace zt3
