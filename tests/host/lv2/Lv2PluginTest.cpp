// The LV2 bundle as hosts meet it: lv2apply (lilv) renders bit for bit what
// the VST3 module renders in 32-bit, lv2info lists the presets, and the
// binary, entered through lv2_descriptor alone, keeps its state in the same
// 84 bytes and runs without allocating.
#include "../AllocationCounter.h"
#include "../BlockRunner.h"
#include "../FormatRenders.h"
#include "../PluginFixture.h"
#include "../RawIds.h"
#include "../StateChunk.h"
#include "tools/vst3host/MemoryStream.h"

#if defined(ORVO_CLAP_PATH)
#include "../clap/ClapTestHost.h"
#endif

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <sndfile.h>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace Orvo::Lv2Test
{
namespace
{

using HostTest::AllocationCounter;

// The address lv2apply and lv2info are given on their command lines, and the text the first
// descriptor must report. The state property key is this same address with "#state" added, for the
// stereo plugin too.
constexpr const char* kUri = "https://orvo-audio.example/plugins/OrvoVedidizOredevodur";
// Ports 0 and 1 are the audio input and output, 2 to 11 the ten controls, 12 to 14 the three
// below. The count is therefore also the first index that does not exist, and SetUp connects it to
// see that the plugin ignores it.
constexpr std::uint32_t kNumPorts = 15;
constexpr std::uint32_t kEnabledPort = 12;
constexpr std::uint32_t kFreeWheelingPort = 13;
constexpr std::uint32_t kGainReductionPort = 14; // after every input, for saved sessions

// The bundle alone in a folder of its own, as LV2_PATH for lilv's tools;
// removed when the test program ends.
class BundleFolder
{
public:
    // The process id in the name keeps test programs running at the same time out of each other's
    // folder. The bundle is linked rather than copied, so lilv reads the files that were built.
    BundleFolder()
        : dir_(std::filesystem::temp_directory_path() /
               ("orvo-lv2-test-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(dir_);
        std::filesystem::create_directory_symlink(ORVO_LV2_BUNDLE,
                                                  dir_ / "OrvoVedidizOredevodur.lv2");
    }
    ~BundleFolder()
    {
        // The overload with an error code does not throw, which matters in a destructor, where an
        // exception would end the program. Removal does not follow the symlink: the link goes, the
        // built bundle stays.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string path() const { return dir_.string(); }

private:
    std::filesystem::path dir_;
};

// The folder is made on the first call and shared by the tests that follow in this process. The
// WAV files of the render tests are written into it too, so they disappear with it at exit.
std::string lv2Path()
{
    static const BundleFolder folder;
    return folder.path();
}

// Runs the command in a shell and returns what it wrote to standard output; a caller that wants
// the error text adds 2>&1. The exit status is not reported, so the callers judge by the text or
// by the file the command should have left. When the pipe cannot be opened the result is empty.
std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    std::size_t n = 0;
    // A read may return fewer bytes than the buffer holds, so just the n bytes that came are
    // appended; zero means the end of the output or an error, and both end the loop.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

bool haveProgram(const char* name)
{
#if defined(ORVO_SANITIZED_MODULE)
    (void)name;
    return false; // lilv's programs cannot load a module built with a sanitizer runtime
#else
#if defined(ORVO_FOREIGN_MODULE)
    // This machine's lilv programs run on its own processor: lv2apply, which loads the
    // module built for another one, cannot (lv2info reads only the Turtle files).
    if (std::strcmp(name, "lv2apply") == 0)
        return false;
#endif
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
#endif
}

// The shared signal is computed in doubles and rounded to float here, once. The same floats then
// go to each format under comparison, so a difference in the outputs cannot come from the input.
std::vector<float> testSignal(std::size_t n)
{
    const std::vector<double> x = HostTest::formatTestSignal(n);
    return std::vector<float>(x.begin(), x.end());
}

// A float WAV file at 44.1 kHz of the channels (of one length), their frames interleaved as
// the file holds them.
bool writeWav(const std::string& path, const std::vector<std::vector<float>>& channels)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = int(channels.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    std::vector<float> frames;
    for (std::size_t i = 0; i < channels[0].size(); ++i)
        for (const std::vector<float>& c : channels)
            frames.push_back(c[i]);
    const sf_count_t n = sf_writef_float(file, frames.data(), sf_count_t(channels[0].size()));
    sf_close(file);
    return n == sf_count_t(channels[0].size());
}

// The channels of a WAV file; none when it cannot be read or has another channel count.
std::vector<std::vector<float>> readWav(const std::string& path, std::size_t channelCount)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr || std::size_t(info.channels) != channelCount)
        return {};
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
    std::vector<float> frames(std::size_t(info.frames) * channelCount);
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    std::vector<std::vector<float>> channels(channelCount);
    for (std::size_t i = 0; i < frames.size(); ++i)
        channels[i % channelCount].push_back(frames[i]);
    return channels;
}

using Setting = HostTest::RenderSetting;

// The order is a contract: entry i names controls[i], value i of the saved state, and port 2 + i
// of the mono plugin or 4 + i of the stereo one. Threshold, entry 3, is thus mono port 5 and
// stereo port 7. Moving an entry would set the wrong port without a compile error.
const char* const kSymbols[10] = {"power",    "attack", "release", "threshold",   "slope",
                                  "softness", "color",  "quality", "makeup_gain", "dry_wet"};

// lv2apply's command: the file `input` through the plugin `uri` into `output`, the setting's
// values on the controls and, when it bypasses, the enabled port off.
std::string lv2ApplyCommand(const std::string& input, const std::string& output,
                            const Setting& setting, const char* uri)
{
    std::string command =
        "LV2_PATH='" + lv2Path() + "' lv2apply -i '" + input + "' -o '" + output + "'";
    char number[64];
    for (const auto& [index, plain] : setting.values)
    {
        std::snprintf(number, sizeof number, "%.17g", plain);
        command += std::string(" -c ") + kSymbols[index] + " " + number;
    }
    if (setting.bypass)
        command += " -c enabled 0";
    return command + " " + uri + " 2>&1";
}

// What lv2info says of the plugin `uri`.
std::string lv2Info(const char* uri)
{
    return run("LV2_PATH='" + lv2Path() + "' lv2info " + uri + " 2>/dev/null");
}

// The VST3 module's 32-bit render of the same settings, block by block.
std::vector<float> vst3Render(const Setting& setting, const std::vector<float>& input)
{
    // Widening a float to double is exact, so the VST3 module gets the very samples that the WAV
    // file holds. Blocks of 512 frames are asked for.
    const std::vector<double> out = HostTest::vst3Render(
        setting, std::vector<double>(input.begin(), input.end()), Vst::kSample32, {512});
    return std::vector<float>(out.begin(), out.end());
}

// A test of what one of lilv's programs does with the bundle: skipped where it cannot run.
class LilvProgramTest : public ::testing::Test
{
protected:
    explicit LilvProgramTest(const char* program) : program_(program) {}

    void SetUp() override
    {
        if (!haveProgram(program_))
            GTEST_SKIP() << program_
                         << " (lilv-utils) is not installed, or cannot load the module (a "
                            "sanitizer runtime, another processor)";
    }

private:
    const char* program_;
};

class Lv2ApplyTest : public LilvProgramTest, public ::testing::WithParamInterface<Setting>
{
protected:
    Lv2ApplyTest() : LilvProgramTest("lv2apply") {}
};

TEST_P(Lv2ApplyTest, RendersTheVst3RenderBitForBit)
{
    const Setting& setting = GetParam();
    const std::vector<float> input = testSignal(20000);
    const std::string dir = lv2Path();
    const std::string in = dir + "/in-" + setting.name + ".wav";
    const std::string out = dir + "/out-" + setting.name + ".wav";
    ASSERT_TRUE(writeWav(in, {input}));
    const std::string log = run(lv2ApplyCommand(in, out, setting, kUri));
    const std::vector<std::vector<float>> channels = readWav(out, 1);
    ASSERT_EQ(channels.size(), 1u) << log;
    const std::vector<float>& actual = channels[0];
    ASSERT_EQ(actual.size(), input.size()) << log;

    const std::vector<float> expected = vst3Render(setting, input);
    ASSERT_EQ(expected.size(), actual.size());
    std::size_t firstDifference = actual.size();
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (std::memcmp(&actual[i], &expected[i], sizeof(float)) != 0)
        {
            firstDifference = i;
            break;
        }
    EXPECT_EQ(firstDifference, actual.size()) << "first differing sample";
    if (setting.bypass)
    {
        EXPECT_EQ(std::memcmp(actual.data(), input.data(), input.size() * sizeof(float)), 0);
    }
}

// One case per entry of the shared settings table. GoogleTest builds the test name from the
// returned string, so the names must be unique and made of letters, digits and underscores; they
// serve as parts of file names too.
INSTANTIATE_TEST_SUITE_P(Settings, Lv2ApplyTest, ::testing::ValuesIn(HostTest::kRenderSettings),
                         [](const auto& info) { return std::string(info.param.name); });

class Lv2InfoTest : public LilvProgramTest
{
protected:
    Lv2InfoTest() : LilvProgramTest("lv2info") {}
};

TEST_F(Lv2InfoTest, ListsThePluginItsPortsAndBothPresets)
{
    const std::string info = lv2Info(kUri);
    EXPECT_NE(info.find("Serial Compression"), std::string::npos) << info;
    EXPECT_NE(info.find("Parallel Compression"), std::string::npos) << info;
    EXPECT_NE(info.find("ui#X11UI"), std::string::npos) << info;
    EXPECT_NE(info.find("state#interface"), std::string::npos) << info;
    EXPECT_NE(info.find("Has latency:       no"), std::string::npos) << info;
    for (const char* symbol : kSymbols)
        EXPECT_NE(info.find(std::string("Symbol:      ") + symbol + "\n"), std::string::npos)
            << symbol;
    EXPECT_NE(info.find("http://lv2plug.in/ns/lv2core#enabled"), std::string::npos);
    // The meter output, last, after every input.
    const std::size_t meter = info.find("Port 14:");
    ASSERT_NE(meter, std::string::npos) << info;
    const std::string port = info.substr(meter, info.find("\n\n", meter) - meter);
    EXPECT_NE(port.find("lv2core#OutputPort"), std::string::npos) << port;
    EXPECT_NE(port.find("lv2core#ControlPort"), std::string::npos) << port;
    EXPECT_NE(port.find("Symbol:      gain_reduction\n"), std::string::npos) << port;
    EXPECT_EQ(info.find("Port 15:"), std::string::npos);
}

// ---- the binary through lv2_descriptor -------------------------------------------

class UridMap
{
public:
    // The feature points to map_, and map_ points back to this object, so a UridMap must stay
    // where it was built for as long as a plugin may use it. The fixtures hold it as a member, and
    // they outlive their instance.
    UridMap()
    {
        map_.handle = this;
        map_.map = &mapThunk;
        feature_ = {LV2_URID__map, &map_};
    }
    LV2_URID map(const char* uri)
    {
        // Numbers start at 1 because LV2 keeps 0 for a failed mapping. The size is taken before
        // the insertion: the first address gets 1, the second 2, and the first asked again still
        // gets 1, since emplace leaves an existing entry alone. The plugin and the test can thus
        // compare ids from the same map.
        auto [it, inserted] = ids_.emplace(uri, LV2_URID(ids_.size() + 1));
        return it->second;
    }
    const LV2_Feature* feature() const { return &feature_; }

private:
    // LV2 calls through a plain C function pointer, so the object travels as the handle set in the
    // constructor and is cast back here.
    static LV2_URID mapThunk(LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<UridMap*>(handle)->map(uri);
    }
    std::map<std::string, LV2_URID> ids_;
    LV2_URID_Map map_{};
    LV2_Feature feature_{};
};

// Where one plugin of the binary has its ports.
struct PortLayout
{
    std::uint32_t descriptorIndex; // lv2_descriptor's argument
    const char* uri;
    std::uint32_t firstControlPort; // the ten controls, in kSymbols' order
    std::uint32_t enabledPort;
    std::uint32_t freeWheelingPort;
    std::uint32_t gainReductionPort;
    std::uint32_t numPorts;
};

// One plugin of the binary entered through lv2_descriptor alone, instantiated at 44.1 kHz with
// the URID map, its audio ports connected by the fixture that knows them, then its control
// ports to the fields below; its state saved and restored through the host's callbacks.
class Lv2BinaryPlugin : public ::testing::Test
{
protected:
    explicit Lv2BinaryPlugin(const PortLayout& ports) : ports_(ports) {}

    void SetUp() override
    {
        handle = dlopen(ORVO_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        entry =
            reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(handle, "lv2_descriptor"));
        ASSERT_NE(entry, nullptr);
        descriptor = entry(ports_.descriptorIndex);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_STREQ(descriptor->URI, ports_.uri);
        const LV2_Feature* features[] = {map.feature(), nullptr};
        instance = descriptor->instantiate(descriptor, 44100.0, ORVO_LV2_BUNDLE, features);
        ASSERT_NE(instance, nullptr);
        state = static_cast<const LV2_State_Interface*>(
            descriptor->extension_data(LV2_STATE__interface));
        ASSERT_NE(state, nullptr);
        controls = {10.0f, 10.0f, 10.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.01f, 0.0f, 1.0f};
        enabled = 1.0f;
        connectAudio();
        for (std::uint32_t i = 0; i < 10; ++i)
            descriptor->connect_port(instance, ports_.firstControlPort + i, &controls[i]);
        descriptor->connect_port(instance, ports_.enabledPort, &enabled);
        descriptor->connect_port(instance, ports_.freeWheelingPort, &freeWheeling);
        descriptor->connect_port(instance, ports_.gainReductionPort, &gainReduction);
        descriptor->connect_port(instance, ports_.numPorts, &enabled); // no such port: ignored
    }
    void TearDown() override
    {
        if (instance != nullptr)
            descriptor->cleanup(instance);
#if !defined(ORVO_KEEP_MODULES_LOADED)
        if (handle != nullptr)
            dlclose(handle);
#endif
    }

    // Fills the fixture's audio buffers and connects them to their ports.
    virtual void connectAudio() = 0;

    // Runs `blocks` runs of 1 to 4096 frames, `setControls(b)` before run b, and expects that
    // none allocates, frees or creates a thread (where the counter is active).
    template <class SetControls>
    void expectRunsAllocateNothing(int blocks, SetControls setControls)
    {
        AllocationCounter::Counts counts;
        for (int b = 0; b < blocks; ++b)
        {
            setControls(b);
            AllocationCounter::Scope scope(counts);
            descriptor->run(instance, 1 + std::uint32_t(b * 37 % 4096));
        }
        if (AllocationCounter::isActive())
        {
            EXPECT_EQ(counts.allocations, 0u);
            EXPECT_EQ(counts.frees, 0u);
            EXPECT_EQ(counts.threads, 0u);
        }
    }

    // The plugin calls store before its save returns, so the bytes are ready on the next line.
    // Clearing them first means that a plugin which stores nothing yields an empty result and not
    // the bytes of an earlier save.
    std::vector<std::uint8_t> save()
    {
        saved.clear();
        EXPECT_EQ(state->save(instance, &store, this, LV2_STATE_IS_POD, nullptr),
                  LV2_STATE_SUCCESS);
        return saved;
    }
    // Lays out what retrieve will hand over, then lets the plugin ask for it. The default
    // arguments describe a well-formed property; another type, or present set to false, plays a
    // host with a foreign or a missing one. The status goes back unchecked, since some tests
    // expect a refusal.
    LV2_State_Status restore(const std::vector<std::uint8_t>& bytes,
                             const char* type = LV2_ATOM__Chunk, bool present = true)
    {
        restoreBytes = bytes;
        restoreType = map.map(type);
        restorePresent = present;
        return state->restore(instance, &retrieve, this, 0, nullptr);
    }

    static LV2_State_Status store(LV2_State_Handle h, uint32_t key, const void* value, size_t size,
                                  uint32_t type, uint32_t flags)
    {
        auto* self = static_cast<Lv2BinaryPlugin*>(h);
        EXPECT_EQ(type, self->map.map(LV2_ATOM__Chunk));
        EXPECT_EQ(key,
                  self->map.map("https://orvo-audio.example/plugins/OrvoVedidizOredevodur#state"));
        EXPECT_TRUE(flags & LV2_STATE_IS_POD);
        EXPECT_TRUE(flags & LV2_STATE_IS_PORTABLE);
        const auto* b = static_cast<const std::uint8_t*>(value);
        self->saved.assign(b, b + size);
        return LV2_STATE_SUCCESS;
    }
    static const void* retrieve(LV2_State_Handle h, uint32_t, size_t* size, uint32_t* type,
                                uint32_t* flags)
    {
        auto* self = static_cast<Lv2BinaryPlugin*>(h);
        if (!self->restorePresent)
            return nullptr;
        *size = self->restoreBytes.size();
        *type = self->restoreType;
        *flags = LV2_STATE_IS_POD;
        return self->restoreBytes.data();
    }

    UridMap map;
    void* handle = nullptr;
    const LV2_Descriptor* (*entry)(uint32_t) = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle instance = nullptr;
    const LV2_State_Interface* state = nullptr;
    std::vector<float> controls;
    float enabled = 1.0f;
    float freeWheeling = 0.0f;
    float gainReduction = -1.0f;
    std::vector<std::uint8_t> saved;
    std::vector<std::uint8_t> restoreBytes;
    LV2_URID restoreType = 0;
    bool restorePresent = true;

private:
    const PortLayout ports_;
};

// The mono plugin: an input of 4096 frames at 0.25 and an output.
class Lv2Binary : public Lv2BinaryPlugin
{
protected:
    Lv2Binary()
        : Lv2BinaryPlugin({0, kUri, 2, kEnabledPort, kFreeWheelingPort, kGainReductionPort,
                           kNumPorts})
    {
    }
    void SetUp() override
    {
        Lv2BinaryPlugin::SetUp();
        // The stereo plugin is the second (Lv2StereoBinary below); there is no third.
        if (entry != nullptr)
        {
            EXPECT_EQ(entry(2), nullptr);
        }
    }
    void connectAudio() override
    {
        in.assign(4096, 0.25f);
        out.assign(4096, 0.0f);
        descriptor->connect_port(instance, 0, in.data());
        descriptor->connect_port(instance, 1, out.data());
    }

    std::vector<float> in, out;
};

// The run before the save is what carries the port values into the state. The check depends on how
// floats are taken: 0.01f widened to double is 0.0099999998, while the fresh VST3 instance holds
// 0.01, so equal bytes mean that the plugin went back to the decimal.
TEST_F(Lv2Binary, TheStateIsTheVst3ModulesEightyFourBytes)
{
    descriptor->activate(instance);
    descriptor->run(instance, 64);
    const std::vector<std::uint8_t> bytes = save();
    Vst3Host::HostApplication host{"Orvo test host"};
    Vst3Host::PluginInstance vst(HostTest::sharedModule().factory(),
                                 HostTest::RawIds::asId(HostTest::RawIds::kPluginClass), &host);
    Vst3Host::MemoryStream vstState;
    ASSERT_EQ(vst.controller()->getState(&vstState), Vst::kResultOk);
    EXPECT_EQ(bytes, vstState.bytes()) << "the ports' floats of preset 0 run preset 0's doubles";
}

TEST_F(Lv2Binary, RestoreTakesWhatArrivesAndRefusesWhatIsNotTheChunk)
{
    HostTest::StateChunk c;
    c.values = {20.0, 5.0, 30.0, -12.0, 4.0, -1.0, 0.2, 0.05, 3.0, 0.7};
    c.bypass = 2;
    std::vector<std::uint8_t> whole = c.encode();
    whole.resize(100, 0xEE); // bytes past the chunk are not read

    EXPECT_EQ(restore(whole, LV2_ATOM__String), LV2_STATE_ERR_BAD_TYPE);
    EXPECT_EQ(restore(whole, LV2_ATOM__Chunk, false), LV2_STATE_ERR_NO_PROPERTY);
    // The chunk carries -12 for this value and SetUp's ports 0, so 0.0 shows that both refused
    // restores left the state untouched.
    EXPECT_EQ(HostTest::StateChunk::decode(save()).values[3], 0.0) << "nothing applied so far";

    EXPECT_EQ(restore(whole), LV2_STATE_SUCCESS);
    // No run comes between restore and save, so the port values cannot overwrite what was
    // restored. The flag went in as 2 and comes back as 1: a nonzero flag means bypassed and is
    // saved in one form.
    HostTest::StateChunk after = HostTest::StateChunk::decode(save());
    EXPECT_EQ(after.values, c.values);
    EXPECT_EQ(after.bypass, 1);

    // A chunk cut inside the parameter block: what came is applied, the rest
    // keeps its value, the bypass flag is left alone, and the host hears of it.
    HostTest::StateChunk other = c;
    other.values[0] = 50.0;
    other.values[9] = 0.1;
    other.bypass = 0;
    std::vector<std::uint8_t> cut = other.encode();
    // Forty bytes hold the first value whole but do not reach the last. So values[0] becomes 50,
    // values[9] stays 0.7 instead of 0.1, and the flag stays 1 instead of 0. The restore still has
    // to report an error, although part of the chunk was applied.
    cut.resize(40);
    EXPECT_NE(restore(cut), LV2_STATE_SUCCESS);
    after = HostTest::StateChunk::decode(save());
    EXPECT_EQ(after.values[0], 50.0);
    EXPECT_EQ(after.values[9], 0.7);
    EXPECT_EQ(after.bypass, 1);
}

// A host loading a project: instantiate, restore, activate, run. What runs is the bypass
// state the host drives through the enabled port (Ardour's own bypass switch, whose value it
// keeps with its session and sets before it runs the plugin), and the state's flag says what
// ran when it was saved, for hosts that leave the port unconnected; the next save writes
// what runs. Activation, as often as the host likes, changes neither.
struct ProjectLoad
{
    const char* name;
    std::int32_t savedFlag;
    const float* port; // the enabled port's value, or null when the host leaves it unconnected
    // What must be heard, and also the flag that the next save must write, whatever savedFlag was.
    bool bypassed;
};

// GoogleTest finds this by argument type and prints the row's name in its messages; without it a
// failure would show the bytes of the struct.
void PrintTo(const ProjectLoad& row, std::ostream* os)
{
    *os << row.name;
}

// Named constants, because the table stores pointers to them and needs addresses that last as long
// as the program.
constexpr float kPortOff = 0.0f;
constexpr float kPortOn = 1.0f;

class Lv2ProjectLoadTest : public Lv2Binary, public ::testing::WithParamInterface<ProjectLoad>
{
};

TEST_P(Lv2ProjectLoadTest, TheBypassThatRunsIsTheEnabledPortsAndIsSaved)
{
    const ProjectLoad& row = GetParam();
    HostTest::StateChunk project;
    project.values = {20.0, 5.0, 30.0, -30.0, 4.0, -1.0, 0.2, 0.05, 3.0, 1.0};
    project.bypass = row.savedFlag;
    // The restore comes before the first activation, the order in which a host loads a project.
    // The state must survive that activation.
    ASSERT_EQ(restore(project.encode()), LV2_STATE_SUCCESS);
    // The host sets the control ports it saved with the project: the same values.
    for (std::size_t i = 0; i < controls.size(); ++i)
        controls[i] = static_cast<float>(project.values[i]);
    // connect_port takes a pointer to non-const data, so the row's value is copied to a local,
    // which lives through both activations. A null pointer takes back the connection that SetUp
    // made.
    float port = row.port != nullptr ? *row.port : 1.0f;
    descriptor->connect_port(instance, kEnabledPort, row.port != nullptr ? &port : nullptr);
    // A sine of peak 0.9 lies far above the threshold of -30 dB, so a plugin that runs has to
    // change it. That is what lets "output equals input" tell bypassed from running.
    for (int i = 0; i < 4096; ++i)
        in[std::size_t(i)] =
            static_cast<float>(0.9 * std::sin(2.0 * std::numbers::pi * 330.0 * i / 44100.0));
    for (int activation = 0; activation < 2; ++activation)
    {
        SCOPED_TRACE(testing::Message() << "activation " << activation);
        descriptor->activate(instance);
        // The sine stays within 0.9, so 9.0 cannot be mistaken for output. Without the fill, a
        // second activation that wrote nothing would pass on the samples of the first.
        std::fill(out.begin(), out.end(), 9.0f);
        descriptor->run(instance, 4096);
        EXPECT_EQ(out == in, row.bypassed) << "the input passed through unchanged";
        // The rest of the chunk must come back byte for byte. The control ports hold rounded
        // floats such as 0.05f, so this also demands that they run as the project's doubles.
        HostTest::StateChunk expected = project;
        expected.bypass = row.bypassed ? 1 : 0;
        EXPECT_EQ(save(), expected.encode());
        descriptor->deactivate(instance);
    }
}

// In the first two rows flag and port agree, in the next two the unconnected port leaves the flag
// to decide, and in the last two they contradict each other and the port wins.
INSTANTIATE_TEST_SUITE_P(
    SavedAndDriven, Lv2ProjectLoadTest,
    ::testing::Values(ProjectLoad{"SavedBypassedPortOff", 1, &kPortOff, true},
                      ProjectLoad{"SavedRunningPortOn", 0, &kPortOn, false},
                      ProjectLoad{"SavedBypassedPortUnconnected", 1, nullptr, true},
                      ProjectLoad{"SavedRunningPortUnconnected", 0, nullptr, false},
                      ProjectLoad{"SavedBypassedPortOnRuns", 1, &kPortOn, false},
                      ProjectLoad{"SavedRunningPortOffBypasses", 0, &kPortOff, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The values presets.ttl gives each port, per preset, in file order.
std::vector<std::map<std::string, float>> presetFileValues()
{
    // A file that cannot be opened yields no lines and so no presets, which the caller's check for
    // two of them catches.
    std::ifstream file(std::string(ORVO_LV2_BUNDLE) + "/presets.ttl");
    std::vector<std::map<std::string, float>> presets;
    std::string line;
    std::string symbol;
    while (std::getline(file, line))
    {
        if (line.find("a pset:Preset") != std::string::npos)
            presets.emplace_back();
        // The pattern is 12 characters long, opening quote included, so the name runs from s + 12
        // to the next quote. It is kept across lines, because the value may follow on a later line
        // than its symbol; the symbol is looked for first in case both share one line.
        const auto s = line.find("lv2:symbol \"");
        if (s != std::string::npos)
            symbol = line.substr(s + 12, line.find('"', s + 12) - (s + 12));
        // The pattern is 11 characters long, and strtof reads the number behind it and stops at
        // the first character that does not belong to one. A value before the first preset is
        // skipped, since there is no map to put it in.
        const auto v = line.find("pset:value ");
        if (v != std::string::npos && !presets.empty())
            presets.back()[symbol] = std::strtof(line.c_str() + v + 11, nullptr);
    }
    return presets;
}

TEST_F(Lv2Binary, ThePresetFilesValuesThroughFloatPortsRunTheVst3Presets)
{
    const auto presets = presetFileValues();
    ASSERT_EQ(presets.size(), 2u);
    for (std::size_t k = 0; k < presets.size(); ++k)
    {
        SCOPED_TRACE(k);
        ASSERT_EQ(presets[k].size(), 10u);
        // A host loads a preset into the (float) control ports.
        controls = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        // The ports already hold preset 0 after SetUp. Running -1 everywhere in between makes sure
        // that the state compared below comes from the preset file's values.
        descriptor->run(instance, 16); // something else first
        // The lookup is by symbol, so the order of ports in the file does not matter; at() throws,
        // and so fails the test, when a symbol is missing.
        for (int i = 0; i < 10; ++i)
            controls[std::size_t(i)] = presets[k].at(kSymbols[i]);
        descriptor->run(instance, 16);

        Vst3Host::HostApplication host{"Orvo test host"};
        Vst3Host::PluginInstance vst(HostTest::sharedModule().factory(),
                                     HostTest::RawIds::asId(HostTest::RawIds::kPluginClass), &host);
        HostTest::BlockRunner runner(vst, Vst::kSample32, 64);
        runner.start(64);
        // The VST3 side picks its preset through a normalized parameter: 0.0 for preset 0 and 0.5
        // for preset 1.
        runner.change(HostTest::kPresetId, double(k) / 2.0);
        runner.run(16);
        Vst3Host::MemoryStream vstState;
        ASSERT_EQ(vst.controller()->getState(&vstState), Vst::kResultOk);
        EXPECT_EQ(save(), vstState.bytes())
            << "preset " << k << " runs the same doubles in both formats";
    }
}

TEST_F(Lv2Binary, ControlPortsRunTheirValuesAndRunAllocatesNothing)
{
    descriptor->activate(instance);
    descriptor->run(instance, 256);
    expectRunsAllocateNothing(200, [this](int b) {
        controls[3] = -40.0f + 0.2f * float(b);
        controls[0] = float(b % 100);
        controls[9] = float(b % 10) / 10.0f;
        enabled = b % 7 == 0 ? 0.0f : 1.0f;
    });
    // The last values are what the state holds; 0.9f runs as 0.9, its decimal.
    controls[9] = 0.9f;
    controls[3] = 100.0f; // above the range
    descriptor->run(instance, 16);
    const HostTest::StateChunk c = HostTest::StateChunk::decode(save());
    EXPECT_EQ(c.values[9], 0.9);
    EXPECT_EQ(c.values[3], 0.0);
    EXPECT_EQ(c.values[0], 99.0);
    // Bypassed, the output is the input bit for bit, in place too.
    enabled = 0.0f;
    descriptor->connect_port(instance, 1, in.data());
    descriptor->run(instance, 4096);
    EXPECT_EQ(in, std::vector<float>(4096, 0.25f));
    EXPECT_EQ(HostTest::StateChunk::decode(save()).bypass, 1);
}

// The gain_reduction output: once per run, the largest reduction of the run's blocks (dB of
// the gain computer's output, make-up excluded), computed here from the input and the output
// (all wet, no make-up: the output is the gain times the input); 0 when bypassed; a run of no
// samples leaves it.
TEST_F(Lv2Binary, TheGainReductionOutputIsTheLargestReductionOfTheRun)
{
    controls[3] = -30.0f; // threshold
    controls[4] = 4.0f;   // slope
    controls[1] = 1.0f;   // attack
    descriptor->activate(instance);
    const std::vector<float> signal = testSignal(4096 * 6);
    for (int r = 0; r < 6; ++r)
    {
        SCOPED_TRACE(r);
        // Odd runs are shorter, with 1500, 2500 and 3500 frames, so the meter is also checked when
        // a run is not a full buffer. Each run starts at its own 4096-sample stretch of the
        // signal, and the rest of a short stretch is left out.
        const std::uint32_t frames = r % 2 == 0 ? 4096 : 1000 + 500 * r;
        std::copy_n(signal.begin() + 4096 * r, frames, in.begin());
        descriptor->run(instance, frames);
        // With no make-up and a fully wet mix, output over input is the gain, and the smallest
        // gain is the largest reduction: 0.5 would give 6.02 dB. Samples below 0.001 are left out,
        // because the division would magnify their rounding. Starting at 1.0 makes "no reduction"
        // come out as 0 dB.
        double lowest = 1.0;
        for (std::uint32_t i = 0; i < frames; ++i)
            if (std::fabs(in[i]) > 1e-3f)
                lowest = std::min(lowest, double(out[i]) / double(in[i]));
        const double expected = lowest < 1.0 ? -20.0 * std::log10(lowest) : 0.0;
        // From the third run on the reduction has to exceed 3 dB; otherwise the meter could agree
        // with the computed value merely because both are near 0.
        if (r >= 2)
        {
            EXPECT_GT(expected, 3.0) << "the run is compressed";
        }
        // The run's gains in floats: within what rounding the output to floats leaves.
        EXPECT_NEAR(gainReduction, expected, 2e-3);
    }
    const float last = gainReduction;
    descriptor->run(instance, 0);
    EXPECT_EQ(gainReduction, last) << "no samples, no news";
    enabled = 0.0f;
    descriptor->run(instance, 256);
    EXPECT_EQ(gainReduction, 0.0f) << "bypassed";
}

// ---- offline renders through every format ---------------------------------------

// The automation of one offline render: Slope moves in every block of the first 60 (closer
// than the hand-over distance, so the direct curve runs), then holds while the table takes
// over, and Color changes once more at block 100. Values of one and two decimals: each
// format's way of carrying them (VST3 normalized, CLAP plain, LV2 float ports) runs the same
// doubles.
constexpr int kOfflineBlock = 512;
constexpr int kOfflineBlocks = 160;
// The slope climbs from 2.0 at block 0 to 5.9 at block 39, falls back to 2.0 at block 40, and
// climbs again to 3.9 at block 59. The min holds it there for the remaining blocks, so the curve
// gets both small steps and one large jump before it rests.
double offlineSlope(int block)
{
    return 2.0 + 0.1 * double(std::min(block, 59) % 40);
}
constexpr int kColorBlock = 100;
constexpr double kOfflineColor = 0.3;

// LV2 exports through Ardour set the freeWheeling port; an offline render with curve
// automation then follows the offline rule as the VST3 and CLAP renders do, and all three are
// the same floats.
TEST_F(Lv2Binary, AnAutomatedOfflineRenderIsTheSameInEveryFormat)
{
    const std::vector<float> input = testSignal(std::size_t(kOfflineBlock) * kOfflineBlocks);
    std::vector<float> lv2Out, vst3Out, clapOut;

    // This port is the LV2 counterpart of the offline mode given to the VST3 runner below. It is
    // set before activation and stays at 1 for the whole render.
    freeWheeling = 1.0f;
    descriptor->activate(instance);
    for (int b = 0; b < kOfflineBlocks; ++b)
    {
        // The values are written before the run and hold for its whole block. The other two
        // renders send their changes at the same block boundaries, which the comparison by bits
        // depends on.
        controls[4] = float(offlineSlope(b));
        if (b == kColorBlock)
            controls[6] = float(kOfflineColor);
        std::copy_n(input.begin() + std::ptrdiff_t(b) * kOfflineBlock, kOfflineBlock, in.begin());
        descriptor->run(instance, kOfflineBlock);
        lv2Out.insert(lv2Out.end(), out.begin(), out.begin() + kOfflineBlock);
    }

    Vst3Host::HostApplication host{"Orvo test host"};
    Vst3Host::PluginInstance vst(HostTest::sharedModule().factory(),
                                 HostTest::RawIds::asId(HostTest::RawIds::kPluginClass), &host);
    HostTest::BlockRunner runner(vst, Vst::kSample32, kOfflineBlock, Vst::kOffline);
    runner.start(kOfflineBlock);
    for (int b = 0; b < kOfflineBlocks; ++b)
    {
        // The VST3 parameter takes a normalized value, so the controller converts the plain slope
        // first. The ids 4 and 6 are the same numbers as the places of slope and color in
        // controls.
        runner.change(4, vst.controller()->plainParamToNormalized(4, offlineSlope(b)));
        if (b == kColorBlock)
            runner.change(6, vst.controller()->plainParamToNormalized(6, kOfflineColor));
        for (int i = 0; i < kOfflineBlock; ++i)
            runner.buffers.setInput(0, i, input[std::size_t(b) * kOfflineBlock + std::size_t(i)]);
        ASSERT_EQ(runner.run(kOfflineBlock), Vst::kResultOk);
        for (int i = 0; i < kOfflineBlock; ++i)
            vst3Out.push_back(float(runner.buffers.output(0, i)));
    }
    runner.stop();

#if defined(ORVO_CLAP_PATH)
    ClapTest::ClapModule clapModule(ORVO_CLAP_PATH);
    ClapTest::TestHost clapHost;
    ClapTest::ClapInstance clap(clapModule, clapHost, "example.orvo-audio.OrvoVedidizOredevodur");
    ASSERT_TRUE(clap.activate(44100.0, kOfflineBlock, false, true));
    std::vector<double> block(kOfflineBlock), rendered(kOfflineBlock);
    for (int b = 0; b < kOfflineBlocks; ++b)
    {
        // A new list per block carries just this block's changes: the slope each time, even while
        // it holds still, and the color once.
        ClapTest::InputEvents events;
        events.add(4, offlineSlope(b));
        if (b == kColorBlock)
            events.add(6, kOfflineColor);
        for (int i = 0; i < kOfflineBlock; ++i)
            block[std::size_t(i)] = input[std::size_t(b) * kOfflineBlock + std::size_t(i)];
        ASSERT_EQ(clap.process(block.data(), rendered.data(), kOfflineBlock, events),
                  CLAP_PROCESS_CONTINUE);
        for (double y : rendered)
            clapOut.push_back(float(y));
    }
#endif

    // Returns the index of the first sample whose bits differ, or the common length when there is
    // none. The lengths are asserted equal before each use, so a result equal to the size means
    // identical renders.
    auto firstDifference = [](const std::vector<float>& a, const std::vector<float>& b) {
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
                return i;
        return a.size() == b.size() ? a.size() : std::min(a.size(), b.size());
    };
    ASSERT_EQ(lv2Out.size(), vst3Out.size());
    EXPECT_EQ(firstDifference(lv2Out, vst3Out), lv2Out.size()) << "first sample LV2 differs";
#if defined(ORVO_CLAP_PATH)
    ASSERT_EQ(clapOut.size(), vst3Out.size());
    EXPECT_EQ(firstDifference(clapOut, vst3Out), clapOut.size()) << "first sample CLAP differs";
#endif
}

// ---- the stereo plugin of the bundle ------------------------------------------------

constexpr const char* kStereoUri = "https://orvo-audio.example/plugins/OrvoVedidizOredevodurStereo";
// Two audio inputs, two outputs, the ten controls, enabled, freewheeling and the
// gain_reduction output.
constexpr std::uint32_t kStereoNumPorts = 17;
// The second audio input and output push the later ports up by two compared with the mono plugin:
// controls at 4 to 13, then these three.
constexpr std::uint32_t kStereoEnabledPort = 14;
constexpr std::uint32_t kStereoFreeWheelingPort = 15;
constexpr std::uint32_t kStereoGainReductionPort = 16;

class Lv2StereoApplyTest : public Lv2ApplyTest
{
};

// A stereo file through the stereo URI: the stereo VST3 module's 32-bit render, both channels.
TEST_P(Lv2StereoApplyTest, RendersTheStereoVst3RenderBitForBit)
{
    const Setting& setting = GetParam();
    const std::vector<std::vector<double>> signal = HostTest::formatStereoTestSignal(20000);
    const std::vector<std::vector<float>> input = {
        std::vector<float>(signal[0].begin(), signal[0].end()),
        std::vector<float>(signal[1].begin(), signal[1].end())};
    const std::string dir = lv2Path();
    const std::string in = dir + "/stereo-in-" + setting.name + ".wav";
    const std::string out = dir + "/stereo-out-" + setting.name + ".wav";
    ASSERT_TRUE(writeWav(in, input));
    const std::string log = run(lv2ApplyCommand(in, out, setting, kStereoUri));
    const std::vector<std::vector<float>> actual = readWav(out, 2);
    ASSERT_EQ(actual.size(), 2u) << log;

    const std::vector<std::vector<double>> vst3 = HostTest::vst3StereoRender(
        setting, {std::vector<double>(input[0].begin(), input[0].end()),
                  std::vector<double>(input[1].begin(), input[1].end())},
        Vst::kSample32, {512});
    for (std::size_t c = 0; c < 2; ++c)
    {
        ASSERT_EQ(actual[c].size(), vst3[c].size());
        const std::vector<float> expected(vst3[c].begin(), vst3[c].end());
        EXPECT_EQ(std::memcmp(actual[c].data(), expected.data(), expected.size() * sizeof(float)),
                  0)
            << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, Lv2StereoApplyTest,
                         ::testing::ValuesIn(HostTest::kRenderSettings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lv2InfoTest, ListsTheStereoPluginWithItsStereoGroupsAndPresets)
{
    const std::string info = lv2Info(kStereoUri);
    EXPECT_NE(info.find("Name:              OrvoVedidizOredevodur Stereo"), std::string::npos)
        << info;
    EXPECT_NE(info.find("Serial Compression"), std::string::npos);
    EXPECT_NE(info.find("Parallel Compression"), std::string::npos);
    EXPECT_NE(info.find(std::string(kStereoUri) + "#ui"), std::string::npos);
    for (const char* symbol : kSymbols)
        EXPECT_NE(info.find(std::string("Symbol:      ") + symbol + "\n"), std::string::npos)
            << symbol;
    // Each audio port in its stereo group, as the left or the right channel.
    for (const char* port : {"in_1", "in_2", "out_1", "out_2"})
    {
        const std::size_t at = info.find(std::string("Symbol:      ") + port + "\n");
        ASSERT_NE(at, std::string::npos) << port;
        const std::string block = info.substr(at, info.find("\n\n", at) - at);
        const bool input = port[0] == 'i';
        EXPECT_NE(block.find(std::string("Group:       ") + kStereoUri + (input ? "#in" : "#out")),
                  std::string::npos)
            << block;
        EXPECT_NE(block.find(std::string("Designation: http://lv2plug.in/ns/ext/port-groups#") +
                             (port[std::strlen(port) - 1] == '1' ? "left" : "right")),
                  std::string::npos)
            << block;
    }
    // The groups themselves: stereo, one each way, the output's source the input.
    std::ifstream file(std::string(ORVO_LV2_BUNDLE) + "/OrvoVedidizOredevodurStereo.ttl");
    const std::string ttl((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(ttl.find(std::string("<") + kStereoUri +
                       "#in>\n    a pg:StereoGroup , pg:InputGroup"),
              std::string::npos);
    EXPECT_NE(ttl.find(std::string("<") + kStereoUri +
                       "#out>\n    a pg:StereoGroup , pg:OutputGroup"),
              std::string::npos);
    EXPECT_NE(ttl.find(std::string("pg:source <") + kStereoUri + "#in>"), std::string::npos);
}

// The stereo binary entered through lv2_descriptor(1) alone: the left input at 0.25, the right
// at -0.5, 4096 frames each.
class Lv2StereoBinary : public Lv2BinaryPlugin
{
protected:
    Lv2StereoBinary()
        : Lv2BinaryPlugin({1, kStereoUri, 4, kStereoEnabledPort, kStereoFreeWheelingPort,
                           kStereoGainReductionPort, kStereoNumPorts})
    {
    }
    void connectAudio() override
    {
        for (std::size_t c = 0; c < 2; ++c)
        {
            in[c].assign(4096, c == 0 ? 0.25f : -0.5f);
            out[c].assign(4096, 0.0f);
            descriptor->connect_port(instance, std::uint32_t(c), in[c].data());
            descriptor->connect_port(instance, std::uint32_t(2 + c), out[c].data());
        }
    }

    std::vector<float> in[2], out[2];
};

TEST_F(Lv2StereoBinary, KeepsTheMonoPluginsEightyFourBytesUnderTheSameProperty)
{
    descriptor->activate(instance);
    descriptor->run(instance, 64);
    Vst3Host::HostApplication host{"Orvo test host"};
    Vst3Host::PluginInstance vst(HostTest::sharedModule().factory(),
                                 HostTest::RawIds::asId(HostTest::RawIds::kPluginClass), &host);
    Vst3Host::MemoryStream vstState;
    ASSERT_EQ(vst.controller()->getState(&vstState), Vst::kResultOk);
    EXPECT_EQ(save(), vstState.bytes());
}

TEST_F(Lv2StereoBinary, RunsBothChannelsAndAllocatesNothing)
{
    descriptor->activate(instance);
    descriptor->run(instance, 256);
    expectRunsAllocateNothing(100, [this](int b) {
        controls[3] = -40.0f + 0.2f * float(b);
        controls[4] = 2.0f + float(b % 5);
        enabled = b % 7 == 0 ? 0.0f : 1.0f;
    });
    // One gain for both: the right channel's output over its input is the left's.
    controls[3] = -30.0f;
    descriptor->run(instance, 4096);
    for (std::size_t i = 0; i < 4096; i += 97)
        EXPECT_NEAR(out[1][i] / in[1][i], out[0][i] / in[0][i], 1e-6) << i;
    EXPECT_LT(out[0][4095], 0.25f) << "compressed";
    // Bypassed, both outputs are their inputs bit for bit.
    enabled = 0.0f;
    descriptor->run(instance, 4096);
    EXPECT_EQ(out[0], in[0]);
    EXPECT_EQ(out[1], in[1]);
}

// The stereo plugin's gain_reduction output, as the mono plugin's: once per run, the largest
// reduction of the one gain both channels get (from output over input, all wet, no make-up),
// 0 when bypassed; lv2info lists it as the last port.
TEST_F(Lv2StereoBinary, TheGainReductionOutputIsTheLargestReductionOfTheLinkedGain)
{
    controls[3] = -30.0f;
    controls[4] = 4.0f;
    controls[1] = 1.0f;
    descriptor->activate(instance);
    const std::vector<float> signal = testSignal(4096 * 4);
    for (int r = 0; r < 4; ++r)
    {
        SCOPED_TRACE(r);
        // The right channel is the left at a quarter: the left's power drives the gain.
        for (std::size_t i = 0; i < 4096; ++i)
        {
            in[0][i] = signal[4096 * std::size_t(r) + i];
            in[1][i] = 0.25f * in[0][i];
        }
        descriptor->run(instance, 4096);
        double lowest = 1.0;
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < 4096; ++i)
                if (std::fabs(in[c][i]) > 1e-3f)
                    lowest = std::min(lowest, double(out[c][i]) / double(in[c][i]));
        const double expected = lowest < 1.0 ? -20.0 * std::log10(lowest) : 0.0;
        if (r >= 1)
        {
            EXPECT_GT(expected, 3.0) << "the run is compressed";
        }
        EXPECT_NEAR(gainReduction, expected, 2e-3);
    }
    enabled = 0.0f;
    descriptor->run(instance, 256);
    EXPECT_EQ(gainReduction, 0.0f) << "bypassed";

    if (!haveProgram("lv2info"))
        return;
    const std::string info = lv2Info(kStereoUri);
    const std::size_t meter = info.find("Port 16:");
    ASSERT_NE(meter, std::string::npos) << info;
    const std::string port = info.substr(meter, info.find("\n\n", meter) - meter);
    EXPECT_NE(port.find("lv2core#OutputPort"), std::string::npos) << port;
    EXPECT_NE(port.find("Symbol:      gain_reduction\n"), std::string::npos) << port;
    EXPECT_EQ(info.find("Port 17:"), std::string::npos);
}

} // namespace
} // namespace Orvo::Lv2Test
