#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Shaders/FastPropertyName.h"

class PPtrRemapper;
class Texture;

namespace Quorvel
{
class PropertySheet;
}

// A saved texture slot: its placement and the texture it names. A new slot is unscaled and
// names no texture.
struct ZolvaTexEnv
{
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    PPtr<Texture> m_Texture;

    static const char* GetTypeString() { return "ZolvaTexEnv"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

// A property name as files store it: its text, since indices are given per process.
struct SerializedPropertyName
{
    std::string name;

    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
    }
};

// The stored form of one saved map: its entries in the order of the stream, stored as a "map".
// Reading keeps the file's order and its duplicates, so that the owner decides which wins.
template<class T>
struct SavedPropertyList
{
    using value_type = std::pair<SerializedPropertyName, T>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    std::vector<value_type> entries;

    size_t size() const { return entries.size(); }
    void clear() { entries.clear(); }
    iterator begin() { return entries.begin(); }
    iterator end() { return entries.end(); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }
    iterator insert(iterator, value_type&& value)
    {
        entries.push_back(std::move(value));
        return entries.end() - 1;
    }
};

template<class T>
struct IsSerializedAssociative<SavedPropertyList<T>> : std::true_type
{};
template<class T>
struct IsSerializedMap<SavedPropertyList<T>> : std::true_type
{};

// A material's authored values, kept apart from any shader so that they survive shader
// changes: texture slots, floats and colours (vectors too), keyed by property name. Colours
// are kept as authored (gamma space); only a built sheet holds converted values.
class ZolvaPropertySheet
{
public:
    using TexEnvMap = std::map<FastPropertyName, ZolvaTexEnv>;
    using FloatMap = std::map<FastPropertyName, float>;
    using ColorMap = std::map<FastPropertyName, ColorRGBA>;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    // Adds every property of a shader's default sheet the maps lack: floats and vectors with
    // the sheet's values (not the "_ST", "_TexelSize" and "_HDR" vectors of its textures),
    // texture slots with their placement and no texture. True when anything was added.
    bool AddDefaultsFromSheet(const Quorvel::PropertySheet& sheet);
    // Writes the saved values of the properties the sheet has into it, colour-converted where
    // the sheet lists the property as gamma and the project renders in linear space; saved
    // names the sheet lacks stay saved for a later shader.
    void AssignDefinedPropertiesTo(Quorvel::PropertySheet& sheet) const;
    // Adds every entry of other that these maps lack, with its value.
    void AddMissingFrom(const ZolvaPropertySheet& other);
    void Clear();

    static const char* GetTypeString() { return "ZolvaPropertySheet"; }
    // Written in the byte order of the names, whatever their indices; read in file order with
    // the first of duplicate names winning. The remap pass visits the slots' textures in map order.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    template<class TransferFunction, class Map>
    static void TransferMap(TransferFunction& transfer, Map& map, const char* name);
};

template<class TransferFunction, class Map>
void ZolvaPropertySheet::TransferMap(TransferFunction& transfer, Map& map, const char* name)
{
    SavedPropertyList<typename Map::mapped_type> list;
    if (transfer.IsWriting())
    {
        for (const auto& entry : map)
            list.entries.emplace_back(SerializedPropertyName{entry.first.GetName()}, entry.second);
        std::sort(list.entries.begin(), list.entries.end(), [](const auto& a, const auto& b) {
            return strcmp(a.first.name.c_str(), b.first.name.c_str()) < 0;
        });
    }
    transfer.Transfer(list, name);
    if (!transfer.IsReading())
        return;
    // A map the stored layout lacks keeps what it holds.
    if constexpr (requires { transfer.DidReadLastProperty(); })
    {
        if (!transfer.DidReadLastProperty())
            return;
    }
    map.clear();
    for (auto& entry : list.entries)
    {
        const FastPropertyName property(entry.first.name.c_str());
        map.emplace(property, entry.second);
    }
}

template<class TransferFunction>
void ZolvaPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        for (auto& slot : m_TexEnvs)
            transfer.Transfer(slot.second.m_Texture, "m_Texture");
    }
    else
    {
        TransferMap(transfer, m_TexEnvs, "m_TexEnvs");
        TransferMap(transfer, m_Floats, "m_Floats");
        TransferMap(transfer, m_Colors, "m_Colors");
    }
}
