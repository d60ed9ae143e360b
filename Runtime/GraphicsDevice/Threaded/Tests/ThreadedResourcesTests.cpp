/*
 * Checks the client-side caches without any device: asking again for an equal layout or state
 * descriptor must give the same pointer, and a different one must give another. Nothing here runs
 * a create command, so the proxies and records are seen as they are before any real object exists.
 */
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Threaded/ThreadedResources.h"

TEST(ThreadedResources, OneLayoutGivesOneDeclarationProxy)
{
    ThreadedVertexDeclarationCache cache;
    VertexChannelsLayout layout{};
    layout.channels[0] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    VertexChannelsLayout other = layout;
    // Differs from layout in channel 1 alone, so the two are told apart only if the key covers
    // more than the first channel.
    other.channels[1] = ChannelInfo{0, 12, kChannelFormatColor, 4};
    VertexDeclaration* first = cache.GetVertexDeclaration(layout);
    ASSERT_NE(nullptr, dynamic_cast<ThreadedVertexDeclaration*>(first));
    EXPECT_EQ(first, cache.GetVertexDeclaration(layout));
    EXPECT_NE(first, cache.GetVertexDeclaration(other));
    EXPECT_FALSE(static_cast<ThreadedVertexDeclaration*>(first)->requested);
}

TEST(ThreadedResources, ByteIdenticalDescriptorsShareOneRecordWithTheRealStateAfterIt)
{
    ClientStateMap<GfxBlendState, ClientBlendState> blends;
    GfxBlendState alpha;
    alpha.srcBlend = kBlendSrcAlpha;
    alpha.dstBlend = kBlendOneMinusSrcAlpha;
    // A separate object with equal bytes: a hit on it shows that the map compares contents and not
    // addresses.
    GfxBlendState same = alpha;
    bool created = false;
    ClientBlendState* record = blends.Insert(alpha, created);
    EXPECT_TRUE(created);
    EXPECT_EQ(record, blends.Insert(same, created));
    EXPECT_FALSE(created);
    EXPECT_EQ(0, memcmp(&record->sourceState, &alpha, sizeof(alpha)));
    EXPECT_EQ(nullptr, record->realState);

    GfxBlendState opaque;
    EXPECT_NE(record, blends.Insert(opaque, created));
    EXPECT_TRUE(created);
    EXPECT_EQ(2u, blends.Size());

    ClientStateMap<GfxDepthState, ClientDepthState> depths;
    GfxDepthState off;
    off.depthWrite = false;
    ClientDepthState* depth = depths.Insert(off, created);
    EXPECT_EQ(depth, depths.Insert(off, created));
    EXPECT_FALSE(depth->sourceState.depthWrite);
}
