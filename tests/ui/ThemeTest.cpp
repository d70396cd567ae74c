/*
 * Checks the theme's colours, font helpers and widget factories, both by reading values and by
 * rendering widgets and probing pixels. The palette tests call each colour accessor and compare
 * its channels, its address and its WCAG contrast against paper. The font tests check pixel size
 * and weight, and which installed face draws each weight. The label, button and section box tests
 * build widgets, often inside a layout that is shown and activated before any geometry is read.
 * They then render the widgets onto a page filled with Theme::background(), so any pixel of
 * another colour counts as ink for test::inkBounds.
 */
#include "ui/Drawing.h"
#include "ui/Factories.h"
#include "ui/Theme.h"
#include "ui/ThemedButton.h"
#include "ui/WidgetTestSupport.h"

#include <QFontMetricsF>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QSet>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace zt3;
using zt3::test::pixel;
using zt3::test::render;

namespace {

// One row per theme colour: the accessor itself, the colour's expected float channels, and the
// same colour written as 0xRRGGBB bytes.
struct PaletteCase {
    const char* name;
    // A function returning a reference, so the test can compare the addresses of two calls as well
    // as their values.
    const QColor& (*colour)();
    double red, green, blue;
    QRgb bytes;
};

// Each row gives one colour two ways. For example, 0.96 × 255 = 244.8, which rounds to 0xF5 = 245,
// so the bytes are the floats rounded to the nearest step.
const PaletteCase paletteCases[] = {
    { "background", Theme::background, 0.96, 0.94, 0.89, 0xF5F0E3 },
    { "foreground", Theme::foreground, 0.09, 0.10, 0.10, 0x171A1A },
    { "emphasis", Theme::emphasis, 0.78, 0.15, 0.10, 0xC7261A },
    { "primaryAction", Theme::primaryAction, 0.08, 0.23, 0.67, 0x143BAB },
    { "accent", Theme::accent, 0.96, 0.76, 0.12, 0xF5C21F },
};

TEST(Palette, FiveColoursHaveTheirExactValuesAndAreMadeOnce)
{
    for (const PaletteCase& entry : paletteCases) {
        SCOPED_TRACE(entry.name);
        const QColor& colour = entry.colour();
        // The 1e-4 tolerance asks for the float values themselves. A colour built from the bytes
        // would fail here, since 245/255 is 0.9608, which is 8e-4 away from 0.96.
        EXPECT_NEAR(colour.redF(), entry.red, 1e-4);
        EXPECT_NEAR(colour.greenF(), entry.green, 1e-4);
        EXPECT_NEAR(colour.blueF(), entry.blue, 1e-4);
        EXPECT_EQ(colour.alpha(), 255);
        // rgb() carries alpha in its top byte, so it is masked off before the bytes are compared.
        EXPECT_EQ(colour.rgb() & 0xFFFFFF, entry.bytes);
        // A second call must return the very same object, which is what "made once" means here:
        // the accessor hands out one stored colour rather than a new one on each call.
        EXPECT_EQ(&entry.colour(), &colour);
    }
}

// Secondary and disabled text share one grey, so any change to one of them has to be weighed
// against both uses.
TEST(Palette, PlatformColoursTakeTheirLightForms)
{
    EXPECT_EQ(Theme::secondaryText(), QColor(0x68, 0x66, 0x61));
    EXPECT_EQ(Theme::disabledText(), QColor(0x68, 0x66, 0x61));
    EXPECT_EQ(Theme::disabledEdge(), QColor(0x8A, 0x86, 0x7E));
    EXPECT_EQ(Theme::disconnected(), QColor(0xCE, 0x0B, 0x00));
    EXPECT_EQ(Theme::connected(), QColor(0x1E, 0x74, 0x34));
    EXPECT_EQ(Theme::mismatched(), QColor(0x94, 0x56, 0x00));
}

// WCAG 2's ratio: black on white is 21:1, a colour on itself 1:1, either way round.
TEST(Palette, ContrastIsTheWcagRatio)
{
    EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrast(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(contrast(Theme::accent(), Theme::accent()), 1.0, 1e-9);
    // A grey that lands just above the 4.5:1 threshold. It checks the formula where a rounding
    // error would change the verdict.
    EXPECT_NEAR(contrast(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

// Type on paper at 4.5:1 (WCAG 2.1 AA), lines and the two colours of the preview's focus
// mark at 3:1.
TEST(Palette, TypeAndEdgesStandOutFromPaper)
{
    // The references bind directly to what the accessors return; least is the lowest ratio that
    // passes.
    const struct {
        const char* name;
        const QColor& colour;
        const QColor& ground;
        double least;
    } cases[] = {
        { "secondary text", Theme::secondaryText(), Theme::background(), 4.5 },
        { "disabled title", Theme::disabledText(), Theme::background(), 4.5 },
        { "connected", Theme::connected(), Theme::background(), 4.5 },
        { "disconnected", Theme::disconnected(), Theme::background(), 4.5 },
        { "another screen", Theme::mismatched(), Theme::background(), 4.5 },
        { "disabled edge", Theme::disabledEdge(), Theme::background(), 3.0 },
        { "focus mark's ink on paper", Theme::foreground(), Theme::background(), 3.0 },
        { "focus mark's yellow on ink", Theme::accent(), Theme::foreground(), 3.0 },
        { "focus mark's yellow on the preview's black", Theme::accent(), Theme::screenGround(), 3.0 },
    };
    // The pair's name is streamed into the failure message, so a failure says which pairing fell
    // short.
    for (const auto& entry : cases)
        EXPECT_GE(contrast(entry.colour, entry.ground), entry.least) << entry.name;
}

TEST(Fonts, APointIsOnePixelAndTheWeightIsKept)
{
    // A size given in pixels does not change with the screen's dots per inch, which is why a point
    // comes out as one pixel.
    const QFont sans = systemFont(14, QFont::Bold);
    EXPECT_EQ(sans.pixelSize(), 14);
    EXPECT_EQ(sans.weight(), QFont::Bold);
    const QFont mono = monospacedSystemFont(32, QFont::Medium);
    EXPECT_EQ(mono.pixelSize(), 32);
    EXPECT_EQ(mono.weight(), QFont::Medium);
}

// The preview's placeholder "160 × 80" is set in the monospaced font so that its digits,
// spaces and sign line up in equal cells, whichever monospaced family the machine has.
TEST(Fonts, MonospacedFontGivesThePlaceholdersCharactersEqualAdvances)
{
    const QFontMetricsF metrics(monospacedSystemFont(32, QFont::Medium));
    const qreal cell = metrics.horizontalAdvance(QLatin1Char('0'));
    // Guards against a font with no advances, where every comparison below would pass trivially at
    // zero.
    EXPECT_GT(cell, 0);
    for (const QChar character : QStringLiteral("123456789 ×"))
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(character), cell) << "U+" << std::hex << static_cast<unsigned>(character.unicode());
}

// The five weights of the window's texts, each drawn by a face of its own weight where the
// installed fonts have one (fonts-noto-cjk-extra carries black and medium). Noto Sans CJK
// has no semibold face: semibold texts take the next heavier one rather than looking medium.
TEST(Fonts, EachWeightIsDrawnByTheFaceMadeForIt)
{
    // The rows run from heaviest to lightest, which the running lighter bound below depends on.
    const struct {
        QFont::Weight weight;
        const char* face;
    } rows[] = {
        { QFont::Black, "Black" },
        { QFont::Bold, "Bold" },
        { QFont::DemiBold, "Bold" },
        { QFont::Medium, "Medium" },
        { QFont::Normal, "Regular" },
    };
    QSet<QString> faces;
    // The bound starts above Black, so the first row's face is limited only by the weight that was
    // asked for.
    int lighter = QFont::Black + 1;
    for (const auto& row : rows) {
        const QFont font = systemFont(14, row.weight);
        SCOPED_TRACE(row.face);
        EXPECT_EQ(font.weight(), row.weight); // the weight asked for, whichever face draws it
        const QFontInfo info(font);
        // The family asked for must be the one that actually draws, not a fallback.
        EXPECT_EQ(info.family(), QStringLiteral("Noto Sans CJK SC"));
        EXPECT_EQ(info.styleName(), QLatin1String(row.face));
        EXPECT_FALSE(info.italic());
        // A lighter weight never gets a heavier face than the one before it.
        const int faceWeight = QFontDatabase::weight(info.family(), info.styleName());
        // The face's weight lies between the weight asked for and the previous face's weight.
        // DemiBold therefore lands on the Bold face, since Bold is at least DemiBold and no
        // heavier than the row before.
        EXPECT_LE(faceWeight, lighter);
        EXPECT_GE(faceWeight, row.weight);
        lighter = faceWeight;
        faces.insert(info.styleName());
    }
    // Five rows but four distinct faces, because DemiBold and Bold share one.
    EXPECT_EQ(faces.size(), 4) << "black, bold, medium and regular must be faces of their own";
}

TEST(Label, IsPlainTextInItsFontAndColour)
{
    // Markup in the text must stay literal, which shows that the label does not interpret rich
    // text.
    std::unique_ptr<QLabel> made(label(QStringLiteral("<b>文件</b>.gif"), 13, QFont::DemiBold, Theme::emphasis()));
    EXPECT_EQ(made->textFormat(), Qt::PlainText);
    EXPECT_EQ(made->text(), QStringLiteral("<b>文件</b>.gif"));
    EXPECT_EQ(made->font().pixelSize(), 13);
    EXPECT_EQ(made->font().weight(), QFont::DemiBold);
    EXPECT_EQ(made->palette().color(QPalette::WindowText), Theme::emphasis());
    // The label takes no selection and no mouse or keyboard interaction of its own.
    EXPECT_EQ(made->textInteractionFlags(), Qt::NoTextInteraction);
}

TEST(Label, LongTextWrapsOntoMoreLinesInsteadOfBeingCut)
{
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        { "Chinese breaks between characters", QStringLiteral("推荐一百六十乘八十二比一自动采样为三十六帧静态图片复制为三十六帧") },
        { "Latin breaks between words", QStringLiteral("Programming animation into the flash of the gadget now") },
        { "a word wider than the line breaks inside it", QStringLiteral("averyveryverylongfilename_without_any_break_2024.gif") },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::unique_ptr<QLabel> made(label(entry.text, 13, QFont::Normal, Theme::foreground()));
        EXPECT_TRUE(made->wordWrap());
        // One line, and the step from one line to the next, as this label sets them.
        const int oneLine = made->heightForWidth(10000);
        // At 13 pixels, 13 × 1.25 = 16.25, which rounds up to 17 pixels from one line to the next.
        const int lineHeight = static_cast<int>(std::ceil(13 * 1.25));
        const int width = 120;
        const int height = made->heightForWidth(width);
        // For example, a height of oneLine + 34 gives 1 + 34 / 17 = 3 lines.
        const int lines = 1 + (height - oneLine) / lineHeight;
        EXPECT_GE(lines, 3) << "wrapped height " << height;
        // Every character is still laid out: the wrapped lines hold the whole advance.
        EXPECT_GE(lines * width, QFontMetrics(made->font()).horizontalAdvance(entry.text) * 0.8);
        // The minimum width hint stays below 120, so a layout can narrow the label to that width
        // instead of being pushed wider.
        EXPECT_LT(made->minimumSizeHint().width(), width);

        // Drawn as laid out: ink on every line, none of it past the width.
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette ground = page.palette();
        ground.setColor(QPalette::Window, Theme::background());
        page.setPalette(ground);
        page.resize(width + 40, height);
        // setParent hands ownership to the page, and the page's destructor deletes its children,
        // so the unique_ptr must give up the label to avoid deleting it twice.
        QLabel* shown = made.release(); // the page owns it now
        shown->setParent(&page);
        shown->setGeometry(0, 0, width, height);
        const QImage image = render(page);
        int inkedLines = 0;
        // Steps down in bands one line step tall and counts each band that holds any non-paper
        // pixel. A partial band at the bottom is skipped.
        for (int line = 0; line + lineHeight <= height; line += lineHeight)
            inkedLines += !zt3::test::inkBounds(image, QRect(0, line, width, lineHeight), Theme::background()).isEmpty();
        // Every full band must carry ink. For example, a height of 51 gives 51 / 17 = 3 bands, and
        // all three must be inked.
        EXPECT_EQ(inkedLines, height / lineHeight);
        // The 40-pixel strip to the right of the label's width must hold no ink at all.
        EXPECT_TRUE(zt3::test::inkBounds(image, QRect(width, 0, 40, height), Theme::background()).isEmpty());
    }
}

// Noto Sans CJK asks for 1.45 of its size per line; the labels set theirs 1.25 apart and
// keep above and below only the room that ink reaches, so that the fixed window holds
// every text. No glyph is cut: an ideograph, accented capitals and descenders keep all
// their ink.
TEST(Label, LinesStandCloserThanTheFontAsksWithoutCuttingAnyGlyph)
{
    // The samples mix an ideograph, accented capitals and descenders. The sizes run from small
    // text up to a 54-pixel title.
    for (const QString& sample : { QStringLiteral("龍Égj像"), QStringLiteral("屏幕方向补偿"), QStringLiteral("ZT–3") })
        for (const qreal size : { 10.0, 12.0, 13.0, 14.0, 54.0 }) {
            SCOPED_TRACE(sample.toStdString() + " at " + std::to_string(size));
            std::unique_ptr<QLabel> made(label(sample, size, QFont::Bold, Theme::foreground()));
            // Four times the size per character is far wider than any of these samples needs, so
            // they stay on one line.
            const int wide = 4 * static_cast<int>(size) * sample.size();
            const int oneLine = made->heightForWidth(wide);
            // A single line is no taller than the font's own height, yet still at least the
            // label's minimum height.
            EXPECT_LE(oneLine, QFontMetrics(made->font()).height());
            EXPECT_GE(oneLine, made->minimumSizeHint().height());
            made->setText(sample + QStringLiteral("\n") + sample);
            // A second line adds the rounded-up step. For example, 10 gives 12.5, which becomes
            // 13, and 54 gives 67.5, which becomes 68.
            EXPECT_EQ(made->heightForWidth(wide) - oneLine, static_cast<int>(std::ceil(size * 1.25)));
            // The size hint has to agree with heightForWidth at its own width, or a layout would
            // size the label inconsistently.
            EXPECT_EQ(made->sizeHint().height(), made->heightForWidth(made->sizeHint().width()));
            made->setText(sample);

            // The same text drawn by Qt with the font's own line height, as the reference.
            QImage reference(wide, 3 * static_cast<int>(size), QImage::Format_RGB32);
            reference.fill(Theme::background());
            {
                QPainter painter(&reference);
                painter.setFont(made->font());
                painter.setPen(Theme::foreground());
                painter.drawText(QPoint(0, static_cast<int>(size) + QFontMetrics(made->font()).ascent()), sample);
            }
            const QRect expected = zt3::test::inkBounds(reference, reference.rect(), Theme::background());

            QWidget page;
            page.setAutoFillBackground(true);
            QPalette ground = page.palette();
            ground.setColor(QPalette::Window, Theme::background());
            page.setPalette(ground);
            page.resize(wide, oneLine);
            QLabel* shown = made.release();
            shown->setParent(&page);
            shown->setGeometry(page.rect());
            const QImage image = render(page);
            const QRect drawn = zt3::test::inkBounds(image, image.rect(), Theme::background());
            // Only the sizes are compared: the label may place its text elsewhere, but it must
            // show every pixel of the ink.
            EXPECT_EQ(drawn.size(), expected.size()) << "drawn " << drawn.height() << " of " << expected.height();
        }
}

TEST(Label, AtMostItsMaximumWidthWhenALayoutOffersMore)
{
    std::unique_ptr<QLabel> made(label(QStringLiteral("推荐一百六十乘八十二比一自动采样为三十六帧静态图片复制为三十六帧"), 13,
        QFont::Normal, Theme::foreground()));
    // The height at 120 pixels is recorded before the cap, to compare against what the label
    // reports once a wider width is offered.
    const int atMaximum = made->heightForWidth(120);
    made->setMaximumWidth(120);
    // With the maximum width set, a 400-pixel offer still lays the text out as at 120 pixels.
    EXPECT_EQ(made->heightForWidth(400), atMaximum);
    // At 120 pixels the text wraps, so the height exceeds the one-line minimum.
    EXPECT_GT(atMaximum, made->minimumSizeHint().height());
}

TEST(ButtonFactory, SizesFollowTheChooseRule)
{
    // The two titles containing 选择 expect a minimum width of 190, and the others 136.
    const struct {
        QString title;
        int minimumWidth;
    } cases[] = {
        { QStringLiteral("选择 GIF / 图片…"), 190 },
        { QStringLiteral("检测设备"), 136 },
        { QStringLiteral("烧写到主板"), 136 },
        { QStringLiteral("请选择"), 190 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.title.toStdString());
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        // The row serves as the action's target, and the action itself does nothing here.
        QPushButton* made = button(entry.title, &row, [](QObject*) {});
        ASSERT_NE(qobject_cast<ThemedButton*>(made), nullptr);
        layout->addWidget(made);
        layout->addStretch();
        row.resize(600, 120);
        row.show();
        // The layout is activated so that the button's width reflects the layout before it is
        // read.
        layout->activate();
        EXPECT_EQ(made->minimumWidth(), entry.minimumWidth);
        EXPECT_EQ(made->height(), 40);
        EXPECT_EQ(made->minimumHeight(), 40);
        EXPECT_EQ(made->maximumHeight(), 40);
        EXPECT_GE(made->width(), entry.minimumWidth);
        // The button takes focus only from Tab, never from a mouse click.
        EXPECT_EQ(made->focusPolicy(), Qt::TabFocus);
    }
}

TEST(ButtonFactory, ALongTitleMakesTheButtonWider)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    QPushButton* made = button(QStringLiteral("一个非常非常非常非常非常长的按钮标题"), &row, [](QObject*) {});
    layout->addWidget(made);
    layout->addStretch();
    row.resize(800, 80);
    row.show();
    layout->activate();
    // The width must cover the title's advance in 14-pixel bold, plus at least 10 pixels.
    EXPECT_GE(made->width(), QFontMetrics(systemFont(14, QFont::Bold)).horizontalAdvance(made->text()) + 10);
}

TEST(ButtonFactory, ActionRunsInTheTargetsContextWithTheButtonAsSender)
{
    auto target = std::make_unique<QObject>();
    std::vector<QObject*> senders;
    // The button has no parent, and the target serves only as the context of its connection, so
    // destroying the target leaves the button alive.
    std::unique_ptr<QPushButton> made(button(QStringLiteral("检测设备"), target.get(), [&](QObject* sender) { senders.push_back(sender); }));
    made->click();
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], made.get());
    target.reset();
    made->click();
    // Once the target is gone, its connection goes with it, so the second click reaches no action.
    EXPECT_EQ(senders.size(), 1u) << "the action outlived its target";
}

TEST(SectionBox, HeadingThenContentWithTheInsetsAndSpacing)
{
    auto* content = new QWidget;
    content->setFixedSize(200, 50);
    // The box takes the content widget into its layout, and unique_ptr deleting the box takes the
    // content with it.
    std::unique_ptr<QFrame> box(makeBox(QStringLiteral("01 / 设备连接"), content));
    box->resize(box->sizeHint());
    box->show();
    ASSERT_NE(box->layout(), nullptr);
    box->layout()->activate();

    // Item 0 of the layout is the heading and item 1 is the content.
    auto* heading = qobject_cast<QLabel*>(box->layout()->itemAt(0)->widget());
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), QStringLiteral("01 / 设备连接"));
    EXPECT_EQ(heading->textFormat(), Qt::PlainText);
    EXPECT_EQ(heading->font().pixelSize(), 12);
    EXPECT_EQ(heading->font().weight(), QFont::Bold);
    EXPECT_EQ(heading->palette().color(QPalette::WindowText), Theme::foreground());
    EXPECT_EQ(box->layout()->itemAt(1)->widget(), content);

    // Insets are 14 pixels on every side.
    EXPECT_EQ(heading->geometry().topLeft(), QPoint(14, 14));
    EXPECT_EQ(content->geometry().left(), 14);
    // QRect::bottom() is inclusive, hence the + 1. For example, a heading spanning rows 14 to 29
    // puts the content's top at 30 + 12 = 42.
    EXPECT_EQ(content->geometry().top(), heading->geometry().bottom() + 1 + 12);
    EXPECT_EQ(box->width() - 1 - content->geometry().right(), 14);
    EXPECT_EQ(box->height() - 1 - content->geometry().bottom(), 14);
}

TEST(SectionBox, DrawsPaperInASharpTwoPointInkFrameAndNoTitleOfItsOwn)
{
    auto* content = new QWidget;
    content->setFixedSize(200, 50);
    std::unique_ptr<QFrame> box(makeBox(QStringLiteral("02 / 素材与转换"), content));
    box->resize(box->sizeHint());
    const QImage before = render(*box);
    const int w = before.width();
    const int h = before.height();
    // Two pixels of ink at each edge, probed at corners and at mid-sides.
    for (const QPoint edge : { QPoint(0, 0), QPoint(1, 1), QPoint(w - 1, h / 2), QPoint(w - 2, h / 2), QPoint(w / 2, h - 1),
             QPoint(w / 2, h - 2), QPoint(0, h - 1) })
        EXPECT_EQ(pixel(before, edge.x(), edge.y()), Theme::foreground()) << edge.x() << "," << edge.y();
    // Two pixels in from the edge, the box is already paper.
    for (const QPoint inside : { QPoint(2, 2), QPoint(w - 3, h / 2), QPoint(w / 2, h - 3), QPoint(w - 3, 2) })
        EXPECT_EQ(pixel(before, inside.x(), inside.y()), Theme::background()) << inside.x() << "," << inside.y();

    box->setAccessibleName(QStringLiteral("另一个标题"));
    box->setWindowTitle(QStringLiteral("另一个标题"));
    // Changing the names leaves the pixels identical, so the box paints no title of its own.
    EXPECT_EQ(render(*box), before);
}

} // namespace
