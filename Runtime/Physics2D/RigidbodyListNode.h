#pragma once

#include "Runtime/CoreServices/Utilities/IntrusiveListLink.h"

class Rigidbody2D;

// A Rigidbody2D's link in one of the manager's lists; a list head is a node without owner.
struct RigidbodyListNode : IntrusiveListLink<RigidbodyListNode>
{
    RigidbodyListNode() = default;
    explicit RigidbodyListNode(Rigidbody2D* inOwner) : owner(inOwner) {}
    // A node still linked when its body dies would leave a dangling entry in the manager.
    ~RigidbodyListNode() { Unlink(); }
    RigidbodyListNode(const RigidbodyListNode&) = delete;
    RigidbodyListNode& operator=(const RigidbodyListNode&) = delete;

    Rigidbody2D* owner = nullptr;
};
