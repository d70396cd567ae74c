#include "DeviceInfo.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <utility>

namespace zt3 {

namespace {
    using nlohmann::json;

    // Integers come from JSON integers, or from a JSON number with a fraction or an exponent
    // whose value is whole and fits (160.0, 1.6e2). Booleans are refused, although the library
    // would turn them into 0 and 1.
    std::int64_t integerValue(const json& value)
    {
        switch (value.type()) {
        case json::value_t::number_integer:
            return value.get<std::int64_t>();
        case json::value_t::number_unsigned:
            if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
                return static_cast<std::int64_t>(value.get<std::uint64_t>());
            break;
        case json::value_t::number_float: {
            const double number = value.get<double>();
            // 2^63 is exact as a double; every whole double below it converts exactly.
            if (std::trunc(number) == number && number >= -9223372036854775808.0 && number < 9223372036854775808.0)
                return static_cast<std::int64_t>(number);
            break;
        }
        default:
            throw json::type_error::create(302, std::string("type must be number, but is ") + value.type_name(), &value);
        }
        throw json::out_of_range::create(406, "number " + value.dump() + " is not a whole number that fits a signed 64-bit integer", &value);
    }

    std::string textValue(const json& value)
    {
        // get<std::string>() throws the library's type error for anything but a string.
        return value.get<std::string>();
    }

    std::optional<std::int64_t> optionalInteger(const json& object, const char* key)
    {
        const auto found = object.find(key);
        if (found == object.end() || found->is_null())
            return std::nullopt;
        return integerValue(*found);
    }

    std::optional<std::string> optionalText(const json& object, const char* key)
    {
        const auto found = object.find(key);
        if (found == object.end() || found->is_null())
            return std::nullopt;
        return textValue(*found);
    }

    // Longest shown forms of the report's free texts; the uid and the digest are shown as
    // their beginning, without a mark where they are cut.
    constexpr std::size_t shownPortCharacters = 64;
    constexpr std::size_t shownFirmwareCharacters = 32;
    constexpr std::size_t shownControllerCharacters = 32;
    constexpr std::size_t shownUidCharacters = 12;
    constexpr std::size_t shownDigestCharacters = 16;

    // Characters that would break a one-line label or reorder its text: C0 and C1 controls,
    // DEL, line and paragraph separators, and the bidirectional marks, embeddings,
    // overrides and isolates.
    bool isHidden(char32_t c)
    {
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F
            || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    }

    // The code point at the start of `text` and its length in bytes; a byte that does not
    // begin a well-formed character is returned alone as a control character, so it is dropped.
    std::pair<char32_t, std::size_t> nextCharacter(std::string_view text)
    {
        const auto lead = static_cast<unsigned char>(text[0]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || length > text.size())
            return { 0, 1 };
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t index = 1; index < length; ++index) {
            const auto next = static_cast<unsigned char>(text[index]);
            if ((next & 0xC0) != 0x80)
                return { 0, 1 };
            value = (value << 6) | (next & 0x3F);
        }
        return { value, length };
    }
} // namespace

DeviceInfo DeviceInfo::decode(std::string_view text)
{
    // parse() reads the whole text: white space around the document is skipped and anything
    // else after it is a parse error.
    const json document = json::parse(text.begin(), text.end());
    if (!document.is_object())
        throw json::type_error::create(302, std::string("type must be object, but is ") + document.type_name(), &document);

    DeviceInfo info;
    info.port = textValue(document.at("port"));
    // The port is how the gadget is found again; an empty one names nothing.
    if (info.port.empty())
        throw json::out_of_range::create(406, "port must not be empty", &document);
    info.firmware = textValue(document.at("firmware"));
    info.width = integerValue(document.at("width"));
    info.height = integerValue(document.at("height"));
    info.controller = textValue(document.at("controller"));
    info.uid = textValue(document.at("uid"));
    info.driver_sha256 = textValue(document.at("driver_sha256"));
    info.animation_width = optionalInteger(document, "animation_width");
    info.animation_height = optionalInteger(document, "animation_height");
    info.animation_frames = optionalInteger(document, "animation_frames");
    info.animation_interval_ms = optionalInteger(document, "animation_interval_ms");
    info.animation_layout_sha256 = optionalText(document, "animation_layout_sha256");
    return info;
}

bool DeviceInfo::isSupportedScreen() const
{
    return width == 160 && height == 80 && (controller.empty() || controller.starts_with("ST7735"));
}

std::string DeviceInfo::shownPort() const
{
    return displayText(port, shownPortCharacters);
}

std::string DeviceInfo::shownFirmware() const
{
    return displayText(firmware, shownFirmwareCharacters);
}

std::string DeviceInfo::shownController() const
{
    return displayText(controller, shownControllerCharacters);
}

std::string DeviceInfo::shownUid() const
{
    return printableCharacters(uid, shownUidCharacters);
}

std::string DeviceInfo::shownDriverDigest() const
{
    return printableCharacters(driver_sha256, shownDigestCharacters);
}

std::string firstCharacters(std::string_view text, std::size_t count)
{
    // A character begins at every byte that is not a UTF-8 continuation byte (10xxxxxx);
    // cutting just before the (count + 1)-th beginning keeps whole characters only.
    std::size_t started = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if ((static_cast<unsigned char>(text[index]) & 0xC0) != 0x80 && started++ == count)
            return std::string(text.substr(0, index));
    }
    return std::string(text);
}

std::string printableCharacters(std::string_view text, std::size_t count)
{
    return displayText(text, count, false);
}

std::string displayText(std::string_view text, std::size_t maxCharacters, bool markCut)
{
    std::string shown;
    std::size_t characters = 0;
    for (std::size_t index = 0; index < text.size();) {
        const auto [character, length] = nextCharacter(text.substr(index));
        if (!isHidden(character)) {
            if (characters == maxCharacters) {
                if (markCut)
                    shown += "…";
                return shown;
            }
            shown.append(text.substr(index, length));
            ++characters;
        }
        index += length;
    }
    return shown;
}

} // namespace zt3
