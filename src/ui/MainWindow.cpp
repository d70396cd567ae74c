#include "MainWindow.h"

#include "MainWindowSections.h"
#include "PreviewImageView.h"
#include "ProgressValue.h"
#include "Theme.h"
#include "ThemedPopUpButton.h"
#include "core/Version.h"
#include "texts/Texts.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace zt3 {

namespace {
    // One local file: the only drop that stands for a pick of the choose button.
    std::optional<QString> droppableFile(const QMimeData* data)
    {
        if (!data)
            return std::nullopt;
        const auto urls = data->urls();
        if (urls.size() != 1 || !urls.front().isLocalFile())
            return std::nullopt;
        return urls.front().toLocalFile();
    }

    QColor colourOf(DeviceLook look)
    {
        switch (look) {
        case DeviceLook::ready:
            return Theme::connected();
        case DeviceLook::mismatched:
            return Theme::mismatched();
        case DeviceLook::disconnected:
            return Theme::disconnected();
        }
        return Theme::foreground();
    }
}

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
              | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    // The window and its alerts look the same whatever the desktop's theme.
    applyLightAppearance();
    setWindowTitle(mainWindowTitle(QLatin1String(programVersion)));
    setFixedSize(980, 740);
    auto ground = palette();
    ground.setColor(QPalette::Window, Theme::background());
    setPalette(ground);
    setAutoFillBackground(true);
    setAcceptDrops(true);
    controls_.window = this;
    buildWindowTree(this, controls_);
    if (const auto* screen = QGuiApplication::primaryScreen()) {
        auto frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &MainWindow::quitRequested);
}

int MainWindow::orientationIndex() const
{
    return controls_.orientationPopup->currentIndex();
}

void MainWindow::showDevice(const QString& status, DeviceLook look, const QString& detail)
{
    controls_.statusLabel->setText(status);
    setTextColor(controls_.statusLabel, colourOf(look));
    controls_.deviceDetailLabel->setText(detail);
}

void MainWindow::showMaterial(const QString& description)
{
    controls_.materialDetailLabel->setVisible(true);
    controls_.materialDetailLabel->setText(description);
}

void MainWindow::showPreview(const QString& file)
{
    controls_.previewView->setImageFile(file);
}

void MainWindow::clearPreview()
{
    controls_.previewView->clearImage();
}

void MainWindow::showPhase(const QString& phase)
{
    controls_.phaseLabel->setText(phase);
}

void MainWindow::showProgress(double value)
{
    setProgressValue(controls_.progress, value);
}

void MainWindow::enableControls(bool scan, bool choose, bool burn, bool orientation)
{
    setControlEnabled(controls_.scanButton, scan);
    setControlEnabled(controls_.chooseButton, choose);
    setControlEnabled(controls_.burnButton, burn);
    setControlEnabled(controls_.orientationPopup, orientation);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (shouldClose && !shouldClose())
        event->ignore();
    else
        event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (controls_.chooseButton->isEnabled() && droppableFile(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const auto file = droppableFile(event->mimeData());
    if (!file) {
        event->ignore();
        return;
    }
    // Checked again: the window may have turned busy while the file was dragged over it.
    if (!controls_.chooseButton->isEnabled()) {
        event->ignore();
        emit dropRefused();
        return;
    }
    event->acceptProposedAction();
    emit pictureDropped(*file);
}

void MainWindow::setControlEnabled(QWidget* control, bool enabled)
{
    if (!control || control->isEnabled() == enabled)
        return;
    if (!enabled) {
        const bool focused = focusWidget() && (focusWidget() == control || control->isAncestorOf(focusWidget()));
        control->setEnabled(false);
        if (focused) {
            // Disabling several controls in a row passes the focus along them; it still
            // belongs to the first one.
            if (!focusOwner_ || focusOwner_->isEnabled())
                focusOwner_ = control;
            focusTakenBy_ = focusWidget();
        }
        return;
    }
    control->setEnabled(true);
    if (focusOwner_ == control) {
        if (focusWidget() == focusTakenBy_)
            control->setFocus(Qt::OtherFocusReason);
        focusOwner_ = nullptr;
        focusTakenBy_ = nullptr;
    }
}

void setTextColor(QLabel* label, const QColor& color)
{
    auto palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

} // namespace zt3
