// What one instance of the LV2 UI costs: the heap in use (glibc's mallinfo2, mapped blocks
// included), the resident memory and the threads of the process, read around instantiate,
// as means per instance. The first instance also pays for what the binary sets up once
// (fonts, caches, any thread pool it starts); later ones show what each editor window holds. The UI binary is the built one, or the one named
// by ORVO_LV2_UI_BINARY (to compare two builds with one program):
//
//   xvfb-run -a build/bench/lv2/orvo_bench_lv2_ui
//   ORVO_LV2_UI_BINARY=other/OrvoVedidizOredevodur_ui.so xvfb-run -a build/bench/lv2/orvo_bench_lv2_ui

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <lv2/ui/ui.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace
{

const char* const kPluginUri = "https://orvo-audio.example/plugins/OrvoVedidizOredevodur";

struct Footprint
{
    double heapBytes = 0;
    double rssKiB = 0;
    double threads = 0;
};

// A field of /proc/self/status, in its own unit (kB for memory).
double statusField(const char* name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(name);
    while (std::getline(status, line))
        if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
            return std::strtod(line.c_str() + length + 1, nullptr);
    return 0;
}

Footprint now()
{
    // Blocks of the heap and those glibc maps on their own (the large ones).
    const struct mallinfo2 info = mallinfo2();
    return {double(info.uordblks + info.hblkhd), statusField("VmRSS"), statusField("Threads")};
}

void writePort(LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}

class UiBinary
{
public:
    UiBinary()
    {
        const char* path = std::getenv("ORVO_LV2_UI_BINARY");
        handle_ = dlopen(path != nullptr ? path : ORVO_LV2_UI_BINARY, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr)
            return;
        auto entry =
            reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(handle_, "lv2ui_descriptor"));
        descriptor_ = entry != nullptr ? entry(0) : nullptr;
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr)
            return;
        parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1100, 200, 0,
                                      0, 0);
        XSync(display_, False); // the UI's own connection must find the window

    }
    ~UiBinary()
    {
        if (display_ != nullptr)
            XCloseDisplay(display_);
    }
    bool ready() const { return descriptor_ != nullptr && parent_ != 0; }

    LV2UI_Handle instantiate()
    {
        LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(parent_)};
        const LV2_Feature* features[] = {&parent, nullptr};
        LV2UI_Widget widget = nullptr;
        return descriptor_->instantiate(descriptor_, kPluginUri, ORVO_LV2_BUNDLE, &writePort,
                                        nullptr, &widget, features);
    }
    void cleanup(LV2UI_Handle ui) { descriptor_->cleanup(ui); }

private:
    void* handle_ = nullptr;
    const LV2UI_Descriptor* descriptor_ = nullptr;
    Display* display_ = nullptr;
    Window parent_ = 0;
};

// Added up over the iterations; the report gives the mean per instance.
void report(benchmark::State& state, const Footprint& before, const Footprint& after)
{
    const auto add = [&](const char* name, double value) {
        benchmark::Counter& counter = state.counters[name];
        counter.flags = benchmark::Counter::kAvgIterations;
        counter.value += value;
    };
    add("heapMiB", (after.heapBytes - before.heapBytes) / (1024.0 * 1024.0));
    add("rssMiB", (after.rssKiB - before.rssKiB) / 1024.0);
    add("threads", after.threads - before.threads);
}

// The binary opened and its first instance made, against the process before dlopen.
void FirstInstance(benchmark::State& state)
{
    for (auto _ : state)
    {
        const Footprint before = now();
        UiBinary binary;
        if (!binary.ready())
        {
            state.SkipWithError("no UI binary or no X display (run under xvfb-run)");
            return;
        }
        LV2UI_Handle ui = binary.instantiate();
        const Footprint after = now();
        if (ui == nullptr)
        {
            state.SkipWithError("instantiate failed");
            return;
        }
        report(state, before, after);
        binary.cleanup(ui);
    }
}

// A later instance: what each editor window holds while it is open.
void LaterInstance(benchmark::State& state)
{
    UiBinary binary;
    if (!binary.ready())
    {
        state.SkipWithError("no UI binary or no X display (run under xvfb-run)");
        return;
    }
    binary.cleanup(binary.instantiate());
    for (auto _ : state)
    {
        const Footprint before = now();
        LV2UI_Handle ui = binary.instantiate();
        const Footprint after = now();
        if (ui == nullptr)
        {
            state.SkipWithError("instantiate failed");
            return;
        }
        report(state, before, after);
        binary.cleanup(ui);
    }
}

} // namespace

BENCHMARK(FirstInstance)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LaterInstance)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
