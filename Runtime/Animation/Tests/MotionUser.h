#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/ObjectBackLinks.h"
#include "Runtime/ObjectModel/NamedObject.h"

enum
{
    kMotionUserClassID = 298
};

// A test object that depends on motions both ways (its list linked with theirs) and one way (its
// link record in another list), noting "<name>:OnDidModifyMotion" into MotionUserMessages().
class MotionUser : public NamedObject
{
public:
    explicit MotionUser(MemLabelId label) : NamedObject(label),
                                            m_Link(this),
                                            m_Users(this, kMemDynamicArray) {}
    int GetClassIDVirtual() const override { return kMotionUserClassID; }
    void CleanupBeforeDestroy() override
    {
        m_Link.Unlink();
        m_Users.ClearAll();
        NamedObject::CleanupBeforeDestroy();
    }

    ObjectBackLink m_Link;
    ObjectBackLinkList m_Users;
    // Runs after a message was noted.
    std::function<void()> m_Reaction;

    static void RegisterClass();
    static void InitializeClass();
};

std::vector<std::string>& MotionUserMessages();
