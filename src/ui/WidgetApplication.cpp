/*
 * Creates the QApplication, quits when the last window closes, names its desktop entry and
 * installs Qt's Chinese translation before returning it.
 */
#include "WidgetApplication.h"

#include "QtTranslation.h"

#include <QApplication>

namespace zt3 {

std::unique_ptr<QCoreApplication> startWidgetApplication(int& argc, char** argv)
{
    auto application = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    QGuiApplication::setDesktopFileName(QStringLiteral("zt3tool"));
    installQtChineseTranslation(*application);
    return application;
}

} // namespace zt3
