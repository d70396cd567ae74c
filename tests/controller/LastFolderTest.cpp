#include "ControllerHarness.h"
#include "ui/PictureFileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace zt3::testing {
namespace {

    // The real file dialog, answered as a person would: it notes the folder the dialog opened
    // in and picks `file` (or cancels when there is none).
    class FileDialogTest : public ControllerTest {
    protected:
        void SetUp() override
        {
            ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
            ControllerTest::SetUp();
            // No ffmpeg: a pick ends in the missing-ffmpeg alert instead of a conversion.
            ffmpegCandidates = {};
            setup.chooseSourceFile = openPictureFileDialog;
            restart();
        }

        // The folder the dialog opened in.
        QString choose(const std::optional<std::filesystem::path>& file)
        {
            QString openedIn;
            int tries = 0;
            QTimer answer;
            answer.setInterval(20);
            QObject::connect(&answer, &QTimer::timeout, [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                if (tries++ == 0)
                    openedIn = dialog->directory().absolutePath();
                // Typed into the name field, as a person would; the dialog lists a folder in
                // the background and is asked again, for a good while, before the test gives up.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!file || !name || tries > 500)
                    return dialog->reject();
                name->setText(QString::fromStdString(file->string()));
                // QFileDialog hides accept(); QDialog's is public and reaches it.
                static_cast<QDialog*>(dialog)->accept();
            });
            answer.start();
            controller->choosePicture();
            // The dialog answers once it has been seen and is gone.
            EXPECT_TRUE(waitFor([&] { return tries > 0 && !QApplication::activeModalWidget(); }));
            return openedIn;
        }

        std::filesystem::path pictureIn(const std::string& subfolder, const std::string& name)
        {
            const auto place = folder / subfolder;
            std::filesystem::create_directories(place);
            std::ofstream(place / name) << "not really a picture";
            return place / name;
        }

        std::filesystem::path settingsFile() const { return folder / "config" / "ZT3Tool" / "zt3tool.conf"; }
    };

    QString qPath(const std::filesystem::path& path)
    {
        return QDir(QString::fromStdString(path.string())).absolutePath();
    }

    TEST_F(FileDialogTest, OpensInTheFolderOfTheLastPickAndKeepsItForLaterRuns)
    {
        const auto first = pictureIn("first place", "first.png");
        EXPECT_NE(choose(first), qPath(first.parent_path()));
        EXPECT_EQ(choose(pictureIn("second place", "second.png")), qPath(first.parent_path()));
        EXPECT_EQ(choose(std::nullopt), qPath(folder / "second place"));
        EXPECT_EQ(choose(std::nullopt), qPath(folder / "second place")) << "a cancel keeps the last folder";

        std::ifstream saved(settingsFile());
        const std::string text { std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>() };
        EXPECT_NE(text.find((folder / "second place").string()), std::string::npos) << text;
    }

    TEST_F(FileDialogTest, ForgetsAFolderThatIsGone)
    {
        std::filesystem::create_directories(settingsFile().parent_path());
        std::ofstream(settingsFile()) << "[General]\nlastFolder=" << (folder / "gone").string() << "\n";
        const auto openedIn = choose(std::nullopt);
        EXPECT_FALSE(openedIn.isEmpty());
        EXPECT_NE(openedIn, qPath(folder / "gone"));
    }

} // namespace
} // namespace zt3::testing
