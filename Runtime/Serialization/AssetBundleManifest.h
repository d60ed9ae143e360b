#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Serialization/LightProbesLayout.h"
#include "Runtime/Serialization/StoredOrderMap.h"

// A vector stored as "set", its elements kept in stored order.
template<class T>
struct StoredOrderSet : std::vector<T>
{
};

template<class T>
struct IsSerializedAssociative<StoredOrderSet<T>> : std::true_type
{};

// Per bundle of a manifest: its content hash and the indices of the bundles it depends on.
struct AssetBundleInfo
{
    SerializedHash128 hash;
    StoredOrderSet<int32_t> dependencies;

    static const char* GetTypeString() { return "AssetBundleInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(hash, "AssetBundleHash");
        transfer.Transfer(dependencies, "AssetBundleDependencies");
    }
};

// What a set of bundles built together stores about itself: their names, which have variants, and
// each one's hash and dependencies, all in stored order. Read and written; nothing asks it more.
class AssetBundleManifest : public NamedObject
{
public:
    enum
    {
        kClassID = 290
    };

    explicit AssetBundleManifest(MemLabelId label);
    int GetClassIDVirtual() const override { return kClassID; }
    static const char* GetTypeString() { return "AssetBundleManifest"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_AssetBundleNames, "AssetBundleNames");
        transfer.Transfer(m_AssetBundlesWithVariant, "AssetBundlesWithVariant");
        transfer.Transfer(m_AssetBundleInfos, "AssetBundleInfos");
    }
    ZOLVA_TRANSFER_SLOTS

    StoredOrderMap<int32_t, std::string> m_AssetBundleNames;
    StoredOrderSet<int32_t> m_AssetBundlesWithVariant;
    StoredOrderMap<int32_t, AssetBundleInfo> m_AssetBundleInfos;

    static void RegisterClass();
    static void InstallClassCallbacks();
};
