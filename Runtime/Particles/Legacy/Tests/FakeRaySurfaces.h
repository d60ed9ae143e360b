#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/ObjectModel/Modules/IRaycast.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

// A ray service over planes (one-sided, hit from the side the normal faces) and boxes, each on a
// layer and owned by a game object; registered for the lifetime of the object. The hit's face
// index names the surface.
class FakeRaySurfaces : public IRaycast
{
public:
    struct Surface
    {
        bool isBox;
        Vector3f point; // plane: a point on it; box: its centre
        Vector3f normal; // plane: unit normal; box: its half extents
        int layer;
        GameObject* gameObject;
    };

    FakeRaySurfaces() { SetIRaycast(this); }
    ~FakeRaySurfaces() { SetIRaycast(nullptr); }

    bool Raycast(const Ray& ray, float distance, int layerMask, RaycastHit& hit) override
    {
        ++casts;
        bool found = false;
        for (size_t i = 0; i < surfaces.size(); ++i)
        {
            const Surface& surface = surfaces[i];
            if ((layerMask & (1 << surface.layer)) == 0)
                continue;
            float t;
            Vector3f normal;
            if (!(surface.isBox ? HitBox(surface, ray, t, normal) : HitPlane(surface, ray, t, normal)) || t > distance)
                continue;
            if (found && t >= hit.distance)
                continue;
            found = true;
            hit.point = ray.origin + ray.direction * t;
            hit.normal = normal;
            hit.distance = t;
            hit.faceID = uint32_t(i);
            hit.collider = nullptr;
        }
        return found;
    }
    GameObject* GetHitObject(const RaycastHit& hit) override { return surfaces[hit.faceID].gameObject; }
    int BatchIntersect(const SegmentRecord*, size_t, SegmentHit*, int, bool) override { return 0; }

    std::vector<Surface> surfaces;
    int casts = 0;

private:
    static bool HitPlane(const Surface& plane, const Ray& ray, float& t, Vector3f& normal)
    {
        const float facing = Dot(ray.direction, plane.normal);
        if (facing >= 0.0f)
            return false;
        t = Dot(plane.point - ray.origin, plane.normal) / facing;
        normal = plane.normal;
        return t >= 0.0f;
    }
    // Slabs; the normal of the face entered last.
    static bool HitBox(const Surface& box, const Ray& ray, float& t, Vector3f& normal)
    {
        float enter = 0.0f, leave = std::numeric_limits<float>::infinity();
        for (int axis = 0; axis < 3; ++axis)
        {
            const float lo = box.point[axis] - box.normal[axis], hi = box.point[axis] + box.normal[axis];
            if (std::fabs(ray.direction[axis]) < 1e-9f)
            {
                if (ray.origin[axis] < lo || ray.origin[axis] > hi)
                    return false;
                continue;
            }
            float t0 = (lo - ray.origin[axis]) / ray.direction[axis], t1 = (hi - ray.origin[axis]) / ray.direction[axis];
            const float side = t0 < t1 ? -1.0f : 1.0f;
            if (t0 > t1)
                std::swap(t0, t1);
            if (t0 > enter)
            {
                enter = t0;
                normal = Vector3f(0.0f, 0.0f, 0.0f);
                normal[axis] = side;
            }
            leave = std::min(leave, t1);
        }
        t = enter;
        return enter > 0.0f && enter <= leave;
    }
};
