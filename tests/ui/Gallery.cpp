// Renders every themed control in each of its states side by side into one PNG, so that
// the whole look can be checked by eye:  zt3_gallery <output.png>
// (run with QT_QPA_PLATFORM=offscreen where there is no display).
#include "ui/Factories.h"
#include "ui/ChoicePanel.h"
#include "ui/PreviewImageView.h"
#include "ui/Theme.h"
#include "ui/ThemedButton.h"
#include "ui/ThemedPopUpButton.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <vector>

using namespace zt3;

namespace {

struct Cell {
    QString caption;
    QImage image;
};

struct Row {
    QString heading;
    std::vector<Cell> cells;
};

void settle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 50)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Shows `widget` as its own active window, so that focus can be given within it.
void present(QWidget* widget)
{
    widget->show();
    widget->activateWindow();
    QApplication::setActiveWindow(widget->window());
    settle();
}

// Settles first, so that the state just set on the widget (disabled, held down, focused) is
// painted into the grab and not the one before it.
QImage shot(QWidget* widget)
{
    settle();
    return widget->grab().toImage();
}

// The states of a themed control: enabled, disabled, pressed (when `press` can hold it
// down) and focused. A disabled widget cannot hold the focus in Qt.
std::vector<Cell> states(QWidget* control, const std::function<void(QWidget*)>& press)
{
    std::vector<Cell> cells;
    present(control);
    // Focus is cleared so that the "enabled" cell shows no focus mark, even if showing the window
    // gave the control the focus.
    control->clearFocus();
    cells.push_back({ "enabled", shot(control) });
    control->setEnabled(false);
    cells.push_back({ "disabled", shot(control) });
    control->setEnabled(true);
    // `press` holds the control down when given the widget and lets it go when given null. Callers
    // with no such function get no "pressed" cell.
    if (press) {
        press(control);
        cells.push_back({ "pressed", shot(control) });
        press(nullptr);
    }
    // The focus is given for a keyboard reason, so the last cell shows keyboard focus.
    control->setFocus(Qt::TabFocusReason);
    cells.push_back({ "focused", shot(control) });
    // Hidden again so that the next control is presented as the only shown window.
    control->hide();
    return cells;
}

std::vector<Cell> buttonStates(const QString& title, const QColor& fill, const QColor& text, bool checked = false)
{
    // The factory's result is cast to ThemedButton so that its fill and title colours can be set.
    // The lambda does nothing, so a click has no effect here.
    auto* button = static_cast<ThemedButton*>(zt3::button(title, qApp, [](QObject*) {}));
    button->fillColor = fill;
    button->titleColor = text;
    button->setCheckable(checked);
    button->setChecked(checked);
    // The width is the size hint grown to at least the minimum width. The height is fixed at 40 so
    // that every button row lines up.
    button->resize(button->sizeHint().expandedTo(button->minimumSize()).width(), 40);
    auto cells = states(button, [button](QWidget* pressed) { button->setDown(pressed != nullptr); });
    // Deleted here once its cells are taken; each row builds and drops its own button.
    delete button;
    return cells;
}

QStringList orientationTitles()
{
    // Shared by the pop-up row and the panel row, so that both show the same four choices.
    return { QStringLiteral("不补偿（原始数据）"), QStringLiteral("旋转 180°"), QStringLiteral("左右镜像"), QStringLiteral("上下镜像") };
}

std::vector<Cell> popUpStates()
{
    auto* popUp = new ThemedPopUpButton;
    popUp->addItems(orientationTitles());
    popUp->resize(250, 38);
    // With no press function, the pop-up gets enabled, disabled and focused cells only.
    auto cells = states(popUp, {});
    popUp->setEnabled(true);
    // An index of -1 leaves no item chosen, for the extra "no selection" cell.
    popUp->setCurrentIndex(-1);
    cells.push_back({ "no selection", shot(popUp) });
    delete popUp;
    return cells;
}

std::vector<Cell> panelStates()
{
    std::vector<Cell> cells;
    // The host lives on the stack and is the pop-up's parent, so both are destroyed when the
    // function returns.
    QWidget host;
    host.resize(300, 260);
    auto* popUp = new ThemedPopUpButton(&host);
    popUp->addItems(orientationTitles());
    popUp->setGeometry(20, 20, 250, 38);
    popUp->setCurrentIndex(2);
    present(&host);
    // The panel is opened on a presented host so that it has a window to place itself against. Its
    // shots come from `choices`, not from the pop-up.
    popUp->showChoices();
    cells.push_back({ "open, item 2 selected", shot(popUp->choices.get()) });
    popUp->choices->setHighlighted(0);
    cells.push_back({ "highlight moved to 0", shot(popUp->choices.get()) });
    // Row 3 is held down directly, with no mouse, and released before the panel is dismissed so
    // that no row is left down.
    popUp->choices->rows()[3]->setDown(true);
    cells.push_back({ "row 3 pressed", shot(popUp->choices.get()) });
    popUp->choices->rows()[3]->setDown(false);
    popUp->choices->dismiss();
    return cells;
}

// A small piece of pixel art: stripes and a checkerboard that show every source pixel.
QImage pixelArt(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Splits the width into five equal bands of colour. At a width of 160, x 0–31 gives
            // band 0 and x 32–63 gives band 1.
            const int band = x * 5 / width;
            static const QRgb colours[] = { 0xC7261A, 0xF5C21F, 0x143BAB, 0xF5F0E3, 0x34C759 };
            // In 4×4 cells where x/4 + y/4 is even the band colour shows, and the dark colour
            // elsewhere. Below three quarters of the height every pixel takes its band colour, so
            // at a height of 80, rows 61–79 are solid.
            image.setPixel(x, y, ((x / 4 + y / 4) % 2 == 0 || y > height * 3 / 4) ? colours[band] : 0x171A1A);
        }
    return image;
}

std::vector<Cell> previewStates()
{
    std::vector<Cell> cells;
    PreviewImageView view;
    view.setScale(2);
    present(&view);
    cells.push_back({ "no image", shot(&view) });
    view.setFrames({ pixelArt(160, 80) }, std::chrono::milliseconds(100));
    cells.push_back({ "160x80 picture", shot(&view) });
    // A picture twice as wide as the screen's 2:1 shape, shown next to the one that fits exactly.
    view.setFrames({ pixelArt(320, 80) }, std::chrono::milliseconds(100));
    cells.push_back({ "320x80 picture", shot(&view) });
    view.clearImage();
    cells.push_back({ "image cleared", shot(&view) });
    return cells;
}

std::vector<Cell> boxStates()
{
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(zt3::label(QStringLiteral("尚未检测设备"), 14, QFont::DemiBold, Theme::foreground()));
    stack->addWidget(zt3::label(
        QStringLiteral("这是一段很长的说明文字，用来检查中文标签在宽度不够时会在字与字之间换行，而且从不省略。<b>不是粗体</b>"), 13,
        QFont::Normal, Theme::secondaryText()));
    stack->addWidget(zt3::label(QStringLiteral("a_very_long_animation_file_name_without_spaces_2024-12-16.gif\n源尺寸 320×80"), 13,
        QFont::Normal, Theme::secondaryText()));
    stack->addWidget(zt3::label(QStringLiteral("推荐 160×80（2:1）；GIF 自动采样为 36 帧，静态图片复制为 36 帧。"), 12, QFont::Medium,
        Theme::secondaryText()));
    QFrame* box = makeBox(QStringLiteral("01 / 设备连接"), content);
    // The box is given its height-for-width at 320, so that the wrapped labels get all the lines
    // they need.
    box->resize(320, box->heightForWidth(320));
    present(box);
    std::vector<Cell> cells { { "section box, wrapping labels", shot(box) } };
    delete box;
    return cells;
}

// Measures in a first pass and draws in a second, and both passes must use the same steps. Each
// row takes 26 px for its heading, 20 for captions, its tallest image, then a 28 px gap. Each cell
// takes at least 120 px plus the gap, so that short images don't let captions overlap. Cells of
// 100 and 200 px give 24 + 148 + 228 = 400, and a sheet width of 424.
QImage compose(const std::vector<Row>& rows)
{
    const int margin = 24;
    const int gap = 28;
    const QFont headingFont = systemFont(15, QFont::Bold);
    const QFont captionFont = systemFont(12, QFont::Normal);
    int width = 0;
    int height = margin;
    for (const Row& row : rows) {
        int rowWidth = margin;
        int rowHeight = 0;
        for (const Cell& cell : row.cells) {
            rowWidth += std::max(cell.image.width(), 120) + gap;
            rowHeight = std::max(rowHeight, cell.image.height());
        }
        width = std::max(width, rowWidth + margin);
        height += 26 + 20 + rowHeight + gap;
    }
    // The bottom margin is added here, because `height` started with only the top one.
    QImage sheet(width, height + margin, QImage::Format_RGB32);
    sheet.fill(QColor(0xE8, 0xE8, 0xE8));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::TextAntialiasing);
    int y = margin;
    for (const Row& row : rows) {
        painter.setFont(headingFont);
        painter.setPen(Qt::black);
        // The heading's baseline sits 18 px into its 26 px band.
        painter.drawText(QPoint(margin, y + 18), row.heading);
        y += 26;
        int x = margin;
        int rowHeight = 0;
        for (const Cell& cell : row.cells) {
            painter.setFont(captionFont);
            painter.setPen(QColor(0x44, 0x44, 0x44));
            // The caption's baseline is 14 px down, and the image starts below it at 20 px, which
            // matches the 20 measured for captions.
            painter.drawText(QPoint(x, y + 14), cell.caption);
            painter.drawImage(QPoint(x, y + 20), cell.image);
            x += std::max(cell.image.width(), 120) + gap;
            rowHeight = std::max(rowHeight, cell.image.height());
        }
        y += 20 + rowHeight + gap;
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zt3_gallery <output.png>\n");
        // A usage error returns 2, and a failure to write returns 1.
        return 2;
    }
    std::vector<Row> rows;
    rows.push_back({ "ThemedButton (paper / ink)", buttonStates(QStringLiteral("检测设备"), Theme::background(), Theme::foreground()) });
    rows.push_back({ "ThemedButton (yellow, 选择 rule)",
        buttonStates(QStringLiteral("选择 GIF / 图片…"), Theme::accent(), Theme::foreground()) });
    rows.push_back({ "ThemedButton (blue / white)", buttonStates(QStringLiteral("烧写到主板"), Theme::primaryAction(), Theme::onPrimaryAction()) });
    rows.push_back({ "ThemedButton (a toggle that is on)",
        buttonStates(QStringLiteral("完整显示"), Theme::background(), Theme::foreground(), true) });
    rows.push_back({ "ThemedPopUpButton 250x38", popUpStates() });
    rows.push_back({ "ChoicePanel", panelStates() });
    rows.push_back({ "PreviewImageView 320x160", previewStates() });
    rows.push_back({ "makeBox + label", boxStates() });
    const QString output = QString::fromLocal8Bit(argv[1]);
    // QImage::save picks the format from the file's suffix, so the path should end in .png.
    if (!compose(rows).save(output)) {
        std::fprintf(stderr, "error: cannot write %s\n", argv[1]);
        return 1;
    }
    // The written path is printed in the platform's separators, so that it can be opened from the
    // shell.
    std::printf("%s\n", qPrintable(QDir::toNativeSeparators(output)));
    return 0;
}
