/*
 * Keeps renderer nodes on an intrusive doubly linked list, so adding or removing one takes
 * constant time and allocates nothing. New nodes go to the front, and every removal goes through
 * Unlink, which keeps the neighbours and the list head in step.
 */
#include "Runtime/Textures/Sprites/RendererList.h"

void RendererListNode::Unlink()
{
    if (m_List == nullptr)
        return;
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        m_List->m_First = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    m_List = nullptr;
    m_Previous = nullptr;
    m_Next = nullptr;
}

RendererList::~RendererList()
{
    while (m_First != nullptr)
        m_First->Unlink();
}

void RendererList::Add(RendererListNode& node)
{
    node.Unlink();
    node.m_List = this;
    node.m_Next = m_First;
    if (m_First != nullptr)
        m_First->m_Previous = &node;
    m_First = &node;
}

void RendererList::Clear(int kind)
{
    while (m_First != nullptr)
    {
        RendererListNode& node = *m_First;
        node.Unlink();
        if (node.m_Callback != nullptr)
            node.m_Callback(node.m_Renderer, kind);
    }
}

void RendererList::Notify(int kind)
{
    for (RendererListNode* node = m_First; node != nullptr;)
    {
        // Taken before the callback, since a callback that unlinks its own node resets m_Next to
        // null and would end the walk early.
        RendererListNode* next = node->m_Next;
        if (node->m_Callback != nullptr)
            node->m_Callback(node->m_Renderer, kind);
        node = next;
    }
}

int RendererList::Count() const
{
    int count = 0;
    for (const RendererListNode* node = m_First; node != nullptr; node = node->m_Next)
        ++count;
    return count;
}
