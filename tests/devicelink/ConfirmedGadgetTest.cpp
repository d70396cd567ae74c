#include "devicelink/ConfirmedGadget.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace zt3 {
namespace {

    DeviceInfo confirmedGadget()
    {
        DeviceInfo info;
        info.port = "/dev/ttyACM0";
        info.width = 160;
        info.height = 80;
        info.controller = "ST7735S";
        info.uid = "ZT3A0C1E55D2F7B9046";
        return info;
    }

    struct Case {
        const char* what;
        std::function<void(DeviceInfo&)> change; // from the confirmed gadget to what the port holds now
        bool confirmed;
    };

    // A burn goes only to the gadget the user confirmed: the same on the same port, with
    // the screen it was confirmed for. Anything else on the port, or nothing, stops it.
    TEST(ConfirmedGadget, OnlyTheSameGadgetOnTheSamePortWithTheSupportedScreen)
    {
        const Case cases[] {
            { "the same gadget", [](DeviceInfo&) {}, true },
            { "new firmware on it", [](DeviceInfo& info) { info.firmware = "1.5.0"; }, true },
            { "another port", [](DeviceInfo& info) { info.port = "/dev/ttyACM1"; }, false },
            { "another gadget", [](DeviceInfo& info) { info.uid = "ZT3A0C1E55D2F7B9047"; }, false },
            { "another screen", [](DeviceInfo& info) { info.width = 128; }, false },
            { "another controller", [](DeviceInfo& info) { info.controller = "GC9A01"; }, false },
        };
        const auto confirmed = confirmedGadget();
        for (const auto& given : cases) {
            auto current = confirmed;
            given.change(current);
            EXPECT_EQ(isConfirmedGadget(confirmed, current), given.confirmed) << given.what;
        }
        EXPECT_FALSE(isConfirmedGadget(confirmed, std::nullopt)) << "no gadget on the port";
    }

} // namespace
} // namespace zt3
