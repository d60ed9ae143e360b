/*
 * Feeds Metal shader text through the translator and judges the result by the pixels it draws. A
 * test compiles a source, describes a pipeline from two of its functions, runs one pass into a
 * small target and compares the bytes read back with values worked out by hand. Vertices go to
 * buffer slot 1 in most tests and constants to slot 0, and shaders, descriptors and bindings have
 * to agree on that. Other tests check the refusals: text outside the subset with its line,
 * functions that do not link, and a pipeline whose formats differ from the pass. The helpers
 * return null results to the caller, which has to stop there itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/Tests/MetalDeviceTest.h"

namespace
{
using Pixels = std::vector<uint8_t>;

// Six floats without padding, 24 bytes: the position at offset 0 and the coordinates at 16, which
// are the offsets Describe gives to attributes 0 and 1.
struct Vertex
{
    float x, y, z, w;
    float u, v;
};

// One float4 carries both inputs: xy is the position and zw the texture coordinate. The sampler is
// a constexpr in the text, so the test binds a texture but no sampler state.
const char* const kBlitSource = R"(#include <metal_stdlib>
using namespace metal;
struct AppData
{
    float4 in_pos [[attribute(0)]];
};
struct VProgOutput
{
    float4 out_pos [[position]];
    float2 texcoord;
};
struct FShaderOutput
{
    half4 frag_data [[color(0)]];
};
vertex VProgOutput vprog(AppData input [[stage_in]])
{
    VProgOutput out;
    out.out_pos = float4(input.in_pos.xy, 0.0, 1.0);
    out.texcoord = input.in_pos.zw;
    return out;
}
constexpr sampler blit_tex_sampler(address::clamp_to_edge, filter::linear);
fragment FShaderOutput fshader(VProgOutput input [[stage_in]], texture2d<half> tex [[texture(0)]])
{
    FShaderOutput out;
    out.frag_data = tex.sample(blit_tex_sampler, input.texcoord);
    return out;
}
)";

// Draws through the layer into targets it reads back.
class MetalDraw : public MetalDeviceTest
{
protected:
    std::shared_ptr<MTLLibrary> Compile(const std::string& source)
    {
        std::shared_ptr<MTLError> error;
        std::shared_ptr<MTLLibrary> library = device->newLibraryWithSource(source, nullptr, &error);
        // Judges by the library and not by the error, as a warning sets an error object beside a
        // usable library. It is an EXPECT because ASSERT cannot be used in a function that returns
        // a value, so callers check for null again.
        EXPECT_NE(nullptr, library) << (error ? error->localizedDescription + "\n" + error->localizedFailureReason : "");
        return library;
    }

    // Takes the descriptor by value, so a caller can change its own copy afterwards and build a
    // second pipeline from it.
    std::shared_ptr<MTLRenderPipelineState> Pipeline(MTLRenderPipelineDescriptor descriptor)
    {
        std::shared_ptr<MTLError> error;
        std::shared_ptr<MTLRenderPipelineState> state = device->newRenderPipelineStateWithDescriptor(descriptor, &error);
        EXPECT_NE(nullptr, state) << (error ? error->localizedDescription + "\n" + error->localizedFailureReason : "");
        return state;
    }

    // A pipeline of the library's two functions with float4 positions and float2 coordinates.
    MTLRenderPipelineDescriptor Describe(const std::shared_ptr<MTLLibrary>& library, const char* vertex, const char* fragment,
                                         uint32_t format = MTLPixelFormatRGBA8Unorm)
    {
        MTLRenderPipelineDescriptor d;
        d.vertexFunction = library->newFunctionWithName(vertex);
        d.fragmentFunction = library->newFunctionWithName(fragment);
        d.vertexDescriptor = MTLVertexDescriptor::vertexDescriptor();
        // The fields are format, offset and buffer slot. Slot 1 leaves slot 0 free for a constant
        // block. Tests whose vertex function reads nothing but a position set attribute 1 back to
        // an empty entry.
        d.vertexDescriptor->attributes[0] = {MTLVertexFormatFloat4, 0, 1};
        d.vertexDescriptor->attributes[1] = {MTLVertexFormatFloat2, 16, 1};
        d.vertexDescriptor->layouts[1].stride = sizeof(Vertex);
        // This has to equal the format of the texture the pass draws into; a pipeline with another
        // format draws nothing, as a test further down checks.
        d.colorAttachments[0].pixelFormat = format;
        return d;
    }

    std::shared_ptr<MTLTexture> Target(uint32_t width, uint32_t height, uint32_t format = MTLPixelFormatRGBA8Unorm)
    {
        return device->newTextureWithDescriptor(MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(format, width, height, false));
    }

    // One pass: the attachments cleared as given, then the draws.
    void Pass(MTLRenderPassDescriptor pass, const std::function<void(MTLRenderCommandEncoder&)>& draw)
    {
        std::shared_ptr<MTLCommandBuffer> buffer = queue->commandBuffer();
        std::shared_ptr<MTLRenderCommandEncoder> encoder = buffer->renderCommandEncoderWithDescriptor(pass);
        ASSERT_NE(nullptr, encoder);
        // The callback only sets state and draws. Ending the encoder, committing and waiting are
        // done here, so a target can be read as soon as this returns.
        draw(*encoder);
        encoder->endEncoding();
        buffer->commit();
        buffer->waitUntilCompleted();
    }

    // Fills colour slot 0 only; tests with a second colour, a depth or a stencil attachment add it
    // to the returned descriptor.
    static MTLRenderPassDescriptor Cleared(const std::shared_ptr<MTLTexture>& target, MTLClearColor colour)
    {
        MTLRenderPassDescriptor pass;
        pass.colorAttachments[0].texture = target;
        pass.colorAttachments[0].loadAction = MTLLoadActionClear;
        pass.colorAttachments[0].storeAction = MTLStoreActionStore;
        pass.colorAttachments[0].clearColor = colour;
        return pass;
    }

    // Reads the whole of level 0 in tight rows, with the size taken from the texture, so the
    // expected vector must cover all of the target's pixels.
    static Pixels Read(const MTLTexture& texture)
    {
        const size_t row = size_t(texture.width()) * MTLPixelFormatBytesPerPixel(texture.pixelFormat());
        Pixels pixels(row * texture.height());
        texture.getBytes(pixels.data(), row, MTLRegionMake2D(0, 0, texture.width(), texture.height()), 0);
        return pixels;
    }

    static Pixels Repeat(const Pixels& texel, size_t count)
    {
        Pixels pixels;
        for (size_t i = 0; i < count; ++i)
            pixels.insert(pixels.end(), texel.begin(), texel.end());
        return pixels;
    }

    // The length in bytes is the element count times the element size, so the element type has to
    // be laid out just as the shader or the vertex descriptor reads it.
    template<class T>
    std::shared_ptr<MTLBuffer> Buffer(const std::vector<T>& items)
    {
        return device->newBufferWithBytes(items.data(), items.size() * sizeof(T), 0);
    }

    // A strip over the whole target at a depth (top left, bottom left, top right, bottom right);
    // texture coordinates with v = 0 at the top.
    std::shared_ptr<MTLBuffer> Quad(float z)
    {
        // As a strip the four corners give two triangles that share the diagonal. With w = 1 the
        // given z is the depth itself in Metal's range of 0 to 1. The first triangle runs
        // counter-clockwise on the screen, which matters to a test with separate stencil faces.
        return Buffer(std::vector<Vertex>{{-1, 1, z, 1, 0, 0}, {-1, -1, z, 1, 0, 1}, {1, 1, z, 1, 1, 0}, {1, -1, z, 1, 1, 1}});
    }
};

TEST_F(MetalDraw, TheFinalBlitCopiesASourceTexturePixelForPixel)
{
    std::shared_ptr<MTLLibrary> library = Compile(kBlitSource);
    ASSERT_NE(nullptr, library);
    // A name that is not in the source must give null, not an empty function object.
    EXPECT_EQ(nullptr, library->newFunctionWithName("xlatMtlMain"));
    MTLRenderPipelineDescriptor d;
    d.vertexFunction = library->newFunctionWithName("vprog");
    d.fragmentFunction = library->newFunctionWithName("fshader");
    d.vertexDescriptor = MTLVertexDescriptor::vertexDescriptor();
    d.vertexDescriptor->attributes[0] = {MTLVertexFormatFloat4, 0, 0};
    // Stride, step function and step rate: 16 bytes for the one float4, moving on once per vertex.
    d.vertexDescriptor->layouts[0] = {16, MTLVertexStepFunctionPerVertex, 1};
    d.colorAttachments[0].pixelFormat = MTLPixelFormatBGRA8Unorm;
    d.label = "Final Blit";
    std::shared_ptr<MTLRenderPipelineState> pipeline = Pipeline(d);
    ASSERT_NE(nullptr, pipeline);
    EXPECT_EQ("Final Blit", pipeline->label());

    std::shared_ptr<MTLTexture> source = Target(2, 2, MTLPixelFormatBGRA8Unorm);
    // In BGRA: red and green in the top row, blue and white in the bottom row. Four different
    // texels show a flip in either direction as well as a swap of channels.
    const Pixels texels = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    source->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, texels.data(), 8);
    std::shared_ptr<MTLTexture> target = Target(2, 2, MTLPixelFormatBGRA8Unorm);
    // Four floats per corner, x, y, u, v, with v = 0 at the top: top left, bottom left, bottom
    // right, top right. The indices join them as 0, 1, 2 and 2, 3, 0.
    const std::vector<float> quad = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 3, 0};
    std::shared_ptr<MTLBuffer> vertices = Buffer(quad), indexBuffer = Buffer(indices);
    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = target;
    // Nothing defines the old contents of the target, so the comparison relies on the quad
    // covering all four pixels.
    pass.colorAttachments[0].loadAction = MTLLoadActionDontCare;
    pass.colorAttachments[0].storeAction = MTLStoreActionStore;
    Pass(pass, [&](MTLRenderCommandEncoder& e) {
        e.setRenderPipelineState(pipeline);
        e.setCullMode(MTLCullModeNone);
        e.setVertexBuffer(vertices, 0, 0);
        e.setFragmentTexture(source, 0);
        e.drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, indexBuffer, 0);
    });
    // Source and target are both 2 x 2, so each pixel centre falls on a texel centre and the
    // linear filter returns that texel unmixed. That is why the comparison can be exact.
    EXPECT_EQ(texels, Read(*target));
}

TEST_F(MetalDraw, ATexturedBlendedDepthTestedQuadFromVertexAndIndexBuffers)
{
    // The texture sits at index 3 and the sampler at index 1, so a translation that paired them by
    // order or assumed equal indices would sample the wrong thing. The literal 0.5h also mixes a
    // half into a float4.
    std::shared_ptr<MTLLibrary> library = Compile(R"(
#include <metal_stdlib>
using namespace metal;
struct In { float4 pos [[attribute(0)]]; float2 uv [[attribute(1)]]; };
struct Out { float4 pos [[position]]; float2 uv; };
vertex Out v(In i [[stage_in]]) { Out o; o.pos = i.pos; o.uv = i.uv; return o; }
fragment float4 f(Out i [[stage_in]], texture2d<float> t [[texture(3)]], sampler s [[sampler(1)]])
{
    return float4(t.sample(s, i.uv).rgb, 0.5h);
}
)");
    ASSERT_NE(nullptr, library);
    MTLRenderPipelineDescriptor d = Describe(library, "v", "f");
    // The pass below has a depth attachment, so the pipeline has to name its format as well.
    d.depthAttachmentPixelFormat = MTLPixelFormatDepth32Float;
    MTLRenderPipelineColorAttachmentDescriptor& blend = d.colorAttachments[0];
    blend.blendingEnabled = true;
    // Both equations become source * a + destination * (1 - a) with the shader's a of 0.5, for the
    // alpha channel as well as for the colour.
    blend.sourceRGBBlendFactor = blend.sourceAlphaBlendFactor = MTLBlendFactorSourceAlpha;
    blend.destinationRGBBlendFactor = blend.destinationAlphaBlendFactor = MTLBlendFactorOneMinusSourceAlpha;
    std::shared_ptr<MTLRenderPipelineState> pipeline = Pipeline(d);
    ASSERT_NE(nullptr, pipeline);
    MTLDepthStencilDescriptor depthDescriptor;
    depthDescriptor.depthCompareFunction = MTLCompareFunctionLess;
    depthDescriptor.depthWriteEnabled = true;
    std::shared_ptr<MTLDepthStencilState> depthState = device->newDepthStencilStateWithDescriptor(depthDescriptor);

    // Top row red, bottom row green.
    std::shared_ptr<MTLTexture> texture = Target(2, 2);
    // RGBA here, unlike the blit test, as Target's default format is RGBA8.
    const Pixels texels = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    texture->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, texels.data(), 8);
    // The defaults are used as they are. The expected image has a sharp edge between its second
    // and third row, which calls for nearest filtering: a linear filter would mix red and green
    // there.
    MTLSamplerDescriptor samplerDescriptor;
    std::shared_ptr<MTLSamplerState> sampler = device->newSamplerStateWithDescriptor(samplerDescriptor);

    std::shared_ptr<MTLTexture> target = Target(4, 4);
    std::shared_ptr<MTLTexture> depth = device->newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatDepth32Float, 4, 4, false));
    MTLRenderPassDescriptor pass = Cleared(target, {0, 0, 1, 1});
    pass.depthAttachment.texture = depth;
    pass.depthAttachment.loadAction = MTLLoadActionClear;
    // The depth starts at 0.5 so that even the first quad has to pass a real comparison.
    pass.depthAttachment.clearDepth = 0.5;
    // The near quad also checks the depth range. At z = 0.25 it passes against 0.5, but if the
    // value were taken in GL's range of -1 to 1 it would become (0.25 + 1) / 2 = 0.625 and be
    // rejected.
    std::shared_ptr<MTLBuffer> near = Quad(0.25f), far = Quad(0.75f);
    // The strip's two triangles written out as a list, 0, 1, 2 and 2, 1, 3, with the same
    // direction for both.
    std::shared_ptr<MTLBuffer> indices = Buffer(std::vector<uint16_t>{0, 1, 2, 2, 1, 3});
    Pass(pass, [&](MTLRenderCommandEncoder& e) {
        e.setRenderPipelineState(pipeline);
        e.setDepthStencilState(depthState);
        e.setFragmentTexture(texture, 3);
        e.setFragmentSamplerState(sampler, 1);
        e.setVertexBuffer(near, 0, 1);
        e.drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, indices, 0);
        // Behind the depth the first quad wrote: nothing changes.
        e.setVertexBuffer(far, 0, 1);
        // If this draw got through, it would blend a second time and the red in the top half would
        // rise from 128 to about 191.
        e.drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, indices, 0);
    });
    // The top half is red over the blue clear: red 0.5 * 255 = 127.5, blue the same, alpha 0.5 *
    // 0.5 + 1 * 0.5 = 0.75, or 191. The bottom half has green in place of red.
    Pixels expected = Repeat({128, 0, 128, 191}, 8);
    const Pixels bottom = Repeat({0, 128, 128, 191}, 8);
    expected.insert(expected.end(), bottom.begin(), bottom.end());
    const Pixels pixels = Read(*target);
    ASSERT_EQ(expected.size(), pixels.size());
    // One step of tolerance, because 127.5 may be stored as 127 or as 128.
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_NEAR(int(expected[i]), int(pixels[i]), 1) << "byte " << i;
}

TEST_F(MetalDraw, ConstantsAreReadAtTheInterfacesOffsets)
{
    // The block mixes a matrix, a half4 and a float3 followed by a float. These are the members
    // for which Metal's offsets and those of a GL uniform block can differ, and the fragment
    // function returns values from five places in it.
    std::shared_ptr<MTLLibrary> library = Compile(R"(
#include <metal_stdlib>
using namespace metal;
struct In { float4 pos [[attribute(0)]]; };
struct Out { float4 pos [[position]]; };
struct Constants
{
    float4 a;
    float4x4 m;
    half4 h;
    float3 v;
    float s;
};
vertex Out v(In i [[stage_in]]) { Out o; o.pos = i.pos; return o; }
fragment float4 f(Out i [[stage_in]], constant Constants& c [[buffer(0)]])
{
    return float4(c.a.y + c.v.z, c.m[2].y, float(c.h.w), c.s);
}
)");
    ASSERT_NE(nullptr, library);
    // A 32-bit float target returns the values unclamped, so numbers such as 42 can be compared
    // directly.
    MTLRenderPipelineDescriptor d = Describe(library, "v", "f", MTLPixelFormatRGBA32Float);
    d.vertexDescriptor->attributes[1] = {};
    std::shared_ptr<MTLRenderPipelineState> pipeline = Pipeline(d);
    ASSERT_NE(nullptr, pipeline);

    // a at 0, m at 16, h at 80, v at 96, s at 112 (a float3 takes 16 bytes); the block starts
    // at 68 in its buffer, off GL's binding alignment.
    const size_t base = 68;
    // Gaps and surroundings hold 0xEE, so a member read at a wrong offset gives a value far from
    // the expected one and not a harmless zero.
    std::vector<uint8_t> bytes(base + 128, 0xEE);
    auto put = [&](size_t offset, const void* data, size_t size) { memcpy(bytes.data() + base + offset, data, size); };
    const float a[4] = {1, 2, 3, 4}, v[3] = {7, 8, 9}, s = 42;
    float m[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            m[c * 4 + r] = float(c * 10 + r);
    // Half floats take two bytes each, so h ends at 88 and the float3 after it moves up to the
    // next multiple of 16, which is 96.
    const uint16_t h[4] = {0x3800, 0x3E00, 0x4100, 0x4300}; // 0.5, 1.5, 2.5, 3.5
    put(0, a, 16);
    put(16, m, 64);
    put(80, h, 8);
    put(96, v, 12);
    // A GL std140 block would put this float straight after the three floats of v, at 108. Metal's
    // float3 fills 16 bytes, so it belongs at 112.
    put(112, &s, 4);
    std::shared_ptr<MTLBuffer> constants = Buffer(bytes);
    std::shared_ptr<MTLTexture> target = Target(1, 1, MTLPixelFormatRGBA32Float);
    std::shared_ptr<MTLBuffer> quad = Quad(0);
    Pass(Cleared(target, {0, 0, 0, 0}), [&](MTLRenderCommandEncoder& e) {
        e.setRenderPipelineState(pipeline);
        e.setVertexBuffer(quad, 0, 1);
        // The offset is that of the block inside the buffer. It is a multiple of 4 but not of 16,
        // so the layer has to deal with the alignment itself.
        e.setFragmentBuffer(constants, base, 0);
        e.drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
    });
    float result[4];
    target->getBytes(result, 16, MTLRegionMake2D(0, 0, 1, 1), 0);
    // a.y is 2 and v.z is 9, which makes 11; the other three results are single members: m[2].y,
    // h.w and s.
    EXPECT_FLOAT_EQ(11, result[0]);
    EXPECT_FLOAT_EQ(21, result[1]);
    EXPECT_FLOAT_EQ(3.5f, result[2]);
    EXPECT_FLOAT_EQ(42, result[3]);
}

TEST_F(MetalDraw, AConstantStepStreamFeedsEveryVertexAndAttachmentsBlendApart)
{
    std::shared_ptr<MTLLibrary> library = Compile(R"(
#include <metal_stdlib>
using namespace metal;
struct In { float4 pos [[attribute(0)]]; float4 colour [[attribute(1)]]; };
struct Out { float4 pos [[position]]; float4 colour; };
struct Colours { float4 first [[color(0)]]; float4 second [[color(1)]]; };
vertex Out v(In i [[stage_in]]) { Out o; o.pos = i.pos; o.colour = i.colour; return o; }
fragment Colours f(Out i [[stage_in]]) { Colours c; c.first = i.colour; c.second = i.colour; return c; }
)");
    ASSERT_NE(nullptr, library);
    MTLRenderPipelineDescriptor d = Describe(library, "v", "f");
    // Replaces the float2 that Describe set up: four bytes from slot 2, each divided by 255, so
    // 102 arrives in the shader as 0.4.
    d.vertexDescriptor->attributes[1] = {MTLVertexFormatUChar4Normalized, 0, 2};
    // With the constant step function and a rate of 0, the four bytes at the start of the buffer
    // serve all vertices. Stepping per vertex would run past the end of a buffer that holds one
    // colour.
    d.vertexDescriptor->layouts[2] = {4, MTLVertexStepFunctionConstant, 0};
    d.colorAttachments[0].blendingEnabled = true;
    // The source factors keep their default of one, so attachment 0 adds: 0.4 + 0.2 = 0.6, or 102
    // + 51 = 153.
    d.colorAttachments[0].destinationRGBBlendFactor = d.colorAttachments[0].destinationAlphaBlendFactor = MTLBlendFactorOne;
    d.colorAttachments[1].pixelFormat = MTLPixelFormatRGBA8Unorm;
    // Attachment 1 has no blending and its own mask, so the state of attachment 0 must not spill
    // over to it.
    d.colorAttachments[1].writeMask = MTLColorWriteMaskRed | MTLColorWriteMaskAlpha;
    std::shared_ptr<MTLRenderPipelineState> pipeline = Pipeline(d);
    ASSERT_NE(nullptr, pipeline);

    std::shared_ptr<MTLTexture> first = Target(2, 2), second = Target(2, 2);
    MTLRenderPassDescriptor pass = Cleared(first, {0.2, 0.2, 0.2, 0.2});
    // Copies the load and store actions, then the lines below replace the texture and the clear
    // colour; leaving the texture would attach the first target twice.
    pass.colorAttachments[1] = pass.colorAttachments[0];
    pass.colorAttachments[1].texture = second;
    pass.colorAttachments[1].clearColor = {0, 0, 1, 0};
    std::shared_ptr<MTLBuffer> quad = Quad(0), colour = Buffer(std::vector<uint8_t>{102, 102, 102, 102});
    Pass(pass, [&](MTLRenderCommandEncoder& e) {
        e.setRenderPipelineState(pipeline);
        e.setVertexBuffer(quad, 0, 1);
        e.setVertexBuffer(colour, 0, 2);
        e.drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
    });
    EXPECT_EQ(Repeat({153, 153, 153, 153}, 4), Read(*first)) << "added to the clear colour";
    // Red and alpha come from the shader as 102. Green keeps the cleared 0 and blue the cleared
    // 255, because the mask shuts them out.
    EXPECT_EQ(Repeat({102, 0, 255, 102}, 4), Read(*second)) << "red and alpha written, blending off";
}

TEST_F(MetalDraw, StencilFacesFollowTheInterfacesWinding)
{
    std::shared_ptr<MTLLibrary> library = Compile(R"(
#include <metal_stdlib>
using namespace metal;
struct In { float4 pos [[attribute(0)]]; };
struct Out { float4 pos [[position]]; };
vertex Out v(In i [[stage_in]]) { Out o; o.pos = i.pos; return o; }
fragment half4 f(Out i [[stage_in]]) { return half4(1.0h, 0.0h, 0.0h, 1.0h); }
)");
    ASSERT_NE(nullptr, library);
    MTLRenderPipelineDescriptor d = Describe(library, "v", "f");
    d.vertexDescriptor->attributes[1] = {};
    d.depthAttachmentPixelFormat = MTLPixelFormatDepth32Float;
    d.stencilAttachmentPixelFormat = MTLPixelFormatStencil8;
    std::shared_ptr<MTLRenderPipelineState> pipeline = Pipeline(d);
    // The first pipeline is already built, so the change affects the second alone: the same
    // functions and formats, but no colour written.
    d.colorAttachments[0].writeMask = MTLColorWriteMaskNone;
    std::shared_ptr<MTLRenderPipelineState> marker = Pipeline(d);
    ASSERT_NE(nullptr, pipeline);
    ASSERT_NE(nullptr, marker);

    // Front faces (clockwise on the screen) write 1, back faces invert to 0xFF.
    MTLDepthStencilDescriptor marking;
    // The replace operation stores the reference value, which the pass sets to 1. Inverting a
    // cleared 0 gives 0xFF, so the two faces leave different marks and neither equals the clear
    // value.
    marking.frontFaceStencil = std::make_shared<MTLStencilDescriptor>();
    marking.frontFaceStencil->depthStencilPassOperation = MTLStencilOperationReplace;
    marking.backFaceStencil = std::make_shared<MTLStencilDescriptor>();
    marking.backFaceStencil->depthStencilPassOperation = MTLStencilOperationInvert;
    MTLDepthStencilDescriptor testing;
    testing.frontFaceStencil = std::make_shared<MTLStencilDescriptor>();
    testing.frontFaceStencil->stencilCompareFunction = MTLCompareFunctionEqual;
    // Both faces get the same test because the quad of the second draw is itself a back face: its
    // corners run counter-clockwise while clockwise is set as front.
    testing.backFaceStencil = testing.frontFaceStencil;

    std::shared_ptr<MTLTexture> target = Target(2, 1);
    MTLTextureDescriptor depthDescriptor =
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatDepth32Float, 2, 1, false);
    std::shared_ptr<MTLTexture> depth = device->newTextureWithDescriptor(depthDescriptor);
    depthDescriptor.pixelFormat = MTLPixelFormatStencil8;
    // Made directly after the depth texture and with the same size. The device tests expect a
    // stencil texture that is not the depth texture's partner to be reported.
    std::shared_ptr<MTLTexture> stencil = device->newTextureWithDescriptor(depthDescriptor);
    MTLRenderPassDescriptor pass = Cleared(target, {0, 0, 0, 1});
    pass.depthAttachment.texture = depth;
    pass.depthAttachment.loadAction = MTLLoadActionClear;
    pass.stencilAttachment.texture = stencil;
    pass.stencilAttachment.loadAction = MTLLoadActionClear;
    // Left half clockwise on the screen, right half counter-clockwise.
    std::shared_ptr<MTLBuffer> halves = Buffer(std::vector<Vertex>{{-1, -1, 0, 1, 0, 0},
                                                                   {-1, 1, 0, 1, 0, 0},
                                                                   {0, 1, 0, 1, 0, 0},
                                                                   {-1, -1, 0, 1, 0, 0},
                                                                   {0, 1, 0, 1, 0, 0},
                                                                   {0, -1, 0, 1, 0, 0},
                                                                   {1, 1, 0, 1, 0, 0},
                                                                   {0, 1, 0, 1, 0, 0},
                                                                   {0, -1, 0, 1, 0, 0},
                                                                   {1, -1, 0, 1, 0, 0},
                                                                   {1, 1, 0, 1, 0, 0},
                                                                   {0, -1, 0, 1, 0, 0}});
    std::shared_ptr<MTLBuffer> quad = Quad(0);
    Pass(pass, [&](MTLRenderCommandEncoder& e) {
        // Marking writes no colour; the second draw shows where the stencil is 1.
        e.setRenderPipelineState(marker);
        e.setDepthStencilState(device->newDepthStencilStateWithDescriptor(marking));
        // The value stays set for the rest of the pass: the first draw writes it and the second
        // compares with it.
        e.setStencilReferenceValue(1);
        e.setFrontFacingWinding(MTLWindingClockwise);
        e.setVertexBuffer(halves, 0, 1);
        // Two triangles for each half in a single draw, so the face, and not a change of state
        // between draws, decides which operation applies.
        e.drawPrimitives(MTLPrimitiveTypeTriangle, 0, 12);
        e.setRenderPipelineState(pipeline);
        e.setDepthStencilState(device->newDepthStencilStateWithDescriptor(testing));
        e.setVertexBuffer(quad, 0, 1);
        e.drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
    });
    // The left pixel has stencil 1 and turns red; the right one holds 0xFF, fails the comparison
    // and keeps the opaque black of the clear. A winding reversed on the way to GL would swap the
    // two.
    EXPECT_EQ(Pixels({255, 0, 0, 255, 0, 0, 0, 255}), Read(*target));
}
TEST_F(MetalDraw, StripsRestartAtTheLastIndexAndListsUseIt)
{
    std::shared_ptr<MTLLibrary> library = Compile(R"(
#include <metal_stdlib>
using namespace metal;
struct In { float4 pos [[attribute(0)]]; };
struct Out { float4 pos [[position]]; };
vertex Out v(In i [[stage_in]]) { Out o; o.pos = i.pos; return o; }
fragment float4 f(Out i [[stage_in]]) { return float4(1.0); }
)");
    ASSERT_NE(nullptr, library);
    MTLRenderPipelineDescriptor d = Describe(library, "v", "f");
    // The vertex function reads a position only, so the coordinates Describe set up are taken out
    // again.
    d.vertexDescriptor->attributes[1] = {};
    std::shared_ptr<MTLRenderPipelineState> pipeline = Pipeline(d);
    ASSERT_NE(nullptr, pipeline);

    // 65536 vertices, so that 0xFFFF names a real one: a point below the target, which would join
    // the strip's two triangles across the middle pixel if the strip did not restart there.
    std::vector<Vertex> vertices(65536, Vertex{-9, -9, 0, 1, 0, 0});
    // Two triangles, each over one outer pixel of the 3 x 1 target. Pixel centres lie at x =
    // -0.67, 0 and 0.67 with y = 0, and at that height the left triangle reaches from -1 to about
    // -0.5, so the middle pixel stays free.
    const Vertex wedges[6] = {{-1, -3, 0, 1, 0, 0}, {-1, 1, 0, 1, 0, 0}, {-0.34f, 1, 0, 1, 0, 0}, {0.34f, 1, 0, 1, 0, 0}, {1, 1, 0, 1, 0, 0}, {1, -3, 0, 1, 0, 0}};
    std::copy(wedges, wedges + 6, vertices.begin());
    vertices[65535] = {0, -3, 0, 1, 0, 0};
    // The bytes are copied into the buffer here; the lines below change the vector again for the
    // list, and the strip must keep the old last vertex.
    std::shared_ptr<MTLBuffer> buffer = Buffer(vertices);
    // For the list, a triangle over the whole target whose first corner is vertex 0xFFFF.
    vertices[65535] = {0, 10, 0, 1, 0, 0};
    vertices[65534] = {-4, -1.5f, 0, 1, 0, 0};
    vertices[65533] = {4, -1.5f, 0, 1, 0, 0};
    std::shared_ptr<MTLBuffer> listBuffer = Buffer(vertices);
    // Taken as a plain vertex, the fourth index would form a triangle from (-0.34, 1), (0, -3) and
    // (0.34, 1), which covers the middle pixel.
    std::shared_ptr<MTLBuffer> strip = Buffer(std::vector<uint16_t>{0, 1, 2, 0xFFFF, 3, 4, 5});
    // With restart left on for lists, 65535 would cut the list and leave two indices, too few for
    // a triangle, so nothing would be drawn.
    std::shared_ptr<MTLBuffer> list = Buffer(std::vector<uint16_t>{65535, 65534, 65533});

    std::shared_ptr<MTLTexture> stripTarget = Target(3, 1), listTarget = Target(3, 1);
    Pass(Cleared(stripTarget, {0, 0, 0, 0}), [&](MTLRenderCommandEncoder& e) {
        e.setRenderPipelineState(pipeline);
        e.setVertexBuffer(buffer, 0, 1);
        // The count is 7, since the restart index counts as an index like the others.
        e.drawIndexedPrimitives(MTLPrimitiveTypeTriangleStrip, 7, MTLIndexTypeUInt16, strip, 0);
    });
    EXPECT_EQ(Pixels({255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255}), Read(*stripTarget));
    Pass(Cleared(listTarget, {0, 0, 0, 0}), [&](MTLRenderCommandEncoder& e) {
        e.setRenderPipelineState(pipeline);
        e.setVertexBuffer(listBuffer, 0, 1);
        e.drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 3, MTLIndexTypeUInt16, list, 0);
    });
    // The triangle's sides are about 3.5 away from the centre at y = 0, far outside the target, so
    // all three pixels are covered.
    EXPECT_EQ(Repeat({255, 255, 255, 255}, 3), Read(*listTarget));
}

TEST_F(MetalDraw, TextOutsideTheSubsetIsRefusedWithItsLine)
{
    struct Row
    {
        const char* source;
        const char* message;
    };
    const Row rows[] = {
        {"#include <metal_stdlib>\nusing namespace metal;\nkernel void k() {}\n", "line 3: 'kernel' is outside the subset"},
        {"struct S { float4 p [[position]]; };\n\nvertex S v(device float4* p [[buffer(1)]]) { S s; return s; }\n",
         "line 3: 'device' is outside the subset"},
        {"struct S { float4 p [[position]]; };\nfragment float4 f(S s [[stage_in]], texture2d<float> t [[texture(0)]])\n{\n"
         "    return t.read(uint2(0));\n}\n",
         "line 4: the method 'read' is outside the subset"},
        {"#define X 1\n", "line 1: the directive '#define X 1' is outside the subset"},
        {"struct S { float4 p [[position]]; };\n\n\nvertex S v() { S s; s.p = float4(0); return s }\n",
         "line 4: "},
        {"struct S { double d; };\n", "line 1: the type 'double' is outside the subset"},
    };
    for (const Row& row : rows)
    {
        std::shared_ptr<MTLError> error;
        EXPECT_EQ(nullptr, device->newLibraryWithSource(row.source, nullptr, &error)) << row.source;
        ASSERT_NE(nullptr, error) << row.source;
        // A position of 0 means that the description begins with the expected text; more may
        // follow.
        EXPECT_EQ(0u, error->localizedDescription.find(row.message)) << error->localizedDescription;
        EXPECT_FALSE(error->localizedFailureReason.empty());
    }

    // Warnings leave the library usable.
    std::shared_ptr<MTLError> warning;
    // Here the same error argument carries a warning: the library comes back and the error object
    // is set too. A caller therefore has to test the returned pointer to tell failure from
    // success.
    std::shared_ptr<MTLLibrary> library = device->newLibraryWithSource(
        "constexpr sampler s(coord::pixel, filter::linear);\nstruct S { float4 p [[position]]; };\n"
        "vertex S v() { S o; o.p = float4(0.0); return o; }\n",
        nullptr, &warning);
    ASSERT_NE(nullptr, library);
    ASSERT_NE(nullptr, warning);
    EXPECT_EQ("line 1: the sampler setting coord::pixel is ignored", warning->localizedDescription);
    // The sampler and the struct of the source must not turn up among the names.
    EXPECT_EQ(std::vector<std::string>{"v"}, library->functionNames());
}

TEST_F(MetalDraw, ALinkFailureIsAnErrorWithoutAState)
{
    // The two functions translate without trouble on their own. They disagree on uv, which leaves
    // the vertex stage as float2 and enters the fragment stage as float3, so the mismatch shows
    // only when they are linked.
    std::shared_ptr<MTLLibrary> library = Compile(R"(
struct In { float4 pos [[attribute(0)]]; };
struct VOut { float4 pos [[position]]; float2 uv; };
struct FIn { float4 pos [[position]]; float3 uv; };
vertex VOut v(In i [[stage_in]]) { VOut o; o.pos = i.pos; o.uv = i.pos.xy; return o; }
fragment float4 f(FIn i [[stage_in]]) { return float4(i.uv, 1.0); }
)");
    ASSERT_NE(nullptr, library);
    MTLRenderPipelineDescriptor d = Describe(library, "v", "f");
    std::shared_ptr<MTLError> error;
    EXPECT_EQ(nullptr, device->newRenderPipelineStateWithDescriptor(d, &error));
    ASSERT_NE(nullptr, error);
    // The description is the layer's own sentence; the reason is checked only for not being empty,
    // as a linker's text varies between drivers.
    EXPECT_EQ("the pipeline's functions do not link", error->localizedDescription);
    EXPECT_FALSE(error->localizedFailureReason.empty());

    // Nor do functions without code or inputs without a format.
    d.vertexFunction = std::make_shared<MTLFunction>("v");
    EXPECT_EQ(nullptr, device->newRenderPipelineStateWithDescriptor(d, &error));
    // Starts from a fresh descriptor, because the vertex function was replaced above.
    d = Describe(library, "v", "f");
    d.vertexDescriptor->attributes[0] = {};
    EXPECT_EQ(nullptr, device->newRenderPipelineStateWithDescriptor(d, &error));
    // These two functions still do not link, so this message also shows that the missing format is
    // reported ahead of the link failure.
    EXPECT_EQ("vertex attribute 0 has no format in the vertex descriptor", error->localizedDescription);
}

TEST_F(MetalDraw, APipelineForOtherAttachmentsDrawsNothing)
{
    std::shared_ptr<MTLLibrary> library = Compile(R"(
struct In { float4 pos [[attribute(0)]]; };
struct Out { float4 pos [[position]]; };
vertex Out v(In i [[stage_in]]) { Out o; o.pos = i.pos; return o; }
fragment float4 f(Out i [[stage_in]]) { return float4(1.0); }
)");
    // The pipeline is described for BGRA8 while Target makes RGBA8 by default. Both have four
    // bytes per texel, so just the format itself tells them apart.
    MTLRenderPipelineDescriptor d = Describe(library, "v", "f", MTLPixelFormatBGRA8Unorm);
    d.vertexDescriptor->attributes[1] = {};
    std::shared_ptr<MTLRenderPipelineState> pipeline = Pipeline(d);
    std::shared_ptr<MTLTexture> target = Target(1, 1);
    std::shared_ptr<MTLBuffer> quad = Quad(0);
    testing::internal::CaptureStderr();
    Pass(Cleared(target, {0, 0, 0, 0}), [&](MTLRenderCommandEncoder& e) {
        e.setRenderPipelineState(pipeline);
        e.setVertexBuffer(quad, 0, 1);
        e.drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
    });
    const std::string log = testing::internal::GetCapturedStderr();
    // The message names the attachment and the property that differ. The draw is dropped, but the
    // pass still runs and clears.
    EXPECT_NE(std::string::npos, log.find("does not match the pass (colour attachment 0 format)")) << log;
    // The shader would have written white, so zeros mean that only the clear took place.
    EXPECT_EQ(Pixels({0, 0, 0, 0}), Read(*target));
}
// The fixed-function programs' uniform blocks, as the generator lays them out.
std::string FixedFunctionVertexUniform()
{
    // The order of the members fixes the byte offsets the test writes to. Three matrices fill 0 to
    // 191, then thirteen float4 members follow from textureST0 at 192 to mat_emission at 384, and
    // the lights start at 400.
    std::string text = "struct ffpMtlVProgUniform\n{\n\tfloat4x4\tmvp;\n\tfloat4x4\tmv;\n\tfloat4x4\tnormalMatrix;\n";
    for (const char* name : {"textureST0", "textureST1", "textureST2", "textureST3", "fogColor", "fogParams", "lightmodel_ambient",
                             "ff_color", "mat_ambient", "mat_diffuse", "mat_specular", "mat_shininess", "mat_emission"})
        text += std::string("\tfloat4\t") + name + ";\n";
    // The lights are grouped by kind, not by light: eight diffuse colours, then eight positions
    // and so on. light1Position is thus 400 + 1 * 128 + 1 * 16 = 544, and the block ends at 400 +
    // 4 * 128 = 912.
    for (const char* kind : {"Diffuse", "Position", "SpotDirection", "Atten"})
        for (int i = 0; i < 8; ++i)
            text += "\tfloat4\tlight" + std::to_string(i) + kind + ";\n";
    return text + "};\n";
}

// Five float4 members, 80 bytes in all: textureEnvColor1 is at 16 and alphaTestReference at 64,
// with its alpha in the last four bytes, from 76.
const char* const kFixedFunctionFragmentUniform =
    "struct ffpMtlFShaderUniform\n{\n\tfloat4\ttextureEnvColor0;\n\tfloat4\ttextureEnvColor1;\n\tfloat4\ttextureEnvColor2;\n"
    "\tfloat4\ttextureEnvColor3;\n\tfloat4\talphaTestReference;\n};\n";

// Prototypes come before the definitions, so the translator has to take both forms of the same
// function. In direction the w values make one formula serve points and directions: with to.w = 0
// the position drops out and to.xyz remains. The specular term runs only for NdotL above 0 and
// takes the view direction as a fixed (0, 0, 1).
const char* const kLightingFunctions = R"(float3 direction(float4 from, float4 to);
float3 computeLighting(LightSourceParameters light, float3 dirToLight, float3 eyeNormal, MaterialParameters mat);
float3 computeDirLight(LightSourceParameters light, float3 eyeNormal, MaterialParameters mat);
float3 computePointLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, MaterialParameters mat);
float3 computeSpotLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, MaterialParameters mat);
float3 direction(float4 from, float4 to)
{
	return (to.xyz * from.w - from.xyz * to.w);
}

float3 computeLighting(LightSourceParameters light, float3 dirToLight, float3 eyeNormal, MaterialParameters mat)
{
	float NdotL = max(dot(eyeNormal, dirToLight), 0.0);
	float3 color = NdotL * mat.diffuse.rgb * light.diffuse.rgb;
	if (NdotL > 0.0)
	{
		float3 h = normalize(dirToLight + float3(0.0, 0.0, 1.0));
		float HdotN = max(dot(eyeNormal, h), 0.0);
		color += pow(HdotN, mat.shininess) * mat.specular.rgb * light.diffuse.rgb;
    }
	return color;
}

float3 computeDirLight(LightSourceParameters light, float3 eyeNormal, MaterialParameters mat)
{
    float3 dirToLight = light.position.xyz;
    return clamp(computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);
}

float3 computePointLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, MaterialParameters mat)
{
    float3 dirToLight = direction(eyePosition, light.position);
    float distSqr = dot(dirToLight, dirToLight);
    float att = 1.0 / (1.0 + light.atten.z * distSqr);
    dirToLight *= rsqrt(distSqr);
    return clamp(att * computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);
}

float3 computeSpotLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, MaterialParameters mat)
{
    float3 dirToLight = direction(eyePosition, light.position);
    float distSqr = dot(dirToLight, dirToLight);
    float att = 1.0 / (1.0 + light.atten.z * distSqr);
    dirToLight *= rsqrt(distSqr);
    float rho = max(dot(dirToLight, light.spotDirection), 0.0);
    float spotAtt = (rho - light.atten.x) * light.atten.y;
    spotAtt = clamp(spotAtt, 0.0, 1.0);
    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);
}
)";

// Lit by one directional and one point light with separate specular, linear fog, alpha test
// Greater, one cube stage replacing the colour with its texture: the combined text.
std::string LitFoggedCubeProgram()
{
    // Both stages go into one text and so into one library, in contrast to the unlit pair below,
    // where each stage is a text of its own.
    std::string text = "#include <metal_stdlib>\nusing namespace metal;\n\n\n/* Vertex Program */\n\n";
    text += "struct ffpMtlVProgInput\n{\n\tfloat4\tpos [[attribute(0)]];\n\tfloat3 normal [[attribute(1)]];\n"
            "\tfloat3 texcoord0 [[attribute(2)]];\n};\n";
    text += "struct ffpMtlVProgOutput\n{\n\tfloat4\tscreen_pos [[position]];\n\tfloat4\tv_color;\n\tfloat3 texcoord0;\n"
            "    float4 fogColorPreMul;\n    float4 fogVar;\n\tfloat\tpoint_sz [[point_size]];\n};\n\n";
    // These structs have to precede the lighting functions, whose parameters use them.
    text += "struct LightSourceParameters\n{\n\tfloat4\tdiffuse;\n\tfloat4\tposition;\n\tfloat4\tatten;\n\tfloat3\tspotDirection;\n};\n"
            "struct MaterialParameters\n{\n\tfloat4\tdiffuse;\n\tfloat4\tspecular;\n\tfloat\tshininess;\n};\n\n";
    text += kLightingFunctions;
    text += FixedFunctionVertexUniform();
    text += "vertex ffpMtlVProgOutput ffpMtlVProgMain(ffpMtlVProgInput mtl_i [[stage_in]], constant ffpMtlVProgUniform& mtl_u "
            "[[buffer(0)]])\n{\n\tffpMtlVProgOutput mtl_o;\n\tmtl_o.screen_pos = mtl_u.mvp * mtl_i.pos;\n\tmtl_o.point_sz = 1.0f;\n"
            "\tmtl_o.texcoord0 = mtl_i.texcoord0;\n"
            "\tfloat3 color = mtl_u.mat_emission.rgb + mtl_u.mat_ambient.rgb * mtl_u.lightmodel_ambient.rgb;\n"
            "\tMaterialParameters mat;\n\tmat.diffuse = mtl_u.mat_diffuse;\n\tmat.specular = mtl_u.mat_specular;\n"
            "\tmat.shininess = mtl_u.mat_shininess.x;\n"
            "\tfloat3 eyeNormal = normalize(mtl_u.normalMatrix * float4(mtl_i.normal, 0.0f)).xyz;\n"
            "    float4 eyePosition  = mtl_u.mv * mtl_i.pos;\n";
    // Writes the same block of assignments for both lights with the number filled in, then calls
    // the directional function for light 0 and the point function for light 1, the second of which
    // also needs the eye position.
    for (int i = 0; i < 2; ++i)
    {
        const std::string n = std::to_string(i);
        text += "\tLightSourceParameters light" + n + ";\n\tlight" + n + ".diffuse = mtl_u.light" + n + "Diffuse;\n\tlight" + n +
                ".position = mtl_u.light" + n + "Position;\n\tlight" + n + ".spotDirection = mtl_u.light" + n +
                "SpotDirection.xyz;\n\tlight" + n + ".atten = mtl_u.light" + n + "Atten;\n";
        text += i == 0 ? "\tcolor += computeDirLight(light0, eyeNormal, mat);\n"
                       : "\tcolor += computePointLight(light1, eyePosition, eyeNormal, mat);\n";
    }
    // The fog is split in two: fogVar is the share of the shaded colour that stays, and
    // fogColorPreMul the fog colour times the rest. Setting fogVar.a to 1 leaves the alpha alone,
    // so the alpha test sees the unfogged value. The function ends in a brace and a semicolon,
    // which the translator has to accept.
    text += "    float alpha = mtl_u.mat_diffuse.a;\n    mtl_o.v_color = float4(color, alpha);\n"
            "\tmtl_o.fogVar = float4(clamp (mtl_u.fogParams.z * mtl_o.screen_pos.z + mtl_u.fogParams.w, 0.0, 1.0));\n"
            "\tmtl_o.fogVar.a = 1.0;\n\tmtl_o.fogColorPreMul = mtl_u.fogColor * (float4(1.0)-mtl_o.fogVar);\n"
            "\treturn mtl_o;\n};\n";
    text += "\n\n/* Fragment Shader */\n\n";
    // A different struct from the vertex output: it leaves out the position and the point size and
    // keeps the four shared members with the same names, types and order.
    text += "struct ffpMtlFShaderInput\n{\n\tfloat4 v_color;\n\tfloat3 texcoord0;\n    float4 fogColorPreMul;\n    float4 fogVar;\n};\n"
            "struct ffpMtlFShaderOutput\n{\n\tfloat4 fragData0 [[color(0)]];\n};\n";
    text += kFixedFunctionFragmentUniform;
    // The local variable called texture bears the name of a GLSL built-in function, so the
    // translation has to rename it or its own sampling calls would break. The discard uses <=, so
    // a fragment whose alpha equals the reference is dropped.
    text += "fragment ffpMtlFShaderOutput ffpMtlFShaderMain(\n\tffpMtlFShaderInput mtl_i [[stage_in]],\n"
            "\ttexturecube<float> tex0 [[texture(0)]], sampler smp0 [[sampler(0)]],\n"
            "\tconstant ffpMtlFShaderUniform& mtl_u [[buffer(0)]]\n)\n{\n\tffpMtlFShaderOutput mtl_o;\n"
            "    float4 color = mtl_i.v_color;\n    {\n        /* Combiner 0 */\n"
            "\t\tfloat4 texture = tex0.sample(smp0, mtl_i.texcoord0);\n\t\tfloat4 prev = mtl_i.v_color;\n\t\t(void)prev;\n"
            "        color = (texture).rgba * (mtl_i.v_color).rgba;\n    }\n"
            "\tcolor = color * mtl_i.fogVar + mtl_i.fogColorPreMul;\n"
            "    if(color.a <= mtl_u.alphaTestReference.a)\n        discard_fragment();\n"
            "\tmtl_o.fragData0 = color;\n\treturn mtl_o;\n};\n";
    return text;
}

// Unlit with vertex colours and one 2D stage modulating texture and colour: the two single texts.
std::string UnlitVertexProgram()
{
    // The texture coordinate is scaled by textureST0.xy and moved by textureST0.zw, so a block
    // left at zero would send all vertices to the same coordinate. The light and material structs
    // are declared but not used by the function.
    return "#include <metal_stdlib>\nusing namespace metal;\n"
           "struct ffpMtlVProgInput\n{\n\tfloat4\tpos [[attribute(0)]];\n\tfloat4 color [[attribute(1)]];\n"
           "\tfloat2 texcoord0 [[attribute(2)]];\n};\n"
           "struct ffpMtlVProgOutput\n{\n\tfloat4\tscreen_pos [[position]];\n\tfloat4\tv_color;\n\tfloat2 texcoord0;\n"
           "\tfloat\tpoint_sz [[point_size]];\n};\n\n"
           "struct LightSourceParameters\n{\n\tfloat4\tdiffuse;\n\tfloat4\tposition;\n\tfloat4\tatten;\n\tfloat3\tspotDirection;\n};\n"
           "struct MaterialParameters\n{\n\tfloat4\tdiffuse;\n\tfloat4\tspecular;\n\tfloat\tshininess;\n};\n\n" +
           FixedFunctionVertexUniform() +
           "vertex ffpMtlVProgOutput ffpMtlVProgMain(ffpMtlVProgInput mtl_i [[stage_in]], constant ffpMtlVProgUniform& mtl_u "
           "[[buffer(0)]])\n{\n\tffpMtlVProgOutput mtl_o;\n\tmtl_o.screen_pos = mtl_u.mvp * mtl_i.pos;\n\tmtl_o.point_sz = 1.0f;\n"
           "\tmtl_o.texcoord0 = mtl_i.texcoord0 * mtl_u.textureST0.xy + mtl_u.textureST0.zw;\n"
           "\tfloat4 vertexColor = mtl_i.color;\n    mtl_o.v_color = vertexColor;\n\treturn mtl_o;\n};\n";
}

std::string UnlitFragmentProgram()
{
    // Two string literals cannot be added, so the first is made a std::string. The text declares a
    // second texture and sampler without sampling them, and the test binds only the first pair.
    // Stage 1 doubles the colour and takes its alpha from textureEnvColor1.
    return std::string("#include <metal_stdlib>\nusing namespace metal;\n") +
           "struct ffpMtlFShaderInput\n{\n\tfloat4 v_color;\n\tfloat2 texcoord0;\n};\n"
           "struct ffpMtlFShaderOutput\n{\n\tfloat4 fragData0 [[color(0)]];\n};\n" +
           kFixedFunctionFragmentUniform +
           "fragment ffpMtlFShaderOutput ffpMtlFShaderMain(\n\tffpMtlFShaderInput mtl_i [[stage_in]],\n"
           "\ttexture2d<float> tex0 [[texture(0)]], sampler smp0 [[sampler(0)]],\n"
           "\ttexture2d<float> tex1 [[texture(1)]], sampler smp1 [[sampler(1)]],\n"
           "\tconstant ffpMtlFShaderUniform& mtl_u [[buffer(0)]]\n)\n{\n\tffpMtlFShaderOutput mtl_o;\n"
           "    float4 color = mtl_i.v_color;\n    {\n        /* Combiner 0 */\n"
           "\t\tfloat4 texture = tex0.sample(smp0, mtl_i.texcoord0);\n\t\tfloat4 prev = mtl_i.v_color;\n\t\t(void)prev;\n"
           "        color = (texture).rgba * (mtl_i.v_color).rgba;\n    }\n"
           "    {\n        /* Combiner 1 */\n\t\tfloat4 prev = color;\n\t\t(void)prev;\n"
           "        color.rgb = (prev).rgb * float(2.0);\n        color.a = (mtl_u.textureEnvColor1).a;\n    }\n"
           "\tmtl_o.fragData0 = color;\n\treturn mtl_o;\n};\n";
}

TEST_F(MetalDraw, FixedFunctionFormsTranslateLinkAndDraw)
{
    // 912 bytes is the size of the vertex block. The fragment block reads 80 bytes at most and
    // simply gets a buffer of the same size. What is not set below stays zero, among it the
    // specular and ambient colours.
    std::vector<float> vertexConstants(912 / 4, 0.0f), fragmentConstants(912 / 4, 0.0f);
    // Offsets are in bytes, as in the layout above, and are divided by 4 to index the floats, so
    // they have to be multiples of 4.
    auto put = [](std::vector<float>& block, size_t offset, std::initializer_list<float> values) {
        std::copy(values.begin(), values.end(), block.begin() + long(offset / 4));
    };
    // Makes the three matrices at 0, 64 and 128 identities: elements 0, 5, 10 and 15 of each are
    // the diagonal.
    for (size_t matrix : {0, 64, 128})
        for (size_t i = 0; i < 4; ++i)
            vertexConstants[matrix / 4 + i * 5] = 1.0f;
    put(vertexConstants, 192, {1, 1, 0, 0}); // textureST0
    put(vertexConstants, 256, {0, 0, 1, 1}); // fogColor: blue
    // Only w is set, so fogVar is 0 * z + 0.5 whatever the depth.
    put(vertexConstants, 272, {0, 0, 0, 0.5f}); // fogParams: half the fog everywhere
    put(vertexConstants, 336, {1, 1, 1, 1}); // mat_diffuse
    put(vertexConstants, 368, {1, 1, 1, 1}); // mat_shininess
    put(vertexConstants, 400, {1, 1, 1, 1}); // light0Diffuse
    // With the vertex normal (0, 0, 1) the dot product is 1, so a white light on a white material
    // gives full white without rounding.
    put(vertexConstants, 528, {0, 0, 1, 0}); // light0Position: along the normal
    // Its diffuse colour stays zero, so it adds nothing while its code still runs. The vertices
    // lie at z = 0.5, so the distance is not zero and rsqrt stays finite.
    put(vertexConstants, 544, {0, 0, 1, 1}); // light1Position: a black point light
    put(fragmentConstants, 16, {0, 0, 0, 0.75f}); // textureEnvColor1
    std::shared_ptr<MTLBuffer> vertexBlock = Buffer(vertexConstants), fragmentBlock = Buffer(fragmentConstants);
    MTLSamplerDescriptor nearest;
    std::shared_ptr<MTLSamplerState> sampler = device->newSamplerStateWithDescriptor(nearest);

    // Lit: the light gives white, the cube's +Z face green, the fog half blue; the alpha test
    // keeps it at a reference of 0.5 and drops it at 1.
    {
        std::shared_ptr<MTLLibrary> library = Compile(LitFoggedCubeProgram());
        ASSERT_NE(nullptr, library);
        MTLRenderPipelineDescriptor d;
        d.vertexFunction = library->newFunctionWithName("ffpMtlVProgMain");
        d.fragmentFunction = library->newFunctionWithName("ffpMtlFShaderMain");
        d.vertexDescriptor = MTLVertexDescriptor::vertexDescriptor();
        d.vertexDescriptor->attributes[0] = {MTLVertexFormatFloat4, 0, 1};
        d.vertexDescriptor->attributes[1] = {MTLVertexFormatFloat3, 16, 1};
        d.vertexDescriptor->attributes[2] = {MTLVertexFormatFloat3, 28, 1};
        // Four floats of position, three of normal and three of texture coordinate: 10 * 4 = 40
        // bytes.
        d.vertexDescriptor->layouts[1].stride = 40;
        d.colorAttachments[0].pixelFormat = MTLPixelFormatRGBA8Unorm;
        std::shared_ptr<MTLRenderPipelineState> pipeline = Pipeline(d);
        ASSERT_NE(nullptr, pipeline);
        MTLTextureDescriptor cubeDescriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatRGBA8Unorm, 1, 1, false);
        cubeDescriptor.textureType = MTLTextureTypeCube;
        std::shared_ptr<MTLTexture> cube = device->newTextureWithDescriptor(cubeDescriptor);
        for (uint32_t face = 0; face < 6; ++face)
        {
            // Faces are ordered +X, -X, +Y, -Y, +Z, -Z, so 4 is +Z. The others are red, and a
            // wrong face order would show at once.
            const Pixels texel = face == 4 ? Pixels{0, 255, 0, 255} : Pixels{255, 0, 0, 255};
            cube->replaceRegion(MTLRegionMake2D(0, 0, 1, 1), 0, face, texel.data(), 4, 0);
        }
        std::vector<float> strip;
        // The ten floats are position, normal and cube coordinate. The last two are (0, 0, 1) at
        // all corners, so the lighting is the same everywhere and the lookup hits the middle of
        // the +Z face.
        for (const auto& [x, y] : {std::make_pair(-1.0f, 1.0f), {-1.0f, -1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}})
            strip.insert(strip.end(), {x, y, 0.5f, 1, 0, 0, 1, 0, 0, 1});
        std::shared_ptr<MTLBuffer> vertices = Buffer(strip);
        // White light times the green texel gives (0, 1, 0, 1). Half of it plus half of the blue
        // fog gives (0, 0.5, 0.5, 1), or 0, 128, 128, 255. Alpha 1 is above 0.5 and stays; at a
        // reference of 1 it is no longer greater, so the clear colour remains.
        for (const auto& [reference, expected] : {std::make_pair(0.5f, Pixels{0, 128, 128, 255}), {1.0f, Pixels{9, 9, 9, 9}}})
        {
            fragmentBlock->contents()[64 + 12] = 0;
            // Byte 64 + 12 = 76 is the alpha of alphaTestReference. The buffer may be changed
            // between rounds because Pass waits for its work to complete before it returns.
            memcpy(fragmentBlock->contents() + 64 + 12, &reference, 4);
            std::shared_ptr<MTLTexture> target = Target(2, 2);
            // 9 / 255 is stored as exactly 9, a value that occurs nowhere in the drawn colour, so
            // dropped fragments can be told from black ones.
            Pass(Cleared(target, {9 / 255.0, 9 / 255.0, 9 / 255.0, 9 / 255.0}), [&](MTLRenderCommandEncoder& e) {
                e.setRenderPipelineState(pipeline);
                e.setVertexBuffer(vertices, 0, 1);
                // Vertices and constants share the slots of the vertex stage, 1 and 0 here. The
                // fragment stage counts its own, so its block can be in slot 0 too.
                e.setVertexBuffer(vertexBlock, 0, 0);
                e.setFragmentBuffer(fragmentBlock, 0, 0);
                e.setFragmentTexture(cube, 0);
                e.setFragmentSamplerState(sampler, 0);
                e.drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
            });
            const Pixels pixels = Read(*target);
            for (size_t i = 0; i < pixels.size(); ++i)
                EXPECT_NEAR(int(expected[i % 4]), int(pixels[i]), 1) << "reference " << reference << " byte " << i;
        }
    }

    // Unlit: vertex colour times the 2D texture, doubled by the second stage with its alpha from
    // the constant colour; the stage texture is scaled by textureST0 (1, 1, 0, 0).
    {
        // The functions come from two libraries, so a pipeline has to link them although they were
        // translated apart.
        std::shared_ptr<MTLLibrary> vertexLibrary = Compile(UnlitVertexProgram());
        std::shared_ptr<MTLLibrary> fragmentLibrary = Compile(UnlitFragmentProgram());
        ASSERT_NE(nullptr, vertexLibrary);
        ASSERT_NE(nullptr, fragmentLibrary);
        MTLRenderPipelineDescriptor d;
        d.vertexFunction = vertexLibrary->newFunctionWithName("ffpMtlVProgMain");
        d.fragmentFunction = fragmentLibrary->newFunctionWithName("ffpMtlFShaderMain");
        d.vertexDescriptor = MTLVertexDescriptor::vertexDescriptor();
        d.vertexDescriptor->attributes[0] = {MTLVertexFormatFloat4, 0, 1};
        d.vertexDescriptor->attributes[1] = {MTLVertexFormatUChar4Normalized, 16, 1};
        d.vertexDescriptor->attributes[2] = {MTLVertexFormatFloat2, 20, 1};
        // 16 bytes of position, 4 of colour and 8 of coordinates, which is the size of the struct
        // below.
        d.vertexDescriptor->layouts[1].stride = 28;
        d.colorAttachments[0].pixelFormat = MTLPixelFormatRGBA8Unorm;
        std::shared_ptr<MTLRenderPipelineState> pipeline = Pipeline(d);
        ASSERT_NE(nullptr, pipeline);
        std::shared_ptr<MTLTexture> texture = Target(1, 1);
        // A single texel, so the coordinates cannot affect the colour that is sampled.
        const Pixels texel = {255, 128, 64, 255};
        texture->replaceRegion(MTLRegionMake2D(0, 0, 1, 1), 0, texel.data(), 4);
        struct UnlitVertex
        {
            float x, y, z, w;
            uint8_t colour[4];
            float u, v;
        };
        std::shared_ptr<MTLBuffer> vertices = Buffer(std::vector<UnlitVertex>{{-1, 1, 0, 1, {64, 128, 255, 255}, 0, 0},
                                                                              {-1, -1, 0, 1, {64, 128, 255, 255}, 0, 1},
                                                                              {1, 1, 0, 1, {64, 128, 255, 255}, 1, 0},
                                                                              {1, -1, 0, 1, {64, 128, 255, 255}, 1, 1}});
        std::shared_ptr<MTLTexture> target = Target(2, 2);
        Pass(Cleared(target, {0, 0, 0, 0}), [&](MTLRenderCommandEncoder& e) {
            e.setRenderPipelineState(pipeline);
            e.setVertexBuffer(vertices, 0, 1);
            // The block from the lit half is used again for its identity mvp and for textureST0;
            // the lights and the fog in it are not read by this program.
            e.setVertexBuffer(vertexBlock, 0, 0);
            e.setFragmentBuffer(fragmentBlock, 0, 0);
            e.setFragmentTexture(texture, 0);
            e.setFragmentSamplerState(sampler, 0);
            e.drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
        });
        // Red is 64 / 255 * 1 * 2, stored as 128. Green is 128 * 128 / 255 = 64.25, doubled to
        // 128.5, and blue 255 * 64 / 255 = 64, doubled to 128. Alpha is the constant 0.75, or 191,
        // and not doubled.
        const Pixels expected = {128, 128, 128, 191};
        const Pixels pixels = Read(*target);
        // The index modulo 4 compares all four pixels with the one expected texel, and the
        // tolerance of 1 takes up roundings such as 128.5.
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_NEAR(int(expected[i % 4]), int(pixels[i]), 1) << "byte " << i;
    }
}
} // namespace
