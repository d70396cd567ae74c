#pragma once

#include "conversion/DecodedSource.h"
#include "conversion/Framing.h"
#include "conversion/PictureInfo.h"
#include "core/ScreenProfile.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>

namespace zt3 {

// What one conversion works on, copied before it starts.
struct ConversionOrder {
    std::filesystem::path source;
    std::filesystem::path workspace;
    std::string ffmpeg;
    ScreenProfile profile;
    // The framing for the decoded source (the one remembered for the picture, say).
    // Called on the conversion's thread.
    std::function<Framing(const DecodedSource&)> framingFor = [](const DecodedSource&) { return Framing {}; };
};

// Everything one conversion hands back: the raw image, its preview and one preview per
// orientation number, and the decoded source, so that a later framing needs no ffmpeg;
// the framing they were made with, and the raw image as it was read back.
struct ConvertedMaterial {
    std::filesystem::path raw;
    std::filesystem::path preview;
    PictureInfo info;
    std::map<int, std::filesystem::path> orientedPreviews;
    std::shared_ptr<const DecodedSource> decoded;
    Framing framing;
    std::string rgb565;
};

// One picture converted off the main thread into the workspace's "generated" folder.
// Its outcome comes back on the main thread as `finished` or `failed`, once.
class ConversionJob : public QObject {
    Q_OBJECT
public:
    explicit ConversionJob(ConversionOrder order, QObject* parent = nullptr);

    void start();
    // Stops a started conversion: ffmpeg is killed at once, everything the conversion made
    // is removed on its thread, and neither signal follows.
    void cancel();

signals:
    void finished(const ConvertedMaterial& material);
    // `details`: ffmpeg's or a library's own words, for the alert's details; often empty.
    void failed(const QString& description, const QString& details);

private:
    ConversionOrder order_;
    std::stop_source stop_;
};

} // namespace zt3
