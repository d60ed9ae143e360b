#pragma once

// Intrusive doubly linked lists of the sound layer. An object embeds one ListNode per list it
// can be in; the node knows its owner. A node is in at most one list at a time.
template<class T>
struct ListNode
{
    ListNode* previous = nullptr;
    ListNode* next = nullptr;
    T* owner = nullptr;

    explicit ListNode(T* nodeOwner = nullptr) : owner(nodeOwner) {}
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;
    ~ListNode() { RemoveFromList(); }

    bool IsInList() const { return next != nullptr; }

    // Removing a node that is in no list does nothing.
    void RemoveFromList()
    {
        if (next == nullptr)
            return;
        previous->next = next;
        next->previous = previous;
        previous = nullptr;
        next = nullptr;
    }
};

template<class T>
class List
{
public:
    List() { m_Head.previous = m_Head.next = &m_Head; }
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    ~List() { clear(); }

    bool empty() const { return m_Head.next == &m_Head; }
    ListNode<T>* begin() { return m_Head.next; }
    ListNode<T>* end() { return &m_Head; }
    ListNode<T>* back() { return empty() ? nullptr : m_Head.previous; }

    // Moves the node (from any list) to the end of this one.
    void push_back(ListNode<T>& node)
    {
        node.RemoveFromList();
        node.previous = m_Head.previous;
        node.next = &m_Head;
        m_Head.previous->next = &node;
        m_Head.previous = &node;
    }

    // Unlinks every node.
    void clear()
    {
        while (!empty())
            m_Head.next->RemoveFromList();
    }

private:
    ListNode<T> m_Head;
};
