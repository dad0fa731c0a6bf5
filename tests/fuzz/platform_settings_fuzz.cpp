// The platform's settings file ("KEY=VALUE" lines, named by ZNV_PLATFORM_SETTINGS): the bytes read
// as that file and every key it gave asked for as a text, a number and a switch, then the device
// facts and the network state the platform layer takes from it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/device.h"
#include "platform/reachability.h"
#include "platform/settings.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    znvfuzz::WriteSeeds({
        "# a desktop's device\nZNV_SCREEN_WIDTH = 568\nZNV_SCREEN_HEIGHT=320\nZNV_SCREEN_SCALE=2\n"
        "ZNV_DEVICE_IDIOM=phone\nZNV_BATTERY_STATE=charging\nZNV_BATTERY_LEVEL=0.42\nZNV_KEYBOARD_HEIGHT=162\n",
        "ZNV_SCREEN_WIDTH=1024\r\nZNV_SCREEN_HEIGHT=768\r\nZNV_SCREEN_SCALE=1.5\r\nZNV_DEVICE_IDIOM=pad\r\n"
        "; quiet\r\nZNV_NETWORK=cellular\r\nZNV_ORIENTATION=landscape-left\r\n=x\r\nnot a line\r\n",
        "ZNV_SCREEN_WIDTH=nan\nZNV_SCREEN_HEIGHT=1e39\nZNV_SCREEN_SCALE=1e300\nZNV_BATTERY_LEVEL=-inf\n"
        "ZNV_KEYBOARD_HEIGHT=2147483648\nZNV_NETWORK=none\nZNV_WINDOW=yes\n",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    plat::Settings settings;
    // Set as the environment would, so the facts read no machine file unless the input names them.
    settings.Set("ZNV_DEVICE_ID", "FUZZ");
    settings.Set("ZNV_MAC_ADDRESS", "00:00:00:00:00:00");
    settings.LoadText(std::string(reinterpret_cast<const char*>(data), size), false);
    for (const auto& kv : settings.Values()) {
        (void)settings.GetString(kv.first, "");
        (void)settings.GetInt(kv.first, 0);
        (void)settings.GetDouble(kv.first, 0.0);
        (void)settings.GetBool(kv.first, false);
    }
    const plat::DeviceFacts facts = plat::ReadDeviceFacts(settings);
    const int width = facts.PixelWidth(), height = facts.PixelHeight();
    if (width <= 0 || height <= 0 || width > plat::kMaxScreenPixels || height > width)
        abort();
    if (facts.batteryLevel > 1.0f || facts.keyboardHeight < 0)
        abort();
    plat::Reachability reachability(settings);
    (void)reachability.CurrentState();
    return 0;
}
