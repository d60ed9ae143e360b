#include "Runtime/Serialization/RenderSettingsLayout.h"

#include <cmath>
#include <cstdio>

#include "Runtime/Serialization/CheckedReader.h"

namespace
{
ActiveColorSpaceFunction s_ActiveColorSpace = nullptr;

const int kAmbientModeFlat = 3;
const int kAmbientModeSkybox = 1;
const int kLinearColorSpace = 1;

struct CoefficientNames
{
    char names[SerializedSphericalHarmonicsL2::kCoefficientCount][8];
    CoefficientNames()
    {
        for (int i = 0; i < SerializedSphericalHarmonicsL2::kCoefficientCount; ++i)
            snprintf(names[i], sizeof(names[i]), "sh[%2d]", i);
    }
};
} // namespace

const char* SerializedSphericalHarmonicsL2::CoefficientName(int index)
{
    static const CoefficientNames s_Names;
    return s_Names.names[index];
}

void SetActiveColorSpaceFunction(ActiveColorSpaceFunction function)
{
    s_ActiveColorSpace = function;
}

void RenderSettingsData::TransferChecked(CheckedReader& transfer)
{
    Transfer(transfer);

    if (transfer.IsVersionSmallerOrEqual(1))
    {
        ColorRGBA ambientLight = m_AmbientSkyColor;
        transfer.Transfer(ambientLight, "m_AmbientLight");
        if (transfer.DidReadLastProperty())
            m_AmbientSkyColor = ambientLight;
        m_AmbientEquatorColor = m_AmbientSkyColor;
        m_AmbientGroundColor = m_AmbientSkyColor;
        m_AmbientMode = kAmbientModeFlat;
    }
    if (transfer.IsVersionSmallerOrEqual(2))
        m_AmbientProbeInGamma = m_AmbientProbe;
    if (transfer.IsVersionSmallerOrEqual(4) && m_AmbientMode == kAmbientModeFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        const int colorSpace = s_ActiveColorSpace != nullptr ? s_ActiveColorSpace() : -1;
        if (m_AmbientMode != kAmbientModeSkybox && colorSpace == kLinearColorSpace)
            m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
        m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
    }
}
