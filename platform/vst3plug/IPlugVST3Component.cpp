// The component role: identity, reference count, lifecycle, buses, and the
// connection point between component and controller (one object here).
#include "platform/vst3plug/IPlugVST3.h"

#include <cstring>
#include <exception>
#include <memory>
#include <thread>

#include "platform/vst3/IComponentHandler.h"
#include "platform/vst3plug/IPlugVST3Internal.h"
#include "platform/vst3plug/IPlugVST3RefreshTimer.h"
#include "platform/vst3plug/Utf16Text.h"
#if defined(_WIN32)
#include "platform/win32/Win32MessageTimer.h"
#endif

namespace Orvo
{

using namespace Vst;
using namespace vst3detail;

// ===== semantic layer ==========================================================

IPlugVST3::IPlugVST3(const IPlugInstanceInfo& info, const IPlugConfig& config)
    : PluginSession(info, config)
{
    host32_.inputs.resize(static_cast<size_t>(numInputChannels()));
    host32_.outputs.resize(static_cast<size_t>(numOutputChannels()));
    host64_.inputs.resize(static_cast<size_t>(numInputChannels()));
    host64_.outputs.resize(static_cast<size_t>(numOutputChannels()));
    setEditSink(this);
}

IPlugVST3::~IPlugVST3()
{
    // A host that never called terminate still gets its objects back. The timers were
    // stopped by the last release (before the plugin's own destructors ran), but for an
    // object deleted without it.
    stopTimers();
    if (componentHandler_ != nullptr)
        componentHandler_->release();
    if (hostContext_ != nullptr)
        hostContext_->release();
}

Tuid IPlugVST3::classIdFor(const IPlugConfig& config)
{
    return makeTuid(kClassIdWord1, kClassIdWord2, static_cast<uint32_t>(config.manufacturerCode),
                    static_cast<uint32_t>(config.pluginCode));
}

SpeakerArrangement IPlugVST3::arrangementForChannels(int channelCount)
{
    switch (channelCount)
    {
    case 1:
        return SpeakerArr::kMono;
    case 2:
        return SpeakerArr::kStereo;
    case 3:
        return 0x103;
    case 4:
        return 0xF00000;
    case 5:
        return 0x37;
    case 6:
        return 0x3F;
    default:
        return SpeakerArr::kEmpty;
    }
}

void IPlugVST3::createBuses()
{
    auto addBus = [](std::deque<AudioBus>& list, const char* name, int channels, BusType type,
                     uint32 flags) {
        AudioBus& bus = list.emplace_back();
        bus.name = name;
        bus.arrangement = arrangementForChannels(channels);
        bus.busType = type;
        bus.flags = flags;
    };
    const int sidechainChannels = config().sidechainChannels;
    const int mainInputs = numInputChannels() - sidechainChannels;
    if (mainInputs >= 1 && mainInputs <= 6)
        addBus(inputBuses_, "Main Input", mainInputs, kMain, BusInfo::kDefaultActive);
    if (sidechainChannels > 0)
        addBus(inputBuses_, "Sidechain Input", sidechainChannels, kAux, 0);
    if (numOutputChannels() > 0)
        addBus(outputBuses_, "Output", numOutputChannels(), kMain, BusInfo::kDefaultActive);
    // The blocks carry every channel of these buses until the host chooses another layout.
    setActiveChannels(numInputChannels(), numOutputChannels());
}

std::deque<IPlugVST3::AudioBus>* IPlugVST3::busList(MediaType type, BusDirection dir)
{
    if (type != kAudio)
        return nullptr;
    if (dir == kInput)
        return &inputBuses_;
    if (dir == kOutput)
        return &outputBuses_;
    return nullptr;
}

// ===== host entry points: validate, forward, answer a result code ==============

tresult IPlugVST3::queryInterface(const char* iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr)
        return kInvalidArgument;

    // FUnknown and IPluginBase exist twice in this object (under the component
    // and the controller): always answer them through the component.
    IComponent* component = static_cast<ComponentStateForwarder*>(this);
    void* found = nullptr;
    if (sameTuid(iid, FUnknown::iid))
        found = static_cast<FUnknown*>(component);
    else if (sameTuid(iid, IPluginBase::iid))
        found = static_cast<IPluginBase*>(component);
    else if (sameTuid(iid, IComponent::iid))
        found = component;
    else if (sameTuid(iid, IAudioProcessor::iid))
        found = static_cast<IAudioProcessor*>(this);
    else if (sameTuid(iid, IEditController::iid))
        found = static_cast<IEditController*>(static_cast<ControllerStateForwarder*>(this));
    else if (sameTuid(iid, IEditController2::iid))
        found = static_cast<IEditController2*>(this);
    else if (sameTuid(iid, IUnitInfo::iid))
        found = static_cast<IUnitInfo*>(this);
    else if (sameTuid(iid, IConnectionPoint::iid))
        found = static_cast<IConnectionPoint*>(this);
    else if (sameTuid(iid, IProcessContextRequirements::iid))
        found = static_cast<IProcessContextRequirements*>(this);
    if (found == nullptr)
        return kNoInterface;
    addRef();
    *obj = found;
    return kResultOk;
}

uint32 IPlugVST3::addRef()
{
    return refCount_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 IPlugVST3::release()
{
    const uint32 remaining = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0)
    {
        // Before any destructor: the plugin's own run before this class's, and a tick
        // that came meanwhile (a host that releases without terminate) would reach a
        // plugin half torn down.
        stopTimers();
        delete this;
    }
    return remaining;
}

void IPlugVST3::stopTimers()
{
#if defined(_WIN32)
    messageTimer_.reset();
#endif
    stopRefreshTimer(refreshRunLoop_);
}

tresult IPlugVST3::initialize(FUnknown* context)
{
    return guarded([&] {
        tresult result = kResultFalse;
        if (!initialized_.load(std::memory_order_acquire))
        {
            try
            {
                createBuses();
                createHostParameters();
            }
            catch (...)
            {
                inputBuses_.clear();
                outputBuses_.clear();
                hostParams_.clear();
                throw;
            }
            initThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
            hostContext_ = context;
            if (hostContext_ != nullptr)
            {
                hostContext_->addRef();
                // A host that offers its run loop on the context: the host is
                // told of value changes from its timer, editor open or not.
                void* loop = nullptr;
                if (hostContext_->queryInterface(Linux::IRunLoop::iid, &loop) == kResultOk &&
                    loop != nullptr)
                {
                    startRefreshTimer(static_cast<Linux::IRunLoop*>(loop));
                    static_cast<Linux::IRunLoop*>(loop)->release();
                }
            }
#if defined(_WIN32)
            // Windows hosts offer no run loop: the news goes from a timer of
            // our own on this thread, whose messages the host dispatches.
            // Without it the host is told only when inactive.
            try
            {
                auto deliver = [](void* plug)
                { static_cast<IPlugVST3*>(plug)->deliverPendingValuesChanged(); };
                messageTimer_ = std::make_unique<Win32MessageTimer>(
                    IPlugVST3RefreshTimer::kIntervalMs, deliver, this);
            }
            catch (const std::exception&)
            {
            }
#endif
            initialized_.store(true, std::memory_order_release);
            result = kResultOk;
        }
        // Also on a refused second call: every initialize ends on preset 0.
        applyStartValues();
        controllerShowsWhatRuns();
        return result;
    });
}

tresult IPlugVST3::terminate()
{
    initialized_.store(false, std::memory_order_release);
    stopTimers();
    inputBuses_.clear();
    outputBuses_.clear();
    hostParams_.clear();
    if (componentHandler_ != nullptr)
    {
        componentHandler_->release();
        componentHandler_ = nullptr;
    }
    if (hostContext_ != nullptr)
    {
        hostContext_->release();
        hostContext_ = nullptr;
    }
    return kResultOk;
}

tresult IPlugVST3::getControllerClassId(char* classId)
{
    (void)classId;
    return kNotImplemented; // no separate controller: the host uses this object
}

tresult IPlugVST3::setIoMode(IoMode mode)
{
    (void)mode;
    return kNotImplemented;
}

int32 IPlugVST3::getBusCount(MediaType type, BusDirection dir)
{
    const std::deque<AudioBus>* list = busList(type, dir);
    return list == nullptr ? 0 : static_cast<int32>(list->size());
}

tresult IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus)
{
    const std::deque<AudioBus>* list = busList(type, dir);
    if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->size())
        return kInvalidArgument;
    const AudioBus& ours = (*list)[static_cast<size_t>(index)];
    std::memset(&bus, 0, sizeof bus);
    bus.mediaType = type;
    bus.direction = dir;
    bus.channelCount = SpeakerArr::getChannelCount(ours.arrangement);
    copyToUtf16(ours.name.c_str(), bus.name, kString128Size);
    bus.busType = ours.busType;
    bus.flags = ours.flags;
    return kResultOk;
}

tresult IPlugVST3::getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo)
{
    (void)inInfo, (void)outInfo;
    return kNotImplemented;
}

tresult IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
    std::deque<AudioBus>* list = busList(type, dir);
    if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->size())
        return kInvalidArgument;
    (*list)[static_cast<size_t>(index)].active.store(state != 0, std::memory_order_relaxed);
    return kResultOk;
}

tresult IPlugVST3::setActive(TBool state)
{
    return guarded([&] {
        processingActive_.store(state != 0, std::memory_order_release);
        if (state == 0)
            processingStopped();
        onActivate(state != 0);
        if (state != 0)
            settleOnActivation();
        return kResultOk;
    });
}

tresult IPlugVST3::connect(IConnectionPoint* other)
{
    // Processor and controller are this one object: there is nothing to
    // exchange, and no reference is kept (it would keep us alive in a cycle).
    return other == nullptr ? kInvalidArgument : kResultOk;
}

tresult IPlugVST3::disconnect(IConnectionPoint* other)
{
    return other == nullptr ? kInvalidArgument : kResultOk;
}

tresult IPlugVST3::notify(IMessage* message)
{
    return message == nullptr ? kInvalidArgument : kResultFalse;
}

// ===== end of host entry points ================================================

} // namespace Orvo
