/*
 * Exercises the controller side of the plug-in: parameter edits on their way from the editor to
 * the host's component handler, and the life of the editor view from createView to its last
 * release. Handlers and frames are local host objects that start with one reference, so a count of
 * 2 shows that the plug-in holds them and 1 that it has let go. The view counts its own references
 * and holds one on the plug-in while it lives.
 */
#include "tests/platform/vst3plug/AdapterFixture.h"

#include <cstdint>

#include "platform/vst3plug/IPlugVST3View.h"
#include "tools/vst3host/ComponentHandlerRecorder.h"

namespace Orvo::Testing
{
namespace
{

using namespace Vst;
using Recorder = Vst3Host::ComponentHandlerRecorder;

class EditorTest : public AdapterFixture
{
};

TEST_F(EditorTest, EditsReachTheComponentHandlerInOrder)
{
    // Lives on the stack and is gone before TearDown calls terminate, so the plug-in must give its
    // reference back within the test body.
    Recorder handler;
    ASSERT_EQ(controller()->setComponentHandler(&handler), kResultOk);
    EXPECT_EQ(handler.referenceCount(), 2u);
    plug->clearRecords();

    // A host expects each change of a value to sit between a begin and an end for the same
    // parameter, since it groups them into one gesture for automation and undo.
    plug->beginInformHostOfParamChange(RecordingPlug::kLevel);
    plug->setParameterFromGUI(RecordingPlug::kLevel, 0.5);
    plug->endInformHostOfParamChange(RecordingPlug::kLevel);

    const std::vector<Recorder::Call> calls = handler.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, Recorder::Kind::BeginEdit);
    EXPECT_EQ(calls[1].kind, Recorder::Kind::PerformEdit);
    EXPECT_EQ(calls[1].value, 0.5);
    EXPECT_EQ(calls[2].kind, Recorder::Kind::EndEdit);
    for (const Recorder::Call& call : calls)
        EXPECT_EQ(call.id, static_cast<ParamID>(RecordingPlug::kLevel));
    // The handler received the normalised 0.5, while the parameter holds the plain value it maps
    // to, -20.0.
    EXPECT_EQ(plug->getParam(RecordingPlug::kLevel)->value(), -20.0);
    EXPECT_EQ(plug->changedCount, 1);

    // Teardown as the host does it: the handler goes back.
    ASSERT_EQ(controller()->setComponentHandler(nullptr), kResultOk);
    EXPECT_EQ(handler.referenceCount(), 1u);
}

// The fixture sets no handler, so all three calls run with nobody to tell and the new value must
// still arrive in the parameter.
TEST_F(EditorTest, WithoutAHandlerEditsStillChangeTheParameter)
{
    plug->beginInformHostOfParamChange(RecordingPlug::kMix);
    plug->setParameterFromGUI(RecordingPlug::kMix, 0.25);
    plug->endInformHostOfParamChange(RecordingPlug::kMix);
    EXPECT_EQ(plug->getParam(RecordingPlug::kMix)->value(), 0.25);
}

TEST_F(EditorTest, TerminateReleasesTheHandler)
{
    Recorder handler;
    ASSERT_EQ(controller()->setComponentHandler(&handler), kResultOk);
    ASSERT_EQ(component()->terminate(), kResultOk);
    EXPECT_EQ(handler.referenceCount(), 1u);
    // With the handler gone this must reach nobody; a pointer kept past terminate would add a call
    // to the recorder.
    plug->informHostOfParamChange(0, 0.5);
    EXPECT_TRUE(handler.calls().empty());
    // TearDown terminates once more, so the instance is initialised again to keep the two calls
    // paired.
    ASSERT_EQ(component()->initialize(nullptr), kResultOk);
}

// A host frame that agrees to a resize without doing one. The tests need it for its reference
// count, which comes from HostObject.
class FakeFrame : public Vst3Host::HostObject<IPlugFrame>
{
public:
    tresult ORVO_VST_CALL resizeView(IPlugView*, ViewRect*) override { return kResultOk; }
};

TEST_F(EditorTest, OnlyTheEditorNameMakesAView)
{
    EXPECT_EQ(controller()->createView("other"), nullptr);
    EXPECT_EQ(controller()->createView(nullptr), nullptr);
    IPlugView* view = controller()->createView("editor");
    ASSERT_NE(view, nullptr);
    // Creating the view already registers it with the plug-in, before any window is attached.
    EXPECT_EQ(plug->numViews(), 1);
    // The view holds the instance.
    EXPECT_EQ(component()->addRef(), 3u);
    component()->release();
    // The view's last release also drops its hold on the plug-in: the addRef before it gave 1 + 1
    // + 1 = 3, the one after it gives 2.
    EXPECT_EQ(view->release(), 0u);
    EXPECT_EQ(plug->numViews(), 0);
    EXPECT_EQ(component()->addRef(), 2u);
    component()->release();
}

TEST_F(EditorTest, ViewAnswersForTheEmbeddingThisPlatformUses)
{
    IPlugView* view = controller()->createView("editor");
    ASSERT_NE(view, nullptr);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 1055);
    EXPECT_EQ(size.getHeight(), 155);
    EXPECT_EQ(size.left, 0);
    EXPECT_EQ(size.top, 0);

    // Compared by content, not by pointer.
    char native[32];
    std::strcpy(native, IPlugVST3View::kNativePlatformType);
    EXPECT_EQ(view->isPlatformTypeSupported(native), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeWaylandSurfaceID), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported("NSView"), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);

    FakeFrame frame;
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    EXPECT_EQ(frame.referenceCount(), 2u);
    // An arbitrary number in the form of a window handle; the test only checks that the view hands
    // it back unchanged.
    void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(0x2a00007));
    ASSERT_EQ(view->attached(parent, native), kResultOk);
    EXPECT_EQ(plug->editorOpened, 1);
    EXPECT_EQ(static_cast<IPlugVST3View*>(view)->parent(), parent);
    // The view remembers the size the host gave it, separate from the size that getSize reported
    // above.
    ViewRect resized{0, 0, 800, 100};
    EXPECT_EQ(view->onSize(&resized), kResultOk);
    EXPECT_EQ(static_cast<IPlugVST3View*>(view)->hostSize().right, 800);
    ASSERT_EQ(view->setFrame(nullptr), kResultOk);
    EXPECT_EQ(frame.referenceCount(), 1u);
    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(plug->editorClosed, 1);

    // Requests the view does not handle answer kResultFalse, which tells the host to deal with
    // them itself: here resizing, focus, wheel and keys.
    for (tresult r : {view->canResize(), view->onFocus(1), view->onWheel(1.0f),
                      view->onKeyDown(u'a', 0, 0), view->onKeyUp(u'a', 0, 0),
                      view->checkSizeConstraint(&resized)})
        EXPECT_EQ(r, kResultFalse);
    EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);

    void* asView = nullptr;
    EXPECT_EQ(view->queryInterface(IPlugView::iid, &asView), kResultOk);
    EXPECT_EQ(asView, view);
    // Returns the reference taken by the successful query. The refused query below adds none, so
    // the final release reaches 0.
    view->release();
    EXPECT_EQ(view->queryInterface(IEditController::iid, &asView), kNoInterface);
    EXPECT_EQ(view->release(), 0u);
}

// The host skips both removed and setFrame(nullptr) here. The last release has to do their work:
// close the editor once and drop the frame's reference, taking it from 2 back to 1.
TEST_F(EditorTest, ViewReleaseWhileAttachedClosesTheEditorAndTheFrame)
{
    FakeFrame frame;
    IPlugView* view = controller()->createView("editor");
    ASSERT_NE(view, nullptr);
    view->setFrame(&frame);
    view->attached(nullptr, IPlugVST3View::kNativePlatformType);
    EXPECT_EQ(view->release(), 0u);
    EXPECT_EQ(frame.referenceCount(), 1u);
    EXPECT_EQ(plug->editorClosed, 1);
}

// SetUp asks withEditor when it builds the plug-in, so this override is enough to get an instance
// without an editor.
class NoEditorTest : public AdapterFixture
{
protected:
    bool withEditor() const override { return false; }
};

// createView still succeeds without an editor. The refusal comes from the view, which reports no
// size and turns down even the native platform type that it accepts when an editor exists.
TEST_F(NoEditorTest, AViewWithoutEditorRefusesToEmbed)
{
    IPlugView* view = controller()->createView("editor");
    ASSERT_NE(view, nullptr);
    ViewRect size{};
    EXPECT_EQ(view->getSize(&size), kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported(IPlugVST3View::kNativePlatformType), kResultFalse);
    EXPECT_EQ(view->attached(nullptr, IPlugVST3View::kNativePlatformType), kResultFalse);
    EXPECT_EQ(plug->editorOpened, 0);
    EXPECT_EQ(view->release(), 0u);
}

} // namespace
} // namespace Orvo::Testing
