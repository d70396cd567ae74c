/*
 * Turns the framing options that follow --prepare's positional elements into one Framing, starting
 * from its defaults. parseFramingOptions walks the elements in order, checks each option name,
 * refuses repeats and hands each value to applyValue, which checks it with the number, colour and
 * focus helpers. Each refused element or value throws its own AppError kind, and the first failure
 * ends the parse.
 */
#include "FramingOptions.h"

#include "core/AppError.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <string_view>

namespace zt3 {

namespace {
    // A plain decimal number, nothing before or after it.
    std::optional<double> decimal(std::string_view text)
    {
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
        // The empty check comes after the call, so an empty text is refused on that check alone.
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

    std::optional<double> within(std::string_view text, double low, double high)
    {
        const auto value = decimal(text);
        // For example, a --zoom of "0.5" parses but falls below low 1, so it is refused.
        return value && *value >= low && *value <= high ? value : std::nullopt;
    }

    RGB8 background(std::string_view text)
    {
        RGB8 colour {};
        if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
            throw AppError(ErrorKind::badBackgroundValue);
        // The six hex digits checked above become three channels, two digits each: "ff8000" gives
        // 255, 128, 0.
        for (std::size_t channel = 0; channel < 3; ++channel)
            std::from_chars(text.data() + 2 * channel, text.data() + 2 * channel + 2, colour[channel], 16);
        return colour;
    }

    void applyFocus(std::string_view text, Framing& framing)
    {
        const std::size_t comma = text.find(',');
        // The text must hold a comma: "0.5,0.25" gives x 0.5 and y 0.25. A second comma stays in
        // y's text, which decimal then refuses.
        const auto x = comma == std::string_view::npos ? std::nullopt : within(text.substr(0, comma), 0, 1);
        const auto y = comma == std::string_view::npos ? std::nullopt : within(text.substr(comma + 1), 0, 1);
        if (!x || !y)
            throw AppError(ErrorKind::badFocusValue);
        framing.focusX = *x;
        framing.focusY = *y;
    }

    void applyValue(const std::string& option, std::string_view value, Framing& framing)
    {
        if (option == "--scale") {
            if (value != "nearest" && value != "smooth")
                throw AppError(ErrorKind::badScaleValue);
            framing.scale = value == "smooth" ? ScaleFilter::smooth : ScaleFilter::nearest;
        } else if (option == "--fit") {
            if (value != "cover" && value != "contain")
                throw AppError(ErrorKind::badFitValue);
            framing.fit = value == "contain" ? Fit::contain : Fit::cover;
        } else if (option == "--background") {
            framing.background = background(value);
        } else if (option == "--zoom") {
            const auto zoom = within(value, 1, maximumZoom);
            if (!zoom)
                throw AppError(ErrorKind::badZoomValue);
            framing.zoom = *zoom;
        } else {
            // Only --focus reaches here, because the caller passes only names from its set of
            // options that take a value.
            applyFocus(value, framing);
        }
    }
}

Framing parseFramingOptions(const std::vector<std::string>& options)
{
    static const std::set<std::string_view> withValue { "--scale", "--fit", "--background", "--zoom", "--focus" };
    Framing framing;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (!options[i].starts_with("-"))
            throw AppError(ErrorKind::extraArgument, { .texts = { options[i] } });
        // "--zoom=2" is "--zoom 2", as with the usual command-line tools.
        const std::size_t equals = options[i].find('=');
        // Without an equals sign, npos keeps the whole element as the name.
        const std::string option = options[i].substr(0, equals);
        // An element such as "-x" passes the dash check above but is refused here, since only full
        // names match.
        if (option != "--dither" && !withValue.contains(option))
            throw AppError(ErrorKind::unknownOption, { .texts = { options[i] } });
        // Repeats are judged by name alone, so "--zoom=2 --zoom 3" counts as a repeat.
        if (!seen.insert(option).second)
            throw AppError(ErrorKind::repeatedOption, { .texts = { option } });
        if (option == "--dither") {
            if (equals != std::string::npos)
                throw AppError(ErrorKind::optionTakesNoValue, { .texts = { option } });
            framing.dither = true;
            continue;
        }
        if (equals != std::string::npos) {
            // The value may be empty ("--zoom="), and applyValue then refuses it with that
            // option's value error.
            applyValue(option, std::string_view(options[i]).substr(equals + 1), framing);
            continue;
        }
        if (i + 1 == options.size())
            throw AppError(ErrorKind::missingOptionValue, { .texts = { option } });
        // The next element is taken as the value even when it starts with "-": "--zoom -1" fails
        // as a bad zoom value.
        applyValue(option, options[++i], framing);
    }
    return framing;
}

} // namespace zt3
