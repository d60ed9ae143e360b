#pragma once

#include <cstring>
#include <vector>

#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/GameObject.h"

// Whether a loaded game object has the name; for the tests that run the player on a scene.
inline bool HasGameObjectNamed(const char* name)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(kGameObjectClassID, &objects, false);
    for (Object* object : objects)
    {
        if (strcmp(static_cast<GameObject*>(object)->GetName(), name) == 0)
            return true;
    }
    return false;
}
