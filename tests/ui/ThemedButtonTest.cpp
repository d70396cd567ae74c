/*
 * Renders ThemedButton at a fixed 136 × 40 pixels and reads pixels along lines from each edge
 * inwards, checking the frame, fill, focus mark and title in each state. Each state case spells
 * its expected colours as a letter string, which the parametrised test turns into colours and
 * passes to expectFrameAllRound. Focus cases first show the window active with
 * zt3::test::showActive, so that setFocus leaves the button with focus; the test asserts this
 * before drawing. The remaining tests compare glyph bounds and colour counts inside an inner
 * rectangle that leaves out the frame and the focus mark.
 */
#include "ui/Theme.h"
#include "ui/ThemedButton.h"
#include "ui/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace zt3;
using zt3::test::countColour;
using zt3::test::inkBounds;
using zt3::test::pixel;
using zt3::test::render;

namespace {

constexpr int width = 136;
constexpr int height = 40;

// The same walk from each of the four edges must agree: frames are drawn all round.
void expectFrameAllRound(const QImage& image, const std::vector<QColor>& expected)
{
    const int n = static_cast<int>(expected.size());
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(pixel(image, i, height / 2), expected[i]) << "left, " << i << " in";
        EXPECT_EQ(pixel(image, width - 1 - i, height / 2), expected[i]) << "right, " << i << " in";
        EXPECT_EQ(pixel(image, 10, i), expected[i]) << "top, " << i << " in";
        EXPECT_EQ(pixel(image, 10, height - 1 - i), expected[i]) << "bottom, " << i << " in";
    }
}

// One drawing state of the button, with the expected colours read from the edge inwards.
struct ButtonState {
    const char* name;
    bool enabled;
    bool down;
    bool focused;
    // From the edge inwards: f = fill, i = ink, e = the grey edge of a disabled button,
    // p = paper.
    const char* edge;
};

void PrintTo(const ButtonState& state, std::ostream* out) { *out << state.name; }

class ThemedButtonStates : public ::testing::TestWithParam<ButtonState> { };

TEST_P(ThemedButtonStates, FrameFillAndFocusMarkFromTheEdgeInwards)
{
    const ButtonState& state = GetParam();
    QWidget window;
    auto* button = new ThemedButton(QStringLiteral("检测设备"), &window);
    button->setGeometry(0, 0, width, height);
    window.resize(width, height);
    // Sets the fill to yellow, so that 'f' in the edge string maps to Theme::accent().
    button->fillColor = Theme::accent();
    zt3::test::showActive(window);
    if (state.focused) {
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
    } else {
        button->clearFocus();
        ASSERT_FALSE(button->hasFocus());
    }
    // Pressing and disabling come after the focus is settled, so the render shows all three
    // settings together.
    button->setDown(state.down);
    button->setEnabled(state.enabled);

    const QImage image = render(*button);
    std::vector<QColor> expected;
    // Any letter other than i, e and p stands for the yellow fill.
    for (const char* c = state.edge; *c; ++c)
        expected.push_back(*c == 'i' ? Theme::foreground()
                : *c == 'e'          ? Theme::disabledEdge()
                : *c == 'p'          ? Theme::background()
                                     : Theme::accent());
    expectFrameAllRound(image, expected);
}

// Two ink pixels make the normal frame, and pressing makes it three. Focus adds two ink pixels 4
// and 5 in, as in "iiffiiff". Disabled draws a grey frame on paper.
INSTANTIATE_TEST_SUITE_P(Drawing, ThemedButtonStates,
    ::testing::Values(ButtonState { "enabled", true, false, false, "iiffffff" },
        ButtonState { "disabled", false, false, false, "eepppppp" },
        ButtonState { "pressed", true, true, false, "iiifffff" },
        ButtonState { "focused", true, false, true, "iiffiiff" },
        ButtonState { "focusedAndPressed", true, true, true, "iiifiiff" }),
    [](const auto& info) { return std::string(info.param.name); });

// Ink on the blue burn button would stand out by 1.87:1 only: there the focus mark is
// paper. On the lighter fills it stays ink.
TEST(ThemedButton, FocusMarkStandsOutFromEveryFill)
{
    const struct {
        const char* name;
        const QColor& fill;
        const QColor& mark;
    } cases[] = {
        { "paper", Theme::background(), Theme::foreground() },
        { "yellow", Theme::accent(), Theme::foreground() },
        { "blue", Theme::primaryAction(), Theme::background() },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        QWidget window;
        auto* button = new ThemedButton(QStringLiteral("烧写到主板"), &window);
        button->setGeometry(0, 0, width, height);
        window.resize(width, height);
        button->fillColor = entry.fill;
        button->titleColor = Theme::onPrimaryAction();
        zt3::test::showActive(window);
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        // The frame, two pixels of fill, the mark 4 and 5 in, then fill again. Only the mark's
        // colour depends on the fill.
        std::vector<QColor> expected { Theme::foreground(), Theme::foreground(), entry.fill, entry.fill, entry.mark, entry.mark,
            entry.fill, entry.fill };
        expectFrameAllRound(render(*button), expected);
    }
}

TEST(ThemedButton, TitleIsCentredInItsColourAndGreyOnPaperWhenDisabled)
{
    ThemedButton button(QStringLiteral("烧写到主板"));
    button.resize(width, height);
    button.fillColor = Theme::primaryAction();
    button.titleColor = Theme::onPrimaryAction();
    // Six pixels in on every side, which excludes the frame and the focus mark.
    const QRect inner(6, 6, width - 12, height - 12);

    QImage image = render(button);
    // Against the blue fill, any other pixel belongs to the title, so its bounds are the glyph
    // box.
    const QRect glyphs = inkBounds(image, inner, Theme::primaryAction());
    ASSERT_FALSE(glyphs.isEmpty());
    // The title is centred within 2 pixels across and 3 pixels down.
    EXPECT_NEAR(glyphs.center().x(), width / 2.0, 2.0);
    EXPECT_NEAR(glyphs.center().y(), height / 2.0, 3.0);
    EXPECT_GT(countColour(image, inner, Theme::onPrimaryAction()), 10);
    EXPECT_EQ(countColour(image, inner, Theme::disabledText()), 0);

    button.setEnabled(false);
    image = render(button);
    EXPECT_GT(countColour(image, inner, Theme::disabledText()), 10);
    EXPECT_EQ(countColour(image, inner, Theme::onPrimaryAction()), 0);
    // Disabled, the fill becomes paper, yet the grey title keeps exactly the same glyph box.
    EXPECT_EQ(inkBounds(image, inner, Theme::background()), glyphs);
}

// A toggle that is on is inked in, with a check mark left of its title; off, it looks
// like any button. Turning it on does not move the frame or need more room.
TEST(ThemedButton, AToggleThatIsOnIsInkedInWithACheckMark)
{
    ThemedButton toggle(QStringLiteral("抖动"));
    toggle.setCheckable(true);
    toggle.resize(width, height);
    const QRect inner(6, 6, width - 12, height - 12);
    // The size hint is recorded while the toggle is off, for the check that turning it on needs no
    // more room.
    const QSize room = toggle.sizeHint();

    const QImage off = render(toggle);
    // Three pixels in lies inside the fill. When the toggle is off, the fill is paper.
    EXPECT_EQ(pixel(off, 3, height / 2), Theme::background());
    const QRect offTitle = inkBounds(off, inner, Theme::background());
    ASSERT_FALSE(offTitle.isEmpty());

    toggle.setChecked(true);
    const QImage on = render(toggle);
    EXPECT_EQ(pixel(on, 0, height / 2), Theme::foreground());
    EXPECT_EQ(pixel(on, 3, height / 2), Theme::foreground()) << "the fill is ink";
    EXPECT_GT(countColour(on, inner, Theme::background()), 10) << "the title is paper";
    const QRect onMarks = inkBounds(on, inner, Theme::foreground());
    ASSERT_FALSE(onMarks.isEmpty());
    // The check mark stands left of where the title alone was, and the whole stays centred.
    EXPECT_LT(onMarks.left(), offTitle.left() - 5);
    EXPECT_NEAR(onMarks.center().x(), width / 2.0, 2.0);
    EXPECT_EQ(toggle.sizeHint(), room);

    // Disabled and on: no fill, but the check mark still tells that it is on.
    toggle.setEnabled(false);
    const QImage disabledOn = render(toggle);
    EXPECT_EQ(pixel(disabledOn, 3, height / 2), Theme::background());
    EXPECT_LT(inkBounds(disabledOn, inner, Theme::background()).left(), offTitle.left() - 5);
}

TEST(ThemedButton, EmptyTitleDrawsGroundAndFrameOnly)
{
    ThemedButton button;
    button.resize(width, height);
    const QImage image = render(button);
    // Everything from 2 pixels in is paper, since the frame is 2 pixels wide and there are no
    // glyphs.
    EXPECT_EQ(countColour(image, QRect(2, 2, width - 4, height - 4), Theme::background()), (width - 4) * (height - 4));
}

TEST(ThemedButton, TitleWiderThanTheButtonIsNeverElided)
{
    const QString title = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    ThemedButton narrow(title);
    narrow.resize(80, height);
    ThemedButton wide(title);
    wide.resize(480, height);
    const QImage small = render(narrow);
    const QImage large = render(wide);
    // Centred in both, so the narrow button shows the middle of the same, whole title.
    const int shift = (480 - 80) / 2;
    int differing = 0;
    int glyphPixels = 0;
    for (int y = 8; y < height - 8; ++y)
        for (int x = 8; x < 72; ++x) {
            differing += pixel(small, x, y) != pixel(large, x + shift, y);
            glyphPixels += pixel(small, x, y) != Theme::background();
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(glyphPixels, 20);
}

TEST(ThemedButton, AsksForRoomForItsWholeTitle)
{
    ThemedButton button(QStringLiteral("一个非常长的按钮标题"));
    // The width asked for covers the title's advance in 14-pixel bold.
    EXPECT_GE(button.sizeHint().width(), QFontMetrics(systemFont(14, QFont::Bold)).horizontalAdvance(button.text()));
    EXPECT_EQ(button.font().pixelSize(), 14);
    EXPECT_EQ(button.font().weight(), QFont::Bold);
}

} // namespace
