/*
 * Tests how DeviceInfo decodes the device tool's JSON report and how the display helpers turn its
 * fields into user-facing text. report() builds a complete object and lets a case replace, add or
 * drop raw JSON per key, so each decode case differs from a good report only where it says.
 * DecodeTable expects decode either to succeed or to throw nlohmann::json's own exception carrying
 * a given error id, so error texts come from the library. The later tests cover screen support,
 * the detail, log and mismatch lines, and the helpers that drop hidden characters and cut on whole
 * characters.
 */
#include "devicelink/DeviceInfo.h"
#include "texts/Texts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zt3 {
namespace {

    // A complete report as the tool prints it; cases below replace one key's raw JSON text.
    std::string report(const std::vector<std::pair<std::string, std::string>>& changes = {})
    {
        // The order here is the output order: a replaced key keeps its place and a new key goes at
        // the end.
        std::vector<std::pair<std::string, std::string>> fields {
            { "port", R"("/dev/ttyACM0")" },
            { "firmware", R"("1.4.2")" },
            { "width", "160" },
            { "height", "80" },
            { "controller", R"("ST7735S")" },
            { "uid", R"("ZT3A0C1E55D2F7B9046")" },
            { "driver_sha256", R"("6a475f79b430b7c65ce8108de34ba8d0b8514d4db0715a18679230ca5708b5a1")" },
        };
        // A key that matches a field replaces its raw text in place and any other key is appended,
        // so one call can both change required keys and add optional or unknown ones.
        for (const auto& [key, value] : changes) {
            bool replaced = false;
            for (auto& field : fields)
                if (field.first == key) {
                    field.second = value;
                    replaced = true;
                }
            if (!replaced)
                fields.emplace_back(key, value);
        }
        std::string text = "{";
        for (const auto& [key, value] : fields) {
            // The "<absent>" marker leaves the key out entirely, which tests a required key as
            // missing rather than null.
            if (value == "<absent>")
                continue;
            // A comma goes before every key except the first one written. Checking the size past
            // the opening brace keeps this right even when the leading fields are omitted.
            if (text.size() > 1)
                text += ",";
            // Values are pasted in as raw JSON, so strings carry their own quotes and malformed
            // text reaches the parser unchanged.
            text += "\"" + key + "\":" + value;
        }
        return text + "}";
    }

    struct DecodeCase {
        const char* name;
        std::string text;
        // A null pointer means decode must succeed; otherwise this is the library's error id
        // expected in the exception text, for example out_of_range.403 for a missing key.
        const char* errorCode; // nullptr: decodes
    };

    void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

    class DecodeTable : public testing::TestWithParam<DecodeCase> { };

    TEST_P(DecodeTable, DecodesOrFailsWithTheLibrarysError)
    {
        const auto& c = GetParam();
        if (!c.errorCode) {
            EXPECT_NO_THROW(DeviceInfo::decode(c.text)) << c.text;
            return;
        }
        try {
            DeviceInfo::decode(c.text);
            // This is reached only if decode returned. An exception of any other type escapes the
            // catch, and the test framework then reports it as a failure.
            ADD_FAILURE() << "decoded: " << c.text;
        } catch (const nlohmann::json::exception& error) {
            // The id is matched as a substring, so the rest of the library's message may change
            // without breaking the case.
            EXPECT_NE(std::string(error.what()).find(c.errorCode), std::string::npos) << error.what();
        }
    }

    // These cases fix how strictly decode reads its input. Only whitespace may surround the
    // object, and other text, empty input, comments, invalid UTF-8 and NaN all give
    // parse_error.101. A top level that is not an object gives type_error.302. Required keys are
    // case-sensitive and a missing one gives 403. An empty port gives 406, though a blank port and
    // an empty controller are accepted. Integers accept whole floats but reject fractions and
    // anything outside int64 with 406. Optional keys may be missing or null, but not of the wrong
    // type.
    INSTANTIATE_TEST_SUITE_P(Reports, DecodeTable,
        testing::Values(
            DecodeCase { "complete", report(), nullptr },
            DecodeCase { "white_space_around", " \n\t\r" + report() + "\r\n \t", nullptr },
            DecodeCase { "text_after", report() + " ok", "parse_error.101" },
            DecodeCase { "text_before", "ok " + report(), "parse_error.101" },
            DecodeCase { "second_object_after", report() + report(), "parse_error.101" },
            DecodeCase { "comment_after", report() + " /* done */", "parse_error.101" },
            DecodeCase { "empty_text", "", "parse_error.101" },
            DecodeCase { "only_white_space", " \n ", "parse_error.101" },
            DecodeCase { "array_at_top", "[" + report() + "]", "type_error.302" },
            DecodeCase { "string_at_top", R"("ZT-3")", "type_error.302" },
            DecodeCase { "null_at_top", "null", "type_error.302" },
            DecodeCase { "unknown_keys_ignored", report({ { "serial", R"("SN-0001")" }, { "extra", "[1,{}]" } }), nullptr },
            DecodeCase { "controller_missing", report({ { "controller", "<absent>" } }), "out_of_range.403" },
            DecodeCase { "controller_empty", report({ { "controller", R"("")" } }), nullptr },
            DecodeCase { "controller_null", report({ { "controller", "null" } }), "type_error.302" },
            DecodeCase { "controller_number", report({ { "controller", "7735" } }), "type_error.302" },
            DecodeCase { "port_missing", report({ { "port", "<absent>" } }), "out_of_range.403" },
            DecodeCase { "port_empty", report({ { "port", R"("")" } }), "out_of_range.406" },
            DecodeCase { "port_blank_is_a_name", report({ { "port", R"(" ")" } }), nullptr },
            DecodeCase { "firmware_missing", report({ { "firmware", "<absent>" } }), "out_of_range.403" },
            DecodeCase { "uid_number", report({ { "uid", "12345" } }), "type_error.302" },
            DecodeCase { "driver_sha256_missing", report({ { "driver_sha256", "<absent>" } }), "out_of_range.403" },
            DecodeCase { "key_in_other_case", report({ { "width", "<absent>" }, { "Width", "160" } }), "out_of_range.403" },
            DecodeCase { "key_in_camel_case", report({ { "driver_sha256", "<absent>" }, { "driverSha256", R"("ab")" } }),
                "out_of_range.403" },
            DecodeCase { "width_as_string", report({ { "width", R"("160")" } }), "type_error.302" },
            DecodeCase { "width_null", report({ { "width", "null" } }), "type_error.302" },
            DecodeCase { "width_boolean", report({ { "width", "true" } }), "type_error.302" },
            DecodeCase { "width_object", report({ { "width", "{}" } }), "type_error.302" },
            DecodeCase { "width_whole_float", report({ { "width", "160.0" } }), nullptr },
            DecodeCase { "width_whole_exponent", report({ { "width", "1.6e2" } }), nullptr },
            DecodeCase { "width_fraction", report({ { "width", "160.5" } }), "out_of_range.406" },
            DecodeCase { "width_int64_max", report({ { "width", "9223372036854775807" } }), nullptr },
            DecodeCase { "width_int64_min", report({ { "width", "-9223372036854775808" } }), nullptr },
            DecodeCase { "width_above_int64", report({ { "width", "9223372036854775808" } }), "out_of_range.406" },
            DecodeCase { "width_above_uint64", report({ { "width", "18446744073709551616" } }), "out_of_range.406" },
            DecodeCase { "width_float_2_63", report({ { "width", "9.223372036854775808e18" } }), "out_of_range.406" },
            DecodeCase { "width_float_below_int64", report({ { "width", "-1e19" } }), "out_of_range.406" },
            DecodeCase { "height_negative", report({ { "height", "-80" } }), nullptr },
            DecodeCase { "optional_keys_null", report({ { "animation_width", "null" }, { "animation_height", "null" },
                { "animation_frames", "null" }, { "animation_interval_ms", "null" },
                { "animation_layout_sha256", "null" } }), nullptr },
            DecodeCase { "optional_integer_as_string", report({ { "animation_frames", R"("36")" } }), "type_error.302" },
            DecodeCase { "optional_integer_boolean", report({ { "animation_interval_ms", "false" } }), "type_error.302" },
            DecodeCase { "optional_integer_fraction", report({ { "animation_width", "0.5" } }), "out_of_range.406" },
            DecodeCase { "optional_text_as_number", report({ { "animation_layout_sha256", "5" } }), "type_error.302" },
            DecodeCase { "invalid_utf8_in_text", report({ { "uid", "\"ZT3\xff\"" } }), "parse_error.101" },
            DecodeCase { "nan_literal", report({ { "width", "NaN" } }), "parse_error.101" }),
        [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

    TEST(DeviceInfoDecode, FillsEveryField)
    {
        const auto info = DeviceInfo::decode(report({ { "uid", R"("设备\u00e9🙂")" }, { "animation_width", "160" },
            { "animation_height", "80" }, { "animation_frames", "36" }, { "animation_interval_ms", "100" },
            { "animation_layout_sha256", R"("e090")" } }));
        EXPECT_EQ(info.port, "/dev/ttyACM0");
        EXPECT_EQ(info.firmware, "1.4.2");
        EXPECT_EQ(info.width, 160);
        EXPECT_EQ(info.height, 80);
        EXPECT_EQ(info.controller, "ST7735S");
        EXPECT_EQ(info.uid, "设备é🙂");
        EXPECT_EQ(info.driver_sha256, "6a475f79b430b7c65ce8108de34ba8d0b8514d4db0715a18679230ca5708b5a1");
        EXPECT_EQ(info.animation_width, 160);
        EXPECT_EQ(info.animation_height, 80);
        EXPECT_EQ(info.animation_frames, 36);
        EXPECT_EQ(info.animation_interval_ms, 100);
        EXPECT_EQ(info.animation_layout_sha256, "e090");
    }

    // A missing optional key and a null one must decode to the same empty optional, so callers
    // never need to tell them apart.
    TEST(DeviceInfoDecode, MissingOrNullOptionalKeysAreAbsent)
    {
        const auto missing = DeviceInfo::decode(report());
        const auto null = DeviceInfo::decode(report({ { "animation_width", "null" }, { "animation_height", "null" },
            { "animation_frames", "null" }, { "animation_interval_ms", "null" }, { "animation_layout_sha256", "null" } }));
        for (const auto& info : { missing, null }) {
            EXPECT_FALSE(info.animation_width);
            EXPECT_FALSE(info.animation_height);
            EXPECT_FALSE(info.animation_frames);
            EXPECT_FALSE(info.animation_interval_ms);
            EXPECT_FALSE(info.animation_layout_sha256);
        }
    }

    // Whole-valued floats convert exactly: -0.0 becomes 0, and -2^63 written as a float is exactly
    // representable and accepted. In the table above, 2^63 written as a float is rejected, one
    // past the int64 maximum.
    TEST(DeviceInfoDecode, WholeNumbersKeepTheirValue)
    {
        EXPECT_EQ(DeviceInfo::decode(report({ { "width", "160.0" } })).width, 160);
        EXPECT_EQ(DeviceInfo::decode(report({ { "width", "1.6e2" } })).width, 160);
        EXPECT_EQ(DeviceInfo::decode(report({ { "width", "-0.0" } })).width, 0);
        EXPECT_EQ(DeviceInfo::decode(report({ { "width", "9223372036854775807" } })).width,
            std::numeric_limits<std::int64_t>::max());
        EXPECT_EQ(DeviceInfo::decode(report({ { "height", "-9223372036854775808" } })).height,
            std::numeric_limits<std::int64_t>::min());
        EXPECT_EQ(DeviceInfo::decode(report({ { "height", "-9.223372036854775808e18" } })).height,
            std::numeric_limits<std::int64_t>::min());
    }

    // Callers may catch plain std::exception, and what() gives the library's full message with its
    // bracketed id.
    TEST(DeviceInfoDecode, FailuresAreStandardExceptionsWithTheLibrarysText)
    {
        try {
            DeviceInfo::decode(report({ { "controller", "<absent>" } }));
            FAIL() << "decoded a report without a controller";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), "[json.exception.out_of_range.403] key 'controller' not found");
        }
        try {
            DeviceInfo::decode(report({ { "width", R"("160")" } }));
            FAIL() << "decoded a width given as text";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), "[json.exception.type_error.302] type must be number, but is string");
        }
    }

    // Starts from a decoded complete report and overrides only the screen fields, so the digest,
    // uid and the rest stay as the report has them.
    DeviceInfo device(std::int64_t width, std::int64_t height, std::string controller)
    {
        auto info = DeviceInfo::decode(report());
        info.width = width;
        info.height = height;
        info.controller = std::move(controller);
        return info;
    }

    // The expected results require exactly 160 wide by 80 high, and a controller that is either
    // empty or starts with the required uppercase prefix. Lowercase, a leading space, a shorter
    // prefix, another chip and the rotated 80×160 size all fail.
    TEST(DeviceInfoScreen, SupportedOnlyAt160x80WithAnST7735OrNoController)
    {
        struct Case {
            std::int64_t width, height;
            const char* controller;
            bool supported;
        };
        for (const auto& c : std::vector<Case> {
                 { 160, 80, "ST7735S", true },
                 { 160, 80, "ST7735", true },
                 { 160, 80, "ST7735R-green-tab", true },
                 { 160, 80, "", true },
                 { 160, 80, "st7735", false },
                 { 160, 80, "st7735s", false },
                 { 160, 80, " ST7735S", false },
                 { 160, 80, "ST773", false },
                 { 160, 80, "ILI9341", false },
                 { 80, 160, "ST7735S", false },
                 { 80, 160, "", false },
                 { 240, 135, "ST7789", false },
                 { 160, 81, "ST7735S", false },
             })
            EXPECT_EQ(device(c.width, c.height, c.controller).isSupportedScreen(), c.supported)
                << c.width << "x" << c.height << " '" << c.controller << "'";
    }

    // Unlike an empty port, an empty controller both decodes and counts as a supported screen.
    TEST(DeviceInfoScreen, EmptyControllerReportDecodesAndPasses)
    {
        EXPECT_TRUE(DeviceInfo::decode(report({ { "controller", R"("")" } })).isSupportedScreen());
    }

    // An empty controller is shown as a fixed compatibility label rather than as blank text.
    TEST(DeviceInfoTexts, ControllerLabel)
    {
        EXPECT_EQ(controllerLabel(device(160, 80, "ST7735S")).toStdString(), "ST7735S");
        EXPECT_EQ(controllerLabel(device(160, 80, "")).toStdString(), "控制器未标注（旧版兼容识别）");
    }

    // Fields are joined with a spaced dot and the firmware gets a fixed prefix. The animation part
    // appears only when width, height and frames are all present, so frames_absent shows none, and
    // the interval is added only when it is given.
    TEST(DeviceInfoTexts, DetailLine)
    {
        struct Case {
            const char* name;
            std::vector<std::pair<std::string, std::string>> changes;
            std::string line;
        };
        const std::vector<Case> cases {
            { "no_animation", {},
                "/dev/ttyACM0  ·  QRV1.4.2  ·  160×80  ·  ST7735S  ·  UID ZT3A0C1E55D2F7B9046" },
            { "animation_with_interval",
                { { "animation_width", "160" }, { "animation_height", "80" }, { "animation_frames", "36" },
                    { "animation_interval_ms", "100" } },
                "/dev/ttyACM0  ·  QRV1.4.2  ·  160×80  ·  ST7735S  ·  动画 160×80/36帧/100ms  ·  UID ZT3A0C1E55D2F7B9046" },
            { "interval_null",
                { { "animation_width", "160" }, { "animation_height", "80" }, { "animation_frames", "36" },
                    { "animation_interval_ms", "null" } },
                "/dev/ttyACM0  ·  QRV1.4.2  ·  160×80  ·  ST7735S  ·  动画 160×80/36帧  ·  UID ZT3A0C1E55D2F7B9046" },
            { "frames_absent",
                { { "animation_width", "160" }, { "animation_height", "80" }, { "animation_interval_ms", "100" } },
                "/dev/ttyACM0  ·  QRV1.4.2  ·  160×80  ·  ST7735S  ·  UID ZT3A0C1E55D2F7B9046" },
            { "empty_controller_short_uid", { { "controller", R"("")" }, { "uid", R"("ABCD1234")" } },
                "/dev/ttyACM0  ·  QRV1.4.2  ·  160×80  ·  控制器未标注（旧版兼容识别）  ·  UID ABCD1234" },
            { "uid_of_16", { { "uid", R"("0123456789ABCDEF")" } },
                "/dev/ttyACM0  ·  QRV1.4.2  ·  160×80  ·  ST7735S  ·  UID 0123456789ABCDEF" },
            { "uid_of_12", { { "uid", R"("0123456789AB")" } },
                "/dev/ttyACM0  ·  QRV1.4.2  ·  160×80  ·  ST7735S  ·  UID 0123456789AB" },
            { "uid_empty", { { "uid", R"("")" } }, "/dev/ttyACM0  ·  QRV1.4.2  ·  160×80  ·  ST7735S  ·  UID " },
            { "uid_in_chinese", { { "uid", R"("甲乙丙丁戊己庚辛壬癸子丑寅卯")" } },
                "/dev/ttyACM0  ·  QRV1.4.2  ·  160×80  ·  ST7735S  ·  UID 甲乙丙丁戊己庚辛壬癸子丑寅卯" },
            { "uid_with_emoji", { { "uid", R"("ZT3🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂")" } },
                "/dev/ttyACM0  ·  QRV1.4.2  ·  160×80  ·  ST7735S  ·  UID ZT3🙂🙂🙂🙂🙂🙂🙂🙂🙂🙂" },
            { "other_size", { { "width", "240" }, { "height", "135" }, { "controller", R"("ST7789V")" } },
                "/dev/ttyACM0  ·  QRV1.4.2  ·  240×135  ·  ST7789V  ·  UID ZT3A0C1E55D2F7B9046" },
            // A hostile report can neither reorder nor break nor flood the line.
            { "bidi_override_in_uid", { { "uid", R"("\u202eZT3A0C1E55D2F7")" } },
                "/dev/ttyACM0  ·  QRV1.4.2  ·  160×80  ·  ST7735S  ·  UID ZT3A0C1E55D2F7" },
            { "isolates_and_marks", { { "firmware", R"("\u20661.4\u200f.2\u2069")" }, { "controller", R"("\u202aST7735S\u202c")" } },
                "/dev/ttyACM0  ·  QRV1.4.2  ·  160×80  ·  ST7735S  ·  UID ZT3A0C1E55D2F7B9046" },
            { "controls_and_line_breaks", { { "port", R"("/dev/tty\nACM0\u0000\u001b[2J\u0085\u2028")" }, { "firmware", R"("1.4.2\r\t\u007f")" } },
                "/dev/ttyACM0[2J  ·  QRV1.4.2  ·  160×80  ·  ST7735S  ·  UID ZT3A0C1E55D2F7B9046" },
            { "long_texts_cut", { { "port", "\"/dev/" + std::string(100, 'p') + "\"" },
                                      { "firmware", "\"" + std::string(40, '9') + "\"" },
                                      { "controller", "\"ST7735" + std::string(40, 'S') + "\"" } },
                "/dev/" + std::string(59, 'p') + "…  ·  QRV" + std::string(32, '9') + "…  ·  160×80  ·  ST7735"
                    + std::string(26, 'S') + "…  ·  UID ZT3A0C1E55D2F7B9046" },
            // The whole uid is shown; only one longer than any gadget's is cut, with a mark.
            { "uid_of_70", { { "uid", "\"" + std::string(70, 'U') + "\"" } },
                "/dev/ttyACM0  ·  QRV1.4.2  ·  160×80  ·  ST7735S  ·  UID " + std::string(64, 'U') + "…" },
        };
        // From these cases, hidden characters are dropped: bidirectional controls, marks,
        // isolates, C0 and C1 controls, DEL and line separators. Printable leftovers such as "[2J"
        // stay. Port, firmware and controller are cut to 64, 32 and 32 characters with an
        // ellipsis, and the uid is kept up to 64.
        for (const auto& c : cases)
            EXPECT_EQ(deviceDetailLine(DeviceInfo::decode(report(c.changes))).toStdString(), c.line) << c.name;
    }

    TEST(DeviceInfoTexts, DetectionLogText)
    {
        // The log line shows only the first 16 characters of the driver digest, followed by an
        // ellipsis.
        EXPECT_EQ(deviceDetectionLogLine(device(160, 80, "ST7735S")).toStdString(), "检测到 ST7735S 160×80，驱动页 SHA-256 6a475f79b430b7c6…");
        EXPECT_EQ(deviceDetectionLogLine(device(80, 160, "")).toStdString(),
            "检测到 控制器未标注（旧版兼容识别） 80×160，驱动页 SHA-256 6a475f79b430b7c6…");
        // The ellipsis is added even when the digest is shorter than 16 characters and nothing was
        // cut.
        auto shortDigest = device(160, 80, "ST7735S");
        shortDigest.driver_sha256 = "abc";
        EXPECT_EQ(deviceDetectionLogLine(shortDigest).toStdString(), "检测到 ST7735S 160×80，驱动页 SHA-256 abc…");
    }

    TEST(DeviceInfoTexts, MismatchMessage)
    {
        EXPECT_EQ(deviceMismatchMessage(device(240, 135, "ST7789")).toStdString(), "当前设备是 ST7789 240×135，ZT-3需要0.96寸160×80 ST7735配置。");
        // The mismatch message repeats the reported controller as given, lowercase included, and
        // uses the compatibility label only for an empty one.
        EXPECT_EQ(deviceMismatchMessage(device(160, 80, "st7735s")).toStdString(), "当前设备是 st7735s 160×80，ZT-3需要0.96寸160×80 ST7735配置。");
        EXPECT_EQ(deviceMismatchMessage(device(80, 160, "")).toStdString(),
            "当前设备是 控制器未标注（旧版兼容识别） 80×160，ZT-3需要0.96寸160×80 ST7735配置。");
    }

    // Megabyte-long fields must still give short lines. The detection line shows the controller
    // cut to 32 characters and the digest, with its leading right-to-left override dropped, cut to
    // 16.
    TEST(DeviceInfoTexts, MegabyteFieldsAreShownCut)
    {
        auto info = DeviceInfo::decode(report({ { "firmware", "\"" + std::string(1'000'000, 'F') + "\"" },
            { "controller", "\"" + std::string(1'000'000, 'C') + "\"" },
            { "driver_sha256", "\"\u202e" + std::string(1'000'000, 'd') + "\"" } }));
        // The limits are counted in bytes of the UTF-8 result.
        EXPECT_LT(deviceDetailLine(info).toStdString().size(), 300u);
        EXPECT_LT(deviceDetectionLogLine(info).toStdString().size(), 200u);
        EXPECT_LT(deviceMismatchMessage(info).toStdString().size(), 200u);
        EXPECT_EQ(deviceDetectionLogLine(info).toStdString(), "检测到 " + std::string(32, 'C') + "… 160×80，驱动页 SHA-256 " + std::string(16, 'd') + "…");
    }

    // The cases show the order: displayText first drops hidden characters and bytes that are not
    // characters, then keeps at most count characters. It adds an ellipsis only when characters
    // remain after the cut, so dropping alone adds none.
    TEST(DisplayText, DropsHiddenCharactersAndCutsWholeCharacters)
    {
        struct Case {
            std::string text;
            std::size_t count;
            std::string shown;
        };
        // The literal is split after \xff because a hex escape would otherwise take the following
        // b as another hex digit.
        for (const auto& c : std::vector<Case> {
                 { "", 4, "" },
                 { "abcd", 4, "abcd" },
                 { "abcde", 4, "abcd…" },
                 { "中文字符串", 2, "中文…" },
                 { "🙂🙃🙂", 2, "🙂🙃…" },
                 { "ab\u202e\u202dcd", 4, "abcd" },
                 { "a\u061cb\u200ec\u2067d", 3, "abc…" },
                 { "\x01\x1f\x7f\xc2\x80\xc2\x9f", 4, "" },
                 { "a\xff" "b\xe4\xb8", 4, "ab" }, // bytes that are not characters are dropped too
             })
            EXPECT_EQ(displayText(c.text, c.count), c.shown) << c.text;
        // printableCharacters applies the count after dropping hidden characters and, unlike
        // displayText, adds no ellipsis.
        EXPECT_EQ(printableCharacters("\u202eabcdef", 3), "abc");
    }

    // firstCharacters counts characters, not bytes: a four-byte emoji counts as one. It never adds
    // an ellipsis, and a count of 0 gives an empty string.
    TEST(FirstCharacters, CutsOnCharacterBoundaries)
    {
        struct Case {
            const char* text;
            std::size_t count;
            const char* expected;
        };
        for (const auto& c : std::vector<Case> {
                 { "", 12, "" },
                 { "abc", 0, "" },
                 { "abc", 12, "abc" },
                 { "abcdefghijkl", 12, "abcdefghijkl" },
                 { "abcdefghijklm", 12, "abcdefghijkl" },
                 { "é", 1, "é" },
                 { "éé", 1, "é" },
                 { "中文字符", 2, "中文" },
                 { "🙂🙃", 1, "🙂" },
                 { "a🙂b中c", 4, "a🙂b中" },
                 { "a🙂b中c", 3, "a🙂b" },
                 { "甲乙丙丁戊己庚辛壬癸子丑寅卯", 12, "甲乙丙丁戊己庚辛壬癸子丑" },
             })
            EXPECT_EQ(firstCharacters(c.text, c.count), c.expected) << c.text << " / " << c.count;
    }

} // namespace
} // namespace zt3
