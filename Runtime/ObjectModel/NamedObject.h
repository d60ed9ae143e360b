#pragma once

#include <string>

#include "Runtime/ObjectModel/ConstantString.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/ObjectTransferHooks.h"

// Base of every named asset: an engine object that carries and serialises a name.
class NamedObject : public EditorExtension
{
public:
    explicit NamedObject(MemLabelId label) : EditorExtension(label) {}
    ~NamedObject() override;

    const char* GetName() const override { return m_Name.c_str(); }
    // Assigns only when the text differs, so renaming to the same name allocates nothing.
    void SetName(const char* name) override;
    int GetClassIDVirtual() const override { return kNamedObjectClassID; }
    ZOLVA_OBJECT_TRANSFER_SLOTS(NamedObject)

    // Field list of the serialization passes: the name after the (empty) base fields.
    static const char* GetTypeString() { return "NamedObject"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        std::string name = m_Name.c_str();
        transfer.Transfer(name, "m_Name", 1);
        if (transfer.IsReading())
            m_Name.Assign(name.c_str(), GetMemoryLabel());
    }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    ConstantString m_Name;
};
