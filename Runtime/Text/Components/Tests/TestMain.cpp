/*
 * Runs the text component tests inside a small engine set up by hand. The temp allocator and the
 * runtime's init callbacks come first, then each class hands over its callbacks, and only then
 * does the engine start and the tests run. Teardown mirrors this: the engine stops before the
 * runtime cleanup.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/Tests/CameraTestEngine.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Text/Components/GUILayer.h"
#include "Runtime/Text/Components/GUIText.h"
#include "Runtime/Text/Components/GUITexture.h"
#include "Runtime/Text/Components/TextMesh.h"
#include "Runtime/Text/Components/Tests/RecordingGUIElement.h"
#include "Runtime/Text/Font.h"

// The camera test engine with the renderers, meshes, fonts and the text components, as the
// player's class registration installs them.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    InstallCameraTestClasses();
    Renderer::InstallClassCallbacks();
    MeshRenderer::InstallClassCallbacks();
    Mesh::InstallClassCallbacks();
    TextRendering::Font::InstallClassCallbacks();
    TextRendering::TextMesh::InstallClassCallbacks();
    TextRendering::GUIElement::InstallClassCallbacks();
    TextRendering::GUILayer::InstallClassCallbacks();
    TextRendering::GUITexture::InstallClassCallbacks();
    TextRendering::GUIText::InstallClassCallbacks();
    RecordingGUIElement::InstallClassCallbacks();
    StartCameraTestEngine();
    const int result = RUN_ALL_TESTS();
    StopCameraTestEngine();
    RuntimeInitCallbacks::ExecuteCleanup();
    // The result is held until after the teardown, so the exit code still tells the caller whether
    // a test failed.
    return result;
}
