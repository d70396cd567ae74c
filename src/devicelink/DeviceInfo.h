#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zt3 {

// The gadget's report from the device tool's "info-json" command. Field names are
// the report's JSON keys.
struct DeviceInfo {
    std::string port;
    std::string firmware;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::string controller;
    std::string uid;
    std::string driver_sha256;
    std::optional<std::int64_t> animation_width;
    std::optional<std::int64_t> animation_height;
    std::optional<std::int64_t> animation_frames;
    std::optional<std::int64_t> animation_interval_ms;
    std::optional<std::string> animation_layout_sha256;

    // Strict decoding; throws the JSON library's error on any deviation, and for an empty port.
    static DeviceInfo decode(std::string_view json);

    bool isSupportedScreen() const;
    // The report's texts as the window and the log show them (the texts module words them):
    // through displayText, so that a hostile report cannot flood or reorder a line.
    std::string shownPort() const;
    std::string shownFirmware() const;
    std::string shownController() const;
    std::string shownUid() const; // its first 12 characters
    std::string shownDriverDigest() const; // its first 16 characters
};

// The first `count` characters (code points) of a UTF-8 text.
std::string firstCharacters(std::string_view text, std::size_t count);

// The first `count` characters of `text` that displayText keeps.
std::string printableCharacters(std::string_view text, std::size_t count);

// `text` for one line of the window: without control characters, line separators and
// bidirectional formatting characters, and cut after `maxCharacters` characters, with "…"
// marking the cut when `markCut` is set.
std::string displayText(std::string_view text, std::size_t maxCharacters, bool markCut = true);

} // namespace zt3
