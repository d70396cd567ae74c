#include "MainWindow.h"

#include "Announcement.h"
#include "MainWindowSections.h"
#include "PreviewImageView.h"
#include "ProgressValue.h"
#include "ScreenFit.h"
#include "Theme.h"
#include "ThemedPopUpButton.h"
#include "core/Version.h"
#include "texts/Texts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QShortcut>

namespace zt3 {

namespace {
    // The window can be made this low; the page scrolls down within it.
    constexpr int shortestWindow = 240;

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

    // The window is a window to assistive tools, not a filler inside one.
    QAccessibleInterface* windowAccessibleFactory(const QString& className, QObject* object)
    {
        if (className == QLatin1String(MainWindow::staticMetaObject.className()))
            if (auto* window = qobject_cast<MainWindow*>(object))
                return new QAccessibleWidget(window, QAccessible::Window);
        return nullptr;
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
              | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , controls_(std::make_unique<MainWindowControls>())
{
    static const bool accessibleInstalled = (QAccessible::installFactory(windowAccessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    // The window and its alerts look the same whatever the desktop's theme.
    applyLightAppearance();
    setWindowTitle(mainWindowTitle(QLatin1String(programVersion)));
    auto ground = palette();
    ground.setColor(QPalette::Window, Theme::background());
    setPalette(ground);
    setAutoFillBackground(true);
    setAcceptDrops(true);
    auto* page = pageInScrollArea();
    buildWindowTree(this, page, *controls_);
    // Set after its tree is built, so that the scroll area measures the whole page.
    scrollArea_->setWidget(page);
    announcement_ = new Announcement(this);
    fitToScreen();

    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &MainWindow::quitRequested);
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::pageInScrollArea()
{
    // The page takes the window's size and rearranges itself for its width; where the
    // window is lower than the page (a large font setting scales the whole window up on a
    // small screen), the page scrolls down, so that every text stays whole and reachable.
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    scrollArea_ = new QScrollArea;
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->installEventFilter(this);
    page_ = page;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea_);
    return page;
}

void MainWindow::fitToScreen()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        resize(pageSize);
        return;
    }
    const QRect available = screen->availableGeometry();
    const QSize frame = frameExtent();
    fittedFrame_ = frame;
    const QSize room = available.size() - frame;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollArea_);
    const QSize narrowest = narrowestPage(page_, *controls_, sharpScaleStep(devicePixelRatioF()));
    setMinimumSize(openingWindowSize({ narrowest.width() + bar, shortestWindow }, room));
    resize(openingWindowSize(pageSize, room));
    arrangeForRoom();
    QRect placed(QPoint(), size() + frame);
    placed.moveCenter(available.center());
    // Never above or left of the free area: the title bar stays reachable.
    move(std::max(placed.left(), available.left()), std::max(placed.top(), available.top()));
}

bool MainWindow::event(QEvent* event)
{
    // The frame's size is known only once the window manager has framed the window, which
    // moves it: fitted again whenever the frame turns out other than the one fitted for.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Move) && frameExtent() != fittedFrame_)
        QTimer::singleShot(0, this, [this] {
            if (frameExtent() != fittedFrame_)
                fitToScreen();
        });
    return QWidget::event(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrollArea_ && event->type() == QEvent::Resize)
        arrangeForRoom();
    return QWidget::eventFilter(watched, event);
}

void MainWindow::arrangeForRoom()
{
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollArea_);
    arrangePage(page_, *controls_, scrollArea_->maximumViewportSize(), bar, sharpScaleStep(devicePixelRatioF()));
}

QSize MainWindow::frameExtent() const
{
    return frameGeometry().size() - size();
}

void MainWindow::focusFirstControl()
{
    controls_->scanButton->setFocus(Qt::ActiveWindowFocusReason);
}

void MainWindow::showFraming(const Framing& framing, const std::optional<RGB8>& otherBackground)
{
    // What is shown here was chosen already: the toggles report only the user's changes.
    const QSignalBlocker wholeQuiet(controls_->wholePictureButton);
    const QSignalBlocker ditherQuiet(controls_->ditherButton);
    controls_->scalingPopup->setCurrentIndex(framing.scale == ScaleFilter::smooth ? 1 : 0);
    controls_->wholePictureButton->setChecked(framing.fit == Fit::contain);
    controls_->ditherButton->setChecked(framing.dither);
    controls_->zoomLabel->setText(zoomValue(framing.zoom));
    controls_->previewView->setFramingDescription(previewFramingDescription(framing.zoom, framing.focusX, framing.focusY));
    auto* background = controls_->backgroundPopup;
    background->setItemText(2, otherBackgroundChoice(otherBackground));
    if (framing.background == RGB8 { 0, 0, 0 })
        background->setCurrentIndex(0);
    else if (framing.background == RGB8 { 255, 255, 255 })
        background->setCurrentIndex(1);
    else
        background->setCurrentIndex(2);
    controls_->framingNoteLabel->setText(zt3::framingNote(framing));
    controls_->previewNoteLabel->setText(zt3::previewNote(framing));
    arrangeForRoom();
}

QString MainWindow::deviceStatus() const
{
    return controls_->statusLabel->text();
}

QColor MainWindow::deviceStatusColour() const
{
    return controls_->statusLabel->palette().color(QPalette::WindowText);
}

QString MainWindow::deviceDetail() const
{
    return controls_->deviceDetailLabel->text();
}

QString MainWindow::materialText() const
{
    return controls_->materialDetailLabel->text();
}

bool MainWindow::isMaterialShown() const
{
    return controls_->materialDetailLabel->isVisible();
}

QString MainWindow::phase() const
{
    return controls_->phaseLabel->text();
}

double MainWindow::progress() const
{
    return progressValue(controls_->progress);
}

QString MainWindow::zoomText() const
{
    return controls_->zoomLabel->text();
}

QString MainWindow::framingNote() const
{
    return controls_->framingNoteLabel->text();
}

QString MainWindow::previewNote() const
{
    return controls_->previewNoteLabel->text();
}

int MainWindow::orientationIndex() const
{
    return controls_->orientationPopup->currentIndex();
}

int MainWindow::scalingIndex() const
{
    return controls_->scalingPopup->currentIndex();
}

int MainWindow::backgroundIndex() const
{
    return controls_->backgroundPopup->currentIndex();
}

QString MainWindow::backgroundText() const
{
    return controls_->backgroundPopup->currentText();
}

bool MainWindow::isWholePicture() const
{
    return controls_->wholePictureButton->isChecked();
}

bool MainWindow::isDithered() const
{
    return controls_->ditherButton->isChecked();
}

bool MainWindow::isReadBackChosen() const
{
    return controls_->readBackButton->isChecked();
}

void MainWindow::showReadBack(bool chosen)
{
    const QSignalBlocker quiet(controls_->readBackButton);
    controls_->readBackButton->setChecked(chosen);
}

bool MainWindow::hasPreview() const
{
    return controls_->previewView->hasImage();
}

QImage MainWindow::previewFrame() const
{
    return controls_->previewView->currentImage();
}

QImage MainWindow::previewPicture() const
{
    return controls_->previewView->grab().toImage();
}

bool MainWindow::isControlEnabled(Control control) const
{
    return this->control(control)->isEnabled();
}

QWidget* MainWindow::control(Control control) const
{
    const auto& c = *controls_;
    switch (control) {
    case Control::scan:
        return c.scanButton;
    case Control::choose:
        return c.chooseButton;
    case Control::burn:
        return c.burnButton;
    case Control::orientation:
        return c.orientationPopup;
    case Control::scaling:
        return c.scalingPopup;
    case Control::background:
        return c.backgroundPopup;
    case Control::dither:
        return c.ditherButton;
    case Control::wholePicture:
        return c.wholePictureButton;
    case Control::resetFraming:
        return c.resetFramingButton;
    case Control::zoomOut:
        return c.zoomOutButton;
    case Control::zoomIn:
        return c.zoomInButton;
    case Control::deviceStatus:
        return c.statusLabel;
    case Control::deviceDetail:
        return c.deviceDetailLabel;
    case Control::material:
        return c.materialDetailLabel;
    case Control::preview:
        return c.previewView;
    case Control::previewSection:
        return c.previewBox;
    case Control::phase:
        return c.phaseLabel;
    case Control::progress:
        return c.progress;
    case Control::readBack:
        return c.readBackButton;
    }
    return nullptr;
}

void MainWindow::choose(Control popup, int index)
{
    // The pop-ups report a choice by QComboBox::activated, as the choice panel does.
    auto* choices = qobject_cast<ThemedPopUpButton*>(control(popup));
    if (!choices)
        return;
    choices->setCurrentIndex(index);
    emit choices->activated(index);
}

void MainWindow::showDevice(const QString& status, DeviceLook look, const QString& detail)
{
    controls_->statusLabel->setText(status);
    setTextColor(controls_->statusLabel, colourOf(look));
    controls_->deviceDetailLabel->setText(detail);
}

void MainWindow::showMaterial(const QString& description)
{
    controls_->materialDetailLabel->setVisible(true);
    controls_->materialDetailLabel->setText(description);
    // A longer description may leave less room for the preview.
    arrangeForRoom();
}

void MainWindow::showPreviewFrames(const QList<QImage>& frames)
{
    // The gadget shows a frame every 100 ms.
    controls_->previewView->setFrames(frames, std::chrono::milliseconds(100));
}

void MainWindow::announce(const QString& sentence)
{
    announcement_->announce(sentence);
}

void MainWindow::showPhase(const QString& phase)
{
    if (controls_->phaseLabel->text() == phase)
        return;
    controls_->phaseLabel->setText(phase);
    // The bar takes its accessible name from the phase line, which Qt cannot know.
    QAccessibleEvent renamed(controls_->progress, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

void MainWindow::showProgress(double value)
{
    setProgressValue(controls_->progress, value);
}

void MainWindow::enableControls(bool scan, bool choose, bool burn, bool orientation, bool framing, bool readBack)
{
    for (QWidget* control : std::initializer_list<QWidget*> { controls_->scalingPopup, controls_->ditherButton,
             controls_->backgroundPopup, controls_->wholePictureButton, controls_->resetFramingButton,
             controls_->zoomOutButton, controls_->zoomInButton })
        setControlEnabled(control, framing);
    setControlEnabled(controls_->scanButton, scan);
    setControlEnabled(controls_->chooseButton, choose);
    setControlEnabled(controls_->burnButton, burn);
    setControlEnabled(controls_->orientationPopup, orientation);
    setControlEnabled(controls_->readBackButton, readBack);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit closeRequested(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (controls_->chooseButton->isEnabled() && droppableFile(event->mimeData()))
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
    if (!controls_->chooseButton->isEnabled()) {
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
        if (focused) {
            // Qt would pass the focus on to the next control, often the preview, which a
            // screen reader then reads out; the window keeps it instead, and also when it
            // is activated again after the burn's confirmation.
            setFocus(Qt::OtherFocusReason);
            if (!focusOwner_ || focusOwner_->isEnabled())
                focusOwner_ = control;
            focusTakenBy_ = focusWidget();
        }
        // Whatever the focus does, the page stays where the user had it.
        const QPoint scrolled(scrollArea_->horizontalScrollBar()->value(), scrollArea_->verticalScrollBar()->value());
        control->setEnabled(false);
        scrollArea_->horizontalScrollBar()->setValue(scrolled.x());
        scrollArea_->verticalScrollBar()->setValue(scrolled.y());
        return;
    }
    control->setEnabled(true);
    if (focusOwner_ == control) {
        if (focusWidget() == focusTakenBy_) {
            control->setFocus(Qt::OtherFocusReason);
            scrollArea_->ensureWidgetVisible(control);
        }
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
