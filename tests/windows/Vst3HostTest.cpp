// The VST3 side of the Windows test host: loads the module as a VST3 host
// does (factory, component, controller, connection), then checks identity,
// parameters, audio through the gains and a state round trip.

#include "HostTest.h"

#include <windows.h>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>

namespace zelt::winhost
{
namespace
{
using namespace Steinberg;

// Interface IDs are compared byte by byte over the full TUID.
bool sameIid (const TUID a, const TUID b) { return std::memcmp (a, b, sizeof (TUID)) == 0; }

std::string toString (const Vst::TChar* text)
{
    std::string s;
    // Non-ASCII characters become '?', so the plug-in's UTF-16 titles can be compared with the
    // plain ASCII expected names.
    for (; *text != 0; ++text)
        s += *text < 128 ? (char)*text : '?';
    return s;
}

/** Owns one reference to an interface. */
template <class T>
class Ref
{
public:
    Ref() = default;
    // Takes over the reference that the pointer already carries and does not add one, which suits
    // the results of getPluginFactory and createView.
    explicit Ref (T* object) : ptr (object) {}
    // Copying is deleted, so each reference is released exactly once.
    Ref (const Ref&) = delete;
    Ref& operator= (const Ref&) = delete;
    Ref (Ref&& other) noexcept : ptr (other.ptr) { other.ptr = nullptr; }
    Ref& operator= (Ref&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            ptr = other.ptr;
            other.ptr = nullptr;
        }
        return *this;
    }
    ~Ref() { reset(); }

    void reset()
    {
        if (ptr != nullptr)
            ptr->release();
        ptr = nullptr;
    }

    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    explicit operator bool() const { return ptr != nullptr; }
    // Releases the current interface and hands out the slot for calls such as createInstance and
    // queryInterface, which write a pointer that already carries a reference.
    void** out()
    {
        reset();
        return reinterpret_cast<void**> (&ptr);
    }

private:
    T* ptr = nullptr;
};

template <class T>
Ref<T> query (FUnknown* object, const TUID iid)
{
    Ref<T> result;
    // The reset also clears anything the plug-in wrote into the slot on failure, so a null object
    // or a refused interface always gives an empty Ref.
    if (object == nullptr || object->queryInterface (iid, result.out()) != kResultOk)
        result.reset();
    return result;
}

//==============================================================================
// The host's own objects. They live on the stack of the test, so reference
// counting only has to be well-formed, not to free anything.
#define ZELT_WINHOST_REFCOUNT                                                                                          \
    uint32 PLUGIN_API addRef() override { return ++refCount; }                                                         \
    uint32 PLUGIN_API release() override { return --refCount; }                                                        \
    std::atomic<uint32> refCount{ 1 };

class HostApplication : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        // Only FUnknown and IHostApplication are answered. A plug-in asking for any other host
        // interface gets kNoInterface.
        if (sameIid (iid, FUnknown_iid) || sameIid (iid, Vst::IHostApplication_iid))
        {
            // Each pointer handed out counts as one reference, as the FUnknown contract requires.
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    ZELT_WINHOST_REFCOUNT

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* text = "Zelt Windows test host";
        int i = 0;
        // Widens the ASCII text to UTF-16; the 22 characters and the terminator fit in a
        // String128.
        for (; text[i] != 0; ++i)
            name[i] = (Vst::TChar)text[i];
        name[i] = 0;
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        // The host creates no objects for the plug-in; every request gets kResultFalse and a null
        // pointer.
        return kResultFalse;
    }
};

// A growable in-memory byte buffer with a cursor, through which component state is written and
// read back. Callers rewind position by hand before a read.
class MemoryStream : public IBStream
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameIid (iid, FUnknown_iid) || sameIid (iid, IBStream_iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    ZELT_WINHOST_REFCOUNT

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // The byte count is the smaller of the request and what is left after position. For
        // example, 10 bytes with position 8 and a request of 4 gives 2. It turns negative when
        // position is past the end; the lines below clamp that to 0.
        const auto n = (int32)std::min<int64> (numBytes, (int64)data.size() - position);
        if (n > 0)
            std::memcpy (buffer, data.data() + position, (size_t)n);
        position += std::max<int32> (n, 0);
        if (numBytesRead != nullptr)
            *numBytesRead = std::max<int32> (n, 0);
        // Reading at the end still succeeds; the reader sees the end only because numBytesRead is
        // 0.
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        // A write past the end grows the buffer; a gap left by an earlier seek past the end is
        // filled with zeros by resize.
        if ((size_t)position + (size_t)numBytes > data.size())
            data.resize ((size_t)position + (size_t)numBytes);
        std::memcpy (data.data() + position, buffer, (size_t)numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // Any mode other than set or current counts as seeking from the end.
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64)data.size();
        const int64 target = base + pos;
        // Only a target before the start is refused; seeking past the end is allowed and a later
        // write fills the gap.
        if (target < 0)
            return kInvalidArgument;
        position = target;
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return kResultOk;
    }

    // Public, so the tests can check that a state was written and can rewind between readers.
    std::vector<char> data;
    int64 position = 0;
};

/** One point per parameter at the start of the block: what a host sends for a
    value set between blocks. */
class ParameterChanges : public Vst::IParameterChanges
{
public:
    class Queue : public Vst::IParamValueQueue
    {
    public:
        // One queue holds one parameter and one value. A unique_ptr in the enclosing object owns
        // it, so its reference count never frees it.
        Queue (Vst::ParamID i, double v) : id (i), value (v) {}

        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            if (sameIid (iid, FUnknown_iid) || sameIid (iid, Vst::IParamValueQueue_iid))
            {
                addRef();
                *obj = this;
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
        ZELT_WINHOST_REFCOUNT

        Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return 1; }
        tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& v) override
        {
            // Only point 0 exists, and it sits at sample offset 0, so the value applies from the
            // first sample of the block.
            if (index != 0)
                return kInvalidArgument;
            sampleOffset = 0;
            v = value;
            return kResultOk;
        }
        // The changes are input only; the plug-in cannot add points here or queues below.
        tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

        Vst::ParamID id;
        double value;
    };

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameIid (iid, FUnknown_iid) || sameIid (iid, Vst::IParameterChanges_iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    ZELT_WINHOST_REFCOUNT

    int32 PLUGIN_API getParameterCount() override { return (int32)queues.size(); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        // An index out of range gives null instead of reading past the vector.
        return index >= 0 && index < (int32)queues.size() ? queues[(size_t)index].get() : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

    // Each call appends a queue; setting the same ID twice gives two queues for it.
    void set (Vst::ParamID id, double value) { queues.push_back (std::make_unique<Queue> (id, value)); }

    std::vector<std::unique_ptr<Queue>> queues;
};

#undef ZELT_WINHOST_REFCOUNT

//==============================================================================
/** One plug-in instance as a host holds it: component, processor, controller. */
struct Instance
{
    Ref<Vst::IComponent> component;
    Ref<Vst::IAudioProcessor> processor;
    Ref<Vst::IEditController> controller;
    Ref<Vst::IConnectionPoint> componentPoint, controllerPoint;
    // The parameter IDs in the controller's order; the host's parameter index i maps to ids[i].
    std::vector<Vst::ParamID> ids;
    // True only after setActive succeeded, so stop() undoes only what start() did.
    bool active = false;

    // Builds the instance in the order a host does: component, initialise, processor, controller
    // class, controller, initialise, connect both ways, then pass the state to the controller. Any
    // failure returns false. Members already set stay in place, and close() releases them.
    bool create (IPluginFactory& factory, const TUID componentClass, HostApplication& host)
    {
        if (factory.createInstance (componentClass, Vst::IComponent_iid, component.out()) != kResultOk || !component)
            return check (false, "VST3: the factory creates the audio module");

        if (!check (component->initialize (&host) == kResultOk, "VST3: the component initialises"))
            return false;

        processor = query<Vst::IAudioProcessor> (component.get(), Vst::IAudioProcessor_iid);
        if (!check ((bool)processor, "VST3: the component is an audio processor"))
            return false;

        TUID controllerClass{};
        if (!check (component->getControllerClassId (controllerClass) == kResultOk,
                    "VST3: the component names its controller class"))
            return false;

        if (factory.createInstance (controllerClass, Vst::IEditController_iid, controller.out()) != kResultOk ||
            !controller)
            return check (false, "VST3: the factory creates the controller");

        if (!check (controller->initialize (&host) == kResultOk, "VST3: the controller initialises"))
            return false;

        componentPoint = query<Vst::IConnectionPoint> (component.get(), Vst::IConnectionPoint_iid);
        controllerPoint = query<Vst::IConnectionPoint> (controller.get(), Vst::IConnectionPoint_iid);
        if (!check (componentPoint && controllerPoint, "VST3: component and controller are connection points"))
            return false;

        // Each side gets the other's point, so messages can flow both ways.
        componentPoint->connect (controllerPoint.get());
        controllerPoint->connect (componentPoint.get());

        // As hosts do after creating an instance: the controller learns the
        // component's current values from its state.
        MemoryStream state;
        if (!check (component->getState (&state) == kResultOk, "VST3: a new component gives its state"))
            return false;
        // getState left position at the end, so it is rewound before the controller reads the
        // state.
        state.position = 0;
        controller->setComponentState (&state);

        // The IDs are collected after the controller has the state, in its own index order.
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info{};
            controller->getParameterInfo (i, info);
            ids.push_back (info.id);
        }
        return true;
    }

    bool start (int numInputs, double sampleRate, int maxBlock)
    {
        // Bus arrangements are set while the component is inactive, so any running state is
        // stopped first; this lets start switch between mono and stereo.
        stop();
        Vst::SpeakerArrangement in = numInputs == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
        Vst::SpeakerArrangement out = Vst::SpeakerArr::kStereo;
        // setBusArrangements has to answer kResultTrue; kResultFalse means the layout was refused.
        const bool layoutOk = processor->setBusArrangements (&in, 1, &out, 1) == kResultTrue &&
                              component->activateBus (Vst::kAudio, Vst::kInput, 0, true) == kResultOk &&
                              component->activateBus (Vst::kAudio, Vst::kOutput, 0, true) == kResultOk;

        // Realtime processing of 32-bit samples, with blocks up to maxBlock at the given rate.
        Vst::ProcessSetup setup{ Vst::kRealtime, Vst::kSample32, maxBlock, sampleRate };
        const bool setupOk = processor->setupProcessing (setup) == kResultOk;
        active = component->setActive (true) == kResultOk;
        // The result of setProcessing is not checked; only layout, setup and activation decide the
        // result.
        processor->setProcessing (true);
        return layoutOk && setupOk && active;
    }

    void stop()
    {
        if (active)
        {
            processor->setProcessing (false);
            component->setActive (false);
            active = false;
        }
    }

    /** Processes one block; the output has two channels. */
    bool process (std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& outputs, int numSamples,
                  ParameterChanges* changes = nullptr)
    {
        std::vector<float*> in, out;
        for (auto& c : inputs)
            in.push_back (c.data());
        for (auto& c : outputs)
        {
            // Every output is resized and zeroed for each block, so samples from a longer earlier
            // block do not remain.
            c.assign ((size_t)numSamples, 0.0f);
            out.push_back (c.data());
        }

        Vst::AudioBusBuffers inBus{}, outBus{};
        inBus.numChannels = (int32)in.size();
        // in and out stay alive until process returns, so the channel pointers stored in the buses
        // stay valid during the call.
        inBus.channelBuffers32 = in.data();
        outBus.numChannels = (int32)out.size();
        outBus.channelBuffers32 = out.data();

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        // One input bus and one output bus, matching the arrangement set in start.
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        // May be null; run passes changes only with the first block.
        data.inputParameterChanges = changes;
        return processor->process (data) == kResultOk;
    }

    // Tears down in the reverse order of create: stop, disconnect both ways, drop the points,
    // terminate the controller and then the component, then release. A second call finds
    // everything empty and does nothing further.
    void close()
    {
        stop();
        if (componentPoint && controllerPoint)
        {
            componentPoint->disconnect (controllerPoint.get());
            controllerPoint->disconnect (componentPoint.get());
        }
        componentPoint.reset();
        controllerPoint.reset();
        if (controller)
            controller->terminate();
        if (component)
            component->terminate();
        controller.reset();
        processor.reset();
        component.reset();
    }

    // Every early return in a test therefore still closes the instance.
    ~Instance() { close(); }
};

struct Signal
{
    std::vector<std::vector<float>> in, out;
    // Counts the blocks whose process call did not return kResultOk.
    int failedBlocks = 0;
};

/** Feeds `blocks` blocks of a sine to every input (a different frequency on
    each) and returns the output of the last block next to its input. */
Signal run (Instance& instance, int numInputs, int blockSize, int blocks, ParameterChanges* firstChanges = nullptr)
{
    Signal s;
    // Always two outputs, even for a mono input, because the output bus is stereo.
    s.out.resize (2);
    for (int b = 0; b < blocks; ++b)
    {
        s.in.clear();
        for (int c = 0; c < numInputs; ++c)
            s.in.push_back (makeSine (blockSize, 440.0 * (c + 1), 48000.0, 0.5f, b * blockSize));
        // A change is sent only once, at offset 0 of the first block; the plug-in keeps the value
        // for the blocks after it.
        if (!instance.process (s.in, s.out, blockSize, b == 0 ? firstChanges : nullptr))
            s.failedBlocks++;
    }
    check (s.failedBlocks == 0, "VST3: process accepts " + std::to_string (blocks) + " blocks of " +
                                    std::to_string (blockSize) + " samples");
    return s;
}

/** Checks that the output is the input scaled by `gain`; a mono input feeds both outputs. */
void checkGain (const Signal& s, double gain, const std::string& what)
{
    const int n = (int)s.out[0].size();
    for (int c = 0; c < 2; ++c)
    {
        // For a mono input both outputs are compared with input 0, as in the VST2 test.
        const auto& in = s.in[std::min<size_t> ((size_t)c, s.in.size() - 1)];
        double worst = 0.0;
        for (int i = 0; i < n; ++i)
            worst = std::max (worst, std::abs ((double)s.out[(size_t)c][(size_t)i] - gain * in[(size_t)i]));
        checkNear (worst, 0.0, 1e-4, what + ", channel " + std::to_string (c + 1) + ": largest deviation");
    }
}

//==============================================================================
void checkIdentity (IPluginFactory& factory, TUID componentClass, bool& found)
{
    PFactoryInfo factoryInfo{};
    // The result of getFactoryInfo is not checked; the zeroed struct gives empty strings if
    // nothing is written.
    factory.getFactoryInfo (&factoryInfo);
    checkEqual (factoryInfo.vendor, expectedVendor, "VST3: factory vendor");
    check (std::strlen (factoryInfo.url) > 0 && std::strlen (factoryInfo.email) > 0,
           "VST3: factory gives a web address and an e-mail address");

    // The query adds a reference, and the Ref releases it when this function returns.
    auto factory2 = query<IPluginFactory2> (&factory, IPluginFactory2_iid);
    check ((bool)factory2, "VST3: factory has class infos version 2");

    int audioModules = 0, controllers = 0;
    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo info{};
        factory.getClassInfo (i, &info);

        if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            ++audioModules;
            found = true;
            // found and the class ID come from the audio effect class; with several such classes,
            // the last one wins, and the count check below fails.
            std::memcpy (componentClass, info.cid, sizeof (TUID));
            checkEqual (info.name, expectedName, "VST3: audio module name");

            if (factory2)
            {
                PClassInfo2 info2{};
                factory2->getClassInfo2 (i, &info2);
                checkEqual (info2.vendor, expectedVendor, "VST3: audio module vendor");
                checkEqual (info2.version, expectedVersion, "VST3: audio module version");
                checkEqual (info2.subCategories, "Fx", "VST3: audio module sub-category");
            }
        }
        else if (std::strcmp (info.category, kVstComponentControllerClass) == 0)
        {
            ++controllers;
        }
    }
    // Exactly one class of each kind is expected; any other categories are ignored.
    check (audioModules == 1 && controllers == 1, "VST3: the factory has one audio module and one controller class");
}

void checkParameters (Instance& instance)
{
    const auto& names = expectedParameterNames();
    const int32 count = instance.controller->getParameterCount();
    // The VST3 side has one more parameter than VST2, the bypass, so the count is 38 + 1 = 39.
    if (!check (count == numHostParameters + 1, "VST3: 38 parameters and Bypass (got " + std::to_string (count) + ")"))
        return;

    int wrongNames = 0;
    // Only the 38 shared parameters are compared by name; the bypass at index 38 is checked on its
    // own below.
    for (int32 i = 0; i < numHostParameters; ++i)
    {
        Vst::ParameterInfo info{};
        instance.controller->getParameterInfo (i, info);
        if (!checkEqual (toString (info.title), names[(size_t)i], "VST3: name of parameter " + std::to_string (i)))
            ++wrongNames;
    }
    check (wrongNames == 0, "VST3: all 38 parameter names in host order");

    Vst::ParameterInfo bypass{};
    instance.controller->getParameterInfo (numHostParameters, bypass);
    checkEqual (toString (bypass.title), "Bypass", "VST3: the last parameter's name");
    check ((bypass.flags & Vst::ParameterInfo::kIsBypass) != 0, "VST3: the last parameter is the bypass switch");
}

void checkBuses (Instance& instance)
{
    // The buses are checked before checkAudio changes the arrangement, so they show the plug-in's
    // default layout.
    auto& c = *instance.component;
    check (c.getBusCount (Vst::kAudio, Vst::kInput) == 1 && c.getBusCount (Vst::kAudio, Vst::kOutput) == 1,
           "VST3: one audio input bus and one audio output bus");

    Vst::BusInfo in{}, out{};
    c.getBusInfo (Vst::kAudio, Vst::kInput, 0, in);
    c.getBusInfo (Vst::kAudio, Vst::kOutput, 0, out);
    check (in.channelCount == 2 && out.channelCount == 2, "VST3: starts with two inputs and two outputs (got " +
                                                              std::to_string (in.channelCount) + " and " +
                                                              std::to_string (out.channelCount) + ")");
}

void checkAudio (Instance& instance)
{
    // Mono in, defaults: the input passes unchanged to both outputs.
    if (!check (instance.start (1, 48000.0, 8192), "VST3: accepts one input and two outputs at 48 kHz"))
        return;
    checkGain (run (instance, 1, 512, 4), 1.0, "VST3: mono input at default gains");

    // Input gain to 0.25 of its range; the smoothing settles within a few blocks.
    ParameterChanges gainIn;
    // The change is addressed by the parameter's ID, not by its index.
    gainIn.set (instance.ids[gainInIndex], 0.25);
    // Only the input gain changes here: 0.25 * 1.9953 is about 0.4988.
    checkGain (run (instance, 1, 512, 20, &gainIn), 0.25 * maxGain, "VST3: GAIN IN at 0.25");

    // Two inputs, output gain too, and block sizes from 1 to 8192.
    instance.stop();
    if (!check (instance.start (2, 48000.0, 8192), "VST3: accepts two inputs and two outputs"))
        return;
    // Only the output gain is sent. The input gain keeps its 0.25 from above across the restart,
    // so the expected value is 0.25 * 1.9953 * 0.5 * 1.9953, about 0.4976.
    ParameterChanges gainOut;
    gainOut.set (instance.ids[gainOutIndex], 0.5);
    const double expected = 0.25 * maxGain * 0.5 * maxGain;
    checkGain (run (instance, 2, 512, 20, &gainOut), expected, "VST3: stereo, GAIN IN 0.25 and GAIN OUT 0.5");

    bool finite = true;
    // 8192 equals the maxBlock given to start; only the last of each size's three blocks is looked
    // at.
    for (int size : { 1, 7, 64, 8192 })
    {
        auto s = run (instance, 2, size, 3);
        finite = finite && allFinite (s.out[0].data(), size) && allFinite (s.out[1].data(), size);
    }
    check (finite, "VST3: blocks of 1 to 8192 samples give finite output");
    // After the odd block sizes, the gains must still produce the same expected value.
    checkGain (run (instance, 2, 512, 2), expected, "VST3: gains unchanged after odd block sizes");
    instance.stop();
}

/** Opens the editor in a window of the host's, lets it paint, and closes it. */
void checkEditor (Instance& instance)
{
    // createView returns a reference that the Ref takes over; view is released when this function
    // returns.
    Ref<IPlugView> view (instance.controller->createView (Vst::ViewType::kEditor));
    if (!check ((bool)view, "VST3: the controller creates an editor view"))
        return;

    check (view->isPlatformTypeSupported (kPlatformTypeHWND) == kResultTrue, "VST3: the editor takes a window handle");

    // Zeroed, so a failed getSize prints 0 x 0 in the message.
    ViewRect size{};
    const bool sized = view->getSize (&size) == kResultOk;
    check (sized && size.getWidth() > 0 && size.getHeight() > 0, "VST3: the editor has a size (" +
                                                                     std::to_string (size.getWidth()) + " x " +
                                                                     std::to_string (size.getHeight()) + ")");

    void* window = createHostWindow (std::max (size.getWidth(), 100) + 16, std::max (size.getHeight(), 100) + 40);
    if (check (window != nullptr, "VST3: the host creates a window for the editor"))
    {
        if (check (view->attached (window, kPlatformTypeHWND) == kResultOk, "VST3: the editor opens in the window"))
        {
            // Gives the editor about 300 ms of messages to create its window and paint.
            pumpMessages (300);
            // The view is removed before its parent window is destroyed; the window is destroyed
            // even when attaching failed.
            check (view->removed() == kResultOk, "VST3: the editor closes");
        }
        destroyHostWindow (window);
    }
}

void checkState (IPluginFactory& factory, const TUID componentClass, HostApplication& host)
{
    Instance a;
    // The instance has to be processing, because the new values reach the component only through
    // process.
    if (!a.create (factory, componentClass, host) || !a.start (2, 48000.0, 512))
        return;

    ParameterChanges changes;
    for (const auto& p : stateTestValues())
        changes.set (a.ids[(size_t)p.index], p.value);
    // One block is enough: every change sits at offset 0 of that block.
    run (a, 2, 512, 1, &changes);

    MemoryStream saved;
    check (a.component->getState (&saved) == kResultOk && !saved.data.empty(), "VST3: the component saves a state");
    // The first instance is closed before the second is created, so the state reaches a fresh
    // component.
    a.close();

    Instance b;
    if (!b.create (factory, componentClass, host))
        return;

    // The defaults come from the second instance before the state is loaded. Parameters missing
    // from stateTestValues must equal these afterwards.
    std::vector<double> defaults;
    for (int i = 0; i < numHostParameters; ++i)
        defaults.push_back (b.controller->getParamNormalized (b.ids[(size_t)i]));

    saved.position = 0;
    check (b.component->setState (&saved) == kResultOk, "VST3: a new component restores the state");
    // setState moved position, so the stream is rewound again before the controller reads the same
    // bytes.
    saved.position = 0;
    b.controller->setComponentState (&saved);

    std::map<int, double> expected;
    for (const auto& p : stateTestValues())
        expected[p.index] = p.value;

    int wrong = 0;
    for (int i = 0; i < numHostParameters; ++i)
    {
        const double want = expected.count (i) != 0 ? expected[i] : defaults[(size_t)i];
        const double got = b.controller->getParamNormalized (b.ids[(size_t)i]);
        if (!checkNear (got, want, 1e-4, "VST3: parameter " + std::to_string (i) + " after the state round trip"))
            ++wrong;
    }
    check (wrong == 0, "VST3: all 38 parameters come back from the state");

    // The restored gains act on the audio.
    if (b.start (1, 48000.0, 512))
        checkGain (run (b, 1, 512, 20), expected[gainInIndex] * maxGain * defaults[gainOutIndex] * maxGain,
                   "VST3: restored GAIN IN acts on the audio");
}
} // namespace

//==============================================================================
void testVst3Module (const std::string& modulePath)
{
    HMODULE module = LoadLibraryA (modulePath.c_str());
    if (!check (module != nullptr, "VST3: loads " + modulePath + " (error " + std::to_string (GetLastError()) + ")"))
        return;

    using InitProc = bool (*)();
    using FactoryProc = IPluginFactory* (*)();
    // A missing InitDll or ExitDll is recorded as a failure, but the test goes on as long as
    // GetPluginFactory exists.
    auto initDll = reinterpret_cast<InitProc> (reinterpret_cast<void*> (GetProcAddress (module, "InitDll")));
    auto exitDll = reinterpret_cast<InitProc> (reinterpret_cast<void*> (GetProcAddress (module, "ExitDll")));
    auto getFactory =
        reinterpret_cast<FactoryProc> (reinterpret_cast<void*> (GetProcAddress (module, "GetPluginFactory")));

    check (initDll != nullptr && exitDll != nullptr, "VST3: exports InitDll and ExitDll");
    if (check (getFactory != nullptr, "VST3: exports GetPluginFactory"))
    {
        if (initDll != nullptr)
            check (initDll(), "VST3: InitDll succeeds");

        // The factory is adopted without an extra reference and released explicitly before
        // ExitDll.
        Ref<IPluginFactory> factory (getFactory());
        if (check ((bool)factory, "VST3: GetPluginFactory returns a factory"))
        {
            // The host object outlives both instances, since each component and controller was
            // initialised with a pointer to it.
            HostApplication host;
            TUID componentClass{};
            bool found = false;
            checkIdentity (*factory, componentClass, found);

            if (found)
            {
                {
                    // The scope closes this instance before checkState creates its own two.
                    Instance instance;
                    if (instance.create (*factory, componentClass, host))
                    {
                        checkBuses (instance);
                        checkParameters (instance);
                        checkAudio (instance);
                        checkEditor (instance);
                    }
                }
                checkState (*factory, componentClass, host);
            }
        }
        // The factory is released before ExitDll runs, and the module is freed last.
        factory.reset();

        if (exitDll != nullptr)
            check (exitDll(), "VST3: ExitDll succeeds");
    }

    FreeLibrary (module);
}

} // namespace zelt::winhost
