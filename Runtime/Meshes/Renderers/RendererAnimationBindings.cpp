/*
 * Connects animation curves to renderer state through four IAnimationBinding classes, for material
 * slots, material properties, sprites and blend shape weights. A curve passes through three steps.
 * GenerateBinding parses the attribute text into a 32-bit number, BindValue turns that number into
 * boundData for one target, and the Get and Set calls then work from boundData and the target
 * alone. The binding objects hold no state, so one instance serves all targets. Each is kept in a
 * file-level slot that the Register functions fill and the Unregister functions empty.
 */
#include "Runtime/Meshes/Renderers/RendererAnimationBindings.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <zlib.h>

#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/ObjectModel/Modules/IAnimation.h"
#include "Runtime/ObjectModel/Modules/IEnlighten.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Textures/Sprites/Sprite.h"

namespace
{
enum
{
    kBlendShapeBindingType = 20,
    kMaterialSlotBindingType = 21,
    kMaterialPropertyBindingType = 22,
    kSpriteBindingType = 23
};
// BindValue's answer for float curves. Reference curves answer with the class ID of the object
// they refer to, and -1 means the target cannot be bound.
constexpr int kFloatValueType = 100002;
constexpr int kMaterialClassID = 21;
constexpr int kSpriteClassID = 213;

// Material-property attributes: the name's 28-bit hash (bound: its FastPropertyName index),
// the component in bits 28-29 and the kind in bits 30-31.
constexpr uint32_t kNameMask = 0x0FFFFFFFu;
enum MaterialValueKind
{
    kKindVector = 0,
    kKindColor = 1,
    kKindFloat = 2
};
// With 0x60000000 in the top bits, ComponentOf gives 2 and KindOf gives 1, which is the blue
// component of a colour.
uint32_t ComponentOf(uint32_t attribute) { return (attribute >> 28) & 3u; }
uint32_t KindOf(uint32_t attribute) { return attribute >> 30; }

const char kMaterialSlotPrefix[] = "m_Materials.Array.data[";
const char kMaterialPropertyPrefix[] = "material.";
const char kBlendShapePrefix[] = "blendShape.";
const char kBlendShapeWeightPathPrefix[] = "m_BlendShapeWeights.Array.data[";

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// zlib's CRC-32, as channel name hashes are stored.
uint32_t TextCRC32(const char* text)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
}

// Letters r g b a make colour components 0 to 3, x y z w vector components 0 to 3.
bool ComponentLetter(char letter, uint32_t& component, uint32_t& kind)
{
    static const char kColor[] = "rgba";
    static const char kVector[] = "xyzw";
    // The two alphabets share no letter, so the letter alone settles the kind: 'b' gives component
    // 2 of a colour, 'z' component 2 of a vector. An unknown letter leaves both outputs as they
    // were.
    for (uint32_t i = 0; i < 4; ++i)
    {
        if (letter == kColor[i] || letter == kVector[i])
        {
            component = i;
            kind = letter == kColor[i] ? kKindColor : kKindVector;
            return true;
        }
    }
    return false;
}

// Material slots are object references, so the float calls do nothing here. boundData is the slot
// number itself.
class RendererAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const override
    {
        Renderer& renderer = *static_cast<Renderer*>(bound.targetObject);
        // BindValue accepts a slot number without looking at the target, so the range is checked
        // on each access. A write to a slot the renderer does not have is dropped, and the
        // matching read gives 0.
        if (bound.boundData < uint32_t(renderer.GetMaterialCount()))
            renderer.SetMaterial(PPtr<Material>(instanceID), int(bound.boundData));
    }
    int32_t GetPPtrValue(const BoundCurve& bound) const override
    {
        const Renderer& renderer = *static_cast<Renderer*>(bound.targetObject);
        return bound.boundData < uint32_t(renderer.GetMaterialCount())
                   ? renderer.GetMaterial(int(bound.boundData)).GetInstanceID()
                   : 0;
    }
    bool GenerateBinding(const char* attribute, bool isPPtrCurve, GenericBinding& binding) const override
    {
        // The first '[' is the one that ends the prefix, so the number is read from right after
        // it: "m_Materials.Array.data[3]" gives attribute 3.
        const char* open = std::strchr(attribute, '[');
        if (!isPPtrCurve || open == nullptr || std::strchr(attribute, ']') == nullptr ||
            !StartsWith(attribute, kMaterialSlotPrefix))
            return false;
        // Any negative slot is refused: it would read as a huge unsigned index.
        const long slot = std::strtol(open + 1, nullptr, 10);
        if (slot < 0)
            return false;
        binding.attribute = uint32_t(slot);
        return true;
    }
    int BindValue(Object&, const GenericBinding& binding, uint32_t& boundData) const override
    {
        boundData = binding.attribute;
        return kMaterialClassID;
    }
};

// Writes go to the renderer's property block and leave the materials untouched, so renderers that
// share a material can be animated apart. boundData packs name index, component and kind as laid
// out for the attributes above.
class RendererMaterialAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override
    {
        const Renderer& renderer = *static_cast<Renderer*>(bound.targetObject);
        const FastPropertyName name = FastPropertyName::FromIndex(int32_t(bound.boundData & kNameMask));
        const uint32_t component = ComponentOf(bound.boundData);
        const uint32_t kind = KindOf(bound.boundData);
        // The block is asked first because SetFloatValue writes there. A property the block does
        // not hold falls through to the materials, which give the value before animation touched
        // it.
        if (const ShaderPropertyBlock* block = renderer.GetCustomProperties())
        {
            ColorRGBA color;
            if (kind == kKindVector)
            {
                if (const float* vector = block->GetVector(name))
                    return vector[component];
            }
            else if (kind == kKindColor)
            {
                if (block->GetColor(name, color))
                    return color[int(component)];
            }
            else if (const float* value = block->GetFloat(name))
                return *value;
        }
        // The first material that has the property decides, and later slots are not looked at.
        // Empty slots are skipped.
        for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
        {
            Material* material = renderer.GetMaterial(slot);
            if (material == nullptr || !material->HasProperty(name))
                continue;
            // Vectors and colours are both read through GetColor here, since component 0 to 3
            // picks the same place in either.
            return kind == kKindFloat ? material->GetFloat(name) : material->GetColor(name)[int(component)];
        }
        return 0.0f;
    }
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        Renderer& renderer = *static_cast<Renderer*>(bound.targetObject);
        const FastPropertyName name = FastPropertyName::FromIndex(int32_t(bound.boundData & kNameMask));
        const int component = int(ComponentOf(bound.boundData));
        ShaderPropertyBlock& block = renderer.GetOrCreatePropertyBlock();
        switch (KindOf(bound.boundData))
        {
            case kKindVector:
                block.SetFloatComponent(name, 4, component, value);
                break;
            case kKindColor:
                block.SetColorComponent(name, 4, component, value);
                break;
            // GenerateBinding produces kinds 0 to 2, so this is the plain float case, whose
            // component bits are 0.
            default:
                block.SetFloat(name, value);
                break;
        }
        // Must follow the write above, so that the hash covers the new value.
        block.ComputeHash();
        // A renderer with a realtime lightmap hands its animated emission to realtime GI once per
        // colour, at its blue component.
        static const FastPropertyName emissionColor("_EmissionColor");
        ColorRGBA emission;
        IEnlighten* enlighten = GetIEnlighten();
        // Component 2 is blue. A plain float has component 0 and never passes this test. Index 1
        // is the realtime lightmap, and the accepted range 0 to 0xFFFD leaves out negative values
        // as well as 0xFFFE and 0xFFFF. The whole colour is read back from the block, so it
        // includes components written by earlier calls.
        if (component == 2 && name == emissionColor && renderer.GetLightmapIndexInt(1) >= 0 &&
            renderer.GetLightmapIndexInt(1) <= 0xFFFD && enlighten != nullptr &&
            block.GetColor(emissionColor, emission))
            enlighten->UpdateEmission(renderer.GetInstanceID(), emission);
    }
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    // "material._Color.g" becomes the hash of "_Color" with 0x50000000 on top: component 1 in bits
    // 28-29, colour kind 1 in bits 30-31. "material._Cutoff" has no dot after the prefix and stays
    // a float, which puts 0x80000000 on top.
    bool GenerateBinding(const char* attribute, bool isPPtrCurve, GenericBinding& binding) const override
    {
        if (isPPtrCurve || !StartsWith(attribute, kMaterialPropertyPrefix))
            return false;
        const std::string rest = attribute + std::strlen(kMaterialPropertyPrefix);
        const size_t dot = rest.find('.');
        uint32_t component = 0;
        uint32_t kind = kKindFloat;
        const std::string name = rest.substr(0, dot);
        // After the dot exactly one known letter must follow, so "_Color.rgb" and "_Color.q" are
        // refused. Without a dot, substr above has already taken the whole text as the name.
        if (dot != std::string::npos && (rest.size() != dot + 2 || !ComponentLetter(rest[dot + 1], component, kind)))
            return false;
        // The local is not read again. The binding carries the name's hash, which BindValue turns
        // back into a name with InitFromHash.
        FastPropertyName interned;
        interned.Init(name.c_str());
        binding.attribute = ComputePropertyNameHash(name.c_str()) | (component << 28) | (kind << 30);
        return true;
    }
    int BindValue(Object&, const GenericBinding& binding, uint32_t& boundData) const override
    {
        FastPropertyName name;
        name.InitFromHash(binding.attribute & kNameMask);
        // Swaps the hash for the name's index and keeps the top four bits, so Get and Set can use
        // FromIndex directly. Attribute 0x5ABCDEF0 with name index 0x25 becomes 0x50000025.
        boundData = (binding.attribute & ~kNameMask) | (uint32_t(name.index) & kNameMask);
        return kFloatValueType;
    }
};

class SpriteRendererAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const override
    {
        static_cast<SpriteRenderer*>(bound.targetObject)->SetSprite(PPtr<Sprite>(instanceID));
    }
    int32_t GetPPtrValue(const BoundCurve& bound) const override
    {
        return static_cast<SpriteRenderer*>(bound.targetObject)->GetSprite().GetInstanceID();
    }
    // There is a single sprite property, so the text must match in full and the attribute carries
    // no information. BindValue likewise leaves boundData alone, because neither Get nor Set reads
    // it.
    bool GenerateBinding(const char* attribute, bool isPPtrCurve, GenericBinding& binding) const override
    {
        if (!isPPtrCurve || std::strcmp(attribute, "m_Sprite") != 0)
            return false;
        binding.attribute = 0;
        return true;
    }
    int BindValue(Object&, const GenericBinding&, uint32_t&) const override { return kSpriteClassID; }
};

// Curves name a channel by hash, so they survive a reordering of the mesh's channels. boundData is
// the channel's index in the mesh the target had when BindValue ran.
class BlendshapePropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override
    {
        return static_cast<SkinnedMeshRenderer*>(bound.targetObject)->GetBlendShapeWeight(int(bound.boundData));
    }
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        static_cast<SkinnedMeshRenderer*>(bound.targetObject)->SetBlendShapeWeight(int(bound.boundData), value);
    }
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const char* attribute, bool isPPtrCurve, GenericBinding& binding) const override
    {
        if (isPPtrCurve || !StartsWith(attribute, kBlendShapePrefix))
            return false;
        // Only the channel name is hashed, without the prefix: "blendShape.Smile" stores the
        // CRC-32 of "Smile".
        binding.attribute = TextCRC32(attribute + std::strlen(kBlendShapePrefix));
        return true;
    }
    int BindValue(Object& target, const GenericBinding& binding, uint32_t& boundData) const override
    {
        const Mesh* mesh = static_cast<SkinnedMeshRenderer&>(target).GetMesh();
        if (mesh == nullptr)
            return -1;
        // A mesh without a channel of this hash makes the curve unbindable on this target, as does
        // having no mesh at all.
        const int index = FindBlendShapeChannelIndexByHash(const_cast<Mesh*>(mesh)->GetBlendShapes(), binding.attribute);
        if (index < 0)
            return -1;
        boundData = uint32_t(index);
        return kFloatValueType;
    }
    // Turns a weight's serialized path into its curve name: if channel 2 is called "Smile",
    // "m_BlendShapeWeights.Array.data[2]" becomes "blendShape.Smile". An empty string means the
    // path is not a blend shape weight of this target.
    std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const override
    {
        if (!StartsWith(path, kBlendShapeWeightPathPrefix))
            return std::string();
        const long index = std::strtol(path + std::strlen(kBlendShapeWeightPathPrefix), nullptr, 10);
        // Has to come before the cast below, since target may be another kind of object.
        if (target.GetClassIDVirtual() != kSkinnedMeshRendererClassID)
            return std::string();
        Mesh* mesh = static_cast<SkinnedMeshRenderer&>(target).GetMesh();
        if (mesh == nullptr || index < 0 || size_t(index) >= mesh->GetBlendShapes().channels.size())
            return std::string();
        return std::string(kBlendShapePrefix) + GetBlendShapeChannelName(mesh->GetBlendShapes(), int(index));
    }
    // The way back from a bound index: boundData 2 gives "m_BlendShapeWeights.Array.data[2]". The
    // prefix already ends in the opening bracket.
    std::string CurveAttributeToSerializedPath(const BoundCurve& bound) const override
    {
        return Format("%s%u]", kBlendShapeWeightPathPrefix, bound.boundData);
    }
};

// Creates the binding and registers it with the module; the slot keeps it until Unregister.
template<class Binding>
void RegisterBinding(IAnimationBinding*& slot, int classID, int bindingType)
{
    IAnimation* animation = GetIAnimation();
    // A filled slot means the binding is already registered, so a repeated call does nothing.
    // Without a module the slot stays null and a later call can still succeed.
    if (animation == nullptr || slot != nullptr)
        return;
    slot = ZOLVA_NEW(Binding, kMemRenderer)();
    animation->RegisterAnimationBinding(classID, bindingType, slot);
}

void FreeBinding(IAnimationBinding*& slot)
{
    if (slot != nullptr)
        ZOLVA_DELETE(slot, kMemRenderer);
    // Cleared so that a second free is harmless and RegisterBinding can fill the slot again.
    slot = nullptr;
}

IAnimationBinding* s_MaterialSlotBinding = nullptr;
IAnimationBinding* s_MaterialPropertyBinding = nullptr;
IAnimationBinding* s_SpriteBinding = nullptr;
IAnimationBinding* s_BlendShapeBinding = nullptr;
} // namespace

void RegisterRendererAnimationBindings()
{
    // Both bindings belong to the same class ID, so the binding type is what tells them apart.
    RegisterBinding<RendererAnimationBinding>(s_MaterialSlotBinding, kRendererClassID, kMaterialSlotBindingType);
    RegisterBinding<RendererMaterialAnimationBinding>(s_MaterialPropertyBinding, kRendererClassID,
                                                      kMaterialPropertyBindingType);
}

void UnregisterRendererAnimationBindings()
{
    FreeBinding(s_MaterialSlotBinding);
    FreeBinding(s_MaterialPropertyBinding);
}

void RegisterSpriteRendererAnimationBinding()
{
    RegisterBinding<SpriteRendererAnimationBinding>(s_SpriteBinding, kSpriteRendererClassID, kSpriteBindingType);
}

void UnregisterSpriteRendererAnimationBinding()
{
    FreeBinding(s_SpriteBinding);
}

void RegisterBlendshapePropertyBinding()
{
    RegisterBinding<BlendshapePropertyBinding>(s_BlendShapeBinding, kSkinnedMeshRendererClassID, kBlendShapeBindingType);
}

void UnregisterBlendshapePropertyBinding()
{
    FreeBinding(s_BlendShapeBinding);
}
