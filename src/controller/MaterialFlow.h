#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zt3 {

class ConversionJob;
class FramingFlow;
class WorkbenchCore;
struct ConvertedMaterial;
struct DecodedSource;
struct MaterialKey;

// The material prepared for the gadget, as the conversion left it.
struct PreparedMaterial {
    std::optional<std::filesystem::path> path;
    QString name; // the picture's file name, as the material line shows it
    std::optional<std::int64_t> frameIntervalMs;
    std::optional<std::filesystem::path> previewPath;
    std::map<int, std::filesystem::path> orientedPreviewPaths;
    // The source, decoded once.
    std::shared_ptr<const DecodedSource> decoded;
};

// The picture to burn: chosen in the file dialog, dropped on the window, handed over by a
// later launch or named on the command line, then converted (ConversionJob) and framed
// as it was the last time (FramingFlow). The material in use stays, on screen and for the
// burn, until the new one is converted: a conversion that fails changes nothing of it.
class MaterialFlow : public QObject {
    Q_OBJECT
public:
    MaterialFlow(WorkbenchCore& core, FramingFlow& framing, QObject* parent = nullptr);
    ~MaterialFlow() override;

    const PreparedMaterial& prepared() const { return prepared_; }

    void choose();
    // Converts `source` as if it had been chosen. Refused (false) while busy or while an
    // alert waits for an answer.
    bool open(const std::filesystem::path& source);
    bool acceptsNew() const;
    // A file handed over by a later launch that is not taken now is kept (the latest one
    // only) and opened once new material is taken (openWaiting); false when it is refused.
    bool keepForLater(const std::filesystem::path& source);
    void openWaiting();
    // New material refused: a short note on the phase line where an alert would stack.
    void noteRefused();
    void orientationChanged();
    // The alert of closing during a conversion; `left` runs once the user has chosen to
    // stop it and it is stopped.
    void askToLeaveConversion(std::function<void()> left);
    // Stops the running conversion, which removes all it made; its outcome never comes,
    // and a file kept for later is dropped: the user leaves.
    void stopConversion();

private:
    void startConversion(const std::filesystem::path& source, const std::string& ffmpeg);
    void finishConversion(
        const std::filesystem::path& source, const MaterialKey& key, const ConvertedMaterial& material);

    WorkbenchCore& core_;
    FramingFlow& framing_;
    QPointer<ConversionJob> conversion_;
    PreparedMaterial prepared_;
    std::optional<std::filesystem::path> waiting_;
};

} // namespace zt3
