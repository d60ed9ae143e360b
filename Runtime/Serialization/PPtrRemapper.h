#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/ObjectModel/InstanceID.h"
#include "Runtime/Serialization/DynamicArrayTransfer.h"
#include "Runtime/Serialization/GenerateIDFunctor.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TransferBase.h"
#include "Runtime/Serialization/TransferFlags.h"

// Visits every object reference of a class's fields in transfer order and offers its instance ID,
// with the meta flags of the field and of every field enclosing it, to a GenerateIDFunctor; when
// replacing, the answer is stored back into the field. Lives for one walk; the functor is borrowed.
class PPtrRemapper : public TransferBase
{
public:
    PPtrRemapper(uint32_t flags, bool replace);
    PPtrRemapper(const PPtrRemapper&) = delete;
    PPtrRemapper& operator=(const PPtrRemapper&) = delete;

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }
    // Whether the functor's answers are stored back.
    bool IsReplacing() const { return m_Replace; }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }

    // Makes (current flags | flags) current until the matching PopMetaFlag.
    void PushMetaFlag(uint32_t flags) { m_MetaFlags.push_back(m_MetaFlags.back() | flags); }
    void PopMetaFlag() { m_MetaFlags.pop_back(); }
    uint32_t GetMetaFlags() const { return m_MetaFlags.back(); }

    template<class T>
    void Transfer(T& data, const char*, uint32_t metaFlags = TransferMetaFlags::None)
    {
        if (metaFlags != 0)
            PushMetaFlag(metaFlags);
        TransferValue(data);
        if (metaFlags != 0)
            PopMetaFlag();
    }

    void Align() {}
    void TransferTypelessData(uint32_t, const char*, uint32_t = TransferMetaFlags::None) {}
    void TransferTypelessDataBytes(uint32_t, const void*) {}

    void TransferObjectReference(int32_t& instanceID)
    {
        if (m_Functor == nullptr)
            return;
        InstanceID answer = m_Functor->GenerateInstanceID(instanceID, GetMetaFlags());
        if (m_Replace)
            instanceID = answer;
    }

    template<class T>
    void TransferValue(T& data)
    {
        if constexpr (std::is_arithmetic_v<T> || IsSerializedString<T>::value)
            return;
        else if constexpr (IsSerializedVector<T>::value)
            TransferArray(data);
        else if constexpr (IsSerializedDynamicArray<T>::value)
            data.RemapPPtrs(*this);
        else if constexpr (IsSerializedAssociative<T>::value)
            TransferAssociative(data);
        else if constexpr (IsSerializedPair<T>::value)
        {
            TransferValue(data.first);
            TransferValue(data.second);
        }
        else if constexpr (IsSerializedPPtr<T>::value)
        {
            int32_t instanceID = data.GetInstanceID();
            TransferObjectReference(instanceID);
            data.SetInstanceID(instanceID);
        }
        else
            data.Transfer(*this);
    }

    // Every reference among an engine array's elements, with the array's flags around them all.
    template<class Array>
    void TransferDynamicArray(Array& data)
    {
        TransferArray(data);
    }

private:
    template<class Array>
    void TransferArray(Array& data)
    {
        using Element = typename Array::value_type;
        if constexpr (!std::is_arithmetic_v<Element> && !IsSerializedString<Element>::value)
        {
            for (Element& element : data)
                TransferValue(element);
        }
    }

    // Keys are const inside the container: elements are visited as copies, and a replacing walk
    // rebuilds the container from the visited copies.
    template<class Container>
    void TransferAssociative(Container& data)
    {
        using Element = typename MutableElement<typename Container::value_type>::Type;
        if (!m_Replace)
        {
            for (const auto& stored : data)
            {
                Element element(stored);
                TransferValue(element);
            }
            return;
        }
        Container remapped(data.key_comp(), data.get_allocator());
        for (const auto& stored : data)
        {
            Element element(stored);
            TransferValue(element);
            remapped.insert(remapped.end(), std::move(element));
        }
        data.swap(remapped);
    }

    GenerateIDFunctor* m_Functor = nullptr;
    // Starts with the single entry 0; four levels are reserved up front.
    std::vector<uint32_t, stl_allocator<uint32_t, kMemTempAllocId>> m_MetaFlags;
    bool m_Replace;
};
