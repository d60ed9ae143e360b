#pragma once

#include <string>

#include "Runtime/ObjectModel/NamedObject.h"

// A piece of text, or raw bytes, loaded from a serialized file; base of the script asset.
class TextAsset : public NamedObject
{
public:
    enum
    {
        kClassID = 49
    };

    explicit TextAsset(MemLabelId label) : NamedObject(label) {}
    ~TextAsset() override;

    int GetClassIDVirtual() const override { return kClassID; }
    void TransferWrite(NativeStreamWriter& transfer) override;
    void TransferRead(NativeStreamReader& transfer) override;
    // Visits the base fields only.
    void TransferRemap(PPtrRemapper& transfer) override;
    void TransferTypeTree(TypeTreeBuilder& transfer) override;
    void TransferReadSwapped(SwappedStreamReader& transfer) override;
    void TransferChecked(CheckedReader& transfer) override;

    // Replaces the text; any bytes, zero bytes included.
    virtual bool SetScriptText(const std::string& text);
    virtual bool SetScriptTextDuringInitialization(const std::string& text) { return SetScriptText(text); }
    // Empty for a plain text asset; a script answers its class name.
    virtual const std::string& GetScriptClassName() const;

    const std::string& GetScriptText() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(const std::string& pathName) { m_PathName = pathName; }

    static const char* GetTypeString() { return "TextAsset"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    std::string m_Script;
    std::string m_PathName;
};
