#pragma once

#include "conversion/DecodedSource.h"
#include "conversion/Framing.h"
#include "core/OrientationCompensation.h"
#include "core/ScreenProfile.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zt3 {

// Where one material's files are: the raw image, its preview and the turned previews.
struct MaterialFiles {
    std::filesystem::path raw;
    std::filesystem::path preview;
    std::map<OrientationCompensation, std::filesystem::path> turnedPreviews;
};

// Frames one decoded material again while the user adjusts it, off the main thread.
// Only the newest request counts: while one framing is made, a later request replaces
// the one that waits, so a drag never queues work up. Each framing made comes back as
// `framed` with its raw image, for the preview. Once no request waits, the newest framing
// is written to the material's files (all or none) and `written` follows: then the files
// hold what the preview shows. A failure comes back as `failed`; a framing that could not
// be written is followed by `framed` with the one the files still hold. All signals come
// on the main thread.
class FramingJob : public QObject {
    Q_OBJECT
public:
    // `files` hold `framing` of `decoded` now, as the raw image `rgb565`.
    FramingJob(std::shared_ptr<const DecodedSource> decoded, MaterialFiles files, const ScreenProfile& profile,
        const Framing& framing, std::string rgb565, QObject* parent = nullptr);

    void request(const Framing& framing);
    // Nothing runs or waits, and the files hold the newest framing asked for.
    bool isSettled() const;
    // The newest framing made, and its raw image: what the preview shows.
    const Framing& shownFraming() const { return shown_; }
    const std::string& shownImage() const { return shownImage_; }

signals:
    void framed(const Framing& framing, const std::string& rgb565);
    void written(const Framing& framing);
    // `details`: a library's own words, for the alert's details; often empty.
    void failed(const QString& description, const QString& details);

private:
    // Starts the framing that waits, else writes the one shown if the files lag behind.
    void startNext();
    void frame(const Framing& framing);
    void write();
    void madeImage(const Framing& framing, std::string rgb565);
    void wroteFiles(const Framing& framing);
    void taskFailed(bool writing, const QString& description, const QString& details);

    std::shared_ptr<const DecodedSource> decoded_;
    MaterialFiles files_;
    ScreenProfile profile_;
    bool running_ = false;
    std::optional<Framing> waiting_;
    Framing shown_;
    std::string shownImage_;
    Framing written_;
    std::string writtenImage_;
};

} // namespace zt3
