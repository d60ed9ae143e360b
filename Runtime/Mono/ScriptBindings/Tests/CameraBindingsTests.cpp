/*
 * Compares the managed camera and display API with native cameras built by the scene fixture.
 * Calls a script would make go through CallOk and the managed test class, while engine methods are
 * found by name and invoked directly through CallCameraMethod. Ray tests inspect the queries that
 * reach the fake physics in m_Physics, and the display test inspects the calls noted by the
 * recorders. Event handlers, recorded calls and the display list outlive a single test, so tests
 * clear or rebuild them.
 */
#include <gtest/gtest.h>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptBindings/Tests/CallRecorders.h"
#include "Runtime/Mono/ScriptBindings/Tests/CameraTestScene.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"

using namespace BindingsTest;

namespace
{
// The tag number under which Camera.main finds a game object.
const int kMainCameraTag = 5;

// Calls a method of ZolvaEngine.Camera, whatever its access, on target (null for a static one).
ScriptingObject* CallCameraMethod(const char* name, ScriptingObject* target, std::vector<void*> arguments,
                                  ScriptingException** exception)
{
    ScriptingClass* klass = ScriptingClassFromName(EngineImage(), "ZolvaEngine", "Camera");
    // The method is chosen by name and argument count alone, so the vector has to hold exactly as
    // many arguments as the method declares.
    ScriptingMethod* method = ScriptingClassFindMethod(klass, name, int(arguments.size()));
    // An ASSERT can't be used in a function that returns a value, so the null case is handled
    // again in the return.
    EXPECT_NE(method, nullptr) << name;
    *exception = nullptr;
    return method != nullptr ? ScriptingMethodInvoke(method, target, arguments.data(), exception) : nullptr;
}

class CameraBindingsTest : public CameraSceneTest
{
protected:
    // The camera's RaycastTry or RaycastTry2D with the given ray.
    ScriptingObject* RaycastTry(const char* method, Camera& camera, Ray ray, float distance, int layerMask)
    {
        // Gives the wrapper of the game object that was hit, or null. The ray, distance and mask
        // are passed by address and are local copies here, so the caller may hand in temporaries.
        ScriptingException* exception = nullptr;
        ScriptingObject* found = CallCameraMethod(method, Wrap(&camera), {&ray, &distance, &layerMask}, &exception);
        EXPECT_EQ(exception, nullptr) << Describe(exception);
        return found;
    }
};
}

TEST_F(CameraBindingsTest, PropertiesReadTheCamera)
{
    Camera& camera = MakeCamera("Eye", 2.0f, Camera::kSolidColor);
    // The right half of the view: on the 200x100 screen this gives the pixel rectangle
    // 100,0,100,100 in the text below. The event mask 0x30 shows up there as 48.
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    camera.SetEventMask(0x30);
    EXPECT_EQ(ToString(CallOk("CameraCalls", "Describe", {Wrap(&camera)})),
              "60/0.3/1000/5/ortho/2/-1/48/SolidColor/100,0,100,100/screen");
    float fieldOfView = 35.0f, orthographicSize = 2.5f;
    CallOk("CameraCalls", "SetProjection", {Wrap(&camera), &fieldOfView, &orthographicSize});
    EXPECT_EQ(camera.GetFieldOfView(), 35.0f);
    EXPECT_EQ(camera.GetOrthographicSize(), 2.5f);

    // The pixel rectangle follows the target. Half of a 64x32 texture is 32,0,32,32, and the last
    // part changes from screen to texture.
    camera.SetTargetTexture(MakeTexture(64, 32));
    EXPECT_EQ(ToString(CallOk("CameraCalls", "Describe", {Wrap(&camera)})),
              "35/0.3/1000/2.5/ortho/2/-1/48/SolidColor/32,0,32,32/texture");
}

TEST_F(CameraBindingsTest, ConversionsMatchTheEngine)
{
    Camera& camera = MakeCamera("Eye", 0.0f);
    float x = 150.0f, y = 25.0f;
    const Ray ray = Unbox<Ray>(CallOk("CameraCalls", "RayThrough", {Wrap(&camera), &x, &y}));
    const Ray expected = camera.ScreenPointToRay(x, y);
    // Compared bit for bit, without a tolerance: the script has to get exactly the engine's
    // result.
    EXPECT_TRUE(SameFloats(ray, expected));
    const Vector3f viewport = Unbox<Vector3f>(CallOk("CameraCalls", "ToViewport", {Wrap(&camera), &x, &y}));
    // The script is given only x and y and supplies the depth of 7 itself, so the native call has
    // to use the same depth.
    EXPECT_TRUE(SameFloats(viewport, camera.ScreenToViewportPoint(Vector3f(x, y, 7.0f))));
}

TEST_F(CameraBindingsTest, FireEntriesCallTheirSlotOnlyWhenOneIsSet)
{
    Camera& camera = MakeCamera("Eye", 0.0f);
    const char* const entries[] = {"FireOnPreCull", "FireOnPreRender", "FireOnPostRender"};
    // Handlers left from elsewhere would hide the case tested first, where firing with empty slots
    // has to return without an exception.
    CallOk("CameraCalls", "RemoveHandlers", {});
    for (const char* entry : entries)
    {
        ScriptingException* exception = nullptr;
        CallCameraMethod(entry, nullptr, {Wrap(&camera)}, &exception);
        EXPECT_EQ(exception, nullptr) << entry << ": " << Describe(exception);
    }
    CallOk("CameraCalls", "InstallHandlers", {});
    for (const char* entry : entries)
    {
        ScriptingException* exception = nullptr;
        CallCameraMethod(entry, nullptr, {Wrap(&camera)}, &exception);
    }
    // Removed before the check, so cameras in later tests don't fire into these handlers even if
    // the comparison fails.
    CallOk("CameraCalls", "RemoveHandlers", {});
    // One record for each entry, in firing order and with the camera's name. The round with empty
    // slots left nothing.
    EXPECT_EQ(ToString(CallOk("CameraCalls", "Fired", {})), "PreCull:Eye PreRender:Eye PostRender:Eye");
}

TEST_F(CameraBindingsTest, MainIsTheFirstEnabledCameraTaggedMainCamera)
{
    // Being enabled is not enough: without the tag this camera is never the main one, even when it
    // is the only camera.
    Camera& untagged = MakeCamera("Untagged", 0.0f);
    EXPECT_EQ(CallOk("CameraCalls", "Main", {}), nullptr);
    Camera& tagged = MakeCamera("Tagged", 1.0f);
    // The tagged lists are kept for active game objects: tag while inactive.
    tagged.GetGameObject().SetActive(false);
    tagged.GetGameObject().SetTag(kMainCameraTag);
    tagged.GetGameObject().SetActive(true);
    // The camera and its game object are switched off in turn, since either one alone is enough to
    // make the main camera null.
    tagged.SetEnabled(false);
    EXPECT_EQ(CallOk("CameraCalls", "Main", {}), nullptr);
    tagged.SetEnabled(true);
    EXPECT_EQ(CallOk("CameraCalls", "Main", {}), Wrap(&tagged));
    tagged.GetGameObject().SetActive(false);
    EXPECT_EQ(CallOk("CameraCalls", "Main", {}), nullptr);
    EXPECT_NE(Wrap(&untagged), nullptr);
}

TEST_F(CameraBindingsTest, GetAllCamerasListsOnScreenCamerasFirstAndChecksTheLength)
{
    MakeCamera("Top", 3.0f);
    MakeCamera("Bottom", -1.0f);
    // Its depth of 0 lies between -1 and 3, but drawing into a texture moves it behind both
    // on-screen cameras: Bottom, Top, Mirror.
    Camera& mirror = MakeCamera("Mirror", 0.0f);
    mirror.SetTargetTexture(MakeTexture(16, 16));

    // Two slots more than there are cameras: the extra ones stay null and print as "-".
    int longer = 5;
    EXPECT_EQ(ToString(CallOk("CameraCalls", "AllCameras", {&longer})), "3:3:Bottom,Top,Mirror,-,-");
    int exact = 3;
    EXPECT_EQ(ToString(CallOk("CameraCalls", "AllCameras", {&exact})), "3:3:Bottom,Top,Mirror");

    // Three cameras don't fit into two slots, which raises an error instead of giving a shortened
    // list.
    int shorter = 2;
    ScriptingException* exception = nullptr;
    Call("CameraCalls", "AllCameras", {&shorter}, &exception);
    EXPECT_EQ(Describe(exception),
              "System.ArgumentException: Passed in array to fill with cameras is to small to hold the number of "
              "cameras. Use Camera.allCamerasCount to get the needed size.");

    ScriptingArray* none = nullptr;
    // CallCameraMethod sets the exception to null first, so the one from the short array can't be
    // mistaken for this one.
    CallCameraMethod("GetAllCameras", nullptr, {none}, &exception);
    EXPECT_EQ(Describe(exception), "System.NullReferenceException: (null)");
}

TEST_F(CameraBindingsTest, RaycastTryRefusesNoLengthAndNoDirection)
{
    Camera& camera = MakeCamera("Eye", 0.0f);
    // The targets span x from -1000 to 1000, so a ray that reaches the physics hits. A null answer
    // then means the query was refused beforehand.
    m_Physics.targets3D.push_back({MakeObject("Box"), -1000.0f, 1000.0f});
    m_Physics.targets2D.push_back({MakeObject("Sprite"), -1000.0f, 1000.0f});
    // A length of 2 shows the direction being normalized: the query sees z as 1, while the
    // distance of 10 is not rescaled. The other ray's direction, 1e-6 long, is too short to count
    // as one.
    const Ray forward(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 2.0f));
    const Ray still(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1e-6f));
    for (const char* method : {"RaycastTry", "RaycastTry2D"})
    {
        // Queries are counted separately for each method, so the single one expected below belongs
        // to the method under test.
        m_Physics.queries.clear();
        EXPECT_EQ(RaycastTry(method, camera, forward, 0.0f, -1), nullptr) << method;
        EXPECT_EQ(RaycastTry(method, camera, forward, 1e-8f, -1), nullptr) << method;
        EXPECT_EQ(RaycastTry(method, camera, still, 10.0f, -1), nullptr) << method;
        EXPECT_TRUE(m_Physics.queries.empty()) << method;
        EXPECT_NE(RaycastTry(method, camera, forward, 10.0f, -1), nullptr) << method;
        ASSERT_EQ(m_Physics.queries.size(), 1u) << method;
        // The query sees a unit direction and the distance as given.
        EXPECT_EQ(m_Physics.queries[0].ray.direction.z, 1.0f) << method;
        EXPECT_EQ(m_Physics.queries[0].distance, 10.0f) << method;
    }
    // With no physics installed, the same ray that hit before finds nothing and raises no
    // exception.
    SetIRaycast(nullptr);
    SetIPhysics2D(nullptr);
    EXPECT_EQ(RaycastTry("RaycastTry", camera, forward, 10.0f, -1), nullptr);
    EXPECT_EQ(RaycastTry("RaycastTry2D", camera, forward, 10.0f, -1), nullptr);
}

TEST_F(CameraBindingsTest, RaycastTrySearchesTheCameraMasksWithoutLayerTwo)
{
    Camera& camera = MakeCamera("Eye", 0.0f);
    camera.SetCullingMask(0xFFFFFFFFu);
    // The culling mask holds every layer and the event mask layers 2 and 8. Their common part
    // without layer 2 leaves only layer 8, so queries go out with the mask 256.
    camera.SetEventMask((1u << 2) | (1u << 8));
    GameObject* ignored = MakeObject("Ignored", 2);
    GameObject* outside = MakeObject("Outside", 9);
    GameObject* inside = MakeObject("Inside", 8);
    // The targets stand side by side along x, so rays at 5, 15 and 25 each meet one of them:
    // layers 2, 9 and 8.
    m_Physics.targets3D = {{ignored, 0.0f, 10.0f}, {outside, 10.0f, 20.0f}, {inside, 20.0f, 30.0f}};
    auto at = [](float x) { return Ray(Vector3f(x, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)); };

    // Every layer asked for, the camera's masks decide.
    EXPECT_EQ(RaycastTry("RaycastTry", camera, at(5.0f), 10.0f, -1), nullptr);
    // The mask argument changes nothing: asking for layer 9 still misses the object on it, and
    // asking for no layer at all still finds the one on layer 8.
    EXPECT_EQ(RaycastTry("RaycastTry", camera, at(15.0f), 10.0f, 1 << 9), nullptr);
    EXPECT_EQ(RaycastTry("RaycastTry", camera, at(25.0f), 10.0f, 0), Wrap(inside));
    for (const FakeRayTargets::Query& query : m_Physics.queries)
        EXPECT_EQ(query.layerMask, 1 << 8);
    // Layer 8 is still in the event mask, but an empty culling mask leaves no layer in common, so
    // the object found before is now missed.
    camera.SetCullingMask(0);
    EXPECT_EQ(RaycastTry("RaycastTry", camera, at(25.0f), 10.0f, -1), nullptr);
}

TEST_F(CameraBindingsTest, DisplayEntriesPassTheirArguments)
{
    // The list is shared with other tests, and the count and positions below need it empty.
    ClearRecordedCalls();
    CallOk("CameraCalls", "ActivateMain", {});
    int width = 640, height = 960, rate = 30;
    CallOk("CameraCalls", "ActivateMain", {&width, &height, &rate});
    // The negative value tells truncation from rounding down: -2.7 becomes -2, where rounding down
    // would give -3.
    float x = 3.9f, y = -2.7f;
    const Vector3f relative = Unbox<Vector3f>(CallOk("ApplicationCalls", "RelativeMouseAt", {&x, &y}));
    EXPECT_TRUE(SameFloats(relative, Vector3f(0.0f, 0.0f, 0.0f)));

    const std::vector<RecordedCall>& calls = RecordedCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "ZolvaEngine.Display::ActivateDisplayImpl");
    // Called without arguments, the script sends a width and height of 0 and a refresh rate of 60.
    // The leading 0 is the main display's native handle.
    EXPECT_EQ(calls[0].arguments, (std::vector<float>{0.0f, 0.0f, 0.0f, 60.0f}));
    EXPECT_EQ(calls[1].arguments, (std::vector<float>{0.0f, 640.0f, 960.0f, 30.0f}));
    // Truncated toward zero.
    EXPECT_EQ(calls[2].name, "ZolvaEngine.Display::RelativeMouseAtImpl");
    EXPECT_EQ(calls[2].arguments, (std::vector<float>{3.0f, -2.0f}));
}

TEST_F(CameraBindingsTest, TheShellRebuildsTheDisplayList)
{
    ScriptingClass* display = ScriptingClassFromName(EngineImage(), "ZolvaEngine", "Display");
    ScriptingMethod* recreate = ScriptingClassFindMethod(display, "RecreateDisplayList", 1);
    ASSERT_NE(recreate, nullptr);
    ScriptingClass* intPtr = GetCommonScriptingClassesPtr()->intPtr;
    // Fills a managed array of pointer-sized handles and passes it to the engine's method. The
    // exception is returned, not checked here, because the empty list is expected to raise one.
    auto rebuild = [&](std::vector<intptr_t> handles) {
        ScriptingArray* array = ScriptingArrayNew(intPtr, sizeof(intptr_t), int(handles.size()));
        for (size_t i = 0; i < handles.size(); ++i)
            *static_cast<intptr_t*>(ScriptingArrayElementAddress(array, int(i), sizeof(intptr_t))) = handles[i];
        void* arguments[] = {array};
        ScriptingException* exception = nullptr;
        ScriptingMethodInvoke(recreate, nullptr, arguments, &exception);
        return exception;
    };

    // The script keeps the main display made from handle 7. After the next rebuild the main
    // display is the first of the new ones, while the kept object still answers 7.
    ASSERT_EQ(rebuild({7}), nullptr);
    CallOk("CameraCalls", "KeepMainDisplay", {});
    ASSERT_EQ(rebuild({11, 12}), nullptr);
    EXPECT_EQ(ToString(CallOk("CameraCalls", "Displays", {})), "11,12,main first/7");
    // An empty list is installed and then reading its first element fails.
    EXPECT_EQ(Describe(rebuild({})), "System.IndexOutOfRangeException: Index was outside the bounds of the array.");
    // Ends with one display of handle 0 after the failed rebuild left an empty list. The display
    // activation test expects that handle in its recorded arguments.
    ASSERT_EQ(rebuild({0}), nullptr);
    EXPECT_EQ(ToString(CallOk("CameraCalls", "Displays", {})), "0,main first/7");
}
