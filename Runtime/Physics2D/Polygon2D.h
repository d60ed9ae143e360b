#pragma once

#include <vector>

#include "Runtime/CoreServices/Math/Vector2.h"

// A set of closed paths, each an implicitly closed loop of points. A new one holds the square
// (-1, -1), (-1, 1), (1, 1), (1, -1).
class Polygon2D
{
public:
    using Path = std::vector<Vector2f>;

    Polygon2D();

    int GetPathCount() const { return int(m_Paths.size()); }
    const Path& GetPath(int index) const { return m_Paths[size_t(index)]; }
    // New paths are empty; surplus paths are freed.
    void ResizePathList(int count);
    // Copies the points into path index; path 0 of an empty list is created. An index outside
    // the list logs an error and changes nothing.
    void ReplacePath(int index, const Path& points);
    // Replaces the paths by the outline of the sprite of the game object's SpriteRenderer, moved by
    // offset; no paths when there is none.
    void FillFromSpriteOutline(class GameObject& gameObject, const Vector2f& offset);

    static const char* GetTypeString() { return "Polygon2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }

private:
    std::vector<Path> m_Paths;
};
