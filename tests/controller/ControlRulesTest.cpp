#include "controller/ControlRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace zt3::testing {
namespace {

    DeviceInfo gadget(std::int64_t width, std::int64_t height, const std::string& controller)
    {
        DeviceInfo info;
        info.port = "/nonexistent/port";
        info.firmware = "1.0";
        info.width = width;
        info.height = height;
        info.controller = controller;
        info.uid = "0123456789ABCDEF";
        info.driver_sha256 = std::string(64, 'a');
        return info;
    }

    struct EnablingCase {
        const char* name;
        bool busy;
        bool scanning;
        std::optional<DeviceInfo> device;
        bool prepared;
        ControlEnabling expected;
    };

    void PrintTo(const EnablingCase& row, std::ostream* out)
    {
        *out << row.name;
    }

    class EnablingRules : public ::testing::TestWithParam<EnablingCase> { };

    TEST_P(EnablingRules, FollowTheFlags)
    {
        const auto& row = GetParam();
        const auto enabled = controlEnabling(row.busy, row.scanning, row.device, row.prepared);
        EXPECT_EQ(enabled.scan, row.expected.scan);
        EXPECT_EQ(enabled.choose, row.expected.choose);
        EXPECT_EQ(enabled.burn, row.expected.burn);
        EXPECT_EQ(enabled.orientation, row.expected.orientation);
    }

    //                                       scan   choose burn   orientation
    constexpr ControlEnabling idleWithoutBurn { true, true, false, true };
    constexpr ControlEnabling idleAll { true, true, true, true };
    constexpr ControlEnabling busyNone { false, false, false, false };

    INSTANTIATE_TEST_SUITE_P(Table, EnablingRules,
        ::testing::Values(
            EnablingCase { "idle_nothing", false, false, std::nullopt, false, idleWithoutBurn },
            EnablingCase { "no_device_prepared", false, false, std::nullopt, true, idleWithoutBurn },
            EnablingCase { "supported_prepared", false, false, gadget(160, 80, "ST7735S"), true, idleAll },
            EnablingCase { "empty_controller_prepared", false, false, gadget(160, 80, ""), true, idleAll },
            EnablingCase { "supported_not_prepared", false, false, gadget(160, 80, "ST7735"), false, idleWithoutBurn },
            EnablingCase { "other_controller_prepared", false, false, gadget(160, 80, "GC9A01"), true, idleWithoutBurn },
            EnablingCase { "other_size_prepared", false, false, gadget(240, 80, "ST7735"), true, idleWithoutBurn },
            EnablingCase { "interactive_scan", false, true, gadget(160, 80, "ST7735"), true, { false, true, true, true } },
            EnablingCase { "busy", true, false, gadget(160, 80, "ST7735"), true, busyNone },
            EnablingCase { "busy_and_scanning", true, true, std::nullopt, false, busyNone }),
        [](const auto& info) { return std::string(info.param.name); });

    struct GuardCase {
        const char* name;
        std::optional<DeviceInfo> device;
        bool material;
        std::optional<QString> reason;
    };

    TEST(BurnRefusal, ReasonsComeInTheOrderTheUserPutsThemRight)
    {
        const std::vector<GuardCase> cases {
            { "no device, material", std::nullopt, true, QStringLiteral("请先检测设备。") },
            { "no device, no material", std::nullopt, false, QStringLiteral("请先检测设备。") },
            { "other screen, material", gadget(240, 135, "ILI9341"), true,
                QStringLiteral("当前设备是 ILI9341 240×135，ZT-3需要0.96寸160×80 ST7735配置。") },
            { "lower-case controller, no material", gadget(160, 80, "st7735s"), false,
                QStringLiteral("当前设备是 st7735s 160×80，ZT-3需要0.96寸160×80 ST7735配置。") },
            { "supported, no material", gadget(160, 80, "ST7735S"), false, QStringLiteral("请先选择并转换素材。") },
            { "unlabelled controller, no material", gadget(160, 80, ""), false,
                QStringLiteral("请先选择并转换素材。") },
            { "supported, material", gadget(160, 80, "ST7735S"), true, std::nullopt },
        };
        for (const auto& guard : cases) {
            SCOPED_TRACE(guard.name);
            EXPECT_EQ(burnRefusal(guard.device, guard.material), guard.reason);
        }
    }

} // namespace
} // namespace zt3::testing
