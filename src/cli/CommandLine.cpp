#include "CommandLine.h"

#include "QtSystemLog.h"
#include "StandardErrorToLog.h"
#include "conversion/FFmpegLookup.h"
#include "conversion/Preparation.h"
#include "conversion/SourceCopy.h"
#include "conversion/Transform.h"
#include "core/AppError.h"
#include "core/FileIO.h"
#include "FramingOptions.h"
#include "texts/Texts.h"

#include <QDebug>
#include <QString>

#include <charconv>
#include <cmath>
#include <exception>

namespace zt3 {

namespace {
    constexpr std::string_view transformOption = "--transform";
    constexpr std::string_view prepareOption = "--prepare";

    // The optional sixth element names the layout; only the exact identifier is accepted.
    ScreenProfile layoutFrom(const std::vector<std::string>& arguments, std::size_t optionsStart)
    {
        if (optionsStart == 6 && !ScreenProfile::fromIdentifier(arguments[5]))
            throw AppError(ErrorKind::unknownLayout);
        return ScreenProfile::st7735_096;
    }

    bool isOption(const std::string& element)
    {
        return element.starts_with("-");
    }

    // Where --prepare's framing options start: after the three paths and the optional
    // layout element, which never starts with "-".
    std::size_t prepareOptionsStart(const std::vector<std::string>& arguments)
    {
        return arguments.size() > 5 && !isOption(arguments[5]) ? 6 : 5;
    }

    // A line whose first argument names a command form is that command, whatever follows.
    bool asksForCommand(const std::vector<std::string>& arguments)
    {
        return arguments.size() > 1 && (arguments[1] == transformOption || arguments[1] == prepareOption);
    }

    // ffmpeg reads a relative name that looks like an option or a protocol ("-x.gif",
    // "http:a.gif") as one; an absolute path is always a file.
    std::filesystem::path absolutePath(const std::string& text)
    {
        const std::filesystem::path path(text);
        return path.is_absolute() ? path : std::filesystem::current_path() / path;
    }

    // A command's result line, and the lines that warn of what its result lacks.
    struct CommandAnswer {
        std::string line;
        std::vector<std::string> warnings {};
    };

    CommandAnswer run(const TransformRequest& request)
    {
        transformRGB565(request.input, request.output, request.orientation, request.profile);
        return { transformResultLine(number(request.orientation), request.profile.identifier, request.profile.byteCount()) };
    }

    CommandAnswer run(const PrepareRequest& request)
    {
        requireDistinctPrepareFiles(request);
        // The window's own lookup; when nothing passes, the first candidate's launch
        // error tells the user what is missing.
        const auto ffmpeg = ffmpegPath().value_or(ffmpegCandidates().front());
        const auto prepared
            = prepareFramedMedia(request.source, request.raw, request.preview, ffmpeg, request.profile, {}, request.framing);
        // Standard error is the command's answer to its caller: what the result lacks is
        // said there, the other notes go to the system log.
        CommandAnswer answer { prepareSummary(prepared.info) };
        for (const auto& note : prepared.notes) {
            if (note.kind == ConversionNote::Kind::damagedSource)
                answer.warnings.push_back(commandWarningLine(note.damage));
            else
                writeToSystemLog(conversionNoteText(note));
        }
        return answer;
    }

    // The file an error of the step is about when its sentence names none: the one the
    // step reads. That the three --prepare files must differ concerns no single one.
    std::string fileOfError(const std::exception& error, const CommandRequest& request)
    {
        const auto* own = dynamic_cast<const AppError*>(&error);
        if (!own || !own->data().texts.empty() || own->kind() == ErrorKind::prepareFilesNotDistinct)
            return {};
        const auto* transform = std::get_if<TransformRequest>(&request);
        return transform ? transform->input.string() : std::get<PrepareRequest>(request).source.string();
    }

    template <typename Step>
    int report(Step step, const CommandRequest& request, std::ostream& out, std::ostream& err)
    {
        try {
            const CommandAnswer answer = step();
            out << answer.line << '\n' << std::flush;
            for (const auto& warning : answer.warnings)
                err << warning << '\n';
            err << std::flush;
            return 0;
        } catch (const std::exception& error) {
            // A library's or ffmpeg's own words go to the system log (the handler installed
            // below), never to standard error.
            if (const auto* own = dynamic_cast<const AppError*>(&error); own && !own->data().details.empty())
                qWarning().noquote() << QString::fromStdString(own->data().details);
            err << commandErrorLine(error, fileOfError(error, request)) << '\n' << std::flush;
            return 1;
        }
    }
}

bool isUsageError(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::unknownOption:
    case ErrorKind::missingOptionValue:
    case ErrorKind::optionTakesNoValue:
    case ErrorKind::misplacedOption:
    case ErrorKind::extraArgument:
    case ErrorKind::transformArgumentCount:
    case ErrorKind::prepareArgumentCount:
        return true;
    default:
        return false;
    }
}

int refuseArguments(const std::exception& error, std::ostream& err)
{
    if (const auto* own = dynamic_cast<const AppError*>(&error); own && isUsageError(own->kind())) {
        err << commandUsageErrorLine(error) << '\n' << std::flush;
        return usageStatus;
    }
    err << commandErrorLine(error) << '\n' << std::flush;
    return 1;
}

std::optional<std::int64_t> parseOrientationNumber(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    // Parsed with its sign, so that the most negative value still fits.
    std::string digits(negative ? "-" : "");
    digits.append(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::string formatDuration(double seconds)
{
    char text[512];
    const auto [end, error] = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed);
    std::string result(text, error == std::errc() ? end : text);
    if (std::isfinite(seconds) && result.find('.') == std::string::npos)
        result += ".0";
    return result;
}

std::string prepareSummary(const PictureInfo& info)
{
    const auto whole = [](double value) { return static_cast<std::int64_t>(std::trunc(value)); };
    return prepareResultLine(info.frameCount, formatDuration(info.duration), whole(info.size.width), whole(info.size.height));
}

std::optional<CommandRequest> parseCommandLine(const std::vector<std::string>& arguments)
{
    if (!asksForCommand(arguments))
        return std::nullopt;
    if (arguments[1] == transformOption) {
        if (arguments.size() != 5 && arguments.size() != 6)
            throw AppError(ErrorKind::transformArgumentCount);
        const auto number = parseOrientationNumber(arguments[4]);
        const auto orientation = number ? orientationFromNumber(*number) : std::nullopt;
        if (!orientation)
            throw AppError(ErrorKind::badOrientationNumber);
        return TransformRequest { arguments[2], arguments[3], *orientation, layoutFrom(arguments, arguments.size()) };
    }
    if (arguments.size() < 5)
        throw AppError(ErrorKind::prepareArgumentCount);
    const std::size_t optionsStart = prepareOptionsStart(arguments);
    // The options first: a line of the wrong shape is said so before any of its values.
    const Framing framing = parseFramingOptions(
        std::vector<std::string>(arguments.begin() + static_cast<std::ptrdiff_t>(optionsStart), arguments.end()));
    const auto profile = layoutFrom(arguments, optionsStart);
    return PrepareRequest { absolutePath(arguments[2]), absolutePath(arguments[3]), absolutePath(arguments[4]),
        profile, framing };
}

void requireDistinctPrepareFiles(const PrepareRequest& request)
{
    // Had by a child of ours: on a mount that stopped answering, stat(2) blocks as a read does.
    const auto sourceStatus = statusOfSource(request.source, {});
    if (namesSameFile(sourceStatus, request.source, request.raw)
        || namesSameFile(sourceStatus, request.source, request.preview) || namesSameFile(request.raw, request.preview))
        throw AppError(ErrorKind::prepareFilesNotDistinct);
}

std::optional<int> runCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::optional<CommandRequest> request;
    try {
        request = parseCommandLine(arguments);
    } catch (const std::exception& error) {
        // A relative path's folder is asked for too: the working folder may be gone.
        return refuseArguments(error, err);
    }
    if (!request)
        return std::nullopt;
    // Standard error is the command's answer to its caller, so Qt's own warnings (a
    // picture reader's "Corrupt JPEG data", say) go to the system log only.
    qInstallMessageHandler(logQtMessageToSystemLog);
    const auto step = [&] {
        // Libraries write their own complaints to standard error; they go to the log.
        const StandardErrorToLog toLog;
        return std::visit([](const auto& request) { return run(request); }, *request);
    };
    return report(step, *request, out, err);
}

} // namespace zt3
