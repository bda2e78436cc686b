/*
 * Builds plugin objects through makePlug, once from two threads at the same time, and checks that
 * the results are separate and fully set up. The raw pointer that comes back goes straight into a
 * unique_ptr, so each test destroys what it built. A second test reads the config through the
 * finished object, which shows that the identity reached it.
 */
#include "plugin/MakePlug.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "plugin/PluginConfig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace Orvo
{
namespace
{

TEST(MakePlugTest, EachCallBuildsAnIndependentReadyObject)
{
    std::unique_ptr<OrvoVedidizOredevodur> a;
    std::unique_ptr<OrvoVedidizOredevodur> b;
    // Two threads at once: the creation lock lets one constructor run at a time.
    std::thread other([&] { a.reset(makePlug(IPlugInstanceInfo{})); });
    b.reset(makePlug(IPlugInstanceInfo{}));
    // The join orders the write to a before the reads below; without it they would race with the
    // other thread.
    other.join();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a.get(), b.get());

    a->getParam(OrvoVedidizOredevodur::kDryWet)->set(0.25);
    // 1.0 is b's untouched default: storage shared between the two objects would show the 0.25
    // here.
    EXPECT_EQ(b->getParam(OrvoVedidizOredevodur::kDryWet)->value(), 1.0);
    EXPECT_EQ(b->sampleRate(), 44100.0);
}

TEST(MakePlugTest, TheObjectCarriesThePluginsIdentity)
{
    std::unique_ptr<OrvoVedidizOredevodur> plug(makePlug(IPlugInstanceInfo{}));
    ASSERT_NE(plug, nullptr);
    const IPlugConfig& c = plug->config();
    EXPECT_STREQ(c.effectName, "OrvoVedidizOredevodur");
    EXPECT_STREQ(c.productName, "");
    EXPECT_EQ(c.manufacturerCode, 0x51726978); // 'Qrix'
    EXPECT_EQ(c.pluginCode, 0x33747078);       // '3tpx'
    EXPECT_EQ(c.vendorVersion, 0x00010001);
    EXPECT_STREQ(c.channelIOs, "1-1");
    EXPECT_EQ(c.latency, 0);
    EXPECT_EQ(c.tail, 0);
    EXPECT_FALSE(c.isInstrument);
    EXPECT_FALSE(c.doesMidi);
    EXPECT_EQ(c.sidechainChannels, 0);
    EXPECT_EQ(c.numParams, 10);
    EXPECT_EQ(c.numPresets, 2);
    EXPECT_EQ(std::string(c.manufacturerName), kPluginConfig.manufacturerName);
}

} // namespace
} // namespace Orvo
