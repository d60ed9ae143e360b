/*
 * Helps the panel tests find and tag objects made on the scripting side and make engine assets
 * from C++. Assets are remembered in one list for the process, which the fixture's TearDown
 * destroys and empties, so MakeAsset belongs in tests built on PanelPartsTest. Tags are added to
 * the host's tag manager and stay there after the test.
 */
#include "Game/RunTests/PanelTestSupport.h"

#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"

namespace
{
// Above the built-in tags and clear of the numbers other fixtures of the host pick.
int s_NextPanelTag = 20100;

// Holds ids rather than pointers, because a test may already have destroyed an asset; the lookup
// in TearDown then gives null and skips it.
std::vector<InstanceID> s_PanelAssets;
} // namespace

namespace PanelTest
{
GameObject* FindMade(const char* name)
{
    ScriptingObject* found = CallOk("PanelParts", "Find", {Str(name)});
    return found != nullptr ? static_cast<GameObject*>(ScriptingObjectGetCachedPtr(found)) : nullptr;
}

void TagObject(const char* objectName, const char* tag)
{
    auto* tags = static_cast<TagManager*>(GetGameManagerAt(kGameManagerSlotTagManager));
    int number = tags->StringToTag(tag);
    if (number < 0)
    {
        // The counter is not reset between tests, so two new tags do not share a number.
        number = s_NextPanelTag++;
        tags->RegisterTag(number, tag);
    }
    GameObject* gameObject = FindMade(objectName);
    ASSERT_NE(gameObject, nullptr) << objectName;
    gameObject->SetTag(uint32_t(number));
    gameObject->UpdateActiveGONode();
}

Object* MakeAsset(int classID, const char* name)
{
    Object* made = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    static_cast<NamedObject*>(made)->SetName(name);
    made->AwakeAfterLoad(kDefaultAwakeFromLoad);
    s_PanelAssets.push_back(made->GetInstanceID());
    return made;
}

void PanelPartsTest::TearDown()
{
    CallOk("PanelParts", "DestroyAll");
    for (InstanceID id : s_PanelAssets)
    {
        if (Object* asset = FindLiveObject(id))
            DestroyObjectImmediately(asset, false);
    }
    s_PanelAssets.clear();
    // Destructions asked for during the test.
    StepFrames(1);
}
} // namespace PanelTest
