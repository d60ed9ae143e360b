#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "Runtime/CoreServices/Handles/ThreadSharedObject.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/GraphicsDevice/TexEnv.h"
#include "Runtime/Shaders/FastPropertyName.h"

class Texture;
struct ShaderGlobalState;

// Where a property lookup found its value.
enum PropertySource
{
    kPropertySourceLocal = 0, // the material's sheet
    kPropertySourceGlobal = 1, // the global sheet
    kPropertySourceBuiltin = 2, // the device's built-in values
    kPropertySourceUnset = 3, // the name was -1
    kPropertySourceNotFound = 4 // nowhere: a default value was returned
};

// Nothing in the engine fills buffer properties; they are kept, copied and looked up.
using ComputeBufferHandle = void*;

namespace Quorvel
{
// A texture property of a sheet: its environment (owned by the sheet) and its three auxiliary
// vectors. Each vector points either at an entry of the sheet's vectors or, when the auxiliary
// name is a device built-in, at the device's built-in value, so binding a texture writes them
// without any lookup.
struct TextureProperty
{
    TexEnv* texEnv = nullptr;
    Vector4f* scaleOffset = nullptr; // name + "_ST": (scale x uvScale, offset)
    Vector4f* texelSize = nullptr; // name + "_TexelSize": (texel width, texel height, width, height)
    Vector4f* hdrDecode = nullptr; // name + "_HDR": the texture's decode values
};

// Current values of named shader properties. Reference counted: the last Release destroys it
// under "Shader". A material owns one built sheet, a runtime shader one sheet of defaults, and
// the global state one for all shaders. Entries keep their address while the sheet lives
// (texture properties point into the vectors). Setters create absent entries; texture
// properties are never removed. Not locked: a sheet must not change while another thread
// reads it.
class PropertySheet : public ThreadSharedObject
{
public:
    template<class T>
    using PropertyMap = std::map<FastPropertyName, T, std::less<FastPropertyName>,
                                 stl_allocator<std::pair<const FastPropertyName, T>, kMemShaderId>>;
    using Floats = PropertyMap<float>;
    using Vectors = PropertyMap<Vector4f>;
    using Matrices = PropertyMap<Matrix4x4f>;
    using Textures = PropertyMap<TextureProperty>;
    using Buffers = PropertyMap<ComputeBufferHandle>;
    using GammaProperties = std::set<FastPropertyName, std::less<FastPropertyName>, stl_allocator<FastPropertyName, kMemShaderId>>;

    PropertySheet();
    // Copies every value; each texture environment is copied (joining its texture's user list)
    // and points at this sheet's own auxiliary vectors.
    PropertySheet(const PropertySheet& source);
    PropertySheet& operator=(const PropertySheet&) = delete;
    // Detaches and frees every texture environment. Public so that the global state can hold
    // a sheet by value; shared sheets go through Release.
    ~PropertySheet() override;

    void SetFloat(FastPropertyName name, float value);
    void SetVector(FastPropertyName name, const Vector4f& value);
    // A new vector is zero except that component. A component outside 0..3 is an error and
    // changes nothing (false).
    bool SetVectorComponent(FastPropertyName name, int component, float value);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value);

    // Binds a texture object (null unbinds) with its texel size and decode values. A texture
    // whose dimension differs from the one the property declared is logged as an error and
    // stays bound.
    void SetTexture(FastPropertyName name, Texture* texture);
    // Binds a device texture without a texture object (render targets); ID 0 unbinds.
    void SetTextureID(FastPropertyName name, TextureID textureID, int width, int height, float texelWidth,
                      float texelHeight, float uvScaleX, float uvScaleY);
    // SetTexture plus the slot's placement, as saved material properties apply it.
    void SetTextureWithPlacement(FastPropertyName name, Texture* texture, float scaleX, float scaleY, float offsetX,
                                 float offsetY);
    // The slot keeps a snapped placement; the "_ST" vector takes the values as given.
    void SetTextureOffset(FastPropertyName name, float x, float y);
    void SetTextureScale(FastPropertyName name, float x, float y);
    // Component 0..3 of (scale x, scale y, offset x, offset y); any other component is an error
    // and changes nothing (false).
    bool SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);
    TextureProperty& GetOrCreateTextureProperty(FastPropertyName name);

    void AddGammaProperty(FastPropertyName name) { m_GammaProperties.insert(name); }
    bool IsGammaProperty(FastPropertyName name) const { return m_GammaProperties.count(name) != 0; }
    // Any value map; the gamma set alone does not count.
    bool HasProperty(FastPropertyName name) const;

    // Takes every texture environment off its texture's user list (the owning material dies).
    void ReleaseTextures();
    // An estimate: the object plus a cost per entry of each map and set.
    size_t GetMemorySize() const;

    const Floats& GetFloats() const { return m_Floats; }
    const Vectors& GetVectors() const { return m_Vectors; }
    const Matrices& GetMatrices() const { return m_Matrices; }
    const Textures& GetTextures() const { return m_Textures; }
    const GammaProperties& GetGammaProperties() const { return m_GammaProperties; }
    const Buffers& GetBuffers() const { return m_Buffers; }

    // Lookups by name among the local sheet (may be null), the global sheet and the device's
    // built-in values, in that order for user names; built-in names go straight to the device.
    // Never null: a name found nowhere gives a zero value (identity matrix, the default
    // environment of the dimension, a null buffer) and source kPropertySourceNotFound.
    static const float* FindFloat(const PropertySheet* local, const ShaderGlobalState& global, FastPropertyName name,
                                  PropertySource& source);
    static const Vector4f* FindVector(const PropertySheet* local, const ShaderGlobalState& global, FastPropertyName name,
                                      PropertySource& source);
    static const Matrix4x4f* FindMatrix(const PropertySheet* local, const ShaderGlobalState& global, FastPropertyName name,
                                        PropertySource& source);
    // The first environment with an assigned texture of the dimension (5 any); an unusable
    // local one is followed by its default name.
    static TexEnv* FindTexEnv(const PropertySheet* local, const ShaderGlobalState& global, FastPropertyName name,
                              int dimension, PropertySource& source);
    static TexEnv* FindTexEnvChecked(const PropertySheet* local, const ShaderGlobalState& global, FastPropertyName name,
                                     PropertySource& source);
    // The dimension of the environment bound to the name, -1 when there is none.
    static void FindTextureDimension(const PropertySheet* local, const ShaderGlobalState& global, FastPropertyName name,
                                     int& dimension, PropertySource& source);
    static const ComputeBufferHandle* FindBuffer(const PropertySheet* local, const ShaderGlobalState& global,
                                                 FastPropertyName name, PropertySource& source);

private:
    void CreateAuxiliaryVectors(FastPropertyName name, TextureProperty& property);
    Vector4f* FindOrCreateAuxiliaryVector(FastPropertyName name, const char* suffix, const Vector4f& defaultValue);
    // Texel size and decode values of a bound texture object, or the neutral values without one.
    static void WriteTextureVectors(TextureProperty& property, const Texture* texture);
    static void CheckTextureDimension(FastPropertyName name, const TexEnv& texEnv, const Texture* texture);

    Floats m_Floats;
    Vectors m_Vectors;
    Matrices m_Matrices;
    Textures m_Textures;
    GammaProperties m_GammaProperties;
    Buffers m_Buffers;
};
}
