#pragma once

#include <string>
#include <vector>

#include "Runtime/Audio/Video/BaseVideoTexture.h"

// One camera as the shell reports it; names are unique within a list.
struct WebCamDevice
{
    std::string name;
    bool frontFacing;
};

// The shell's cameras in its order; a repeated name gets " 1", " 2", … appended.
std::vector<WebCamDevice> EnumerateWebCamDevices();
// The index of the device named name (any device for an empty name); -1, with the error logged,
// when there is none.
int FindWebCamDevice(const std::string& name);

// The image of a device camera. Frames arrive as native GPU textures registered for the
// texture's id; a CPU copy (BGRA, bottom row first) is made only when GetFrameBuffer asks.
class WebCamTexture : public BaseVideoTexture
{
public:
    explicit WebCamTexture(MemLabelId label);
    ~WebCamTexture() override;

    int GetClassIDVirtual() const override { return kWebCamTextureClassID; }
    ZOLVA_TRANSFER_SLOTS

    // Reads the camera at most once per delivered frame; the buffer follows the capture size.
    uint32_t* GetFrameBuffer() override;
    void UpdateFrame() override;
    // Still playing without a camera: the texture then shows whatever its id holds.
    void Play() override;
    void Pause() override;
    // Releases the capture and the frame buffer.
    void Stop() override;
    int GetRotationAngle() const override;
    bool IsVerticallyFlipped() const override;
    int GetFrameFormat() const override;

    bool IsCaptureCreated() const { return m_CaptureCreated; }
    void SetRequestedWidth(int width) { m_RequestedWidth = width; }
    void SetRequestedHeight(int height) { m_RequestedHeight = height; }
    void SetRequestedFrameRate(float rate) { m_RequestedFrameRate = rate; }
    void SetDevice(const std::string& name) { m_DeviceName = name; }
    const std::string& GetDevice() const { return m_DeviceName; }

    // The shell's entry for every camera frame of the capture whose record is given.
    static void SetPlaybackFrame(void* nativeTexture, void* record);

    static void RegisterClass();
    static void InstallClassCallbacks();

    static const char* GetTypeString() { return "WebCamTexture"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        BaseVideoTexture::Transfer(transfer);
    }

private:
    struct CaptureRecord
    {
        void* controller = nullptr;
        void* nativeTexture = nullptr;
        TextureID textureID;
        bool newFrame = false;
        bool pixelsRead = false;
    };

    void StartCapture();
    void ReleaseCapture();

    int32_t m_RequestedWidth = 0;
    int32_t m_RequestedHeight = 0;
    float m_RequestedFrameRate = 0.0f;
    std::string m_DeviceName;
    bool m_CaptureCreated = false;
    CaptureRecord* m_Capture = nullptr;
};
