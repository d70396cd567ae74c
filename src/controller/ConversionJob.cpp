#include "ConversionJob.h"

#include "BackgroundJob.h"
#include "GeneratedFiles.h"
#include "WorkspaceFolders.h"
#include "texts/Texts.h"
#include "conversion/Preparation.h"
#include "core/AppError.h"

#include <fstream>
#include <optional>
#include <utility>

namespace zt3 {

namespace {
    // The source is decoded once with its working pictures, kept for every later framing;
    // the image and all four previews are made from it with the order's framing.
    std::shared_ptr<const DecodedSource> convertPicture(const ConversionOrder& order, const ConversionFiles& files,
        const std::map<OrientationCompensation, std::filesystem::path>& turnedPreviews, Framing& chosen,
        std::stop_token stop)
    {
        return std::make_shared<const DecodedSource>(prepareKeptMedia(order.source, files.animation, files.preview,
            order.ffmpeg, order.profile, turnedPreviews, order.framingFor, chosen, PicturesFor::anyFraming,
            std::move(stop)));
    }

    // What the preview shows is read from the file that the burn sends.
    std::string readRawImage(const std::filesystem::path& raw, const ScreenProfile& profile)
    {
        std::ifstream file(raw, std::ios::binary);
        std::string image(static_cast<std::size_t>(profile.byteCount()), '\0');
        if (!file.read(image.data(), static_cast<std::streamsize>(image.size())) || file.peek() != EOF)
            throw AppError(ErrorKind::resultLength,
                { .numbers = { profile.byteCount(), static_cast<std::int64_t>(std::filesystem::file_size(raw)) } });
        return image;
    }

    // Off the main thread, on copies only. All files of one conversion share one stem
    // that no other conversion can take.
    ConvertedMaterial convertMaterial(const ConversionOrder& order, std::stop_token stop)
    {
        const auto folder = generatedFolder(order.workspace);
        std::filesystem::create_directories(folder);
        const auto files = claimConversionFiles(folder, order.profile);

        std::map<OrientationCompensation, std::filesystem::path> turnedPreviews;
        for (const auto orientation : allOrientations)
            if (orientation != OrientationCompensation::normal)
                turnedPreviews[orientation] = files.orientedPreview(orientation);
        ConvertedMaterial material { files.animation, files.preview, {}, {}, {}, {}, {} };
        material.decoded = convertPicture(order, files, turnedPreviews, material.framing, std::move(stop));
        material.info = material.decoded->info;
        material.rgb565 = readRawImage(files.animation, order.profile);

        material.orientedPreviews[number(OrientationCompensation::normal)] = material.preview;
        for (const auto& [orientation, path] : turnedPreviews)
            material.orientedPreviews[number(orientation)] = path;
        return material;
    }

    // The material made, or why it could not be: `details` holds ffmpeg's or a library's
    // own words.
    struct Outcome {
        std::optional<ConvertedMaterial> material;
        QString failure;
        QString details;
    };
}

ConversionJob::ConversionJob(ConversionOrder order, QObject* parent)
    : QObject(parent)
    , order_(std::move(order))
{
}

void ConversionJob::start()
{
    runInBackground(
        this,
        [order = order_, stop = stop_.get_token()] {
            Outcome outcome;
            try {
                outcome.material = convertMaterial(order, stop);
            } catch (const AppError& error) {
                outcome.failure = describe(error);
                outcome.details = QString::fromStdString(error.data().details);
            } catch (const std::exception& error) {
                outcome.failure = describe(error);
            }
            return outcome;
        },
        [this](Outcome outcome) {
            if (outcome.material)
                emit finished(*outcome.material);
            else
                emit failed(outcome.failure, outcome.details);
        },
        stop_.get_token());
}

void ConversionJob::cancel()
{
    stop_.request_stop();
}

} // namespace zt3
