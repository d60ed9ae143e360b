/*
 * Takes one state through request off, on, repeated and off again, checking that the host object
 * is created once, reused, then destroyed.
 */
#include <gtest/gtest.h>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/UserAuthorizationDialog.h"

TEST(UserAuthorizationDialog, OneHiddenHostWhileRequestedAndNoneAfterwards)
{
    UserAuthorizationDialogState state;
    EXPECT_EQ(nullptr, GetUserAuthorizationDialog(state));
    EXPECT_EQ(nullptr, state.host.Resolve());

    state.requested = 1;
    // No script is attached to the host, so no dialog component comes back.
    EXPECT_EQ(nullptr, GetUserAuthorizationDialog(state));
    GameObject* host = state.host.Resolve();
    ASSERT_NE(nullptr, host);
    EXPECT_STREQ("UserAuthorizationDialog", host->GetName());
    EXPECT_EQ(1, host->GetHideFlags());
    EXPECT_EQ(1, host->GetComponentCount());

    GetUserAuthorizationDialog(state);
    EXPECT_EQ(host, state.host.Resolve());

    state.requested = 0;
    // Read the ID before the call that ends the request, so the last check can look up the old
    // host without relying on state.host.
    InstanceID hostID = state.host.GetInstanceID();
    EXPECT_EQ(nullptr, GetUserAuthorizationDialog(state));
    EXPECT_EQ(nullptr, InstanceIDToObject(hostID));
}
