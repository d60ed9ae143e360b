/*
 * Registers the test class and routes three kinds of message to one handler. The handler records
 * the receiver's and the message's names, then runs the receiver's reaction, which may change
 * links while the message is still being sent.
 */
#include "Runtime/Animation/Tests/MotionUser.h"

#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/MessageHandler.h"

namespace
{
void Note(Object* receiver, int messageID, MessageArgument&)
{
    auto& user = *static_cast<MotionUser*>(receiver);
    MotionUserMessages().push_back(std::string(user.GetName()) + ":" + GetMessageHandler()->GetMessageName(messageID));
    if (user.m_Reaction)
        user.m_Reaction();
}
} // namespace

std::vector<std::string>& MotionUserMessages()
{
    // Created on the first call and shared by all receivers, so tests clear it between runs.
    static std::vector<std::string> messages;
    return messages;
}

void MotionUser::RegisterClass()
{
    Object::RegisterClass(kMotionUserClassID, kNamedObjectClassID, "MotionUser", sizeof(MotionUser), &Object::ProduceHelper<MotionUser>,
                          false);
}

void MotionUser::InitializeClass()
{
    GetMessageHandler()->RegisterMessageCallback(kMotionUserClassID, kDidModifyMotion, &Note, 0);
    GetMessageHandler()->RegisterMessageCallback(kMotionUserClassID, kDidModifyAvatar, &Note, 0);
    GetMessageHandler()->RegisterMessageCallback(kMotionUserClassID, kDidModifyAnimatorController, &Note, 0);
}
