#include "Runtime/Animation/Torvane/ClipMuscleConstant.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace torvane
{
ValueConstant* ValueConstant::NewArray(memory::Allocator& allocator, uint32_t count, size_t alignment)
{
    if (count == 0)
        return nullptr;
    void* block = allocator.Allocate(sizeof(ValueConstant) * size_t(count), alignment);
    if (block == nullptr)
        return nullptr;
    auto* elements = static_cast<ValueConstant*>(block);
    for (uint32_t i = 0; i < count; ++i)
        new (&elements[i]) ValueConstant();
    return elements;
}

namespace animation
{
ClipMuscleConstant::ClipMuscleConstant()
{
    std::fill(std::begin(m_IndexArray), std::end(m_IndexArray), -1);
}

ClipMuscleConstant* CreateClipMuscleConstant(memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(ClipMuscleConstant), 16);
    return block != nullptr ? new (block) ClipMuscleConstant() : nullptr;
}
} // namespace animation
} // namespace torvane
