#include "AppDelegate.h"

#include "ApplicationIcon.h"
#include "ControlRules.h"
#include "devicelink/Discovery.h"
#include "devicelink/SerialPortWatch.h"
#include "ui/MainWindow.h"
#include "ui/PreviewImageView.h"
#include "ui/VavedizPopUpButton.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <csignal>
#include <syslog.h>

#include <cstdio>
#include <mutex>

namespace zt3 {

namespace {
    std::optional<std::filesystem::path> chooseWithOpenPanel(QWidget* parent)
    {
        QFileDialog panel(parent, QStringLiteral("选择 GIF 或图片"));
        // Opens where the last pick came from, also in a later run (the user's config folder).
        QSettings settings(QStringLiteral("ZT3Tool"), QStringLiteral("zt3tool"));
        const auto lastFolder = settings.value(QStringLiteral("lastFolder")).toString();
        if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir())
            panel.setDirectory(lastFolder);
        panel.setFileMode(QFileDialog::ExistingFile);
        panel.setAcceptMode(QFileDialog::AcceptOpen);
        // Both cases are listed so that a native dialog that matches case-sensitively
        // still offers PHOTO.HEIC.
        panel.setNameFilter(QStringLiteral("GIF 或图片 (*.gif *.GIF *.jpg *.JPG *.jpeg *.JPEG *.png *.PNG "
                                           "*.heic *.HEIC *.heif *.HEIF)"));
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
            return std::nullopt;
        const auto chosen = panel.selectedFiles().first();
        settings.setValue(QStringLiteral("lastFolder"), QFileInfo(chosen).absolutePath());
        return std::filesystem::path(QFile::encodeName(chosen).toStdString());
    }

    const Alert busyAlert {
        AlertStyle::warning,
        QStringLiteral("正在操作 Flash"),
        QStringLiteral("当前操作尚未结束。为避免留下不完整动画，请等待完成后再关闭。"),
    };
}

AppDelegate::AppDelegate()
    : pythonCandidateList(pythonCandidates())
    , ffmpegCandidateList(ffmpegSearchList())
    , presentAlert(presentAlertModally)
    , chooseSourceFile(chooseWithOpenPanel)
    , locateResourceDirectory(zt3::resourceDirectory)
{
}

AppDelegate::~AppDelegate()
{
    delete window;
}

void AppDelegate::applicationDidFinishLaunching()
{
    buildWindow();
    window->show();
    window->raise();
    window->activateWindow();
    scanDevice(nullptr);

    // A known gadget's port is looked at every second. While none is known the device tool
    // (a python start-up each time) runs only when a serial node appears or the slower
    // fallback comes round, so that an idle workbench costs next to nothing.
    auto* timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, [this] {
        if (device)
            refreshDevicePresence();
    });
    timer->start();
    deviceRefreshTimer = timer;
    auto* watch = new SerialPortWatch(serialNodeFolder, unknownGadgetLookPeriod, timer);
    connect(watch, &SerialPortWatch::lookNow, this, [this] {
        if (!device)
            refreshDevicePresence();
    });
    watch->start();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
}

void AppDelegate::buildWindow()
{
    applyLightAppearance();
    const MainWindowActions actions {
        [this](QObject* sender) { scanDevice(sender); },
        [this](QObject* sender) { chooseGIF(sender); },
        [this](QObject* sender) { burnGIF(sender); },
        [this](QObject* sender) { orientationChanged(sender); },
    };
    const auto controls = buildMainWindow(this, actions);
    window = controls.window;
    window->setWindowIcon(applicationIcon());
    window->shouldClose = [this] { return windowShouldClose(); };
    window->dropTarget = controls.chooseButton;
    window->fileDropped = [this](const QString& path) { openSourceFile(QFile::encodeName(path).toStdString()); };
    window->quitRequested = [this] {
        if (applicationShouldTerminate())
            QCoreApplication::quit();
    };
    statusLabel = controls.statusLabel;
    deviceDetailLabel = controls.deviceDetailLabel;
    gifDetailLabel = controls.gifDetailLabel;
    previewView = controls.previewView;
    scanButton = controls.scanButton;
    chooseButton = controls.chooseButton;
    burnButton = controls.burnButton;
    orientationPopup = controls.orientationPopup;
    previewBox = controls.previewBox;
    progress = controls.progress;
    phaseLabel = controls.phaseLabel;

    refreshDevicePresentation();
    updateControlStates();
    logLine(QStringLiteral("ZT-3固定使用0.96寸160×80 ST7735、36帧布局；极速写入默认启用。"));
}

bool AppDelegate::windowShouldClose()
{
    if (!busy)
        return true;
    showAlert(busyAlert);
    return false;
}

bool AppDelegate::applicationShouldTerminate()
{
    return windowShouldClose();
}

void AppDelegate::terminationSignalReceived(int signal)
{
    const QString name = signal == SIGHUP ? QStringLiteral("SIGHUP")
        : signal == SIGINT                ? QStringLiteral("SIGINT")
        : signal == SIGTERM               ? QStringLiteral("SIGTERM")
                                          : QString::number(signal);
    // No alert: the request came from outside the window (a closed terminal, `kill`), and
    // each repeat would stack one more over the running burn.
    if (busy) {
        logLine(QStringLiteral("收到 %1，但正在操作 Flash；不退出，当前操作继续。").arg(name));
        return;
    }
    logLine(QStringLiteral("收到 %1，退出。").arg(name));
    QCoreApplication::quit();
}

void AppDelegate::bringToFront()
{
    if (!window)
        return;
    window->show();
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

void AppDelegate::applicationWillTerminate()
{
    if (deviceRefreshTimer)
        deviceRefreshTimer->stop();
    delete deviceRefreshTimer;
}

void AppDelegate::updateControlStates()
{
    if (!window)
        return;
    // The silent scan of the presence watch runs every second while nothing is plugged:
    // it leaves the scan button as it is, so that the button neither blinks nor loses the
    // focus, and a click on it makes that scan the user's own.
    const auto enabled = controlEnabling(busy, deviceScanInProgress && scanIsInteractive_, device, preparedURL.has_value());
    window->setControlEnabled(scanButton, enabled.scan);
    window->setControlEnabled(chooseButton, enabled.choose);
    window->setControlEnabled(burnButton, enabled.burn);
    window->setControlEnabled(orientationPopup, enabled.orientation);
}

void AppDelegate::fail(const std::exception& error)
{
    fail(QString::fromStdString(error.what()));
}

void AppDelegate::fail(const QString& description)
{
    busy = false;
    updateControlStates();
    if (phaseLabel)
        phaseLabel->setText(QStringLiteral("失败"));
    // A tool's whole output can run to thousands of lines: the log gets the excerpt that
    // the alert shows, and the alert keeps the whole text behind its details button.
    logLine(QStringLiteral("错误：") + alertExcerpt(description));
    showAlert({ AlertStyle::critical, QStringLiteral("操作失败"), description });
}

std::optional<std::string> AppDelegate::pythonPath() const
{
    return firstExecutable(pythonCandidateList);
}

std::optional<std::string> AppDelegate::ffmpegPath() const
{
    return firstExecutable(ffmpegCandidateList);
}

std::filesystem::path AppDelegate::resourceDirectory() const
{
    return locateResourceDirectory();
}

std::filesystem::path AppDelegate::workspaceDirectory() const
{
    return zt3::workspaceDirectory();
}

AppStateView AppDelegate::state() const
{
    std::optional<int> watchInterval;
    if (deviceRefreshTimer && deviceRefreshTimer->isActive())
        watchInterval = deviceRefreshTimer->interval();
    return { device, preparedURL, preparedFrameIntervalMs, previewURL, orientedPreviewURLs, busy,
        deviceScanInProgress, watchInterval };
}

MainWindowControls AppDelegate::controls() const
{
    return { window, statusLabel, deviceDetailLabel, gifDetailLabel, previewView, scanButton, chooseButton,
        burnButton, orientationPopup, previewBox, progress, phaseLabel };
}

int AppDelegate::showAlert(const Alert& alert)
{
    return presentAlert(window, alert);
}

void logLine(const QString& text)
{
    static std::once_flag opened;
    std::call_once(opened, [] { ::openlog("ZT3Tool", LOG_PID, LOG_USER); });
    const auto line = (QStringLiteral("[ZT-3] ") + text).toStdString();
    ::syslog(LOG_NOTICE, "%s", line.c_str());
    // One write, so that lines from different threads never interleave.
    const auto withNewline = line + '\n';
    std::fwrite(withNewline.data(), 1, withNewline.size(), stderr);
}

} // namespace zt3
