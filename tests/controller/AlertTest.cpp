/*
 * Tests the alert dialogs shown by presentAlertModally and openAlert, and the alertExcerpt
 * function that shortens long texts. presentAlertModally blocks inside the box's own event loop,
 * so each of those tests first queues a zero-delay timer. The timer fires once the box is the
 * active modal widget, reads the box and presses a button, which ends the loop and returns that
 * button's index. openAlert instead returns with the box still open, so those tests take it as the
 * active modal widget, click it directly and watch the answer callback. The checks cover the
 * default button, what goes behind the details button, theming, plain-text labels and fitting on
 * the screen.
 */
#include "controller/Alert.h"
#include "ui/Theme.h"
#include "ui/ThemedButton.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

#include <vector>

namespace zt3::testing {
namespace {

    // A copy of what the QMessageBox showed, taken while it is open, because the box is gone by
    // the time the call returns.
    struct Shown {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        QString informativeText;
        QString title;
        QString detailedText;
        QStringList buttons;
        QString defaultButton;
        // The format of every label with text, so a test can check that no text is read as markup.
        std::vector<Qt::TextFormat> labelFormats;
    };

    // Presents `alert` for real, reads the message box while it is open and presses the
    // button titled `press`.
    std::pair<int, Shown> presentAndPress(const Alert& alert, const QString& press)
    {
        Shown shown;
        // Queued before the blocking call, so it runs from inside the box's modal loop once the
        // box is shown.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown.icon = box->icon();
            shown.title = box->windowTitle();
            shown.text = box->text();
            shown.informativeText = box->informativeText();
            shown.detailedText = box->detailedText();
            for (auto* button : box->buttons())
                shown.buttons.append(button->text());
            shown.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            for (auto* label : box->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    shown.labelFormats.push_back(label->textFormat());
            // Clicking the button whose text is press ends the box; presentAlertModally then
            // returns that button's index in alert.buttons.
            for (auto* button : box->buttons())
                if (button->text() == press)
                    button->click();
        });
        const int answer = presentAlertModally(nullptr, alert);
        return { answer, shown };
    }

    // Return answers with the alert's named default, whichever button comes first: the
    // burn confirmation lists "继续" first and must still answer "取消" to Return.
    TEST(Alert, ReturnAndEnterPressTheNamedDefaultButton)
    {
        // Four runs, both keys against default 0 and default 1. Return must follow
        // alert.defaultButton and not the order of the buttons.
        for (const auto key : { Qt::Key_Return, Qt::Key_Enter })
            for (const int named : { 0, 1 }) {
                Alert alert { AlertStyle::warning, QStringLiteral("确认烧写离线动画"), QStringLiteral("text"),
                    { QStringLiteral("继续"), QStringLiteral("取消") } };
                alert.defaultButton = named;
                // Once the box is shown, the key; then a box that the key left open is closed,
                // so that the test ends either way.
                QTimer::singleShot(0, [key] {
                    // Waits up to ten seconds for the box to appear, then sends the key. A box
                    // still open ten seconds later is closed with -1, so presentAlertModally
                    // returns and the check fails instead of hanging.
                    if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 10000))
                        return;
                    QTest::keyClick(QApplication::activeModalWidget(), key);
                    if (QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 10000))
                        return;
                    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                        box->done(-1);
                });
                EXPECT_EQ(presentAlertModally(nullptr, alert), named) << "key " << key;
            }
    }

    // The workbench's alerts: openAlert returns while the box is open, with nothing
    // answered yet; the button pressed is answered once, and the box goes away.
    TEST(Alert, OpenAlertAnswersTheButtonPressedOnceItIsPressed)
    {
        for (const int pressed : { 0, 1, 2 }) {
            const Alert alert { AlertStyle::warning, QStringLiteral("正在转换素材"), QStringLiteral("text"),
                { QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙") }, 1 };
            std::vector<int> answers;
            openAlert(nullptr, alert, [&](int button) { answers.push_back(button); });
            QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // openAlert has already returned here, yet nothing may be answered before a click.
            EXPECT_TRUE(answers.empty()) << "answered before a button was pressed";
            EXPECT_EQ(box->text(), alert.message);
            ASSERT_EQ(box->buttons().size(), 3);
            EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("乙"));
            for (auto* button : box->buttons())
                if (button->text() == alert.buttons[pressed])
                    button->click();
            // The callback runs during the click, with the index of the button pressed. The second
            // check, after the box is gone, shows that closing does not answer again.
            EXPECT_EQ(answers, std::vector<int> { pressed });
            EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, 5000)) << "the box stayed";
            EXPECT_EQ(answers, std::vector<int> { pressed });
        }
    }

    // A question made moot while it waits (the gadget of a burn confirmation unplugged)
    // closes when its object goes, without an answer; one left alone still answers.
    TEST(Alert, OpenAlertClosesUnansweredWhenWithdrawn)
    {
        for (const bool withdrawn : { true, false }) {
            SCOPED_TRACE(withdrawn ? "withdrawn" : "answered");
            // Deleted by hand in both branches. closesWith ties the box's life to this object.
            auto* question = new QObject;
            Alert alert { AlertStyle::warning, QStringLiteral("确认烧写离线动画"), QStringLiteral("text"),
                { QStringLiteral("继续"), QStringLiteral("取消") }, 1 };
            alert.closesWith = question;
            std::vector<int> answers;
            openAlert(nullptr, alert, [&](int button) { answers.push_back(button); });
            QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            if (withdrawn) {
                delete question;
                // The box must be hidden as soon as the object is deleted. The box itself may be
                // deleted later, so the QPointer is polled until it is null.
                EXPECT_FALSE(box && box->isVisible()) << "the withdrawn alert stayed open";
                EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, 5000)) << "the box stayed";
                EXPECT_TRUE(answers.empty()) << "a withdrawn alert answered " << answers.front();
            } else {
                box->buttons().at(0)->click();
                EXPECT_EQ(answers, std::vector<int> { 0 });
                // Deleting the object after an answer has been given must not answer a second
                // time.
                delete question;
                EXPECT_EQ(answers, std::vector<int> { 0 });
            }
        }
    }
    // A program's own words are shown only behind the details button, after a long text
    // that the alert cut short.
    TEST(Alert, DetailsGoBehindTheDetailsButtonOnly)
    {
        QStringList manyLines;
        // Forty lines make a text long enough to be cut to an excerpt.
        for (int line = 1; line <= 40; ++line)
            manyLines.append(QStringLiteral("第 %1 行").arg(line));
        const QString longText = manyLines.join(QLatin1Char('\n'));
        const QString words = QStringLiteral("[png @ 0x55d0] IHDR: CRC error\nError while decoding stream #0:0");
        // detailedText should be empty for a short text alone, just the details for a short text
        // with details, and for a long text the whole text, a blank line and then the details. The
        // tool's words never reach informativeText.
        const struct {
            const char* name;
            QString informativeText;
            QString details;
            QString detailedText;
        } cases[] = {
            { "short text alone", QStringLiteral("无法解码这个文件。"), {}, {} },
            { "short text with details", QStringLiteral("无法解码这个文件。"), words, words },
            { "long text with details", longText, words, longText + QStringLiteral("\n\n") + words },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Alert alert { AlertStyle::critical, QStringLiteral("操作失败"), c.informativeText };
            alert.details = c.details;
            // The alert lists no buttons; the box is expected to offer a single button titled 好,
            // answering 0.
            const auto [answer, shown] = presentAndPress(alert, QStringLiteral("好"));
            EXPECT_EQ(answer, 0);
            EXPECT_EQ(shown.detailedText, c.detailedText);
            EXPECT_FALSE(shown.informativeText.contains(QStringLiteral("CRC error")));
        }
    }

    TEST(Alert, ShowsStyleTextsAndButtonsAndAnswersWithTheButtonPressed)
    {
        const struct {
            AlertStyle style;
            QMessageBox::Icon icon;
        } styles[] = {
            { AlertStyle::warning, QMessageBox::Warning },
            { AlertStyle::informational, QMessageBox::Information },
            { AlertStyle::critical, QMessageBox::Critical },
        };
        for (const auto& row : styles) {
            // The "<b>" tags in the text test that labels show markup as plain text.
            const Alert alert { row.style, QStringLiteral("确认烧写离线动画"), QStringLiteral("<b>port</b> busy"),
                { QStringLiteral("继续"), QStringLiteral("取消") } };
            const auto [answer, shown] = presentAndPress(alert, QStringLiteral("取消"));
            EXPECT_EQ(shown.icon, row.icon);
            // The window's own title, not the binary's that an untitled box shows.
            EXPECT_EQ(shown.title, QStringLiteral("ZT-3小工具 v2.5.6"));
            EXPECT_EQ(shown.text, alert.message);
            EXPECT_EQ(shown.informativeText, alert.informativeText);
            EXPECT_EQ(shown.buttons.size(), 2);
            EXPECT_TRUE(shown.buttons.contains(QStringLiteral("继续")));
            EXPECT_TRUE(shown.buttons.contains(QStringLiteral("取消")));
            // With alert.defaultButton left unset, the first button listed is the default.
            EXPECT_EQ(shown.defaultButton, QStringLiteral("继续"));
            // Device and file texts reach alerts too: never read as markup.
            ASSERT_FALSE(shown.labelFormats.empty());
            for (const auto format : shown.labelFormats)
                EXPECT_EQ(format, Qt::PlainText);
            // Pressing the second button answers 1, its index in alert.buttons.
            EXPECT_EQ(answer, 1);
        }
    }

    // A failed burn as the device tool reports it: a backup line, a progress line per
    // percent, and its error line last.
    QString failedBurnText(int percent)
    {
        // The result is a headline, a backup line, percent + 1 progress lines (0 through percent)
        // and a final error line, each ending in a newline.
        QString text = QStringLiteral("烧写失败：\nLayout record backed up to /tmp/backups/animation-layout.bin\n");
        for (int p = 0; p <= percent; ++p)
            text += QStringLiteral("Programming animation: %1%\n").arg(p);
        return text + QStringLiteral("error: page 1440 was not confirmed by the gadget; 1440 of 3600 pages were written\n");
    }

    TEST(AlertExcerpt, KeepsShortTextsAndCutsLongOnesToTheHeadlineTheErrorLineAndTheLastLines)
    {
        const QString shortText = QStringLiteral("烧写失败：\nerror: no ZT-3 found\n");
        EXPECT_EQ(alertExcerpt(shortText), shortText);

        // failedBurnText(40) has 44 lines. The excerpt keeps the headline, moves the error line up
        // to second place, adds a marker and keeps the last nine progress lines, 32% to 40%. The
        // 33 lines it omits are the backup line and progress 0% to 31%. The text's final newline
        // is dropped.
        EXPECT_EQ(alertExcerpt(failedBurnText(40)).toStdString(),
            std::string("烧写失败：\n"
                           "error: page 1440 was not confirmed by the gadget; 1440 of 3600 pages were written\n"
                           "…（另有 33 行未显示）\n"
                           "Programming animation: 32%\nProgramming animation: 33%\nProgramming animation: 34%\n"
                           "Programming animation: 35%\nProgramming animation: 36%\nProgramming animation: 37%\n"
                           "Programming animation: 38%\nProgramming animation: 39%\nProgramming animation: 40%"));

        // A Python traceback: its last line names the failure and comes first.
        QString traceback = QStringLiteral("烧写失败：\nTraceback (most recent call last):\n");
        // Gives a headline, a "Traceback" line, thirty File lines and the OSError line: 33 lines
        // in all.
        for (int i = 0; i < 30; ++i)
            traceback += QStringLiteral("  File \"vexa.py\", line %1, in write\n").arg(i);
        traceback += QStringLiteral("OSError: [Errno 5] Input/output error\n");
        const auto lines = alertExcerpt(traceback).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 12);
        EXPECT_EQ(lines[1], QStringLiteral("OSError: [Errno 5] Input/output error"));
        EXPECT_EQ(lines[2], QStringLiteral("…（另有 22 行未显示）"));
        EXPECT_EQ(lines.last(), QStringLiteral("  File \"vexa.py\", line 29, in write"));

        // One endless line (a path, a report) is cut, not wrapped over the screen.
        const QString endless = QStringLiteral("烧写失败：") + QString(5000, QLatin1Char('x'));
        // A single line of 5005 characters comes back as 160 characters, the last one the ellipsis
        // U+2026.
        const auto cut = alertExcerpt(endless);
        EXPECT_EQ(cut.size(), 160);
        EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    }

    TEST(Alert, ALongTextFitsTheScreenWithTheWholeTextBehindTheDetailsButton)
    {
        // 104 lines, long enough to be cut to an excerpt.
        const QString whole = failedBurnText(100);
        const Alert alert { AlertStyle::critical, QStringLiteral("操作失败"), whole };
        QString detailed;
        QString informative;
        QString showLabel;
        QString hideLabel;
        bool fits = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            detailed = box->detailedText();
            informative = box->informativeText();
            // Qt's own details button: the one button that is not an answer.
            QAbstractButton* details = nullptr;
            for (auto* button : box->buttons())
                if (box->buttonRole(button) == QMessageBox::ActionRole)
                    details = button;
            // Rejecting first ends the modal loop, so presentAlertModally returns even though FAIL
            // leaves the lambda early.
            if (!details) {
                box->reject();
                FAIL() << "no details button";
            }
            // The label is read before and after the click, because the button switches between
            // its show and hide wording.
            showLabel = details->text();
            details->click();
            hideLabel = details->text();
            // Lets the box lay itself out again with the details open before its frame is compared
            // with the screen's available area.
            QApplication::processEvents();
            const auto screen = box->screen()->availableGeometry();
            fits = box->frameGeometry().height() <= screen.height() && box->frameGeometry().width() <= screen.width();
            for (auto* button : box->buttons())
                if (button->text() == QStringLiteral("好"))
                    button->click();
        });
        EXPECT_EQ(presentAlertModally(nullptr, alert), 0);
        EXPECT_EQ(detailed, whole);
        // The box shows the excerpt, while the whole text sits behind the details button.
        EXPECT_EQ(informative, alertExcerpt(whole));
        EXPECT_EQ(showLabel.toStdString(), "显示详细信息");
        EXPECT_EQ(hideLabel.toStdString(), "隐藏详细信息");
        EXPECT_TRUE(fits);
    }

    // The alerts stand over the window and look like it: its title, its paper and type, its
    // flat buttons. A line of their text holds thirty Chinese characters, and their details
    // show twelve lines and more, scrolled, and reached and selected from the keyboard.
    TEST(Alert, LooksLikeTheWindowWithLinesOfThirtyCharactersAndReadableDetails)
    {
        QStringList ffmpegLines;
        // Forty lines, so that the details pane has to scroll.
        for (int line = 1; line <= 40; ++line)
            ffmpegLines.append(QStringLiteral("[gif @ 0x55d0] frame %1: invalid LZW code").arg(line));
        Alert busy { AlertStyle::warning, QStringLiteral("正在操作 Flash"),
            QStringLiteral("当前操作尚未结束。为避免留下不完整动画，请等待完成后再关闭。") };
        Alert question { AlertStyle::warning, QStringLiteral("确认烧写离线动画"), QStringLiteral("端口 /dev/ttyACM0"),
            { QStringLiteral("继续"), QStringLiteral("取消") }, 1 };
        Alert failed { AlertStyle::critical, QStringLiteral("操作失败"), QStringLiteral("无法解码这个文件。") };
        failed.details = ffmpegLines.join(QLatin1Char('\n'));
        // A notice with one button, a question whose default is 1, and a failure with details;
        // only the failure has a details button to check.
        const std::pair<const char*, Alert> cases[] = { { "busy", busy }, { "question", question }, { "failed", failed } };

        for (const auto& [what, alert] : cases) {
            SCOPED_TRACE(what);
            // Each case ends with done(-1) and waits for the box to be deleted, so the next case
            // finds its own box as the active modal widget.
            openAlert(nullptr, alert, [](int) {});
            QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
            EXPECT_EQ(box->windowTitle(), QStringLiteral("ZT-3小工具 v2.5.6"));
            EXPECT_EQ(box->palette().color(QPalette::Window), Theme::background());
            EXPECT_EQ(box->palette().color(QPalette::WindowText), Theme::foreground());

            // The object name Qt gives to a message box's informative label.
            auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
            ASSERT_NE(informative, nullptr);
            EXPECT_EQ(informative->font().family(), systemFont(13, QFont::Normal).family());
            EXPECT_EQ(informative->font().pixelSize(), 13);
            // Thirty advances of one CJK character (U+4E2D) in the label's font; both the label
            // and the box must be at least this wide.
            const int thirty = 30 * QFontMetrics(informative->font()).horizontalAdvance(QChar(0x4E2D));
            EXPECT_GE(informative->contentsRect().width(), thirty);
            EXPECT_GE(box->width(), thirty);
            const int lineHeight = QFontMetrics(informative->font()).lineSpacing();
            // The busy text must wrap to two lines at most, which needs the label to be wide.
            EXPECT_LE(informative->height(), 2 * lineHeight) << "the busy text takes two lines at most";

            QAbstractButton* details = nullptr;
            // The ActionRole button is Qt's details button. Every other button must be a
            // ThemedButton 40 pixels tall.
            for (auto* button : box->buttons()) {
                if (box->buttonRole(button) == QMessageBox::ActionRole) {
                    details = button;
                    continue;
                }
                EXPECT_NE(qobject_cast<ThemedButton*>(button), nullptr) << button->text().toStdString();
                EXPECT_EQ(button->height(), 40) << button->text().toStdString();
            }
            if (!alert.details.isEmpty()) {
                ASSERT_NE(details, nullptr);
                // Qt's own details button, drawn and sized as the window's buttons are.
                EXPECT_EQ(details->height(), 40);
                EXPECT_EQ(details->sizeHint().width(), themedButtonSize(details->text()).width());
                details->click();
                QApplication::processEvents();
                auto* text = box->findChild<QTextEdit*>();
                ASSERT_NE(text, nullptr);
                ASSERT_TRUE(text->isVisible());
                // At least twelve line spacings must be visible, and the forty lines must
                // overflow, so the scroll bar's maximum is above zero.
                EXPECT_GE(text->viewport()->height(), 12 * QFontMetrics(text->font()).lineSpacing());
                EXPECT_GT(text->verticalScrollBar()->maximum(), 0) << "forty lines scroll";
                EXPECT_TRUE(text->focusPolicy() & Qt::TabFocus);
                EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
                EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
            }
            // done(-1) closes the box without pressing any answer button; the callback above
            // ignores whatever it is given.
            box->done(-1);
            EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, 5000));
        }
    }

    TEST(Alert, AShortTextHasNoDetails)
    {
        // With a "unset" start, an empty result shows that the box was read and had no detailed
        // text.
        QString detailed = QStringLiteral("unset");
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            detailed = box->detailedText();
            box->buttons().first()->click();
        });
        // A short text with no details leaves detailedText empty.
        presentAlertModally(nullptr, { AlertStyle::critical, QStringLiteral("操作失败"), QStringLiteral("烧写失败：\n") });
        EXPECT_TRUE(detailed.isEmpty());
    }

    // What the box shows under its details button: nothing for a short text; the whole of a
    // text cut to its excerpt; the alert's details (a tool's lines), which appear nowhere else.
    struct DetailsCase {
        const char* name;
        QString informative;
        QString details;
        QString detailed;
    };

    void PrintTo(const DetailsCase& value, std::ostream* out) { *out << value.name; }

    class AlertDetails : public ::testing::TestWithParam<DetailsCase> { };

    TEST_P(AlertDetails, StayBehindTheDetailsButton)
    {
        const auto& c = GetParam();
        QString detailed = QStringLiteral("unset");
        QString informative;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            detailed = box->detailedText();
            informative = box->informativeText();
            // Returning right after the first click on a button that is not the details button
            // means only one answer is given.
            for (auto* button : box->buttons())
                if (box->buttonRole(button) != QMessageBox::ActionRole)
                    return button->click();
        });
        Alert alert { AlertStyle::critical, QStringLiteral("主板在 40% 时停止响应"), c.informative };
        alert.details = c.details;
        presentAlertModally(nullptr, alert);
        EXPECT_EQ(detailed, c.detailed);
        // The informative text is always alertExcerpt of the given text: unchanged when short, cut
        // when long. The tool's lines stay behind the details button.
        EXPECT_EQ(informative, alertExcerpt(c.informative));
        EXPECT_FALSE(informative.contains(QStringLiteral("Programming animation")));
    }

    const QString gadgetAndNextStep = QStringLiteral("主板上的动画现在不完整。请再次烧写。");
    // Twenty lines, which the rows below expect to be cut to an excerpt.
    const QString longText = QString(QStringLiteral("一行\n")).repeated(20);

    // The expected detailed text for each row: nothing; the tool's lines alone; the whole long
    // text; or the whole long text, a blank line and the tool's lines.
    INSTANTIATE_TEST_SUITE_P(Alert, AlertDetails,
        ::testing::Values(DetailsCase { "ShortTextAlone", gadgetAndNextStep, {}, {} },
            DetailsCase { "ShortTextWithTheToolsLines", gadgetAndNextStep, failedBurnText(3), failedBurnText(3) },
            DetailsCase { "LongTextAlone", longText, {}, longText },
            DetailsCase { "LongTextWithTheToolsLines", longText, failedBurnText(3),
                longText + QStringLiteral("\n\n") + failedBurnText(3) }),
        [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zt3::testing
