#pragma once

struct CollisionRecord;
struct ScriptingObject;

// The managed Collision of a 3D collision pair, seen from the side the record's flipped flag
// names: the other side's rigidbody and collider, the relative velocity and the contacts' normals
// pointing towards the receiver, each contact naming the receiver's collider first. Null when the
// managed classes are not loaded.
ScriptingObject* BuildScriptCollision(const CollisionRecord& record);
