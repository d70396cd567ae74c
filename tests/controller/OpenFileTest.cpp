/*
 * Checks how a file comes in without the chooser: dropped on the window, or named on the command
 * line of the real program. A drop of exactly one local file while idle converts it just as
 * choosing would. Drops made while busy, drops of more than one file, of a remote address or of no
 * file at all start nothing. The command-line test runs the built zt3tool as a separate process
 * offscreen and reads its standard error until the conversion is logged.
 */
#include "FlowsHarness.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace zt3::testing {
namespace {

    using FileDrop = FlowTest;

    TEST_F(FileDrop, OfOneFileWhileIdleConvertsItAsChoosingWould)
    {
        launch();
        // Without acceptDrops, the window would never receive the drop that follows.
        ASSERT_TRUE(controller->window()->acceptDrops());
        const auto picture = makeQuarterPNG("dropped picture.png");

        // dropOnWindow reports whether the window accepted the drop.
        ASSERT_TRUE(dropOnWindow(controller->window(), { fileUrl(picture) }));
        ASSERT_TRUE(waitUntilIdle());

        // picks counts the chooser's answers, so zero shows that the drop never went through it.
        EXPECT_EQ(picks, 0) << "a drop never opens the file chooser";
        ASSERT_TRUE(controller->state().preparedPath.has_value());
        EXPECT_EQ(std::filesystem::file_size(*controller->state().preparedPath), 921'600u);
        EXPECT_TRUE(controller->window()->materialText().startsWith(QStringLiteral("\u2068dropped picture.png\u2069\n")));
        EXPECT_TRUE(alerts.empty());
    }

    TEST_F(FileDrop, WhileBusyIsRefusedLikeTheChooseButton)
    {
        launch();
        const auto first = makeQuarterGIF("first.gif");
        const auto second = makeQuarterPNG("second.png");
        nextPick = first;
        controller->choosePicture();
        ASSERT_TRUE(controller->state().busy);

        // The drop comes while the first conversion is still running, and it must be refused.
        EXPECT_FALSE(dropOnWindow(controller->window(), { fileUrl(second) }));
        ASSERT_TRUE(waitUntilIdle());

        // Only the first file's conversion may appear in the log.
        EXPECT_EQ(conversionsStarted(logLines()), 1);
        EXPECT_TRUE(controller->window()->materialText().startsWith(QStringLiteral("\u2068first.gif\u2069\n")));
    }

    struct RefusedDrag {
        const char* name;
        // Builds the URLs to drop from the path of a picture that really exists.
        QList<QUrl> (*urls)(const std::filesystem::path& picture);
    };
    void PrintTo(const RefusedDrag& value, std::ostream* out) { *out << value.name; }
    class FileDropRefused : public FlowTest, public ::testing::WithParamInterface<RefusedDrag> { };

    TEST_P(FileDropRefused, StartsNothing)
    {
        launch();
        const auto picture = makeQuarterPNG();
        // Even a refused drop starts from a valid picture, so only the URL list is to blame for
        // the refusal.
        EXPECT_FALSE(dropOnWindow(controller->window(), GetParam().urls(picture)));
        // Runs any queued events, so a conversion started by the drop would already show as busy
        // or in the log.
        QCoreApplication::processEvents();
        EXPECT_FALSE(controller->state().busy);
        EXPECT_EQ(conversionsStarted(logLines()), 0);
    }

    INSTANTIATE_TEST_SUITE_P(Cases, FileDropRefused,
        ::testing::Values(
            RefusedDrag { "TwoFiles", [](const std::filesystem::path& picture) { return QList<QUrl> { fileUrl(picture), fileUrl(picture) }; } },
            RefusedDrag { "RemoteAddress", [](const std::filesystem::path&) { return QList<QUrl> { QUrl(QStringLiteral("https://example.org/a.gif")) }; } },
            RefusedDrag { "NoFile", [](const std::filesystem::path&) { return QList<QUrl> {}; } }),
        [](const auto& info) { return std::string(info.param.name); });

    using CommandLineFile = FlowTest;

    // `zt3tool FILE` as a file manager starts it: the real program, offscreen, with a
    // name relative to its working folder.
    TEST_F(CommandLineFile, IsConvertedOnceTheWindowIsUp)
    {
        makeQuarterPNG("named.png");
        QProcess program;
        auto environment = QProcessEnvironment::systemEnvironment();
        // Runs the program offscreen, so it needs no display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The data and config folders are moved into the test folder, so the program writes
        // nothing outside it.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((folder / "data").string()));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((folder / "config").string()));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(QString::fromStdString(folder.string()));
        program.setStandardInputFile(QProcess::nullDevice());
        program.start(QString::fromStdString((std::filesystem::path(ZT3_BINARY_DIR) / "bin/zt3tool").string()),
            { QStringLiteral("named.png") });
        ASSERT_TRUE(program.waitForStarted(30000));

        QString log;
        // Polls standard error for up to 120 seconds. It stops at the conversion's log line, or as
        // soon as the process is no longer running.
        const bool converted = waitFor(
            [&] {
                log += QString::fromUtf8(program.readAllStandardError());
                return log.contains(QStringLiteral("素材已转换为")) || program.state() != QProcess::Running;
            },
            120000);
        // The program keeps its window open after converting, so it has to be killed.
        program.kill();
        program.waitForFinished(30000);

        ASSERT_TRUE(converted) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("开始解析 named.png"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("素材已转换为"))) << log.toStdString();
        std::size_t images = 0;
        // Counts the animation images of 921600 bytes. Exactly one shows that the named file was
        // converted once.
        for (const auto& name : filesIn(workspace() / "generated"))
            images += name.string().starts_with("animation-") && std::filesystem::file_size(workspace() / "generated" / name) == 921'600;
        EXPECT_EQ(images, 1u);
    }

} // namespace
} // namespace zt3::testing
