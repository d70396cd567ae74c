/*
 * Checks a window command line before Qt sees it. Each element after the program name must be a
 * single file or a known toolkit option, and when the option takes a value the next element is
 * skipped as that value. Anything else is an error. The first problem found becomes an AppError,
 * which refuseWindowArguments turns into a message on err and an exit status through
 * refuseArguments.
 */
#include "WindowArguments.h"

#include "CommandLine.h"
#include "core/AppError.h"

#include <algorithm>
#include <string_view>

namespace zt3 {

namespace {
    struct ToolkitOption {
        std::string_view name; // without its dash
        bool takesValue;
    };

    // The options QGuiApplication, QApplication and the X11 platform take out of the
    // command line before the window sees it.
    constexpr ToolkitOption toolkitOptions[] = {
        { "platform", true }, { "platformpluginpath", true }, { "platformtheme", true }, { "plugin", true },
        { "qwindowgeometry", true }, { "qwindowicon", true }, { "qwindowtitle", true }, { "geometry", true },
        { "title", true }, { "icon", true }, { "display", true }, { "name", true }, { "session", true },
        { "style", true }, { "stylesheet", true }, { "reverse", false }, { "nograb", false }, { "dograb", false },
        { "widgetcount", false },
    };

    // The options that only mean something as the first argument.
    constexpr std::string_view firstOnly[] = { "--help", "-h", "--version", "--transform", "--prepare" };

    // Returns the table entry an element names, or null. "--style" and "-style" both find "style",
    // while "---style" is left as "-style" after both strips and finds nothing.
    const ToolkitOption* toolkitOption(std::string_view element)
    {
        // Qt reads "--name" as "-name".
        if (element.starts_with("--"))
            element.remove_prefix(1);
        if (!element.starts_with("-"))
            return nullptr;
        element.remove_prefix(1);
        const auto found = std::find_if(std::begin(toolkitOptions), std::end(toolkitOptions),
            [element](const ToolkitOption& option) { return option.name == element; });
        return found == std::end(toolkitOptions) ? nullptr : found;
    }

    void checkWindowArguments(const std::vector<std::string>& arguments)
{
    bool haveFile = false;
    // Starts at 1 to skip the program name. A value-taking option advances i past its value, so
    // that value is never counted as a file or checked as an option.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& element = arguments[i];
        if (!element.starts_with("-")) {
            if (haveFile)
                throw AppError(ErrorKind::extraArgument, { .texts = { element } });
            haveFile = true;
        } else if (const auto* option = toolkitOption(element)) {
            // For example, "-style" as the last element makes ++i equal the size, so its missing
            // value is reported.
            if (option->takesValue && ++i == arguments.size())
                throw AppError(ErrorKind::missingOptionValue, { .texts = { element } });
        } else if (std::ranges::find(firstOnly, element) != std::end(firstOnly)) {
            throw AppError(ErrorKind::misplacedOption, { .texts = { element } });
        } else {
            throw AppError(ErrorKind::unknownOption, { .texts = { element } });
        }
    }
}
}

std::optional<int> refuseWindowArguments(const std::vector<std::string>& arguments, std::ostream& err)
{
    try {
        checkWindowArguments(arguments);
        return std::nullopt;
    } catch (const AppError& error) {
        // Only AppError is caught here; anything else thrown passes on to the caller.
        return refuseArguments(error, err);
    }
}

} // namespace zt3
