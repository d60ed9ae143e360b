/*
 * Registers the test component and one callback for six trigger and collision messages. The
 * callback turns each message into a line of text in a shared list, which tests compare, count and
 * clear.
 */
#include "Runtime/Physics2D/Tests/ContactRecorder.h"

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"

namespace
{
void Note(Object* receiver, int messageID, MessageArgument& argument)
{
    auto& recorder = *static_cast<ContactRecorder*>(receiver);
    Collider2D* other = nullptr;
    // A trigger message carries the other collider itself, a collision message the record of the
    // pair. In a flipped record the receiver is side A, so the other collider is B.
    if (argument.parameterType == kCollider2DClassID)
    {
        other = static_cast<Collider2D*>(argument.pointerValue);
    }
    else
    {
        // The receiver's side sees the other side's collider.
        const auto& record = *static_cast<const Collision2DRecord*>(argument.pointerValue);
        other = record.flipped ? record.colliderB : record.colliderA;
    }
    ContactMessages().push_back(std::string(GetMessageHandler()->GetMessageName(messageID)) + ":" + recorder.m_Label + ":" +
                                other->GetGameObject().GetName());
    // Runs after the line is stored, so messages caused by the reaction are listed behind the one
    // that set it off.
    if (recorder.m_Reaction)
        recorder.m_Reaction();
}
} // namespace

std::vector<std::string>& ContactMessages()
{
    static std::vector<std::string> messages;
    return messages;
}

void ContactRecorder::RegisterClass()
{
    Object::RegisterClass(kContactRecorderClassID, kComponentClassID, "ContactRecorder", sizeof(ContactRecorder),
                          &Object::ProduceHelper<ContactRecorder>, false);
}

void ContactRecorder::InitializeClass()
{
    for (const MessageIdentifier* message : {&kTriggerEnter2D, &kTriggerStay2D, &kTriggerExit2D, &kCollisionEnter2D,
                                             &kCollisionStay2D, &kCollisionExit2D})
        RegisterMessageCallback(kContactRecorderClassID, *message, &Note, message->parameterType);
}
