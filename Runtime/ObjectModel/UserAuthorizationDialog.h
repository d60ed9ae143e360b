#pragma once

#include <cstdint>

#include "Runtime/ObjectModel/PPtr.h"

class Behaviour;
class GameObject;

// What the immediate-mode GUI keeps about the user-authorisation dialog: whether one is requested
// and the hidden game object its script draws on.
struct UserAuthorizationDialogState
{
    int32_t requested = 0;
    PPtr<GameObject> host;
};

UserAuthorizationDialogState& GetUserAuthorizationDialogState();

// While a dialog is requested, finds or creates the hidden host "UserAuthorizationDialog" and
// returns its script component (which may be absent); otherwise destroys the host and returns null.
Behaviour* GetUserAuthorizationDialog(UserAuthorizationDialogState& state);
