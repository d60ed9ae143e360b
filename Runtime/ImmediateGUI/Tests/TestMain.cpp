#include <gtest/gtest.h>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ImmediateGUI/Tests/GUITestSupport.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"

// The texture and font classes on top of the object model's named assets, and behaviours with the
// GUI's test double, as the engine's start-up registers and initialises them, and an empty
// built-in resource table: no built-in font or shader stands in.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeThreadTempAllocator();
    StartTestEngine([] {
        EditorExtension::InstallClassCallbacks();
        GameObject::InstallClassCallbacks();
        Component::InstallClassCallbacks();
        Behaviour::InstallClassCallbacks();
        GUITestBehaviour::InstallClassCallbacks();
        NamedObject::InstallClassCallbacks();
        Texture::InstallClassCallbacks();
        Texture2D::InstallClassCallbacks();
        TextRendering::Font::InstallClassCallbacks();
    });
    CreateBuiltinResourceManager();
    const int result = RUN_ALL_TESTS();
    DestroyBuiltinResourceManager();
    StopTestEngine();
    return result;
}
