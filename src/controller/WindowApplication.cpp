#include "WindowApplication.h"

#include "AppDelegate.h"

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <optional>
#include <system_error>

namespace zt3 {

namespace {
    // `zt3tool FILE`, as a file manager's "Open with" starts it. A relative name is taken
    // against the folder the program was started in.
    std::optional<std::filesystem::path> fileToOpen(int argc, char** argv)
    {
        if (argc != 2)
            return std::nullopt;
        std::error_code error;
        auto file = std::filesystem::absolute(argv[1], error);
        return error ? std::filesystem::path(argv[1]) : file;
    }
}

int runWindowApplication(int argc, char** argv)
{
    // Takes the toolkit's own options (-platform, -style ...) out of argc and argv.
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    // Lets the desktop match the window to zt3tool.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("zt3tool"));
    AppDelegate delegate;
    // Launching finishes once the event loop runs, as with any desktop application; a file
    // named on the command line is converted once the window is up.
    QTimer::singleShot(0, &delegate, [&delegate, file = fileToOpen(argc, argv)] {
        delegate.applicationDidFinishLaunching();
        if (file)
            delegate.openSourceFile(*file);
    });
    return application.exec();
}

} // namespace zt3
