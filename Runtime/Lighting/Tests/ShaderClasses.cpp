#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

namespace
{
// The shader classes join the class table the checked-read environment builds at start-up, once
// for every test file of this binary.
const bool g_ShaderClassesInstalled = [] {
    TextAsset::InstallClassCallbacks();
    Shader::InstallClassCallbacks();
    ScriptMapper::InstallClassCallbacks();
    Material::InstallClassCallbacks();
    ShaderVariantCollection::InstallClassCallbacks();
    return true;
}();
} // namespace
