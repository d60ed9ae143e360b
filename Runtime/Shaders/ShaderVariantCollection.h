#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class PPtrRemapper;
class Shader;
class VertexDeclaration;
struct ChannelAssigns;

// One keyword combination and pass type a game draws a shader with. The keywords travel as
// their names sorted by byte order and joined by blanks; reading registers unknown names.
struct VariantInfo
{
    ShaderKeywordSet keywords;
    int32_t passType = 0; // light mode 0-11; other values are kept but never drawn

    static const char* GetTypeString() { return "VariantInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The variants of one shader in the order they were loaded, duplicates included; stored as a
// "set" although nothing sorts it.
struct VariantList
{
    using value_type = VariantInfo;
    using iterator = std::vector<VariantInfo>::iterator;
    using const_iterator = std::vector<VariantInfo>::const_iterator;

    std::vector<VariantInfo> variants;

    size_t size() const { return variants.size(); }
    void clear() { variants.clear(); }
    iterator begin() { return variants.begin(); }
    iterator end() { return variants.end(); }
    const_iterator begin() const { return variants.begin(); }
    const_iterator end() const { return variants.end(); }
    iterator insert(iterator, VariantInfo&& variant)
    {
        variants.push_back(std::move(variant));
        return variants.end() - 1;
    }
};

template<>
struct IsSerializedAssociative<VariantList> : std::true_type
{};

struct ShaderInfo
{
    VariantList variants;

    static const char* GetTypeString() { return "ShaderInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(variants, "variants");
    }
};

// Orders shader references by instance ID (signed).
struct ShaderReferenceLess
{
    bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const { return a.GetInstanceID() < b.GetInstanceID(); }
};

// The renderer layer's static vertex formats: the device declaration of the channels of
// channelMask that a pass reads. Installed by the renderer layer; without it the warm-up applies
// the passes (which readies their programs) but draws nothing.
using WarmUpVertexDeclarationFunction = VertexDeclaration* (*)(uint32_t channelMask, const ChannelAssigns& channels);
void SetWarmUpVertexDeclarationFunction(WarmUpVertexDeclarationFunction function);

// Lists, for a set of shaders, the keyword combinations and pass types the game is going to
// draw with, so that their GPU programs can be readied before the first real frame. Filled only
// by loading; warmed up at most once. Created by the class factory, destroyed through the
// engine's destroy path. Main thread only.
class ShaderVariantCollection : public NamedObject
{
public:
    enum
    {
        kClassID = 200
    };
    using ShaderMap = std::map<PPtr<Shader>, ShaderInfo, ShaderReferenceLess>;

    explicit ShaderVariantCollection(MemLabelId label);
    ~ShaderVariantCollection() override;

    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "ShaderVariantCollection"; }
    // Reading keeps the first entry of a shader listed twice.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Applies every listed pass once with its keywords and draws an invisible triangle with it,
    // inside a frame of its own unless one is open. Only the first call does anything, whatever
    // it managed to draw; the device's matrices and the global keywords are restored.
    void WarmUp();
    bool IsWarmedUp() const { return m_WarmedUp; }

    const ShaderMap& GetShaders() const { return m_Shaders; }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    // Calls draw(shader, pass, keywords) for every pass the variants choose.
    template<class Function>
    void ForEachVariantPass(Function&& draw);

    ShaderMap m_Shaders;
    bool m_WarmedUp;
};

template<class TransferFunction>
void VariantInfo::Transfer(TransferFunction& transfer)
{
    std::string text;
    if (transfer.IsWriting())
        ShaderKeywordSetToString(keywords, text);
    transfer.Transfer(text, "keywords");
    bool read = transfer.IsReading();
    if constexpr (requires { transfer.DidReadLastProperty(); })
        read = read && transfer.DidReadLastProperty();
    if (read)
    {
        ShaderKeywordSet set;
        ShaderKeywordSetFromString(text, set);
        keywords = set;
    }
    transfer.Transfer(passType, "passType");
}

template<class TransferFunction>
void ShaderVariantCollection::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        // Only the keys are references; a remapped key that meets another keeps the first.
        ShaderMap remapped;
        for (auto& entry : m_Shaders)
        {
            PPtr<Shader> key = entry.first;
            transfer.Transfer(key, "data");
            remapped.emplace(key, std::move(entry.second));
        }
        m_Shaders.swap(remapped);
    }
    else
        transfer.Transfer(m_Shaders, "m_Shaders");
}
