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

    // Strict decoding; throws the JSON library's error on any deviation.
    static DeviceInfo decode(std::string_view json);

    bool isSupportedScreen() const;
    std::string controllerLabel() const;
    std::string detailLine() const;
    std::string detectionLogText() const;
    std::string mismatchMessage() const;
};

// The first `count` characters (code points) of a UTF-8 text.
std::string firstCharacters(std::string_view text, std::size_t count);

} // namespace zt3
