#include "MainWindowSections.h"

#include "Drawing.h"
#include "Factories.h"
#include "MainWindow.h"
#include "PlainTextLabel.h"
#include "PreviewImageView.h"
#include "ProgressAccessibility.h"
#include "Theme.h"
#include "ThemedButton.h"
#include "ThemedPopUpButton.h"
#include "core/OrientationCompensation.h"
#include "core/Version.h"
#include "texts/Texts.h"

#include <QBoxLayout>
#include <QtMath>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace zt3 {

namespace {
    // Rows take the toolkit's own spacing where the layout names none; this is the
    // value the window was designed with.
    constexpr int defaultSpacing = 8;
    constexpr int pageInset = 24;
    constexpr int pageBottomInset = 18;
    constexpr int rowSpacing = 10;
    constexpr int sectionSpacing = 14;
    // The preview is never smaller than this many times the gadget's screen.
    constexpr int smallestPreviewScale = 2;

    // Marks one of the lines whose changes a screen reader should hear.
    QLabel* statusLine(QLabel* line)
    {
        if (auto* plain = qobject_cast<PlainTextLabel*>(line))
            plain->setStatusLine(true);
        return line;
    }

    // A note whose text follows the material or the framing keeps room for `lines` lines
    // whatever it says, even while it is hidden, so that nothing below it moves; what does
    // not fit is cut, and shown whole in its tool tip.
    QLabel* keptToLines(QLabel* note, int lines)
    {
        if (auto* plain = qobject_cast<PlainTextLabel*>(note))
            plain->setLineRoom(lines);
        auto policy = note->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        note->setSizePolicy(policy);
        return note;
    }

    template <typename Layout>
    Layout* bareLayout(QWidget* owner, int spacing)
    {
        auto* layout = new Layout(owner);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(spacing);
        return layout;
    }

    // A row of [label, free space, button]: the button sits at the right end. The label
    // itself takes the free space (its text stays flush left), so that a longer text set
    // later, such as a status line, never wraps inside the width of the first one.
    QWidget* rowWithButtonAtEnd(QLabel* leading, QPushButton* button, QPushButton* beforeButton = nullptr)
    {
        auto* row = new QWidget;
        auto* layout = bareLayout<QHBoxLayout>(row, defaultSpacing);
        layout->addWidget(leading, 1, Qt::AlignVCenter);
        if (beforeButton)
            layout->addWidget(beforeButton, 0, Qt::AlignVCenter);
        layout->addWidget(button, 0, Qt::AlignVCenter);
        return row;
    }

    // How the burn is checked, beside the burn button: a toggle like the dithering's.
    QPushButton* readBackToggle(MainWindow* window)
    {
        auto* toggle = button(readBackTitle(), window, [](QObject*) {});
        toggle->setCheckable(true);
        toggle->setAccessibleName(readBackTitle());
        toggle->setToolTip(readBackToolTip());
        // Toggled, not clicked: an assistive tool's toggle action changes the state without a click.
        QObject::connect(toggle, &QPushButton::toggled, window, &MainWindow::readBackToggled);
        return toggle;
    }

    // The content of a box that may be stretched to its neighbour's height: the rows stay
    // packed under the heading and the extra height is left empty below them.
    QWidget* sectionContent(int spacing, QVBoxLayout*& layout)
    {
        auto* content = new QWidget;
        content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        layout = bareLayout<QVBoxLayout>(content, spacing);
        layout->setAlignment(Qt::AlignTop);
        return content;
    }

    // A label that keeps the width of its text on one line, flush left.
    QLabel* naturalWidth(QLabel* text)
    {
        text->setMinimumWidth(text->fontMetrics().horizontalAdvance(text->text()) + 1);
        return text;
    }

    void recolour(QPushButton* control, const QColor& fill, const QColor& title)
    {
        if (auto* themed = qobject_cast<ThemedButton*>(control)) {
            themed->fillColor = fill;
            themed->titleColor = title;
        }
    }

    QWidget* headerRow()
    {
        auto* titleBlock = new QWidget;
        auto* titleLayout = bareLayout<QVBoxLayout>(titleBlock, 0);
        titleLayout->addWidget(label(QStringLiteral("ZT–3"), 54, QFont::Black, Theme::foreground()));
        titleLayout->addWidget(label(workbenchSubtitle(), 12, QFont::Bold, Theme::foreground()));

        auto* header = new QWidget;
        header->setFixedHeight(82);
        auto* layout = bareLayout<QHBoxLayout>(header, defaultSpacing);
        layout->addWidget(titleBlock, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        return header;
    }

    QFrame* separator()
    {
        auto* rule = new QFrame;
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Sunken);
        return rule;
    }

    QFrame* deviceSection(MainWindow* window, MainWindowControls& controls)
    {
        controls.statusLabel
            = statusLine(label(notScannedStatus(), 14, QFont::DemiBold, Theme::foreground()));
        controls.scanButton
            = button(scanButtonTitle(), window, [window](QObject*) { emit window->scanClicked(); });
        auto* statusRow = rowWithButtonAtEnd(controls.statusLabel, controls.scanButton);
        controls.deviceDetailLabel
            = statusLine(label(connectDeviceHint(), 13, QFont::Normal, Theme::secondaryText()));
        // One line whatever the gadget reports: a long port or uid loses its middle on
        // screen, never the row below.
        if (auto* plain = qobject_cast<PlainTextLabel*>(controls.deviceDetailLabel))
            plain->setElidedInTheMiddle(true);

        auto* content = new QWidget;
        auto* layout = bareLayout<QVBoxLayout>(content, 6);
        layout->addWidget(statusRow);
        layout->addWidget(controls.deviceDetailLabel);
        return makeBox(deviceSectionTitle(), content);
    }

    // A pop-up of `items` named `name` for assistive tools, reporting the user's choice
    // through `chosen`; the first item is chosen.
    ThemedPopUpButton* choicePopup(int width, const QStringList& items, const QString& name, const QString& toolTip,
        MainWindow* window, void (MainWindow::*chosen)(int))
    {
        auto* popup = new ThemedPopUpButton;
        popup->setFocusPolicy(Qt::StrongFocus);
        popup->setFixedSize(width, 38);
        popup->setFont(systemFont(13, QFont::DemiBold));
        popup->addItems(items);
        popup->setCurrentIndex(0);
        QObject::connect(popup, &QComboBox::activated, window, chosen);
        popup->setToolTip(toolTip);
        popup->setAccessibleName(name);
        return popup;
    }

    ThemedPopUpButton* orientationPopup(MainWindow* window)
    {
        QStringList labels;
        for (const auto orientation : allOrientations)
            labels << orientationLabel(orientation);
        return choicePopup(
            250, labels, orientationHeading(), orientationToolTip(), window, &MainWindow::orientationChosen);
    }

    ThemedPopUpButton* scalingPopup(MainWindow* window)
    {
        return choicePopup(130, { sharpPixelsScaling(), smoothScaling() }, scalingHeading(), scalingToolTip(), window,
            &MainWindow::scalingChosen);
    }

    ThemedPopUpButton* backgroundPopup(MainWindow* window)
    {
        return choicePopup(180,
            { blackBackgroundChoice(), whiteBackgroundChoice(), otherBackgroundChoice(std::nullopt) },
            backgroundHeading(), backgroundToolTip(), window, &MainWindow::backgroundChosen);
    }

    // The background under transparent parts and beside the whole picture, and the
    // dithering: how the colours are put on the screen.
    QWidget* colourRow(MainWindow* window, MainWindowControls& controls)
    {
        auto* row = new QWidget;
        auto* layout = bareLayout<QHBoxLayout>(row, 10);
        controls.backgroundPopup = backgroundPopup(window);
        controls.ditherButton = button(ditherTitle(), window, [](QObject*) {});
        controls.ditherButton->setMinimumWidth(0);
        controls.ditherButton->setFixedSize(80, 38);
        controls.ditherButton->setCheckable(true);
        controls.ditherButton->setToolTip(ditherToolTip());
        QObject::connect(controls.ditherButton, &QPushButton::toggled, window, &MainWindow::ditherToggled);
        layout->addWidget(controls.backgroundPopup);
        layout->addWidget(controls.ditherButton);
        layout->addStretch();
        return row;
    }

    // The orientation and the scaling side by side: both say how the picture is burnt.
    QWidget* choicesRow(MainWindow* window, MainWindowControls& controls)
    {
        auto* row = new QWidget;
        auto* layout = bareLayout<QHBoxLayout>(row, 10);
        controls.orientationPopup = orientationPopup(window);
        controls.scalingPopup = scalingPopup(window);
        layout->addWidget(controls.orientationPopup);
        layout->addWidget(controls.scalingPopup);
        layout->addStretch();
        return row;
    }

    QFrame* materialSection(MainWindow* window, MainWindowControls& controls)
    {
        QVBoxLayout* layout = nullptr;
        auto* content = sectionContent(9, layout);
        controls.chooseButton = button(
            chooseButtonTitle(), window, [window](QObject*) { emit window->chooseClicked(); });
        // The screen the material is made for, beside the button that picks it.
        auto* chooseRow = new QWidget;
        auto* chooseLayout = bareLayout<QHBoxLayout>(chooseRow, 14);
        chooseLayout->addWidget(controls.chooseButton);
        chooseLayout->addWidget(label(screenSummary(), 13, QFont::Medium, Theme::secondaryText()), 1);
        layout->addWidget(chooseRow);
        // The file's name, its source, the output and what a damaged file lacks.
        controls.materialDetailLabel = keptToLines(label(QString(), 13, QFont::Normal, Theme::secondaryText()), 4);
        controls.materialDetailLabel->setMaximumWidth(390);
        controls.materialDetailLabel->hide();
        layout->addWidget(controls.materialDetailLabel);
        // The whole width of the section: a dithered framing still says all on its one line.
        controls.framingNoteLabel
            = keptToLines(label(framingNote(Framing {}), 12, QFont::Normal, Theme::secondaryText()), 1);
        layout->addWidget(controls.framingNoteLabel);
        auto* heading = label(orientationHeading(), 14, QFont::DemiBold, Theme::foreground());
        layout->addWidget(heading);
        auto* choices = choicesRow(window, controls);
        heading->setBuddy(controls.orientationPopup);
        layout->addWidget(choices);
        layout->addWidget(colourRow(window, controls));
        layout->addWidget(label(materialAdvice(), 12,
            QFont::Medium, Theme::secondaryText()));
        controls.materialBox = makeBox(materialSectionTitle(), content);
        return controls.materialBox;
    }

    QPushButton* narrowButton(const QString& title, int width, MainWindow* window, std::function<void(QObject*)> action)
    {
        auto* result = button(title, window, std::move(action));
        result->setMinimumWidth(0);
        result->setFixedWidth(width);
        return result;
    }

    // Under the preview: the zoom, visible and in reach of a click, the whole picture or
    // the cut one, and the way back to the centre.
    QWidget* framingRow(MainWindow* window, MainWindowControls& controls)
    {
        auto* row = new QWidget;
        auto* layout = bareLayout<QHBoxLayout>(row, 8);
        controls.zoomOutButton = narrowButton(QStringLiteral("−"), 44, window,
            [window](QObject*) { emit window->previewZoomed(-1); });
        controls.zoomOutButton->setAccessibleName(zoomOutTitle());
        controls.zoomInButton = narrowButton(QStringLiteral("+"), 44, window,
            [window](QObject*) { emit window->previewZoomed(1); });
        controls.zoomInButton->setAccessibleName(zoomInTitle());
        controls.zoomLabel = label(zoomValue(1.0), 13, QFont::DemiBold, Theme::foreground());
        controls.zoomLabel->setAccessibleDescription(zoomHeading());
        controls.zoomLabel->setMinimumWidth(qCeil(textBoxSize(zoomValue(maximumZoom), controls.zoomLabel->font()).width()) + 4);
        controls.zoomLabel->setAlignment(Qt::AlignCenter);
        controls.wholePictureButton = narrowButton(wholePictureTitle(), 112, window, [](QObject*) {});
        controls.wholePictureButton->setCheckable(true);
        // Toggled, not clicked: an assistive tool's toggle action changes the state without a click.
        QObject::connect(controls.wholePictureButton, &QPushButton::toggled, window, &MainWindow::wholePictureToggled);
        controls.resetFramingButton = narrowButton(
            resetFramingTitle(), 112, window, [window](QObject*) { emit window->framingResetClicked(); });
        layout->addWidget(controls.zoomOutButton);
        layout->addWidget(controls.zoomLabel);
        layout->addWidget(controls.zoomInButton);
        layout->addSpacing(6);
        layout->addWidget(controls.wholePictureButton);
        layout->addWidget(controls.resetFramingButton);
        layout->addStretch();
        return row;
    }

    QFrame* previewSection(MainWindow* window, MainWindowControls& controls)
    {
        // Its size is a whole enlargement of the screen, chosen by arrangePage.
        controls.previewView = new PreviewImageView;
        controls.previewView->setAccessibleName(previewAccessibleName());
        controls.previewView->setToolTip(previewFramingToolTip());
        QObject::connect(controls.previewView, &PreviewImageView::dragged, window, &MainWindow::previewDragged);
        QObject::connect(controls.previewView, &PreviewImageView::zoomStepped, window, &MainWindow::previewZoomed);

        QVBoxLayout* layout = nullptr;
        auto* content = sectionContent(8, layout);
        layout->addWidget(controls.previewView, 0, Qt::AlignLeft);
        controls.previewNoteLabel
            = keptToLines(label(previewNote(Framing {}), 12, QFont::Normal, Theme::secondaryText()), 1);
        layout->addWidget(controls.previewNoteLabel);
        layout->addWidget(framingRow(window, controls));
        controls.previewBox = makeBox(previewSectionTitle(), content);
        return controls.previewBox;
    }

    QWidget* sectionsRow(QFrame* material, QFrame* preview, MainWindowControls& controls)
    {
        // Side by side, both boxes share the row's width equally whatever their content, and
        // stretch to the taller one's height, so that they always stand as a pair; their
        // common least width is set by arrangePage.
        auto* row = new QWidget;
        auto* layout = bareLayout<QHBoxLayout>(row, sectionSpacing);
        controls.sectionsLayout = layout;
        for (auto* section : { material, preview }) {
            auto policy = section->sizePolicy();
            policy.setHorizontalPolicy(QSizePolicy::Ignored);
            section->setSizePolicy(policy);
            layout->addWidget(section, 1);
        }
        return row;
    }

    QWidget* progressRow(MainWindowControls& controls)
    {
        installProgressAccessibility();
        controls.phaseLabel = statusLine(label(readyPhase(), 12, QFont::Normal, Theme::foreground()));
        controls.phaseLabel->setFixedWidth(210);
        controls.progress = new QProgressBar;
        controls.progress->setRange(0, 100);
        controls.progress->setValue(0);
        controls.progress->setTextVisible(false);

        auto* row = new QWidget;
        auto* layout = bareLayout<QHBoxLayout>(row, 12);
        layout->addWidget(controls.phaseLabel, 0, Qt::AlignVCenter);
        layout->addWidget(controls.progress, 1, Qt::AlignVCenter);
        controls.phaseLabel->setBuddy(controls.progress);
        return row;
    }
}

void buildWindowTree(MainWindow* window, QWidget* page, MainWindowControls& controls)
{
    // The column keeps the height of its rows; what is left below it stays empty paper.
    // The window manager draws the title bar outside the content here, so the column
    // starts as far from the top as from the sides. Its rows stand closer than the
    // sections' own insets: a five-line material description (a long file name) has to
    // fit whole in the designed height.
    auto* pageLayout = bareLayout<QVBoxLayout>(page, 0);
    pageLayout->setContentsMargins(pageInset, pageInset, pageInset, pageBottomInset);
    auto* column = new QVBoxLayout;
    column->setSpacing(rowSpacing);
    pageLayout->addLayout(column);
    pageLayout->addStretch(1);

    column->addWidget(headerRow());
    column->addWidget(separator());
    column->addWidget(deviceSection(window, controls));
    auto* material = materialSection(window, controls);
    column->addWidget(sectionsRow(material, previewSection(window, controls), controls));

    // Made before the burn button, so that Tab reaches it first.
    controls.readBackButton = readBackToggle(window);
    // No key equivalent: Return never reaches the burn from another control's focus.
    controls.burnButton
        = button(burnButtonTitle(), window, [window](QObject*) { emit window->burnClicked(); });
    recolour(controls.chooseButton, Theme::accent(), Theme::foreground());
    recolour(controls.burnButton, Theme::primaryAction(), Theme::onPrimaryAction());
    column->addWidget(rowWithButtonAtEnd(label(burnFormatLine(), 12, QFont::Bold, Theme::foreground()),
        controls.burnButton, controls.readBackButton));

    column->addWidget(progressRow(controls));
    column->addWidget(naturalWidth(label(QStringLiteral("ZT–3   /   v") + QLatin1String(programVersion)
                              + QStringLiteral("                                      FORM FOLLOWS FUNCTION"),
                          10, QFont::Medium, Theme::secondaryText())),
        0, Qt::AlignLeft);
}

namespace {
    int firstScale(int scaleStep)
    {
        return (smallestPreviewScale + scaleStep - 1) / scaleStep * scaleStep;
    }

    // Both sections as wide as the wider one needs, preview at its smallest.
    int sectionWidth(MainWindowControls& controls, int scaleStep)
    {
        controls.previewView->setScale(firstScale(scaleStep));
        const int width = std::max(
            controls.materialBox->minimumSizeHint().width(), controls.previewBox->minimumSizeHint().width());
        for (auto* section : { controls.materialBox, controls.previewBox })
            section->setMinimumWidth(width);
        return width;
    }

    void setSectionsDirection(MainWindowControls& controls, QBoxLayout::Direction direction)
    {
        controls.sectionsLayout->setDirection(direction);
        // The page's layout keeps the row's sizes until told that they changed.
        controls.sectionsLayout->parentWidget()->updateGeometry();
    }

    // A change of a row reaches the page's own layout, but not the column nested in it,
    // which would answer with the sizes it measured before.
    void forgetPageSizes(QWidget* page)
    {
        for (auto* nested : page->layout()->findChildren<QLayout*>(Qt::FindDirectChildrenOnly))
            nested->invalidate();
        page->layout()->invalidate();
    }

    // The page's height at `width`, with its wrapped lines.
    int pageHeight(QWidget* page, int width)
    {
        forgetPageSizes(page);
        const int height = page->heightForWidth(width);
        return height >= 0 ? height : page->minimumSizeHint().height();
    }
}

void arrangePage(QWidget* page, MainWindowControls& controls, QSize room, int scrollBar, int scaleStep)
{
    const int section = sectionWidth(controls, scaleStep);
    const auto arrangeFor = [&](int width) {
        const bool sideBySide = width >= 2 * pageInset + sectionSpacing + 2 * section;
        setSectionsDirection(controls, sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        return sideBySide;
    };
    const bool sideBySide = arrangeFor(room.width());
    // A page that scrolls down even with the smallest preview keeps it, and loses the
    // scroll bar's width.
    if (pageHeight(page, room.width()) > room.height()) {
        arrangeFor(room.width() - scrollBar);
        return;
    }
    const int across = sideBySide ? (room.width() - 2 * pageInset - sectionSpacing) / 2 : room.width() - 2 * pageInset;
    const int previewRoom = across - 2 * boxContentInset;
    auto* preview = controls.previewView;
    for (int scale = preview->scale() + scaleStep; scale * PreviewImageView::screenSize.width() <= previewRoom;
         scale += scaleStep) {
        preview->setScale(scale);
        if (pageHeight(page, room.width()) > room.height()) {
            preview->setScale(scale - scaleStep);
            return;
        }
    }
}

QSize narrowestPage(QWidget* page, MainWindowControls& controls, int scaleStep)
{
    sectionWidth(controls, scaleStep);
    setSectionsDirection(controls, QBoxLayout::TopToBottom);
    forgetPageSizes(page);
    return page->minimumSizeHint();
}

} // namespace zt3
