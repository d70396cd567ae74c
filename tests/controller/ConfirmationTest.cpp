#include "FlowsHarness.h"
#include "WindowControls.h"

#include "controller/LaterLaunches.h"
#include "controller/SingleWorkbench.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <utility>

namespace zt3::testing {
namespace {

    const QString confirmationTitle = QStringLiteral("确认烧写离线动画");
    const QString refusedNote = QStringLiteral("正在确认烧写，未打开新的素材");

    // The workbench as the holder of a workspace of its own, so that a later launch can
    // hand it a file while the test answers its alerts.
    class NewMaterialRefused : public FlowTest {
    protected:
        void SetUp() override
        {
            FlowTest::SetUp();
            answerLaterLaunches(holder, *controller);
            ASSERT_TRUE(holder.claim());
        }

        // A later launch with `file`, on its own thread as in its own process, while this
        // thread runs the holder's events: the launch's exit status.
        int launchLaterWith(const std::filesystem::path& file)
        {
            const SingleWorkbench later(holderWorkspace);
            auto status = std::async(std::launch::async, [&] { return handOverToHolder(later, file); });
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return status.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
            return status.get();
        }

        const std::filesystem::path holderWorkspace = folder / "holder";
        SingleWorkbench holder { holderWorkspace };
    };

    class DuringTheConfirmation;

    // One way of bringing in a picture while the confirmation is open: whether it was
    // taken, and whether the window notes the refusal on its phase line.
    struct Attempt {
        const char* name;
        bool (*bringIn)(DuringTheConfirmation& test, const std::filesystem::path& picture);
        bool noted;
        // What happened before the burn button was pressed: a drag that entered the idle window.
        bool dragEnteredBefore = false;
    };

    void PrintTo(const Attempt& attempt, std::ostream* out)
    {
        *out << attempt.name;
    }

    class DuringTheConfirmation : public NewMaterialRefused, public ::testing::WithParamInterface<Attempt> {
    public:
        bool handOver(const std::filesystem::path& picture) { return launchLaterWith(picture) == 0; }
        bool dragAndDrop(const std::filesystem::path& picture)
        {
            return dropOnWindow(controller->window(), { fileUrl(picture) });
        }
        bool dropOfAnEarlierDrag(const std::filesystem::path& picture)
        {
            return dropAfterEarlierEnter(controller->window(), { fileUrl(picture) });
        }
        bool chooseButton(const std::filesystem::path& picture)
        {
            const int asked = picks;
            nextPick = picture;
            controlOf<QPushButton>(controller->window(), Control::choose)->click();
            emit controller->window()->chooseClicked();
            return picks > asked;
        }
    };

    TEST_P(DuringTheConfirmation, NewMaterialIsRefusedAndTheFlashGetsTheImageOnScreen)
    {
        prepare();
        const auto onScreen = readAll(*controller->state().preparedPath);
        const auto preparedBefore = *controller->state().preparedPath;
        const auto other = makeQuarterPNG("other.png");

        if (GetParam().dragEnteredBefore) {
            ASSERT_TRUE(dragOver(controller->window(), { fileUrl(other) }));
        }
        bool taken = true;
        bool busyMeanwhile = false;
        QString phaseMeanwhile;
        answer = [&](const Alert& alert) {
            if (alert.message != confirmationTitle)
                return 0;
            busyMeanwhile = controller->state().busy;
            taken = GetParam().bringIn(*this, other);
            phaseMeanwhile = controller->window()->phase();
            return 0; // 继续
        };
        emit controller->window()->burnClicked();
        ASSERT_TRUE(waitUntilIdle());

        EXPECT_TRUE(busyMeanwhile) << "the open confirmation counts as busy";
        EXPECT_FALSE(taken);
        EXPECT_EQ(phaseMeanwhile == refusedNote, GetParam().noted) << phaseMeanwhile.toStdString();
        ASSERT_EQ(alerts.size(), 1u) << "a refusal is a note, never a second alert";
        EXPECT_EQ(conversionsStarted(logLines()), 1);
        EXPECT_EQ(controller->state().preparedPath, preparedBefore);
        EXPECT_TRUE(controller->window()->materialText().startsWith(QStringLiteral("\u2068quarters.gif\u2069\n")));
        EXPECT_EQ(controller->window()->phase(), QStringLiteral("完成"));
        EXPECT_TRUE(flashAnimation() == onScreen) << "the flash holds another image than the one on screen";
    }

    INSTANTIATE_TEST_SUITE_P(Cases, DuringTheConfirmation,
        ::testing::Values(
            Attempt { "HandOverByALaterLaunch",
                [](auto& test, const auto& file) { return test.handOver(file); }, true },
            Attempt { "DragAndDrop", [](auto& test, const auto& file) { return test.dragAndDrop(file); }, false },
            Attempt { "DropOfAnEarlierDrag",
                [](auto& test, const auto& file) { return test.dropOfAnEarlierDrag(file); }, true, true },
            Attempt { "ChooseButton", [](auto& test, const auto& file) { return test.chooseButton(file); }, false }),
        [](const auto& info) { return std::string(info.param.name); });

    // A file handed over while the error alert is open stacks no second alert over it,
    // and is opened once the alert is answered; the later launch is told that it is taken.
    TEST_F(NewMaterialRefused, AHandOverWhileAnErrorAlertIsOpenIsOpenedOnceItIsAnswered)
    {
        launch();
        const auto picture = makeQuarterPNG();
        int laterStatus = -1;
        qsizetype conversionsWhileOpen = -1;
        answer = [&](const Alert& alert) {
            if (alert.message == QStringLiteral("操作失败")) {
                laterStatus = launchLaterWith(picture);
                conversionsWhileOpen = conversionsStarted(logLines());
            }
            return 0;
        };
        convert(makeTextFile("not-a-picture.gif", "plain text"));
        ASSERT_TRUE(waitFor([this] { return conversionsStarted(logLines()) == 2; }, 20000));
        ASSERT_TRUE(waitUntilIdle());

        EXPECT_EQ(laterStatus, 0) << "the later launch is told that its file is taken";
        EXPECT_EQ(conversionsWhileOpen, 1) << "nothing starts behind the open alert";
        EXPECT_TRUE(logLines().contains(QStringLiteral("另一次启动交来 %1；当前操作结束后打开。")
                                            .arg(QString::fromStdString(picture.string()))));
        ASSERT_EQ(alerts.size(), 1u);
        ASSERT_TRUE(controller->state().preparedPath.has_value());
        EXPECT_TRUE(controller->window()->materialText().startsWith(QStringLiteral("\u2068quarters.png\u2069\n")));
    }

    // A file handed over while a conversion runs is opened once it has ended: here it
    // fails, so only once its alert is answered.
    TEST_F(NewMaterialRefused, AHandOverDuringAConversionIsOpenedOnceItAndItsAlertHaveEnded)
    {
        launch();
        holdBusy();
        const auto picture = makeQuarterPNG("handed.png");
        EXPECT_EQ(launchLaterWith(picture), 0);
        EXPECT_EQ(controller->state().activity, Activity::converting);
        qsizetype conversionsWhileOpen = -1;
        answer = [&](const Alert&) {
            conversionsWhileOpen = conversionsStarted(logLines());
            return 0;
        };
        releaseBusy();
        ASSERT_TRUE(waitFor([this] { return conversionsStarted(logLines()) == 2; }, 20000));
        ASSERT_TRUE(waitUntilIdle());

        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(conversionsWhileOpen, 1);
        ASSERT_TRUE(controller->state().preparedPath.has_value());
        EXPECT_TRUE(controller->window()->materialText().startsWith(QStringLiteral("\u2068handed.png\u2069\n")));
    }

    TEST_F(NewMaterialRefused, AHandOverDuringTheWriteNeitherChangesTheMaterialNorEndsBusy)
    {
        // A millisecond a page: the write takes seconds, the hand-over is answered at once.
        prepare({ QStringLiteral("--page-delay-ms"), QStringLiteral("1") });
        const auto onScreen = readAll(*controller->state().preparedPath);
        const auto other = makeQuarterPNG("other.png");
        emit controller->window()->burnClicked();
        ASSERT_EQ(controller->state().activity, Activity::burning);

        EXPECT_EQ(launchLaterWith(other), 1);
        EXPECT_EQ(controller->state().activity, Activity::burning);
        EXPECT_FALSE(controller->window()->isControlEnabled(Control::choose));
        ASSERT_TRUE(waitUntilIdle());

        EXPECT_EQ(controller->window()->phase(), QStringLiteral("完成"));
        EXPECT_EQ(conversionsStarted(logLines()), 1);
        EXPECT_TRUE(flashAnimation() == onScreen);
    }

    // Alerts answered later, as the window's are: while one waits for its answer, files
    // handed over wait too, and once it is answered the latest of them is opened.
    TEST_F(NewMaterialRefused, AnAlertWaitingForItsAnswerKeepsTheLatestHandedFileUntilAnswered)
    {
        launch();
        const auto first = makeQuarterGIF("first.gif");
        const auto latest = makeQuarterPNG("latest.png");
        answerLater = true;
        convert(makeTextFile("not-a-picture.gif", "plain text"));
        ASSERT_EQ(waiting.size(), 1u);
        EXPECT_EQ(alerts.back().message, QStringLiteral("操作失败"));
        EXPECT_FALSE(controller->acceptsNewMaterial());
        EXPECT_EQ(launchLaterWith(first), 0);
        EXPECT_EQ(launchLaterWith(latest), 0);
        QTest::qWait(100);
        EXPECT_FALSE(controller->state().busy);
        EXPECT_EQ(conversionsStarted(logLines()), 1) << "nothing starts behind the open alert";

        answerLater = false;
        std::exchange(waiting, {}).front()(0);
        ASSERT_TRUE(waitFor([this] { return conversionsStarted(logLines()) == 2; }, 20000));
        ASSERT_TRUE(waitUntilIdle());
        QTest::qWait(100);
        EXPECT_EQ(conversionsStarted(logLines()), 2) << "only the latest file is opened";
        EXPECT_TRUE(controller->window()->materialText().startsWith(QStringLiteral("\u2068latest.png\u2069\n")));
        EXPECT_EQ(alerts.size(), 1u);
    }

    // The confirmation answered later: nothing is written and nothing new comes in until
    // "继续" is pressed; then the write runs to its end.
    TEST_F(NewMaterialRefused, TheConfirmationAnsweredLaterWritesOnlyOnceAnswered)
    {
        prepare();
        const auto before = flashAnimation();
        const auto onScreen = readAll(*controller->state().preparedPath);
        answerLater = true;
        controller->burn();
        ASSERT_EQ(waiting.size(), 1u);
        EXPECT_EQ(alerts.back().message, confirmationTitle);
        EXPECT_EQ(controller->state().activity, Activity::confirming);
        EXPECT_EQ(launchLaterWith(makeQuarterPNG("other.png")), 1);
        EXPECT_EQ(controller->window()->phase(), refusedNote);
        EXPECT_TRUE(flashAnimation() == before);

        answerLater = false;
        std::exchange(waiting, {}).front()(0); // 继续
        EXPECT_EQ(controller->state().activity, Activity::burning);
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_EQ(controller->window()->phase(), QStringLiteral("完成"));
        EXPECT_TRUE(flashAnimation() == onScreen);
        EXPECT_EQ(conversionsStarted(logLines()), 1);
    }

} // namespace
} // namespace zt3::testing
