// The gadget unplugged while the burn confirmation waits for its answer: the confirmation
// closes by itself once the presence watch sees it go, nothing is written, and no answer
// given to it afterwards is told as another gadget. The same gadget plugged back before
// the watch looks is still the one confirmed.
#include "FlowsHarness.h"
#include "WindowControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace zt3::testing {
namespace {

    const QString confirmationTitle = QStringLiteral("确认烧写离线动画");
    const QString goneTitle = QStringLiteral("设备已断开");
    const QString goneText = QStringLiteral("确认烧写时设备已断开，烧写没有开始，本次没有写入任何内容。\n\n请重新连接设备，检测到设备后再重新烧写。");
    const QString goneLogLine = QStringLiteral("设备在烧写开始之前已断开，未写入任何内容。");
    const QString connected = QStringLiteral("● 设备已连接，可烧写");
    const QString disconnected = QStringLiteral("● 设备未连接");

    class GadgetGoneBeforeBurn;

    struct WhileConfirming {
        const char* name;
        // What happens to the gadget while the confirmation is open, before "继续".
        std::function<void(GadgetGoneBeforeBurn&)> happens;
        bool closesByItself;
        bool written;
        QString phase;
        QString status;
    };

    void PrintTo(const WhileConfirming& value, std::ostream* out) { *out << value.name; }

    class GadgetGoneBeforeBurn : public FlowTest, public ::testing::WithParamInterface<WhileConfirming> {
    public:
        void unplugAndWaitForTheWatch()
        {
            unplug();
            ASSERT_TRUE(waitFor([&] { return alerts.size() == 2; }, 20000)) << "the watch did not see it go";
        }

        void plugTheSameGadget() { plug({ QStringLiteral("--uid"), QString::fromStdString(uid) }); }

        void waitUntilFoundAgain()
        {
            ASSERT_TRUE(waitFor([&] { return controller->state().device.has_value(); }, 20000));
        }

        // Answers the alert shown `index`-th, as a person does: with the button `button`.
        void press(std::size_t index, int button)
        {
            ASSERT_LT(index, waiting.size());
            const auto answered = waiting[index];
            answered(button);
        }

        using FlowTest::plug;
        using FlowTest::unplug;
    };

    TEST_P(GadgetGoneBeforeBurn, NothingIsWrittenAndTheWindowSaysWhatHappened)
    {
        prepare();
        // Records every write the workbench starts; the gadget is the simulated one.
        useStandInTool("if 'animation-write' in sys.argv: open(os.path.join(here, 'write-started'), 'w').close()\n"
                       "run_real()\n");
        const auto writeStarted = folder / "stand-in-tools" / "write-started";
        const auto flash = flashAnimation();
        const auto image = readAll(*controller->state().preparedPath);
        answerLater = true;
        controller->burn();
        ASSERT_EQ(waiting.size(), 1u);
        ASSERT_EQ(alerts[0].message, confirmationTitle);
        ASSERT_EQ(controller->state().activity, Activity::confirming);

        GetParam().happens(*this);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(alerts[0].closesWith.isNull(), GetParam().closesByItself) << "whether the confirmation closed";
        EXPECT_EQ(controller->state().busy, !GetParam().closesByItself);

        press(0, 0); // "继续", too late where the confirmation has closed
        ASSERT_TRUE(waitUntilIdle());
        // Every alert shown since is answered; none is left counted as open.
        for (std::size_t i = 1; i < waiting.size(); ++i)
            press(i, 0);
        EXPECT_TRUE(controller->acceptsNewMaterial());

        EXPECT_EQ(std::filesystem::exists(writeStarted), GetParam().written);
        EXPECT_EQ(std::filesystem::exists(workspace() / "backups"), GetParam().written);
        EXPECT_TRUE(flashAnimation() == (GetParam().written ? image : flash));
        for (const auto& alert : alerts)
            EXPECT_NE(alert.message, QStringLiteral("设备已更换")) << "only the same gadget was unplugged";
        const bool toldGone = !GetParam().written;
        const auto told = std::count_if(alerts.begin(), alerts.end(), [](const Alert& alert) {
            return alert.message == goneTitle && alert.informativeText == goneText
                && alert.style == AlertStyle::warning;
        });
        EXPECT_EQ(told, toldGone ? 1 : 0);
        EXPECT_EQ(logLines().contains(goneLogLine), toldGone);

        const auto* window = controller->window();
        EXPECT_EQ(window->phase(), GetParam().phase);
        EXPECT_EQ(window->deviceStatus(), GetParam().status);
        EXPECT_EQ(window->isControlEnabled(Control::burn), GetParam().status == connected);
        EXPECT_EQ(window->progress(), GetParam().written ? 100 : 0);
    }

    INSTANTIATE_TEST_SUITE_P(WhileTheConfirmationIsOpen, GadgetGoneBeforeBurn,
        ::testing::Values(
            WhileConfirming { "UnpluggedAndSeenByTheWatch",
                [](GadgetGoneBeforeBurn& test) { test.unplugAndWaitForTheWatch(); }, true, false,
                QStringLiteral("设备已断开，未写入"), disconnected },
            // "继续" pressed before the watch has looked: the burn asks the gadget first.
            WhileConfirming { "UnpluggedAndConfirmedBeforeTheWatchLooks",
                [](GadgetGoneBeforeBurn& test) { test.unplug(); }, false, false,
                QStringLiteral("设备已断开，未写入"), disconnected },
            // The confirmation stays closed: the gadget found again takes a confirmation of its own.
            WhileConfirming { "UnpluggedSeenAndPluggedBack",
                [](GadgetGoneBeforeBurn& test) {
                    test.unplugAndWaitForTheWatch();
                    test.plugTheSameGadget();
                    test.waitUntilFoundAgain();
                },
                true, false, QStringLiteral("设备检测完成"), connected },
            // Unplugged and back between two looks: still the gadget confirmed, on its port.
            WhileConfirming { "SameGadgetBackBeforeTheWatchLooks",
                [](GadgetGoneBeforeBurn& test) {
                    test.unplug();
                    test.plugTheSameGadget();
                },
                false, true, QStringLiteral("完成"), connected }),
        [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zt3::testing
