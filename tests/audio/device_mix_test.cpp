// The context the audio system makes on its device: the library's output limiter is off (its
// per-sample weighing cost a third of the mixer's time while sounds play at rest), and a
// provider's own attributes still reach the device.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/audio/audio_fixture.h"

namespace znvtest {
namespace {

const SAudioDeviceProvider kMixDevice = {&alcOpenDevice, nullptr};

struct DeviceCase {
    const char* name;
    const SAudioDeviceProvider* provider;
    ALCint frequency;  // 0: the device's own
};
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class DeviceMixTest : public AudioFixture, public ::testing::WithParamInterface<DeviceCase> {
protected:
    DeviceMixTest() { m_pProvider = GetParam().provider; }

    ALCint DeviceValue(ALCenum what) const
    {
        ALCint value = -1;
        alcGetIntegerv(m_pAudio->GetDevice(), what, 1, &value);
        return value;
    }
};

TEST_P(DeviceMixTest, MixesWithoutTheOutputLimiterAndKeepsTheProvidersAttributes)
{
    ASSERT_NE(m_pAudio->GetContext(), nullptr);
    ASSERT_TRUE(alcIsExtensionPresent(m_pAudio->GetDevice(), "ALC_SOFT_output_limiter"));
    EXPECT_EQ(DeviceValue(ALC_OUTPUT_LIMITER_SOFT), ALC_FALSE);
    if (GetParam().frequency) {
        EXPECT_EQ(DeviceValue(ALC_FREQUENCY), GetParam().frequency);
    }
    EXPECT_FALSE(Logged("Create context failed"));
    EXPECT_TRUE(Logged("AudioSystem:Initialized"));
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceMixTest,
                         ::testing::Values(DeviceCase{"NullDevice", &kMixDevice, 0},
                                           DeviceCase{"Loopback", &kLoopbackProvider, kRate}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace znvtest
