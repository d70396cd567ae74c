#include "WindowApplication.h"

#include <QApplication>
#include <QWidget>

namespace zt3 {

// Placeholder until the workbench window lands.
int runWindowApplication(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("ZT-3小工具 v2.5.6"));
    window.setFixedSize(980, 740);
    window.show();
    return application.exec();
}

} // namespace zt3
