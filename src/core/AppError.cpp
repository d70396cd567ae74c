/*
 * Builds the short English diagnostic that AppError hands std::runtime_error as what(), and names
 * each ErrorKind. The diagnostic is the kind's name, then the data's numbers, then its texts each
 * cut to diagnosticTextBytes, the first after a colon and the rest after commas; details never
 * appear in it.
 */
#include "AppError.h"

#include <utility>

namespace zt3 {

namespace {
    // Long texts (a child's whole output) are cut in the diagnostic; the user's text keeps them.
    constexpr std::size_t diagnosticTextBytes = 200;

    // For pictureTooLarge with numbers {4000, 3000, 1000} and no texts this gives "picture too
    // large: 4000, 3000, 1000"; with no data at all, the name alone.
    std::string diagnostic(ErrorKind kind, const ErrorData& data)
    {
        std::string text = errorKindName(kind);
        // The first piece, number or text, follows a colon and every later one a comma, which is
        // why the separator changes after each append.
        const char* separator = ": ";
        for (const auto number : data.numbers) {
            text += separator + std::to_string(number);
            separator = ", ";
        }
        for (const auto& piece : data.texts) {
            // substr keeps a text shorter than 200 bytes whole; only this diagnostic is shortened,
            // while data_ keeps the full text.
            text += separator + piece.substr(0, diagnosticTextBytes);
            separator = ", ";
        }
        return text;
    }
}

// The diagnostic is built from `data` before it is moved into data_: a base class is always
// initialised before the members, so the read happens before the move.
AppError::AppError(ErrorKind kind, ErrorData data)
    : std::runtime_error(diagnostic(kind, data))
    , kind_(kind)
    , data_(std::move(data))
{
}

const char* errorKindName(ErrorKind kind)
{
    // With no default label, a compiler warning for an unhandled enumerator can flag a kind added
    // to the enum but not named here.
    switch (kind) {
    case ErrorKind::cannotReadFile: return "cannot read file";
    case ErrorKind::noImageInFile: return "no image in file";
    case ErrorKind::noImageSize: return "no image size";
    case ErrorKind::animatedWebp: return "animated WebP";
    case ErrorKind::pictureTooLarge: return "picture too large";
    case ErrorKind::coverTooLarge: return "picture too large to cover the screen";
    case ErrorKind::heifSideTooLong: return "HEIF side too long";
    case ErrorKind::tooManyImages: return "too many images";
    case ErrorKind::cannotReadPicture: return "cannot read picture";
    case ErrorKind::cannotDecodePicture: return "cannot decode picture";
    case ErrorKind::animationTooLarge: return "animation too large";
    case ErrorKind::damagedPicture: return "damaged picture";
    case ErrorKind::damagedJpeg: return "damaged JPEG";
    case ErrorKind::arithmeticJpeg: return "arithmetic-coded JPEG";
    case ErrorKind::losslessJpeg: return "lossless JPEG";
    case ErrorKind::deepJpeg: return "JPEG of more than 8 bits a sample";
    case ErrorKind::sourceStalled: return "source does not answer";
    case ErrorKind::sourceChanged: return "source changed";
    case ErrorKind::undecodableFile: return "ffmpeg cannot decode";
    case ErrorKind::conversionTimedOut: return "conversion timed out";
    case ErrorKind::conversionTooCostly: return "conversion used up its processor time";
    case ErrorKind::conversionStalled: return "conversion made no progress";
    case ErrorKind::conversionCancelled: return "conversion cancelled";
    case ErrorKind::decodedImageCountDiffers: return "decoded image count differs";
    case ErrorKind::decodedPngImageCountDiffers: return "decoded animated PNG image count differs";
    case ErrorKind::resultLength: return "result of wrong length";
    case ErrorKind::previewNotWritten: return "preview not written";
    case ErrorKind::previewIncomplete: return "preview incomplete";
    case ErrorKind::orientedPreviewNotWritten: return "oriented preview not written";
    case ErrorKind::orientedPreviewIncomplete: return "oriented preview incomplete";
    case ErrorKind::outputNotWritable: return "output not writable";
    case ErrorKind::outputLinkDangles: return "output is a dangling link";
    case ErrorKind::imageLength: return "animation image of wrong length";
    case ErrorKind::badOrientationNumber: return "bad orientation number";
    case ErrorKind::unknownLayout: return "unknown layout";
    case ErrorKind::prepareFilesNotDistinct: return "source, raw and preview not distinct";
    case ErrorKind::unknownOption: return "unknown option";
    case ErrorKind::repeatedOption: return "option given twice";
    case ErrorKind::missingOptionValue: return "option without its value";
    case ErrorKind::optionTakesNoValue: return "option given a value it does not take";
    case ErrorKind::misplacedOption: return "option out of its place";
    case ErrorKind::extraArgument: return "argument too many";
    case ErrorKind::transformArgumentCount: return "wrong number of --transform arguments";
    case ErrorKind::prepareArgumentCount: return "too few --prepare arguments";
    case ErrorKind::badScaleValue: return "bad --scale value";
    case ErrorKind::badFitValue: return "bad --fit value";
    case ErrorKind::badBackgroundValue: return "bad --background value";
    case ErrorKind::badZoomValue: return "bad --zoom value";
    case ErrorKind::badFocusValue: return "bad --focus value";
    case ErrorKind::deviceToolNotFound: return "device tool not found";
    case ErrorKind::pythonNotFound: return "python3 not found";
    case ErrorKind::deviceNoAnswer: return "device does not answer";
    case ErrorKind::deviceReportRefused: return "device report refused";
    case ErrorKind::anotherWriteRuns: return "another write still runs";
    // count only marks the number of kinds and gets no name.
    case ErrorKind::count: break;
    }
    // Reached for count and for any value cast into ErrorKind that matches no case.
    return "unknown error";
}

} // namespace zt3
