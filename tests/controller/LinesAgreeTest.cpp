// After each event that changes what the workbench knows (the gadget going or coming
// back, a burn or a conversion failing), every line of the window tells the same story:
// the phase, the status line, the material description, the preview and the bar.
#include "FlowsHarness.h"
#include "WindowControls.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QProgressBar>
#include <QTest>

#include <cmath>
#include <utility>

namespace zt3::testing {
namespace {

    // Status texts the window shows for the gadget; a case's expected status is compared with
    // `connected` to decide whether the burn control should be enabled.
    const QString connected = QStringLiteral("● 设备已连接，可烧写");
    const QString disconnected = QStringLiteral("● 设备未连接");

    // One case of the suite: how the gadget is started, what happens after the launch, and the
    // state every line of the window must then show.
    struct Agreement {
        const char* label;
        // Extra arguments appended after "--page-delay-ms 1" when the gadget is prepared, such as
        // "--fail-at-percent" and "40"; empty for a gadget that behaves normally.
        QStringList gadget; // how the gadget behaves
        // Run after the gadget is plugged, the workbench launched and a picture converted.
        std::function<void(FlowTest&)> events;
        QString phase;
        QString status;
        // One flag checked against five places at once: the prepared path in the state, the shown
        // material, its non-empty text, the preview and the burn control.
        bool materialPrepared; // description and preview shown, burn possible if connected
        // Expected progress in percent, compared exactly with the bar; its rounded value must also
        // match the accessible text and value, so 5 + 19 × 95 / 100 = 23.05 must read "23%" and
        // 23.
        double bar;
    };

    // Lets the test output name a failing case by its label.
    void PrintTo(const Agreement& agreement, std::ostream* out) { *out << agreement.label; }

    // The using-declarations make FlowTest's protected members public here, so the event lambdas,
    // which receive only a FlowTest&, can cast to this fixture and reach them.
    class LinesAgree : public FlowTest, public ::testing::WithParamInterface<Agreement> {
    public:
        using FlowTest::plug;
        using FlowTest::unplug;
        using FlowTest::convert;
        using FlowTest::makeTextFile;
        using FlowTest::waitUntilIdle;
        using FlowTest::waitFor;
        using FlowTest::controller;
        using FlowTest::answerLater;
        using FlowTest::waiting;
        using FlowTest::pythonCandidates;
        using FlowTest::folder;

        // Returns false if the phase text never matches within waitFor's limit of 20000; the cases
        // wrap the call in ASSERT_TRUE.
        bool waitForPhase(const QString& phase)
        {
            return waitFor([&] { return controller->window()->phase() == phase; }, 20000);
        }

        // An ASSERT in this void helper ends only the helper, so a case calling it keeps running
        // after a failure and its later checks report the state left behind.
        void burn()
        {
            controller->burn();
            ASSERT_TRUE(waitUntilIdle());
        }
    };

    TEST_P(LinesAgree, EveryLineDescribesTheSameState)
    {
        // Per the Agreement comment, this plugs the gadget, launches the workbench and converts a
        // picture before the case's own events run.
        prepare(QStringList { QStringLiteral("--page-delay-ms"), QStringLiteral("1") } + GetParam().gadget);
        GetParam().events(*this);

        const auto* shown = controller->window();
        EXPECT_EQ(shown->phase(), GetParam().phase);
        EXPECT_EQ(shown->deviceStatus(), GetParam().status);
        EXPECT_EQ(shown->progress(), GetParam().bar);
        const bool prepared = GetParam().materialPrepared;
        EXPECT_EQ(controller->state().preparedPath.has_value(), prepared);
        EXPECT_EQ(shown->isMaterialShown(), prepared);
        EXPECT_EQ(shown->materialText().isEmpty(), !prepared);
        EXPECT_EQ(shown->hasPreview(), prepared);
        // With material prepared, burning is possible only while connected: in the Unplug cases
        // this must be disabled.
        EXPECT_EQ(shown->isControlEnabled(Control::burn), prepared && GetParam().status == connected);
        // The bar is named after the phase beside it, and tells assistive tools the value it shows.
        auto* bar = QAccessible::queryAccessibleInterface(shown->control(Control::progress));
        EXPECT_EQ(bar->text(QAccessible::Name), GetParam().phase);
        // std::lround leaves whole values such as 43 unchanged and turns 23.05 into 23.
        const auto shownValue = static_cast<int>(std::lround(GetParam().bar));
        EXPECT_EQ(bar->text(QAccessible::Value), QStringLiteral("%1%").arg(shownValue));
        ASSERT_NE(bar->valueInterface(), nullptr);
        EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), shownValue);
    }

    INSTANTIATE_TEST_SUITE_P(Events, LinesAgree,
        ::testing::Values(
            Agreement { "Unplug", {},
                [](FlowTest& test) {
                    auto& t = static_cast<LinesAgree&>(test);
                    t.unplug();
                    ASSERT_TRUE(t.waitForPhase(QStringLiteral("设备已断开")));
                },
                QStringLiteral("设备已断开"), disconnected, true, 0 },
            Agreement { "UnplugAfterABurn", {},
                [](FlowTest& test) {
                    auto& t = static_cast<LinesAgree&>(test);
                    t.burn();
                    // A full bar before the unplug shows that the expected 0 afterwards comes from
                    // the disconnection, not from a burn that never moved the bar.
                    ASSERT_EQ(t.controller->window()->progress(), 100);
                    t.unplug();
                    ASSERT_TRUE(t.waitForPhase(QStringLiteral("设备已断开")));
                },
                QStringLiteral("设备已断开"), disconnected, true, 0 },
            Agreement { "Replug", {},
                [](FlowTest& test) {
                    auto& t = static_cast<LinesAgree&>(test);
                    t.unplug();
                    ASSERT_TRUE(t.waitForPhase(QStringLiteral("设备已断开")));
                    t.plug();
                    // Waits on the state's device rather than a phase, since the phase to end in,
                    // "设备检测完成", is checked afterwards.
                    ASSERT_TRUE(t.waitFor([&] { return t.controller->state().device.has_value(); }, 20000));
                },
                QStringLiteral("设备检测完成"), connected, true, 0 },
            // The bar stays where the write stopped, 5 + 40 × 95 / 100, as the phase says.
            Agreement { "BurnThatFails", { QStringLiteral("--fail-at-percent"), QStringLiteral("40") },
                [](FlowTest& test) { static_cast<LinesAgree&>(test).burn(); },
                QStringLiteral("主板停止响应（40%）"), connected, true, 43 },
            Agreement { "BurnThatFailsAtNineteenPercent", { QStringLiteral("--fail-at-percent"), QStringLiteral("19") },
                [](FlowTest& test) { static_cast<LinesAgree&>(test).burn(); },
                QStringLiteral("主板停止响应（19%）"), connected, true, 5 + 19 * 95.0 / 100 },
            // A failure before anything is written leaves the bar as it was: full from the burn before.
            Agreement { "BurnWithoutAnInterpreterAfterABurn", {},
                [](FlowTest& test) {
                    auto& t = static_cast<LinesAgree&>(test);
                    t.burn();
                    ASSERT_EQ(t.controller->window()->progress(), 100);
                    // An interpreter path that does not exist makes this second burn fail before
                    // anything is written, so the bar keeps the 100 of the first.
                    t.pythonCandidates = { (t.folder / "no-python-here").string() };
                    t.burn();
                },
                QStringLiteral("失败"), connected, true, 100 },
            Agreement { "UnplugDuringTheConfirmation", {},
                [](FlowTest& test) {
                    auto& t = static_cast<LinesAgree&>(test);
                    // Holding the confirmation unanswered lets the unplug arrive while it is open;
                    // each held answer is then given 0, and std::exchange empties the list so none
                    // is answered twice.
                    t.answerLater = true;
                    t.controller->burn();
                    t.unplug();
                    ASSERT_TRUE(t.waitForPhase(QStringLiteral("设备已断开，未写入")));
                    t.answerLater = false;
                    for (const auto& answered : std::exchange(t.waiting, {}))
                        answered(0);
                },
                QStringLiteral("设备已断开，未写入"), disconnected, true, 0 },
            Agreement { "ConversionThatFails", {},
                [](FlowTest& test) {
                    auto& t = static_cast<LinesAgree&>(test);
                    // A text file named .gif makes the conversion fail, while the material
                    // converted during prepare stays shown.
                    t.convert(t.makeTextFile("broken.gif", "this is not a picture\n"));
                },
                QStringLiteral("失败"), connected, true, 0 }, // the converted material stays
            Agreement { "ConversionThatFailsThenUnplug", {},
                [](FlowTest& test) {
                    auto& t = static_cast<LinesAgree&>(test);
                    t.convert(t.makeTextFile("broken.gif", "this is not a picture\n"));
                    t.unplug();
                    ASSERT_TRUE(t.waitForPhase(QStringLiteral("设备已断开")));
                },
                QStringLiteral("设备已断开"), disconnected, true, 0 }),
        [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace zt3::testing
