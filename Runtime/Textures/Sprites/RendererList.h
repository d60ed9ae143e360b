#pragma once

// The renderers that draw a resource (a sprite, a mesh), each registered by a node the renderer owns.
// The resource owns the list and tells every renderer when it goes away or changes; a node
// unlinks itself when its renderer destroys it. Main thread only.
class RendererListNode
{
public:
    // kind 0: the resource goes away; 1: it changed.
    enum
    {
        kGone = 0,
        kChanged = 1
    };
    using Callback = void (*)(void* renderer, int kind);

    RendererListNode(void* renderer, Callback callback) : m_Renderer(renderer),
                                                          m_Callback(callback) {}
    ~RendererListNode() { Unlink(); }
    RendererListNode(const RendererListNode&) = delete;
    RendererListNode& operator=(const RendererListNode&) = delete;

    bool IsLinked() const { return m_List != nullptr; }
    void Unlink();

private:
    friend class RendererList;

    void* m_Renderer;
    Callback m_Callback;
    class RendererList* m_List = nullptr;
    RendererListNode* m_Previous = nullptr;
    RendererListNode* m_Next = nullptr;
};

class RendererList
{
public:
    RendererList() = default;
    // Unlinks every node without calling back.
    ~RendererList();
    RendererList(const RendererList&) = delete;
    RendererList& operator=(const RendererList&) = delete;

    // Moves node here from any list it is on.
    void Add(RendererListNode& node);
    // Tells every renderer on the list (kind as in RendererListNode::Callback) and leaves the list
    // empty. Each node is unlinked before its callback runs, so a callback may destroy its node.
    void Clear(int kind);
    // Tells every renderer on the list and keeps it: the resource changed but stays (a mesh's
    // bounds). A callback may unlink its own node.
    void Notify(int kind);
    bool IsEmpty() const { return m_First == nullptr; }
    int Count() const;

private:
    friend class RendererListNode;

    RendererListNode* m_First = nullptr;
};
