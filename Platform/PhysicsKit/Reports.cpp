/*
 * Turns Bullet's contact manifolds into found, persisting and lost events for pairs of shapes.
 * Scene::fetchResults calls reportEvents once a step has finished. It gathers the pairs touching
 * now, compares them with the table of pairs from the previous report, replaces that table and
 * then hands the events to the callback. Between reports, forgetShape moves the pairs of a
 * departing shape out of the table into a removed list, which the next report turns into lost
 * events.
 */
#include <algorithm>

#include "Platform/PhysicsKit/KitInternals.h"

namespace PhysicsKit
{
namespace
{
// Ordered by address, so a pair has one key whichever side Bullet puts each shape on.
ShapePairKey KeyOf(const Shape* a, const Shape* b)
{
    return a < b ? ShapePairKey(a, b) : ShapePairKey(b, a);
}

bool IsTrigger(const btCollisionObject& object)
{
    const auto* filter = static_cast<const ShapeFilter*>(object.getUserPointer());
    return filter != nullptr && (filter->attributes & kFilterObjectTrigger) != 0;
}

} // namespace

// A compound keeps a Shape in each child's user pointer, so the contact's child index picks it; an
// index out of range gives null. Any other geometry ignores the index and takes the shape from the
// object's filter, null when there is none.
Shape* ShapeOf(const btCollisionObject& object, int childIndex)
{
    const btCollisionShape* geometry = object.getCollisionShape();
    if (geometry != nullptr && geometry->isCompound())
    {
        const auto* compound = static_cast<const btCompoundShape*>(geometry);
        if (childIndex < 0 || childIndex >= compound->getNumChildShapes())
            return nullptr;
        return static_cast<Shape*>(compound->getChildShape(childIndex)->getUserPointer());
    }
    const auto* filter = static_cast<const ShapeFilter*>(object.getUserPointer());
    return filter != nullptr ? filter->shape : nullptr;
}

// Must run before the shape is destroyed: the next report calls getActor on the shapes of a lost
// pair unless their removal flag is set. Here shapes are only compared by address.
void Scene::forgetShape(const Shape& shape)
{
    // A pair already ended by its other shape now names neither.
    for (size_t i = 0; i < m_World->removedPairs.size(); ++i)
    {
        const TouchingPair& pair = m_World->removedPairs[i];
        m_World->removedFlags[i] |= (pair.shapes[0] == &shape ? kPairRemovedShape0 : 0) | (pair.shapes[1] == &shape ? kPairRemovedShape1 : 0);
    }
    // The table keeps the pairs that do not name the shape.
    KitVector<TouchingPair> kept;
    m_World->touching.forEach([&](const ShapePairKey&, const TouchingPair& pair) {
        const uint16_t removed = (pair.shapes[0] == &shape ? kPairRemovedShape0 : 0) | (pair.shapes[1] == &shape ? kPairRemovedShape1 : 0);
        if (removed == 0)
            kept.push_back(pair);
        else
        {
            // removedPairs and removedFlags run in parallel: entry i of one belongs to entry i of
            // the other.
            m_World->removedPairs.push_back(pair);
            m_World->removedFlags.push_back(removed);
        }
    });
    // Equal sizes mean no pair named the shape, so the table stands as it is.
    if (kept.size() == m_World->touching.size())
        return;
    m_World->touching.clear();
    bool inserted = false;
    for (const TouchingPair& pair : kept)
        m_World->touching.insert(KeyOf(pair.shapes[0], pair.shapes[1]), pair, inserted);
}

void Scene::reportEvents()
{
    SceneWorld& world = *m_World;
    btCollisionDispatcher& dispatcher = world.dispatcher;
    KitVector<ContactPoint>& points = world.contactPoints;
    KitVector<GatheredPair>& gathered = world.gathered;
    auto& index = world.gatheredIndex;
    gathered.clear();
    index.clear();
    points.clear();

    // The pairs touching now, with their points; each manifold's points stay together.
    ShapePairKey lastKey(nullptr, nullptr);
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
    {
        const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(m);
        const btCollisionObject& object0 = *manifold.getBody0();
        const btCollisionObject& object1 = *manifold.getBody1();
        const bool trigger0 = IsTrigger(object0), trigger1 = IsTrigger(object1);
        if (trigger0 && trigger1)
            continue;
        // Asked only for pairs new this step: a pair touching before keeps its flags.
        bool flagsRead = false;
        uint16_t pairFlags = 0;
        for (int p = 0; p < manifold.getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold.getContactPoint(p);
            Shape* shape0 = ShapeOf(object0, point.m_index0);
            Shape* shape1 = ShapeOf(object1, point.m_index1);
            if (shape0 == nullptr || shape1 == nullptr)
                continue;
            // Points still apart count as touching up to the larger of the two contact offsets:
            // with offsets 0.02 and 0.05, a point at distance 0.04 is kept and one at 0.06 is not.
            if (point.getDistance() > std::max(shape0->getContactOffset(), shape1->getContactOffset()))
                continue;
            const ShapePairKey key = KeyOf(shape0, shape1);
            // A manifold's points mostly name the pair of the entry gathered last.
            bool isNew = false;
            const uint32_t at = !gathered.empty() && key == lastKey ? uint32_t(gathered.size() - 1)
                                                                    : index.insert(key, uint32_t(gathered.size()), isNew);
            if (isNew)
            {
                lastKey = key;
                // A pair keeps the side order it was found with.
                const TouchingPair* before = world.touching.find(key);
                if (before == nullptr && !flagsRead)
                {
                    // The flags belong to the two collision objects, so one read serves every new
                    // shape pair of this manifold.
                    pairFlags = world.filter.pairFlags(&object0, &object1);
                    flagsRead = true;
                }
                const TouchingPair pair = before != nullptr
                                              ? *before
                                              : TouchingPair{{shape0, shape1}, trigger0 || trigger1, uint8_t(trigger0 ? 0 : 1), pairFlags};
                gathered.push_back({pair, uint32_t(points.size()), 0});
            }
            GatheredPair& entry = gathered[at];
            // Bullet's normal on B points at A: towards shape 0 when A is shape 0.
            const btVector3 normal = entry.pair.shapes[0] == shape0 ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
            // An entry's points must form one unbroken run, since a report passes a pointer and a
            // count. A point is stored only while its entry's run ends the array: with firstPoint
            // 0 and pointCount 2, once another pair has added a point the size is 3, and further
            // points of the first pair are left out. The touch itself is still reported.
            if (entry.firstPoint + entry.pointCount == points.size())
            {
                points.push_back({FromBullet(point.getPositionWorldOnB()), FromBullet(normal), point.getAppliedImpulse()});
                ++entry.pointCount;
            }
        }
    }

    KitVector<ContactPair>& contacts = world.contactPairs;
    KitVector<TriggerPair>& triggers = world.triggerPairs;
    contacts.clear();
    triggers.clear();
    auto report = [&](const TouchingPair& pair, uint16_t event, uint16_t removed, const ContactPoint* first, uint32_t count) {
        if (pair.trigger)
        {
            const int side = pair.triggerSide;
            TriggerPair trigger;
            trigger.triggerShape = pair.shapes[side];
            trigger.otherShape = pair.shapes[1 - side];
            trigger.status = event;
            // The trigger's removal flag first.
            trigger.removed = side == 0 ? removed : uint16_t(((removed & 1) << 1) | ((removed & 2) >> 1));
            triggers.push_back(trigger);
            return;
        }
        // Contact pairs are reported only for the events their flags ask for; trigger pairs have
        // returned above without this test.
        if ((pair.pairFlags & event) == 0)
            return;
        ContactPair contact;
        contact.shapes[0] = pair.shapes[0];
        contact.shapes[1] = pair.shapes[1];
        // A removed shape may be gone by now, so its actor is not read from it and stays null.
        contact.actors[0] = (removed & kPairRemovedShape0) != 0 ? nullptr : &pair.shapes[0]->getActor();
        contact.actors[1] = (removed & kPairRemovedShape1) != 0 ? nullptr : &pair.shapes[1]->getActor();
        contact.events = event;
        contact.removed = removed;
        contact.points = first;
        contact.pointCount = count;
        contacts.push_back(contact);
    };
    for (const GatheredPair& entry : gathered)
    {
        // The table still holds the previous report's pairs here, so it must not be refilled
        // before this loop and the next.
        const bool before = world.touching.contains(KeyOf(entry.pair.shapes[0], entry.pair.shapes[1]));
        // Triggers report only the start and end of a touch.
        if (entry.pair.trigger && before)
            continue;
        // Pointers into the points are taken only now that gathering is over, as a growing array
        // may move its elements.
        report(entry.pair, before ? kEventTouchPersists : kEventTouchFound, 0, points.data() + entry.firstPoint, entry.pointCount);
    }
    world.touching.forEach([&](const ShapePairKey& key, const TouchingPair& pair) {
        if (!index.contains(key))
            report(pair, kEventTouchLost, 0, nullptr, 0);
    });
    for (size_t i = 0; i < world.removedPairs.size(); ++i)
        report(world.removedPairs[i], kEventTouchLost, world.removedFlags[i], nullptr, 0);
    // The removed list and the table are brought up to date before any callback runs, and also
    // when none is set. A callback that leads to forgetShape thus works on the new table, and its
    // lost events wait for the next report.
    world.removedPairs.clear();
    world.removedFlags.clear();
    world.touching.clear();
    bool inserted = false;
    for (const GatheredPair& entry : gathered)
        world.touching.insert(KeyOf(entry.pair.shapes[0], entry.pair.shapes[1]), entry.pair, inserted);

    if (m_EventCallback == nullptr)
        return;
    if (!triggers.empty())
        m_EventCallback->onTrigger(triggers.data(), uint32_t(triggers.size()));
    if (!contacts.empty())
        m_EventCallback->onContact(contacts.data(), uint32_t(contacts.size()));
}
} // namespace PhysicsKit
