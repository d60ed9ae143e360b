#pragma once

#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/AsyncOperation.h"

class AssetBundle;

// The creation of an asset bundle from data, as scripts hold it through AssetBundleCreateRequest.
// The loader deriving from it stores the bundle it produced once there is one; until then the
// reference stays null. The bundle's runtime compatibility stamp is checked unless a script turned
// the check off before the bundle is read.
class AssetBundleCreateOperation : public AsyncOperation
{
public:
    PPtr<AssetBundle> m_AssetBundle;
    bool m_CompatibilityChecks = true;
};
