/*
 * Reconciles one shared dialog state with its request flag on each call, so the hidden host
 * appears or goes away only when GetUserAuthorizationDialog runs.
 */
#include "Runtime/ObjectModel/UserAuthorizationDialog.h"

#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"

namespace
{
const int kHideInHierarchy = 1;
}

UserAuthorizationDialogState& GetUserAuthorizationDialogState()
{
    static UserAuthorizationDialogState s_State;
    return s_State;
}

Behaviour* GetUserAuthorizationDialog(UserAuthorizationDialogState& state)
{
    GameObject* host = state.host.Resolve();
    if (state.requested == 0)
    {
        if (host != nullptr)
            DestroyObjectImmediately(host, false);
        return nullptr;
    }
    if (host == nullptr)
    {
        host = CreateGameObject("UserAuthorizationDialog", "Transform", nullptr);
        state.host = host;
        host->SetHideFlags(kHideInHierarchy);
    }
    // A host created just above carries only a Transform, so the result is null until a script
    // component is added to it.
    return static_cast<Behaviour*>(host->QueryComponentExactType(kMonoBehaviourClassID));
}
