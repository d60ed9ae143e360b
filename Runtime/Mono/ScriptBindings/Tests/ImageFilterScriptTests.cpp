/*
 * Puts render-image scripts on game objects and checks which of them the camera's render loop
 * takes up as filters. AddScript builds a behaviour with its managed instance and joins it to the
 * object; the tests then read the final and the opaque filter lists. Enabling, disabling and
 * destroying a script must show in those lists at once, and calling a filter's callback must reach
 * the managed method.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/RenderLoops/ImageFilters.h"
#include "Runtime/Cameras/RenderLoops/RenderLoop.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptBindings/Tests/CameraTestScene.h"
#include "Runtime/Mono/ScriptingMetadata.h"

using namespace BindingsTest;

namespace
{
// Render-image scripts joining a camera's game object.
class ImageFilterScriptTest : public CameraSceneTest
{
protected:
    // Take's result is dropped: the call is made so that one test's recorded calls do not reach
    // the next.
    void TearDown() override
    {
        CallOk("ImageFilterCalls", "Take", {});
        CameraSceneTest::TearDown();
    }

    MonoBehaviour& AddScript(GameObject& gameObject, const char* className)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(Object::Produce(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The ID is kept, not the pointer, so a test may destroy the script itself.
        m_Made.push_back(behaviour->GetInstanceID());
        // The managed instance comes before the joining, so the script's class is known when the
        // component is added.
        behaviour->CreateManagedInstance(ScriptingClassFromName(TestImage(), "BindingsTests", className), nullptr, nullptr);
        EXPECT_NE(nullptr, behaviour->GetInstance()) << className;
        gameObject.AddComponentInternal(behaviour);
        return *behaviour;
    }

    static ImageFilters& Filters(Camera& camera) { return camera.GetRenderLoop().GetImageFilters(); }
    static std::string Calls() { return ToString(CallOk("ImageFilterCalls", "Take", {})); }
};
}

TEST_F(ImageFilterScriptTest, EnabledScriptsBecomeFiltersWithTheFlagsOfTheirMethod)
{
    Camera& camera = MakeCamera("Eye", 0.0f);
    MonoBehaviour& plain = AddScript(camera.GetGameObject(), "PlainImageFilter");
    MonoBehaviour& opaque = AddScript(camera.GetGameObject(), "OpaqueLDRImageFilter");
    ASSERT_EQ(1u, Filters(camera).GetFinalFilters().size());
    ASSERT_EQ(1u, Filters(camera).GetOpaqueFilters().size());
    // A reference into the list: it is used up before the scripts are disabled or destroyed below.
    const ImageFilter& last = Filters(camera).GetFinalFilters()[0];
    EXPECT_EQ(&plain, last.component);
    EXPECT_FALSE(last.transformsToLDR);
    const ImageFilter& early = Filters(camera).GetOpaqueFilters()[0];
    EXPECT_EQ(&opaque, early.component);
    EXPECT_TRUE(early.transformsToLDR) << "both attributes were read from the method";

    // The callback hands the method the two textures' wrappers, null for the back buffer.
    RenderTexture* source = MakeTexture(32, 16);
    source->SetName("scene");
    early.render(early.component, source, nullptr);
    EXPECT_EQ("opaque:scene->null ", Calls());

    // Takes out the opaque filter alone; the other script's filter stays in its own list.
    opaque.SetEnabled(false);
    EXPECT_TRUE(Filters(camera).GetOpaqueFilters().empty());
    EXPECT_EQ(1u, Filters(camera).GetFinalFilters().size());
    opaque.SetEnabled(true);
    EXPECT_EQ(1u, Filters(camera).GetOpaqueFilters().size());

    DestroyObjectImmediately(&plain, false);
    EXPECT_TRUE(Filters(camera).GetFinalFilters().empty()) << "a destroyed script takes its filter along";
}

TEST_F(ImageFilterScriptTest, AScriptBesideNoCameraFiltersNothing)
{
    Camera& camera = MakeCamera("Eye", 0.0f);
    GameObject* other = MakeObject("Other");
    AddScript(*other, "PlainImageFilter");
    EXPECT_FALSE(Filters(camera).HasFilters());
}
