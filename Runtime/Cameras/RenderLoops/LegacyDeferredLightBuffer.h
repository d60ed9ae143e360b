#pragma once

class RenderTexture;
struct RenderLoop;

// The light buffer of the legacy deferred final pass when no light was drawn: a pooled 16 x 16
// "Fake Light Buffer", linear, cleared to no light in HDR (black) and to full light otherwise
// (white), made active and kept in the loop's slot 8. Null without a pooled texture.
RenderTexture* MakeFakeLightBuffer(RenderLoop& loop, bool hdr);
