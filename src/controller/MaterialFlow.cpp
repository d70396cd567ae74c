#include "Workbench.h"

#include "ControlRules.h"
#include "ConversionJob.h"
#include "core/ScreenProfile.h"

#include <cstdio>

namespace zt3 {

namespace {
    const QString convertingPhase = QStringLiteral("正在转换素材…");
    const QString convertedPhase = QStringLiteral("素材转换完成，尚未写入");
    const QString startLog = QStringLiteral("开始解析 ");
    const QString missingFFmpegTitle = QStringLiteral("缺少 FFmpeg");
    const QString missingFFmpegText
        = QStringLiteral("GIF 和图片转换需要 FFmpeg。你的系统当前未找到它；可先执行：\n\nsudo apt install ffmpeg");
    const char* const animatedDescription = "GIF · 源帧数 %lld · 周期 %.2f 秒";
    const char* const stillDescription = "静态图片 · 复制为 %d 帧";
    const char* const materialLine = "%s\n源尺寸 %.0f×%.0f  ·  %s\n输出 %d 帧  ·  %d×%d  ·  每帧 %lld ms  ·  %d 字节";
    const char* const convertedLog = "素材已转换为 %d 帧、%d×%d，每帧 %lld ms；最近邻居中铺满裁切，不留黑边。";
    // Shown instead of a second alert when new material cannot come in.
    const QString refusedWhileConfirming = QStringLiteral("正在确认烧写，未打开新的素材");
    const QString refusedWhileAlert = QStringLiteral("请先关闭提示，未打开新的素材");

    template <typename... Values>
    QString formatted(const char* format, Values... values)
    {
        const int length = std::snprintf(nullptr, 0, format, values...);
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        std::snprintf(text.data(), text.size(), format, values...);
        text.resize(static_cast<std::size_t>(length));
        return QString::fromStdString(text);
    }

    constexpr long long frameIntervalMs = 100;

    QString describe(const std::filesystem::path& source, const PictureInfo& info, const ScreenProfile& profile)
    {
        const QString kind = info.isAnimated
            ? formatted(animatedDescription, static_cast<long long>(info.frameCount), info.duration)
            : formatted(stillDescription, profile.frameCount);
        return formatted(materialLine, source.filename().string().c_str(), info.size.width, info.size.height,
            kind.toStdString().c_str(), profile.frameCount, profile.width, profile.height, frameIntervalMs,
            profile.byteCount());
    }
}

void Workbench::choosePicture(QObject*)
{
    if (!acceptsNewMaterial())
        return;
    if (const auto source = chooseSourceFile(window))
        openPicture(*source);
}

bool Workbench::acceptsNewMaterial() const
{
    return takesNewMaterial(activity_, openAlerts_ > 0);
}

bool Workbench::openPicture(const std::filesystem::path& source)
{
    if (!acceptsNewMaterial()) {
        noteRefusedMaterial();
        return false;
    }
    const auto ffmpeg = ffmpegPath();
    if (!ffmpeg) {
        showAlert({ AlertStyle::critical, missingFFmpegTitle, missingFFmpegText });
        return true;
    }
    startConversion(source, *ffmpeg);
    return true;
}

void Workbench::noteRefusedMaterial()
{
    // Only the confirmation and an open alert get a note: while a task runs, its phase
    // line says why nothing new is taken.
    if (!window)
        return;
    if (activity_ == Activity::confirming)
        window->showPhase(refusedWhileConfirming);
    else if (openAlerts_ > 0)
        window->showPhase(refusedWhileAlert);
}

void Workbench::startConversion(const std::filesystem::path& source, const std::string& ffmpeg)
{
    preparedPath.reset();
    preparedFrameIntervalMs.reset();
    orientedPreviewPaths.clear();
    if (window)
        window->clearPreview();

    moveTo(Activity::converting);
    if (window) {
        window->showPhase(convertingPhase);
        window->showProgress(3);
    }
    logLine(startLog + QString::fromStdString(source.filename().string()));

    auto* job = new ConversionJob({ source, workspaceDirectory(), ffmpeg, ScreenProfile::st7735_096 }, this);
    conversion_ = job;
    // Only the newest conversion's outcome counts.
    connect(job, &ConversionJob::finished, this, [this, job, source](const ConvertedMaterial& material) {
        job->deleteLater();
        if (job == conversion_)
            finishConversion(source, material);
    });
    connect(job, &ConversionJob::failed, this, [this, job](const QString& description, const QString& details) {
        job->deleteLater();
        if (job == conversion_)
            fail(description, details);
    });
    job->start();
}

void Workbench::finishConversion(const std::filesystem::path& source, const ConvertedMaterial& material)
{
    const auto& profile = ScreenProfile::st7735_096;
    preparedPath = material.raw;
    preparedName_ = QString::fromStdString(source.filename().string());
    preparedFrameIntervalMs = frameIntervalMs;
    previewPath = material.preview;
    orientedPreviewPaths = material.orientedPreviews;
    applyPreviewOrientation();
    if (window) {
        window->showMaterial(describe(source, material.info, profile));
        window->showProgress(0);
    }
    rest();
    if (window)
        window->showPhase(convertedPhase);
    logLine(formatted(convertedLog, profile.frameCount, profile.width, profile.height, frameIntervalMs));
}

void Workbench::orientationChanged(QObject*)
{
    // The pop-up is disabled while busy; a choice that still arrives changes nothing that
    // a running task or the open confirmation has taken.
    if (isBusy(activity_))
        return;
    applyPreviewOrientation();
}

OrientationCompensation Workbench::selectedOrientation() const
{
    return orientationFromNumber(window ? window->orientationIndex() : 0).value_or(OrientationCompensation::normal);
}

void Workbench::applyPreviewOrientation()
{
    const auto found = orientedPreviewPaths.find(number(selectedOrientation()));
    if (found == orientedPreviewPaths.end() || !window)
        return;
    window->showPreview(QString::fromStdString(found->second.string()));
}

} // namespace zt3
