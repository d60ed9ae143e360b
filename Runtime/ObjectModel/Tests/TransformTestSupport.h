/*
 * Gives transform tests a fixture that creates recorded objects, and tolerance checks for vectors
 * and matrices. Make registers each object in m_Created, and TearDown walks that list to dismantle
 * them. The event log is cleared before each test and again by every Make call.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/Tests/ObjectModelTestSupport.h"
#include "Runtime/ObjectModel/Transform.h"

// Builds game objects with a transform of the given class and a recorder named after the game
// object, with pending changes flushed, and takes them apart after each test.
class TransformHierarchyTest : public testing::Test
{
protected:
    void SetUp() override { RecordedEvents().clear(); }
    void TearDown() override
    {
        // Detaching everything first means creation order doesn't matter when the second loop
        // destroys parents and children.
        for (GameObject* gameObject : m_Created)
            gameObject->GetTransform()->SetParent(nullptr, kDisableTransformMessage);
        for (GameObject* gameObject : m_Created)
            DestroyGameObjectAndComponents(gameObject);
    }

    // The cast is unchecked, so T must match classID; pass both or neither.
    template<class T = Transform>
    T* Make(const char* name, Transform* parent = nullptr, int classID = kTransformClassID)
    {
        GameObject* gameObject = MakeGameObject(name, {classID});
        m_Created.push_back(gameObject);
        AddRecorder(*gameObject, name);
        gameObject->SetSupportedMessagesDirty();
        T* transform = static_cast<T*>(gameObject->GetTransform());
        transform->SetDefaults();
        if (parent != nullptr)
            transform->SetParent(parent, kLocalPositionStays);
        // This also drops events from objects made earlier, so make every object before the action
        // under test.
        RecordedEvents().clear();
        return transform;
    }

    // TearDown dereferences every entry, so a test that destroys one of these objects itself must
    // also remove it here.
    std::vector<GameObject*> m_Created;
};

inline void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const std::string& what)
{
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(actual[axis], expected[axis], tolerance) << what << " axis " << axis;
}

inline void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance, const std::string& what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " element " << i;
}
