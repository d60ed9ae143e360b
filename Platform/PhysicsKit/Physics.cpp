/*
 * Creates and destroys the physics and cooking objects, and keeps the materials in a table of
 * slots that doubles when it is full. Setters and creation check their values first, so a refused
 * call reports an error and leaves the old state as it was. A material knows its slot number,
 * which lets its release go back through the physics object and empty that slot directly. No free
 * slot ever lies below m_FirstFreeSlot; creation, growth and release all keep to this, and the
 * search for a free slot depends on it.
 */
#include <algorithm>
#include <cmath>

#include "Platform/PhysicsKit/PhysicsKit.h"

namespace PhysicsKit
{
namespace
{
bool IsFriction(float value)
{
    return std::isfinite(value) && value >= 0.0f;
}

bool IsRestitution(float value)
{
    return std::isfinite(value) && value >= 0.0f && value <= 1.0f;
}

// The enum is unsigned and its modes run without gaps from 0 to kCombineMax, so one upper bound
// catches a bad value.
bool IsCombineMode(CombineMode mode)
{
    return mode <= kCombineMax;
}
} // namespace

float CombineCoefficients(CombineMode mode0, float value0, CombineMode mode1, float value1)
{
    // The enum's numeric order is the precedence. With average and 0.4 against multiply and 0.5
    // the higher mode is multiply, giving 0.2; reordering the enum would change contacts.
    switch (std::max(mode0, mode1))
    {
        case kCombineMin:
            return std::min(value0, value1);
        case kCombineMultiply:
            return value0 * value1;
        case kCombineMax:
            return std::max(value0, value1);
        case kCombineAverage:
        default:
            return (value0 + value1) * 0.5f;
    }
}

void Material::release()
{
    m_Physics.releaseMaterial(*this);
}

void Material::setDynamicFriction(float value)
{
    if (!IsFriction(value))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Material::setDynamicFriction: invalid value");
    m_DynamicFriction = value;
}

void Material::setStaticFriction(float value)
{
    if (!IsFriction(value))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Material::setStaticFriction: invalid value");
    m_StaticFriction = value;
}

void Material::setRestitution(float value)
{
    if (!IsRestitution(value))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Material::setRestitution: invalid value");
    m_Restitution = value;
}

void Material::setFrictionCombineMode(CombineMode mode)
{
    if (!IsCombineMode(mode))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Material::setFrictionCombineMode: invalid mode");
    m_FrictionCombine = mode;
}

void Material::setRestitutionCombineMode(CombineMode mode)
{
    if (!IsCombineMode(mode))
        return ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Material::setRestitutionCombineMode: invalid mode");
    m_RestitutionCombine = mode;
}

Physics* Physics::create(uint32_t version, Foundation&, const TolerancesScale& scale)
{
    if (version != kVersion)
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Physics::create: wrong version");
        return nullptr;
    }
    // Written as a negated "greater than zero", so a NaN fails here as well as zero and negative
    // values.
    if (!(scale.length > 0.0f && scale.mass > 0.0f && scale.speed > 0.0f && std::isfinite(scale.length) &&
          std::isfinite(scale.mass) && std::isfinite(scale.speed)))
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Physics::create: invalid tolerance scale");
        return nullptr;
    }
    return new Physics(scale);
}

// Frees only the slot table, not materials: release lets the object go only once the material
// count is zero.
Physics::~Physics()
{
    KitObject::operator delete(m_Materials);
}

bool Physics::release()
{
    if (m_SceneCount != 0 || m_MaterialCount != 0 || m_ActorCount != 0)
    {
        ReportError(kErrorInvalidOperation, __FILE__, __LINE__,
                    "Physics::release: %u scenes, %u materials and %u actors are still alive", m_SceneCount,
                    m_MaterialCount, m_ActorCount);
        return false;
    }
    delete this;
    return true;
}

Material* Physics::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    if (!IsFriction(staticFriction) || !IsFriction(dynamicFriction) || !IsRestitution(restitution))
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Physics::createMaterial: invalid values");
        return nullptr;
    }
    if (m_MaterialCount == kMaxMaterials)
    {
        ReportError(kErrorInvalidOperation, __FILE__, __LINE__,
                    "Physics::createMaterial: the limit of %u materials is reached", kMaxMaterials);
        return nullptr;
    }
    // The search can start at m_FirstFreeSlot because the slots below it are taken. Reaching the
    // end therefore means a full table, and the limit check above guarantees that it can still
    // grow.
    Material** slot = std::find(m_Materials + m_FirstFreeSlot, m_Materials + m_SlotCount, nullptr);
    if (slot == m_Materials + m_SlotCount)
    {
        if (!GrowMaterialSlots())
            return nullptr;
        slot = m_Materials + m_FirstFreeSlot;
    }
    Material* material = new Material(*this, static_cast<uint32_t>(slot - m_Materials));
    // Nothing has been recorded yet, so a failed allocation leaves the slot free and the count
    // unchanged.
    if (material == nullptr)
        return nullptr;
    material->m_StaticFriction = staticFriction;
    material->m_DynamicFriction = dynamicFriction;
    material->m_Restitution = restitution;
    *slot = material;
    m_FirstFreeSlot = static_cast<uint32_t>(slot - m_Materials) + 1;
    ++m_MaterialCount;
    return material;
}

bool Physics::GrowMaterialSlots()
{
    // Every slot is taken here: the table doubles, up to the limit.
    const uint32_t count = std::min(std::max(m_SlotCount * 2, kInitialMaterialSlots), kMaxMaterials);
    auto* slots = static_cast<Material**>(KitObject::operator new(sizeof(Material*) * count));
    if (slots == nullptr)
        return false;
    // The new table is filled before the old one is freed, so a failed allocation above leaves the
    // old table in use. Slot numbers stay the same, which keeps the index held by a living
    // material valid.
    std::copy_n(m_Materials, m_SlotCount, slots);
    std::fill(slots + m_SlotCount, slots + count, nullptr);
    KitObject::operator delete(m_Materials);
    m_Materials = slots;
    m_FirstFreeSlot = m_SlotCount;
    m_SlotCount = count;
    return true;
}

// startIndex counts living materials, not slots. With slots A, empty, B, C, a start of 1 and room
// for 2, A is passed over, B and C are written and the answer is 2.
uint32_t Physics::getMaterials(Material** buffer, uint32_t bufferSize, uint32_t startIndex) const
{
    uint32_t seen = 0;
    uint32_t written = 0;
    for (uint32_t i = 0; i < m_SlotCount && written < bufferSize && seen < m_MaterialCount; ++i)
    {
        if (m_Materials[i] == nullptr)
            continue;
        if (seen++ >= startIndex)
            buffer[written++] = m_Materials[i];
    }
    return written;
}

void Physics::releaseMaterial(Material& material)
{
    m_Materials[material.m_Index] = nullptr;
    // Lowering the mark keeps it at or below the lowest free slot, so the next creation finds this
    // one.
    m_FirstFreeSlot = std::min(m_FirstFreeSlot, material.m_Index);
    --m_MaterialCount;
    delete &material;
}

Cooking* Cooking::create(uint32_t version, Foundation&, const CookingParams& params)
{
    if (version != kVersion)
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Cooking::create: wrong version");
        return nullptr;
    }
    return new Cooking(params);
}

void Cooking::release()
{
    delete this;
}
} // namespace PhysicsKit
