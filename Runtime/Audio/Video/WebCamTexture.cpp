/*
 * Plays a camera through a texture by way of a CaptureRecord that ties the texture's ID to a
 * platform capture. Play opens the capture or resumes it, Pause keeps it, and Stop or destruction
 * releases it. For each delivered frame SetPlaybackFrame registers the camera's native texture
 * under the ID and raises flags in the record. UpdateFrame uses them to refresh sizes on the next
 * pass, and GetFrameBuffer to copy pixels to the CPU only when asked, at most once per frame.
 */
#include "Runtime/Audio/Video/WebCamTexture.h"

#include <limits>

#include "Platform/CameraKit/CameraCapture.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/Textures/TextureFormat.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(WebCamTexture)

namespace
{
constexpr int kRenderingAPIMetal = 4;

bool IsMetal()
{
    const GfxShellInterface& shell = GetGfxShellInterface();
    // A shell that doesn't supply the query counts as not Metal.
    return shell.getSelectedRenderingAPI != nullptr && shell.getSelectedRenderingAPI() == kRenderingAPIMetal;
}

bool HasDevice(const std::vector<WebCamDevice>& devices, const std::string& name)
{
    for (const WebCamDevice& device : devices)
    {
        if (device.name == name)
            return true;
    }
    return false;
}

void AppendDevice(void* context, const char* name, int frontFacing)
{
    auto& devices = *static_cast<std::vector<WebCamDevice>*>(context);
    std::string unique = name;
    // Each candidate is checked against all names listed so far. After "Cam" and "Cam 1", another
    // "Cam" tries "Cam 1", finds it taken and settles on "Cam 2".
    for (int suffix = 1; HasDevice(devices, unique); ++suffix)
        unique = std::string(name) + " " + std::to_string(suffix);
    // One entry is added per reported device, duplicates included, so a position in the list
    // matches the order of enumeration, which StartCapture relies on when it passes an index on.
    devices.push_back({unique, frontFacing != 0});
}
} // namespace

std::vector<WebCamDevice> EnumerateWebCamDevices()
{
    std::vector<WebCamDevice> devices;
    ZolvaCameraCaptureEnumerate(&devices, &AppendDevice);
    return devices;
}

int FindWebCamDevice(const std::string& name)
{
    // The devices are listed afresh on each call, so an index holds only for the devices present
    // at that moment. An empty name picks the first one.
    const std::vector<WebCamDevice> devices = EnumerateWebCamDevices();
    if (name.empty())
    {
        if (!devices.empty())
            return 0;
        ErrorString("No available webcams are found. Either there is no webcam connected, or they are all in use by other "
                    "applications (like Skype).");
        return -1;
    }
    for (size_t i = 0; i < devices.size(); ++i)
    {
        if (devices[i].name == name)
            return int(i);
    }
    ErrorString(("Cannot find webcam device " + name + ".").c_str());
    return -1;
}

WebCamTexture::WebCamTexture(MemLabelId label) : BaseVideoTexture(label)
{
}

WebCamTexture::~WebCamTexture()
{
    // Releases only the capture; the base destructor frees the frame buffer afterwards.
    ReleaseCapture();
}

int WebCamTexture::GetFrameFormat() const
{
    return kTexFormatBGRA32;
}

void WebCamTexture::ReleaseCapture()
{
    // Lets Stop and the destructor call this whether or not a capture was ever opened.
    if (m_Capture == nullptr)
        return;
    // The frame texture is the capture's and goes with it: the device must not keep the name.
    if (IsGfxDevice())
        GetGfxDevice().UnregisterNativeTexture(m_TextureID);
    // The controller was given the record as its callback context, so it is stopped before the
    // record is deleted.
    ZolvaCameraCaptureStop(m_Capture->controller);
    ZOLVA_DELETE(m_Capture, kMemTexture);
    m_Capture = nullptr;
    m_CaptureCreated = false;
}

void WebCamTexture::StartCapture()
{
    // Cleared before the device lookup, so it stays false even when no camera is found.
    m_UsesFrameBuffer = false;
    const int index = FindWebCamDevice(m_DeviceName);
    if (index < 0)
        return;
    // The record has to exist before the capture is opened, because its address is handed over as
    // the context that comes back with each frame.
    auto* record = ZOLVA_NEW(CaptureRecord, kMemTexture)();
    record->textureID = m_TextureID;
    // The cast drops the fraction of the frame rate: 29.7 requests 29.
    record->controller = ZolvaCameraCaptureInit(index, m_RequestedWidth, m_RequestedHeight, int32_t(m_RequestedFrameRate), record);
    m_CaptureCreated = record->controller != nullptr;
    if (!m_CaptureCreated)
    {
        // m_Capture hasn't been set yet, so the Stop that follows finds no capture and can't
        // delete the record twice.
        ZOLVA_DELETE(record, kMemTexture);
        Stop();
        return;
    }
    m_Capture = record;
}

void WebCamTexture::Play()
{
    // A capture that is already open, such as a paused one, is restarted with its original
    // settings; changed size or rate requests are read only when a new one is opened.
    if (m_Capture != nullptr)
    {
        ZolvaCameraCaptureStart(m_Capture->controller);
    }
    else
    {
        StartCapture();
        if (m_CaptureCreated)
            ZolvaCameraCaptureStart(m_Capture->controller);
    }
    // Set last because a failed StartCapture may call Stop, which clears it. A texture without a
    // camera therefore still reports that it is playing.
    m_Playing = true;
}

void WebCamTexture::Pause()
{
    if (m_Capture != nullptr)
        ZolvaCameraCapturePause(m_Capture->controller);
    m_Playing = false;
}

void WebCamTexture::Stop()
{
    ReleaseCapture();
    // With the buffer gone as well, GetFrameBuffer returns null until a new capture has been
    // opened.
    ReleaseFrameBuffer();
    m_Playing = false;
}

int WebCamTexture::GetRotationAngle() const
{
    return m_Capture != nullptr ? ZolvaCameraCaptureVideoRotationDeg(m_Capture->controller) : 0;
}

bool WebCamTexture::IsVerticallyFlipped() const
{
    return m_Capture != nullptr && ZolvaCameraCaptureIsFlipped(m_Capture->controller) != 0;
}

void WebCamTexture::SetPlaybackFrame(void* nativeTexture, void* record)
{
    // One static handler serves all captures; the record tells it which texture the frame belongs
    // to.
    auto* capture = static_cast<CaptureRecord*>(record);
    capture->nativeTexture = nativeTexture;
    // The two flags are used up separately: UpdateFrame clears newFrame, and GetFrameBuffer sets
    // pixelsRead. If two frames arrive before either runs, only the later one is seen.
    capture->newFrame = true;
    capture->pixelsRead = false;
    GetGfxDevice().RegisterNativeTexture(capture->textureID, nativeTexture);
}

void WebCamTexture::UpdateFrame()
{
    if (m_Capture == nullptr || !m_Capture->newFrame)
        return;
    uint32_t width = 0;
    uint32_t height = 0;
    ZolvaCameraCaptureTextureSize(m_Capture->controller, &width, &height);
    m_VideoWidth = int32_t(width);
    m_VideoHeight = int32_t(height);
    // The padded sizes start at 0, so the first frame sets them here. After that GetFrameBuffer
    // changes them when it reads a frame of another size.
    if (m_PaddedWidth == 0 || m_PaddedHeight == 0)
    {
        m_TextureWidth = m_PaddedWidth = m_VideoWidth;
        m_TextureHeight = m_PaddedHeight = m_VideoHeight;
    }
    if (!IsMetal())
    {
        GfxDevice& device = GetGfxDevice();
        device.SetTexture(2, 0, 0, m_TextureID, kTexDim2D, std::numeric_limits<float>::infinity());
        device.SetTextureParams(m_TextureID, kTexDim2D, 1, 1, 1, false, 0);
    }
    m_UpdatedThisFrame = true;
    // Without this each later pass would report the same frame as new.
    m_Capture->newFrame = false;
}

uint32_t* WebCamTexture::GetFrameBuffer()
{
    // Once read, the same pixels are returned until the next frame arrives, so changes the caller
    // made to them last that long.
    if (m_Capture == nullptr || m_Capture->pixelsRead)
        return m_FrameBuffer;
    uint32_t width = 0;
    uint32_t height = 0;
    ZolvaCameraCaptureTextureSize(m_Capture->controller, &width, &height);
    // A buffer of the right size is reused, so its address changes only when the frame size does
    // or after a Stop.
    if (m_FrameBuffer == nullptr || uint32_t(m_TextureWidth) != width || uint32_t(m_TextureHeight) != height)
    {
        // Multiplied in 64 bits so that the limit is tested on the true pixel count, not on a
        // wrapped one.
        const uint64_t count = uint64_t(width) * uint64_t(height);
        if (count > uint64_t(std::numeric_limits<int32_t>::max()))
        {
            ErrorString("integer overflow in multiplication");
            return nullptr;
        }
        m_TextureWidth = m_PaddedWidth = int32_t(width);
        m_TextureHeight = m_PaddedHeight = int32_t(height);
        // The camera's frames need no edge row: the image starts at the allocation.
        AdoptFrameBuffer(static_cast<uint32_t*>(ZOLVA_MALLOC_ALIGNED(kMemTexture, size_t(count) * 4, 16)), 0);
    }
    ZolvaCameraCaptureReadToMemory(m_Capture->controller, m_FrameBuffer, int32_t(width), int32_t(height));
    m_Capture->pixelsRead = true;
    return m_FrameBuffer;
}

void WebCamTexture::RegisterClass()
{
    if (Object::GetClassRecord(kTextureClassID) == nullptr)
        Texture::RegisterClass();
    // Names Texture as the parent, not BaseVideoTexture, and supplies a factory so that instances
    // can be created by class ID.
    Object::RegisterClass(kWebCamTextureClassID, kTextureClassID, "WebCamTexture", sizeof(WebCamTexture),
                          &Object::ProduceHelper<WebCamTexture>, false);
}

namespace
{
void InstallFrameHandler()
{
    ZolvaCameraCaptureSetFrameHandler(&WebCamTexture::SetPlaybackFrame);
}

void RemoveFrameHandler()
{
    // Clears the handler, so that frames are no longer passed to SetPlaybackFrame.
    ZolvaCameraCaptureSetFrameHandler(nullptr);
}
} // namespace

void WebCamTexture::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kWebCamTextureClassID, &WebCamTexture::RegisterClass, &InstallFrameHandler, nullptr,
                                   &RemoveFrameHandler);
}
