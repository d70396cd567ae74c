/*
 * Tests the pure rules of ControlRules directly with tables and built DeviceInfo values, with no
 * window or controller involved. The rules cover which controls are enabled for an activity,
 * gadget and material, and which moves between activities are allowed. They also cover when new or
 * handed-over material is taken or kept, and which reason a refused burn gives, in what order.
 */
#include "controller/ControlRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace zt3::testing {
namespace {

    // Builds a DeviceInfo where only width, height and controller vary; the other fields are
    // fixed, so only those three affect the rules.
    DeviceInfo gadget(std::int64_t width, std::int64_t height, const std::string& controller)
    {
        DeviceInfo info;
        info.port = "/nonexistent/port";
        info.firmware = "1.0";
        info.width = width;
        info.height = height;
        info.controller = controller;
        info.uid = "0123456789ABCDEF";
        // 64 characters, the length of a hex SHA-256 digest.
        info.driver_sha256 = std::string(64, 'a');
        return info;
    }

    // One table row: the inputs to controlEnabling and the enabling it must return.
    struct EnablingCase {
        const char* name;
        Activity activity;
        std::optional<DeviceInfo> device;
        bool prepared;
        ControlEnabling expected;
    };

    void PrintTo(const EnablingCase& row, std::ostream* out)
    {
        *out << row.name;
    }

    class EnablingRules : public ::testing::TestWithParam<EnablingCase> { };

    TEST_P(EnablingRules, FollowTheActivity)
    {
        const auto& row = GetParam();
        // Each of the six flags is compared on its own, so a failure names the wrong control.
        const auto enabled = controlEnabling(row.activity, row.device, row.prepared);
        EXPECT_EQ(enabled.scan, row.expected.scan);
        EXPECT_EQ(enabled.choose, row.expected.choose);
        EXPECT_EQ(enabled.burn, row.expected.burn);
        EXPECT_EQ(enabled.orientation, row.expected.orientation);
        EXPECT_EQ(enabled.framing, row.expected.framing);
        EXPECT_EQ(enabled.readBack, row.expected.readBack);
    }

    //                                       scan   choose burn   orientation framing readBack
    constexpr ControlEnabling idleNothing { true, true, false, true, false, true };
    // Every control but burn, for material that is ready while the gadget is missing or
    // unsupported.
    constexpr ControlEnabling idleWithoutBurn { true, true, false, true, true, true };
    constexpr ControlEnabling idleAll { true, true, true, true, true, true };
    constexpr ControlEnabling busyNone { false, false, false, false, false, false };

    // The rows show that a 160×80 gadget with ST7735, ST7735S or an empty controller name is
    // burnable, while GC9A01 or a width of 240 is not. During a user scan only scan is off, and
    // converting, confirming and burning disable everything.
    INSTANTIATE_TEST_SUITE_P(Table, EnablingRules,
        ::testing::Values(
            EnablingCase { "idle_nothing", Activity::idle, std::nullopt, false, idleNothing },
            EnablingCase { "no_device_prepared", Activity::idle, std::nullopt, true, idleWithoutBurn },
            EnablingCase { "supported_prepared", Activity::idle, gadget(160, 80, "ST7735S"), true, idleAll },
            EnablingCase { "empty_controller_prepared", Activity::idle, gadget(160, 80, ""), true, idleAll },
            EnablingCase { "supported_not_prepared", Activity::idle, gadget(160, 80, "ST7735"), false, idleNothing },
            EnablingCase { "other_controller_prepared", Activity::idle, gadget(160, 80, "GC9A01"), true, idleWithoutBurn },
            EnablingCase { "other_size_prepared", Activity::idle, gadget(240, 80, "ST7735"), true, idleWithoutBurn },
            EnablingCase { "user_scan", Activity::scanning, gadget(160, 80, "ST7735"), true, { false, true, true, true, true, true } },
            EnablingCase { "converting", Activity::converting, gadget(160, 80, "ST7735"), true, busyNone },
            EnablingCase { "confirming", Activity::confirming, gadget(160, 80, "ST7735"), true, busyNone },
            EnablingCase { "burning", Activity::burning, gadget(160, 80, "ST7735"), true, busyNone },
            EnablingCase { "converting_without_device", Activity::converting, std::nullopt, false, busyNone }),
        [](const auto& info) { return std::string(info.param.name); });

    constexpr Activity everyActivity[] { Activity::idle, Activity::scanning, Activity::converting,
        Activity::confirming, Activity::burning };

    TEST(Activities, ABusyOneIsLeftOnlyForRestOrFromTheConfirmationForTheBurn)
    {
        struct Move {
            Activity from;
            Activity to;
        };
        // Every move that may happen; all others must be refused.
        const std::vector<Move> allowed {
            { Activity::idle, Activity::scanning }, { Activity::idle, Activity::converting },
            { Activity::idle, Activity::confirming }, { Activity::scanning, Activity::idle },
            { Activity::scanning, Activity::converting }, { Activity::scanning, Activity::confirming },
            { Activity::converting, Activity::idle }, { Activity::converting, Activity::scanning },
            { Activity::confirming, Activity::idle }, { Activity::confirming, Activity::scanning },
            { Activity::confirming, Activity::burning }, { Activity::burning, Activity::idle },
            { Activity::burning, Activity::scanning },
        };
        // Checks all 25 pairs, including staying in the same activity, which is not in the allowed
        // list and so must be refused.
        for (const auto from : everyActivity)
            for (const auto to : everyActivity) {
                const bool expected = std::any_of(allowed.begin(), allowed.end(),
                    [&](const Move& move) { return move.from == from && move.to == to; });
                EXPECT_EQ(canMove(from, to), expected) << int(from) << " -> " << int(to);
            }
    }

    TEST(Activities, NewMaterialComesInOnlyAtRestAndNeverOverAnOpenAlert)
    {
        for (const auto activity : everyActivity) {
            // Idle and scanning count as at rest; every other activity is busy.
            const bool atRest = activity == Activity::idle || activity == Activity::scanning;
            EXPECT_EQ(takesNewMaterial(activity, false), atRest) << int(activity);
            // An open alert blocks new material in every activity.
            EXPECT_FALSE(takesNewMaterial(activity, true)) << int(activity);
            EXPECT_EQ(isBusy(activity), !atRest) << int(activity);
        }
    }

    // A file handed over that cannot be taken now waits behind a conversion or an alert at
    // rest, and is refused by the confirmation and the write; one that can be taken never waits.
    TEST(Activities, AHandedFileWaitsForAConversionOrAnAlertButNotForTheBurn)
    {
        for (const auto activity : everyActivity) {
            for (const bool alertOpen : { false, true }) {
                // For example, idle with an alert open keeps the file and converting always keeps
                // it, while confirming and burning never do.
                const bool waits = activity == Activity::converting
                    || (alertOpen && (activity == Activity::idle || activity == Activity::scanning));
                EXPECT_EQ(keepsHandedMaterial(activity, alertOpen), waits) << int(activity) << alertOpen;
                // A file that is kept must not also be takeable at that moment.
                EXPECT_FALSE(waits && takesNewMaterial(activity, alertOpen)) << int(activity) << alertOpen;
            }
        }
    }

    struct GuardCase {
        const char* name;
        std::optional<DeviceInfo> device;
        bool material;
        std::optional<QString> reason;
    };

    // The reasons come in order: a missing gadget first, then an unsupported screen, then missing
    // material. The match is case-sensitive, so st7735s is refused while an empty controller name
    // passes.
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
