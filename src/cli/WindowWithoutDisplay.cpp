#include "WindowWithoutDisplay.h"

#include "QtSystemLog.h"
#include "texts/Texts.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace zt3 {

namespace {
    QtMessageHandler handlerAfterStart = nullptr;

    // Qt calls its pre-routines from the application's constructor once the platform is up.
    void restoreTheHandler() { qInstallMessageHandler(handlerAfterStart); }

    // While the application object is made, Qt's messages go to the system log: Qt's own
    // start says what it found there (no runtime folder, say), which is no answer to the
    // caller. Until Qt's platform is up (it has a name then), a fatal message can only be
    // its failure.
    void messageWhileTheDisplayStarts(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        const bool platformUp = !QGuiApplication::platformName().isEmpty();
        if (type == QtFatalMsg && platformUp) {
            handlerAfterStart(type, context, text);
            return;
        }
        logQtMessageToSystemLog(type, context, text);
        if (type == QtFatalMsg) {
            std::cerr << noDisplayLine() << std::endl;
            // Qt is half-made inside its constructor: no destructor may run now.
            std::_Exit(1);
        }
    }
}

bool displayNamed(const EnvironmentLookup& variable, const std::vector<std::string>& arguments)
{
    for (const char* name : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" }) {
        const char* value = variable(name);
        if (value && *value)
            return true;
    }
    // Qt takes "-platform NAME" and "--platform NAME"; without a NAME the option is ignored.
    const auto option = std::find_if(arguments.begin() + std::min<std::size_t>(1, arguments.size()), arguments.end(),
        [](const std::string& argument) { return argument == "-platform" || argument == "--platform"; });
    return option != arguments.end() && option + 1 != arguments.end();
}

std::optional<int> refuseWindowWithoutDisplay(
    const EnvironmentLookup& variable, const std::vector<std::string>& arguments, std::ostream& err)
{
    if (displayNamed(variable, arguments))
        return std::nullopt;
    err << noDisplayLine() << std::endl;
    return 1;
}

void endCleanlyWhenTheDisplayFails()
{
    handlerAfterStart = qInstallMessageHandler(messageWhileTheDisplayStarts);
    qAddPreRoutine(restoreTheHandler);
}

} // namespace zt3
