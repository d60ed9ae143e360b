/*
 * Gives a text asset its serialization and class registration. One Transfer template visits the
 * base fields, then the text, then the path name; the read, write, checked, swapped and type-tree
 * overrides all go through it, so they agree on field order.
 */
#include "Runtime/Mono/TextAsset.h"

#include "Runtime/Serialization/TransferSlots.h"

namespace
{
enum : uint32_t
{
    kScriptTextMetaFlags = 0x4000001,
    kPathNameMetaFlags = 0x1
};
}

TextAsset::~TextAsset() = default;

bool TextAsset::SetScriptText(const std::string& text)
{
    m_Script = text;
    return true;
}

const std::string& TextAsset::GetScriptClassName() const
{
    // Static because the caller gets a reference, which must outlive this call.
    static const std::string s_Empty;
    return s_Empty;
}

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kScriptTextMetaFlags);
    transfer.Transfer(m_PathName, "m_PathName", kPathNameMetaFlags);
}

void TextAsset::TransferWrite(NativeStreamWriter& transfer) { Transfer(transfer); }
void TextAsset::TransferRead(NativeStreamReader& transfer) { Transfer(transfer); }
// Skips the two strings, which hold no object references to remap.
void TextAsset::TransferRemap(PPtrRemapper& transfer) { NamedObject::Transfer(transfer); }
void TextAsset::TransferTypeTree(TypeTreeBuilder& transfer) { Transfer(transfer); }
void TextAsset::TransferReadSwapped(SwappedStreamReader& transfer) { Transfer(transfer); }
void TextAsset::TransferChecked(CheckedReader& transfer) { Transfer(transfer); }

void TextAsset::RegisterClass()
{
    // The base class is registered first, and the check avoids registering it twice.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kClassID, kNamedObjectClassID, "TextAsset", sizeof(TextAsset), &Object::ProduceHelper<TextAsset>, false);
}

void TextAsset::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &TextAsset::RegisterClass, nullptr, nullptr, nullptr);
}
