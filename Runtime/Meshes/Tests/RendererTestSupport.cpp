/*
 * Registers the test classes and stands in for the renderer scene. RecordingScene installs a set
 * of service callbacks that note what renderers ask for and hand out indices into its own node and
 * bounds arrays as handles. The callbacks capture nothing and find their scene through s_Current,
 * so one scene can be active at a time.
 */
#include "Runtime/Meshes/Tests/RendererTestSupport.h"

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"

void TestRenderer::RegisterClass()
{
    Object::RegisterClass(kTestRendererClassID, kRendererClassID, "TestRenderer", sizeof(TestRenderer),
                          &Object::ProduceHelper<TestRenderer>, false);
}

std::vector<std::string>& VisibilityMessages()
{
    // Shared by all tests in the process, so a test has to clear it before relying on its
    // contents.
    static std::vector<std::string> messages;
    return messages;
}

void VisibilityRecorder::RegisterClass()
{
    Object::RegisterClass(kVisibilityRecorderClassID, kComponentClassID, "VisibilityRecorder", sizeof(VisibilityRecorder),
                          &Object::ProduceHelper<VisibilityRecorder>, false);
}

void VisibilityRecorder::InitializeClass()
{
    for (const MessageIdentifier* message : {&kBecameVisible, &kBecameInvisible})
        RegisterMessageCallback(
            kVisibilityRecorderClassID, *message,
            [](Object*, int messageID, MessageArgument&) {
                VisibilityMessages().push_back(GetMessageHandler()->GetMessageName(messageID));
            },
            kMessageParameterNone);
}

RecordingScene* RecordingScene::s_Current = nullptr;

RecordingScene::RecordingScene()
{
    s_Current = this;
    RendererServices services;
    services.addRenderer = [](BaseRenderer& renderer) {
        RecordingScene& scene = *s_Current;
        // A locked scene refuses with -1 before anything is recorded.
        if (scene.locked)
            return -1;
        scene.added.push_back(&renderer);
        AABB worldBounds;
        renderer.GetWorldAABB(worldBounds);
        // Nodes and bounds are appended together, so one handle indexes both.
        scene.nodes.push_back(SceneNode(&renderer, renderer.GetLayer()));
        scene.bounds.push_back(worldBounds);
        return int(scene.nodes.size()) - 1;
    };
    services.removeRenderer = [](int handle) {
        s_Current->removed.push_back(handle);
        // The slot stays in place, since erasing it would shift the handles of later renderers.
        s_Current->nodes[handle].renderer = nullptr;
    };
    services.getNode = [](int handle) { return &s_Current->nodes[handle]; };
    services.getBounds = [](int handle) { return &s_Current->bounds[handle]; };
    services.queueDirtyBounds = [](int handle) { s_Current->dirtyBounds.push_back(handle); };
    services.sceneIntermediateRenderers = [] { return &s_Current->sceneList; };
    services.cameraIntermediateRenderers = [](Camera&) { return &s_Current->cameraList; };
    services.getCurrentCameraMatrices = [](Matrix4x4f& worldToCamera, Matrix4x4f& cameraToWorld) {
        worldToCamera = s_Current->worldToCamera;
        cameraToWorld = s_Current->cameraToWorld;
        return s_Current->hasCamera;
    };
    SetRendererServices(services);
}

RecordingScene::~RecordingScene()
{
    // The services go first because their callbacks dereference s_Current.
    SetRendererServices(RendererServices());
    s_Current = nullptr;
}
