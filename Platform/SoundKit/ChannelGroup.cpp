/*
 * Implements the tree of channel groups and its counterpart in the DSP graph. A group has a head
 * unit that applies its volume and mute; child groups and channels feed the unit in mixTarget,
 * which is the head itself or the effect furthest in front of it. Calls that move groups, channels
 * or units change the graph links and the parent, children and channels fields together under
 * system.lock, so a block being mixed does not meet a half-made change. Public calls start with
 * EnterCall and hand back its result when that is not zero.
 */
#include <algorithm>
#include <cstring>

#include "Platform/SoundKit/KitObjects.h"

namespace SoundKit
{
namespace
{
// The cast is unchecked: a ChannelGroup passed in must really be a ChannelGroupObject.
ChannelGroupObject& Self(ChannelGroup* group)
{
    return *static_cast<ChannelGroupObject*>(group);
}

// Removes every element equal to value and closes the gap, keeping the order of the rest; a value
// that is not in the list changes nothing.
template<class T>
void Erase(KitVector<T>& list, T value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// Climbs the parent links from group, so a group counts as its own ancestor. The loop ends only
// because the top of the tree has a null parent.
bool IsAncestorOrSelf(const ChannelGroupObject* candidate, const ChannelGroupObject* group)
{
    for (const ChannelGroupObject* walk = group; walk != nullptr; walk = walk->parent)
        if (walk == candidate)
            return true;
    return false;
}
} // namespace

// Builds the group with its head unit but does not join it to a parent or to system.groups; that
// is left to the caller. groupName must not be null.
ChannelGroupObject::ChannelGroupObject(SystemObject& system, const char* groupName) : system(system)
{
    // Copies at most one character less than the array holds, so a long name is cut and the last
    // byte keeps its initial value.
    std::strncpy(name, groupName, sizeof(name) - 1);
    head = KitNew<DSPUnit>(kMemoryNormal, system, kDSPRoleGroupHead);
    head->group = this;
    std::strncpy(head->description.name, groupName, sizeof(head->description.name) - 1);
    system.units.push_back(head);
    // With no effects yet, sources connect straight to the head; the first addDSP moves this on.
    mixTarget = head;
}

bool ChannelGroupObject::IsPausedInHierarchy() const
{
    for (const ChannelGroupObject* walk = this; walk != nullptr; walk = walk->parent)
        if (walk->paused)
            return true;
    return false;
}

// Hands the group's children and channels to the master group, then destroys the group. The master
// group itself is refused, as it is where they go.
Result ChannelGroup::release()
{
    ChannelGroupObject& self = Self(this);
    if (Result result = EnterCall("ChannelGroup::release", "%s", self.name))
        return result;
    SystemObject& system = self.system;
    if (&self == system.masterGroup)
        return kResultInvalidParam;
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    // What played through the group now plays through the master group.
    ChannelGroupObject* master = system.masterGroup;
    for (ChannelGroupObject* child : self.children)
    {
        // Detach comes before Connect, otherwise the child would still feed the head that is about
        // to be freed. Connecting to mixTarget takes the child through the master group's effects
        // as well.
        system.Detach(child->head);
        system.Connect(master->mixTarget, child->head, nullptr);
        child->parent = master;
        master->children.push_back(child);
    }
    for (ChannelObject* channel : self.channels)
    {
        system.Detach(channel->head);
        system.Connect(master->mixTarget, channel->head, nullptr);
        channel->group = master;
        master->channels.push_back(channel);
    }
    if (self.parent != nullptr)
        Erase(self.parent->children, &self);
    // Units added to the group stay alive, out of any path, until released.
    system.FreeUnit(self.head);
    Erase(system.groups, &self);
    // Must come last, since it ends the life of self. The guard stays valid because the mutex
    // belongs to the system, which was fetched from self beforehand.
    KitDelete(&self, kMemoryNormal);
    return kResultOK;
}

// Moves a group under this one, taking it from its old parent first. Adding a group that is
// already a child only moves it to the end of the list, without a duplicate.
Result ChannelGroup::addGroup(ChannelGroup* group)
{
    if (Result result = EnterCall("ChannelGroup::addGroup", "%s", group != nullptr ? Self(group).name : ""))
        return result;
    ChannelGroupObject& self = Self(this);
    // A group may not go under itself or its own descendant: if A holds B, adding A to B is
    // refused, because the parent walks would then never end. The null test must stay first, as
    // Self dereferences the pointer.
    if (group == nullptr || group == self.system.masterGroup || IsAncestorOrSelf(&Self(group), &self))
        return kResultInvalidParam;
    ChannelGroupObject& child = Self(group);
    SystemObject& system = self.system;
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    system.Detach(child.head);
    if (child.parent != nullptr)
        Erase(child.parent->children, &child);
    system.Connect(self.mixTarget, child.head, nullptr);
    child.parent = &self;
    self.children.push_back(&child);
    return kResultOK;
}

Result ChannelGroup::getNumGroups(int* numGroups)
{
    if (Result result = EnterCall("ChannelGroup::getNumGroups"))
        return result;
    if (numGroups == nullptr)
        return kResultInvalidParam;
    *numGroups = int(Self(this).children.size());
    return kResultOK;
}

// An index is a position in the current list, not a lasting handle: with children A, B, C,
// removing A makes B index 0.
Result ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    if (Result result = EnterCall("ChannelGroup::getGroup", "%d", index))
        return result;
    ChannelGroupObject& self = Self(this);
    if (group == nullptr || index < 0 || size_t(index) >= self.children.size())
        return kResultInvalidParam;
    *group = self.children[index];
    return kResultOK;
}

Result ChannelGroup::getParentGroup(ChannelGroup** group)
{
    if (Result result = EnterCall("ChannelGroup::getParentGroup"))
        return result;
    if (group == nullptr)
        return kResultInvalidParam;
    *group = Self(this).parent;
    return kResultOK;
}

Result ChannelGroup::getDSPHead(DSP** dsp)
{
    if (Result result = EnterCall("ChannelGroup::getDSPHead"))
        return result;
    if (dsp == nullptr)
        return kResultInvalidParam;
    *dsp = Self(this).head;
    return kResultOK;
}

// Puts the unit directly in front of the head: whatever fed the head now feeds the unit, and the
// unit becomes the head's input. Adding X and then Y gives sources, X, Y, head.
Result ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    if (Result result = EnterCall("ChannelGroup::addDSP", "%s", dsp != nullptr ? static_cast<DSPUnit*>(dsp)->description.name : ""))
        return result;
    if (dsp == nullptr)
        return kResultInvalidParam;
    ChannelGroupObject& self = Self(this);
    DSPUnit& unit = *static_cast<DSPUnit*>(dsp);
    // Takes only caller-created units with no links; one already in a graph has to go through
    // DSP::remove first.
    if ((unit.role != kDSPRoleCustom && unit.role != kDSPRoleBuiltIn) || !unit.outputs.empty() || !unit.inputs.empty())
        return kResultInvalidParam;
    SystemObject& system = self.system;
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    // Copied because Disconnect takes links out of head->inputs while the loop runs. Each mix is
    // saved before its link goes, so levels survive the move.
    KitVector<DSPConnectionObject*> moved = self.head->inputs;
    for (DSPConnectionObject* link : moved)
    {
        DSPUnit* input = link->input;
        float mix = link->mix;
        system.Disconnect(link);
        system.Connect(&unit, input, nullptr, mix);
    }
    DSPConnectionObject* link = nullptr;
    system.Connect(self.head, &unit, &link);
    // Only the first unit added becomes mixTarget. Later ones go in behind it, so sources
    // connected afterwards still pass through the whole chain.
    if (self.mixTarget == self.head)
        self.mixTarget = &unit;
    if (connection != nullptr)
        *connection = link;
    return kResultOK;
}

// The volume is not range-checked. Each group head scales its own mix, so 0.5 inside a parent at
// 0.5 is heard at 0.25.
Result ChannelGroup::setVolume(float volume)
{
    if (Result result = EnterCall("ChannelGroup::setVolume", "%g", volume))
        return result;
    std::lock_guard<std::recursive_mutex> guard(Self(this).system.lock);
    Self(this).volume = volume;
    return kResultOK;
}

Result ChannelGroup::getVolume(float* volume)
{
    if (Result result = EnterCall("ChannelGroup::getVolume"))
        return result;
    if (volume == nullptr)
        return kResultInvalidParam;
    *volume = Self(this).volume;
    return kResultOK;
}

// Sets this group's own flag only; IsPausedInHierarchy combines it with those of the groups above.
Result ChannelGroup::setPaused(bool paused)
{
    if (Result result = EnterCall("ChannelGroup::setPaused", "%d", int(paused)))
        return result;
    std::lock_guard<std::recursive_mutex> guard(Self(this).system.lock);
    Self(this).paused = paused;
    return kResultOK;
}

Result ChannelGroup::getPaused(bool* paused)
{
    if (Result result = EnterCall("ChannelGroup::getPaused"))
        return result;
    if (paused == nullptr)
        return kResultInvalidParam;
    *paused = Self(this).paused;
    return kResultOK;
}

// Kept apart from volume, which therefore returns unchanged when the mute is lifted.
Result ChannelGroup::setMute(bool mute)
{
    if (Result result = EnterCall("ChannelGroup::setMute", "%d", int(mute)))
        return result;
    std::lock_guard<std::recursive_mutex> guard(Self(this).system.lock);
    Self(this).mute = mute;
    return kResultOK;
}

Result ChannelGroup::getMute(bool* mute)
{
    if (Result result = EnterCall("ChannelGroup::getMute"))
        return result;
    if (mute == nullptr)
        return kResultInvalidParam;
    *mute = Self(this).mute;
    return kResultOK;
}

Result ChannelGroup::getName(char* name, int nameLength)
{
    if (Result result = EnterCall("ChannelGroup::getName"))
        return result;
    if (name == nullptr || nameLength <= 0)
        return kResultInvalidParam;
    // Leaves room for the terminator written next: a length of 4 turns "music" into "mus".
    std::strncpy(name, Self(this).name, size_t(nameLength) - 1);
    name[nameLength - 1] = '\0';
    return kResultOK;
}

Result ChannelGroup::getNumChannels(int* numChannels)
{
    if (Result result = EnterCall("ChannelGroup::getNumChannels"))
        return result;
    if (numChannels == nullptr)
        return kResultInvalidParam;
    *numChannels = int(Self(this).channels.size());
    return kResultOK;
}
} // namespace SoundKit
