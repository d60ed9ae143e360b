#pragma once

// The object class the serialized-file fuzz target reads, and an older layout of it whose stored
// tree sends reads through the checked reader and its type converters. Shared by the target and
// the program that writes its seed corpus.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/TransferSlots.h"

enum
{
    kFuzzObjectClassID = 298
};

struct FuzzElement
{
    int32_t m_Key = 0;
    std::string m_Text;
    PPtr<Object> m_Target;

    static const char* GetTypeString() { return "FuzzElement"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Key, "m_Key");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_Target, "m_Target");
    }
};

class FuzzObject : public Object
{
public:
    explicit FuzzObject(MemLabelId label) : Object(label) {}
    int GetClassIDVirtual() const override { return kFuzzObjectClassID; }
    static const char* GetTypeString() { return "FuzzObject"; }

    int32_t m_Count = 0;
    float m_Scale = 0;
    int16_t m_Small = 0;
    bool m_Flag = false;
    std::string m_Name;
    std::vector<int16_t> m_Values;
    dynamic_array<float> m_Floats;
    dynamic_array<PPtr<Object>> m_References;
    std::vector<FuzzElement> m_Elements;
    std::map<std::string, int32_t> m_Table;
    int64_t m_Big = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Small, "m_Small");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Align();
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Align();
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_References, "m_References");
        transfer.Transfer(m_Elements, "m_Elements");
        transfer.Transfer(m_Table, "m_Table");
        transfer.Transfer(m_Big, "m_Big");
    }

    ZOLVA_INLINE_TRANSFER_SLOTS

    static void RegisterClass()
    {
        if (Object::GetClassRecord(kObjectClassID) == nullptr)
            Object::RegisterClassObject();
        Object::RegisterClass(kFuzzObjectClassID, kObjectClassID, "FuzzObject", sizeof(FuzzObject),
                              &Object::ProduceHelper<FuzzObject>, false);
    }
};

// FuzzObject as an older build stored it: other widths and types for the same names (read
// through the converters), a field the class no longer has, and no m_Big.
struct FuzzObjectOld
{
    int16_t m_Count = 0;
    int32_t m_Scale = 0;
    int32_t m_Small = 0;
    uint8_t m_Flag = 0;
    uint32_t m_Retired = 0;
    std::string m_Name;
    std::vector<int32_t> m_Values;
    std::vector<double> m_Floats;
    std::vector<FuzzElement> m_Elements;
    std::map<std::string, int64_t> m_Table;

    static const char* GetTypeString() { return "FuzzObject"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Count, "m_Count");
        transfer.Align();
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Small, "m_Small");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Align();
        transfer.Transfer(m_Retired, "m_Retired");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Elements, "m_Elements");
        transfer.Transfer(m_Table, "m_Table");
    }
};
