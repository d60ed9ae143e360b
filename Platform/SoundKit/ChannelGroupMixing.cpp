// Channel-group calls the mixers use: the group pitch and walking a group's channels.
#include "Platform/SoundKit/KitObjects.h"

namespace SoundKit
{
// Multiplies the pitches from this group up to the root: 2.0 inside a parent at 0.5 gives 1.0. One
// group at zero makes the whole product zero.
float ChannelGroupObject::GetPitchInHierarchy() const
{
    float product = 1.0f;
    for (const ChannelGroupObject* walk = this; walk != nullptr; walk = walk->parent)
        product *= walk->pitch;
    return product;
}

Result ChannelGroup::setPitch(float pitch)
{
    if (Result result = EnterCall("ChannelGroup::setPitch", "%g", pitch))
        return result;
    // Written as a negated test so that NaN, which compares false with everything, is refused
    // along with negative values. Zero is allowed.
    if (!(pitch >= 0.0f))
        return kResultInvalidParam;
    ChannelGroupObject& self = *static_cast<ChannelGroupObject*>(this);
    std::lock_guard<std::recursive_mutex> guard(self.system.lock);
    self.pitch = pitch;
    return kResultOK;
}

Result ChannelGroup::getPitch(float* pitch)
{
    if (Result result = EnterCall("ChannelGroup::getPitch"))
        return result;
    if (pitch == nullptr)
        return kResultInvalidParam;
    *pitch = static_cast<ChannelGroupObject*>(this)->pitch;
    return kResultOK;
}

// The index is a position in the group's current channel list, so it can refer to another channel
// once the list changes.
Result ChannelGroup::getChannel(int index, Channel** channel)
{
    if (Result result = EnterCall("ChannelGroup::getChannel", "%d", index))
        return result;
    ChannelGroupObject& self = *static_cast<ChannelGroupObject*>(this);
    if (channel == nullptr || index < 0 || size_t(index) >= self.channels.size())
        return kResultInvalidParam;
    *channel = self.channels[size_t(index)];
    return kResultOK;
}
} // namespace SoundKit
