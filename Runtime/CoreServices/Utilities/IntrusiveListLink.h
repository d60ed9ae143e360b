#pragma once

// Link of a circular, doubly linked intrusive list with a sentinel head. Node derives from
// IntrusiveListLink<Node>, so the links point at Node and walking needs no casts.
template<class Node>
struct IntrusiveListLink
{
    Node* previous = nullptr;
    Node* next = nullptr;

    bool IsLinked() const { return next != nullptr; }

    // Unlinking an unlinked node does nothing.
    void Unlink()
    {
        if (!IsLinked())
            return;
        previous->next = next;
        next->previous = previous;
        previous = nullptr;
        next = nullptr;
    }

    // Links this (unlinked) node just after position; after a head means at the list's start.
    void InsertAfter(Node& position)
    {
        previous = &position;
        next = position.next;
        position.next->previous = Self();
        position.next = Self();
    }

    // Links this (unlinked) node just before position; before a head means at the list's end.
    void InsertBefore(Node& position) { InsertAfter(*position.previous); }

    void MakeEmptyHead() { previous = next = Self(); }
    bool IsEmptyHead() const { return next == this; }

private:
    Node* Self() { return static_cast<Node*>(this); }
};
