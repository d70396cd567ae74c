#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zt3 {

// What went wrong, one kind per sentence the user can be shown. The sentences themselves
// are made in the texts module (texts/ErrorTexts.cpp), which fills in the error's data.
// To add a kind: name it here before `count`, give it its English name in AppError.cpp
// and its sentence in texts/ErrorTexts.cpp, and throw it with its data in the order the
// sentence names them.
enum class ErrorKind {
    cannotReadFile,
    noImageInFile,
    noImageSize,
    animatedWebp,
    pictureTooLarge, // width, height, limit
    coverTooLarge, // width, height, cover width, cover height, limit
    heifSideTooLong, // side limit, pixel limit
    tooManyImages, // count, limit
    cannotReadPicture,
    cannotDecodePicture,
    animationTooLarge, // image count, width, height, limit of all pixels
    damagedPicture,
    damagedJpeg,
    arithmeticJpeg,
    losslessJpeg,
    deepJpeg, // samples of more than 8 bits
    sourceStalled,
    sourceChanged,
    undecodableFile, // details: ffmpeg's output
    conversionTimedOut, // seconds
    conversionTooCostly, // seconds of processor time
    conversionStalled, // seconds
    conversionCancelled,
    decodedImageCountDiffers, // decoded, in the file
    decodedPngImageCountDiffers, // decoded, in the animated PNG file
    resultLength, // expected, actual
    previewNotWritten, // the platform's error number; texts: the preview's path
    previewIncomplete, // texts: the preview's path
    orientedPreviewNotWritten, // the platform's error number; texts: the preview's path
    orientedPreviewIncomplete, // texts: the preview's path
    outputNotWritable, // texts: the output's path
    outputLinkDangles, // texts: the link's path
    imageLength, // expected, actual
    badOrientationNumber,
    unknownLayout,
    prepareFilesNotDistinct,
    unknownOption, // texts: the option
    repeatedOption, // texts: the option
    missingOptionValue, // texts: the option
    optionTakesNoValue, // texts: the option
    misplacedOption, // texts: the option
    extraArgument, // texts: the argument
    transformArgumentCount,
    prepareArgumentCount,
    badScaleValue,
    badFitValue,
    badBackgroundValue,
    badZoomValue,
    badFocusValue,
    deviceToolNotFound, // texts: every folder looked in
    pythonNotFound,
    deviceNoAnswer,
    deviceReportRefused, // texts: the end of the device tool's output
    anotherWriteRuns, // texts: when the running write started (UTC, YYYY-MM-DDTHHMMSSZ)
    count // not a kind: the number of kinds
};

// The data a sentence names: its numbers, then its texts (names, paths, a child's
// output), each in the order the sentence uses them.
struct ErrorData {
    std::vector<std::int64_t> numbers {};
    std::vector<std::string> texts {};
    // Words of a library or child program that came with the failure (ffmpeg's complaint,
    // say): never in the sentence; the command line logs them, the window shows them
    // behind an alert's details button.
    std::string details {};
};

// The program's own error. Platform failures travel beside it as std::system_error or
// std::filesystem::filesystem_error with the platform's own text. What the user sees is
// describe() of the texts module; what() is a short English diagnostic for logs only.
class AppError : public std::runtime_error {
public:
    AppError(ErrorKind kind, ErrorData data = {});

    ErrorKind kind() const { return kind_; }
    const ErrorData& data() const { return data_; }

private:
    ErrorKind kind_;
    ErrorData data_;
};

// The English name of a kind, as what() begins: "cannot read file", say.
const char* errorKindName(ErrorKind kind);

} // namespace zt3
