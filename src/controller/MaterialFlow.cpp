#include "Workbench.h"

#include "FailureHandOver.h"
#include "GeneratedFiles.h"
#include "MainQueue.h"
#include "ProgressValue.h"
#include "conversion/Preparation.h"
#include "ui/MainWindow.h"
#include "ui/PreviewImageView.h"
#include "ui/ThemedPopUpButton.h"

#include <QLabel>
#include <QProgressBar>
#include <QThreadPool>

#include <cstdio>
#include <exception>

namespace zt3 {

// Everything one conversion hands back to the main thread.
struct ConvertedMaterial {
    std::filesystem::path raw;
    std::filesystem::path preview;
    PictureInfo info;
    std::map<int, std::filesystem::path> orientedPreviews;
};

namespace {

    template <typename... Values>
    std::string formatted(const char* format, Values... values)
    {
        const int length = std::snprintf(nullptr, 0, format, values...);
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        std::snprintf(text.data(), text.size(), format, values...);
        text.resize(static_cast<std::size_t>(length));
        return text;
    }

    // Runs off the main thread on copies only. All files of one conversion share one
    // stem that no other conversion can take; ffmpeg always gets absolute paths, so no
    // name is read as an option.
    ConvertedMaterial convertMaterial(const std::filesystem::path& source, const std::filesystem::path& workspace,
        const std::string& ffmpeg, const ScreenProfile& profile)
    {
        const auto folder = std::filesystem::absolute(workspace / "generated");
        std::filesystem::create_directories(folder);
        const auto files = claimConversionFiles(folder, profile);

        ConvertedMaterial material;
        material.raw = files.animation;
        material.preview = files.preview;
        std::map<OrientationCompensation, std::filesystem::path> turnedPreviews;
        for (const auto orientation : allOrientations)
            if (orientation != OrientationCompensation::normal)
                turnedPreviews[orientation] = files.orientedPreview(orientation);
        // One conversion step writes the image and all four previews from one decode.
        material.info = prepareMediaFiles(source, material.raw, material.preview, ffmpeg, profile, turnedPreviews);

        material.orientedPreviews[number(OrientationCompensation::normal)] = material.preview;
        for (const auto& [orientation, path] : turnedPreviews)
            material.orientedPreviews[number(orientation)] = path;
        return material;
    }

    QString qText(const std::string& text)
    {
        return QString::fromStdString(text);
    }

} // namespace

void Workbench::finishConversion(const std::filesystem::path& source, ConvertedMaterial material)
{
    const auto& profile = ScreenProfile::st7735_096;
    constexpr long long frameIntervalMs = 100;
    preparedPath = material.raw;
    preparedFrameIntervalMs = frameIntervalMs;
    previewPath = material.preview;
    orientedPreviewPaths = std::move(material.orientedPreviews);
    applyPreviewOrientation();

    const auto& info = material.info;
    const std::string description = info.isAnimated
        ? formatted("GIF · 源帧数 %lld · 周期 %.2f 秒", static_cast<long long>(info.frameCount), info.duration)
        : "静态图片 · 复制为 " + std::to_string(profile.frameCount) + " 帧";
    if (auto* detail = materialDetailLabel.data()) {
        detail->setVisible(true);
        detail->setText(qText(formatted("%s\n源尺寸 %.0f×%.0f  ·  %s\n输出 %d 帧  ·  %d×%d  ·  每帧 %lld ms  ·  %d 字节",
            source.filename().string().c_str(), info.size.width, info.size.height, description.c_str(),
            profile.frameCount, profile.width, profile.height, frameIntervalMs, profile.byteCount())));
    }
    setProgressValue(progress, 0);
    busy = false;
    updateControlStates();
    if (phaseLabel)
        phaseLabel->setText(QStringLiteral("素材转换完成，尚未写入"));
    logLine(qText(formatted("素材已转换为 %d 帧、%d×%d，每帧 %lld ms；最近邻居中铺满裁切，不留黑边。",
        profile.frameCount, profile.width, profile.height, frameIntervalMs)));
}

void Workbench::choosePicture(QObject*)
{
    if (busy)
        return;
    if (const auto source = chooseSourceFile(window))
        openSourceFile(*source);
}

void Workbench::openSourceFile(const std::filesystem::path& source)
{
    if (busy)
        return;
    const auto ffmpeg = ffmpegPath();
    if (!ffmpeg) {
        showAlert({ AlertStyle::critical, QStringLiteral("缺少 FFmpeg"),
            QStringLiteral("GIF 和图片转换需要 FFmpeg。你的系统当前未找到它；可先执行：\n\nsudo apt install ffmpeg") });
        return;
    }

    preparedPath.reset();
    preparedFrameIntervalMs.reset();
    orientedPreviewPaths.clear();
    if (previewView)
        previewView->clearImage();

    busy = true;
    updateControlStates();
    if (phaseLabel)
        phaseLabel->setText(QStringLiteral("正在转换素材…"));
    setProgressValue(progress, 3);
    logLine(QStringLiteral("开始解析 ") + qText(source.filename().string()));

    QThreadPool::globalInstance()->start(
        [controller = QPointer<Workbench>(this), source, workspace = workspaceDirectory(),
            ffmpeg = *ffmpeg] {
            try {
                auto material = convertMaterial(source, workspace, ffmpeg, ScreenProfile::st7735_096);
                queueOnMainThread([controller, source, material = std::move(material)]() mutable {
                    if (controller)
                        controller->finishConversion(source, std::move(material));
                });
            } catch (...) {
                queueOnMainThread([controller, error = std::current_exception()] {
                    if (controller)
                        failWith(*controller, error);
                });
            }
        });
}

void Workbench::orientationChanged(QObject*)
{
    applyPreviewOrientation();
}

void Workbench::applyPreviewOrientation()
{
    const int index = orientationPopup ? orientationPopup->currentIndex() : 0;
    const auto orientation = orientationFromNumber(index).value_or(OrientationCompensation::normal);
    const auto found = orientedPreviewPaths.find(number(orientation));
    if (found == orientedPreviewPaths.end() || !previewView)
        return;
    previewView->setImageFile(qText(found->second.string()));
}

} // namespace zt3
