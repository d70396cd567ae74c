#pragma once

#include "AnimatedPng.h"
#include "GifCoverage.h"
#include "PictureInfo.h"
#include "MediaFormat.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QIODevice;

namespace zt3 {

// Measures a GIF, an animated PNG or a still picture without decoding its pixels. The size
// is the upright one: a picture whose EXIF records a quarter turn (recordedOrientation)
// has its stored sides swapped, as it is shown and converted.
PictureInfo inspectMedia(const std::filesystem::path& sourceURL);

struct InspectedMedia {
    PictureInfo info;
    MediaFormat format; // as recognised from the content
    // A GIF's delay of each image in file order, hundredths as the file gives them
    // (nothing without a graphic control extension); empty for other formats.
    std::vector<std::optional<std::uint16_t>> gifDelays;
    // A GIF that ends or breaks before its trailer: gifDelays holds the images complete
    // before that point, and whatever came after them is lost.
    bool gifBreaksOff = false;
    // Which parts of a GIF's screen its images cover (GifCoverage); empty for other formats.
    GifCoverage gifCoverage {};
    // An animated PNG's frames, how long players show each, in microseconds; empty otherwise.
    std::vector<std::int64_t> pngShownDelays {};
    // For a PNG whose animation is broken, what is wrong; it is measured as its still.
    PngAnimationProblem brokenAnimation = PngAnimationProblem::none;
};

// inspectMedia, also telling which format the content was recognised as.
InspectedMedia inspectMediaAndFormat(const std::filesystem::path& sourceURL);

// The same for a regular file opened already (openRegularFile), read through `fd` only,
// so that what is measured is the very file that is later decoded through it. Runs
// Qt's image readers for the formats left to them, so it runs on a thread that Qt
// knows (the main thread or a QThread), as the two steps below do.
InspectedMedia inspectOpenedMedia(int fd);

// Throws the AppError ErrorKind::noImageInFile, as inspecting the whole file would, when
// `head`, the start of a file, is the start of no picture that our readers or Qt's know
// (Qt's readers recognise a picture by its first few bytes).
void requireKnownPictureStart(const std::string& head);

// The first step: GIF, HEIF, JPEG and PNG are measured by readers of our own, with no
// Qt object made; these may run on any thread. Nothing for a format left to Qt's image
// readers (TIFF, WebP, BMP...).
std::optional<InspectedMedia> inspectWithOwnReaders(int fd);

// The second step, for those: Qt's image readers measure the picture that `device`
// (open for reading, at its start) holds. Only on a thread that Qt knows: image
// plugins first loaded on another outlive its thread's data and break at exit.
InspectedMedia inspectWithQtReaders(QIODevice& device);

// Swaps the stored sides of a picture whose EXIF (read through `fd`) records a quarter
// turn: it is shown and converted upright (recordedOrientation).
void standUpright(InspectedMedia& inspected, int fd);

} // namespace zt3
