#pragma once

// Persistent class numbers the loading code tests for. The classes themselves belong to other
// subsystems and may not be registered in a given program; tests against an unregistered class
// only ever match that class itself.
enum LoadingClassID : int
{
    kTextureClassID = 27,
    kTexture2DClassID = 28,
    kMeshClassID = 43,
    kRigidbody2DClassID = 50,
    kCollider2DClassID = 53,
    kRigidbodyClassID = 54,
    kAnimationClipClassID = 74,
    kAnimatorClassID = 95,
    kMonoBehaviourClassID = 114,
    kMonoScriptClassID = 115,
    kTerrainDataClassID = 156,
    kCanvasClassID = 223
};
