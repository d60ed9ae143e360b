/*
 * Imitates the kernel's V4L2 capture interface in memory, so capture code can run without
 * hardware. Each descriptor names a State holding one opening's format, interval, buffers and
 * frame clock. The expected order is to set the format, request, map and queue buffers, turn the
 * stream on, then repeat poll, dequeue and queue. poll is where a frame is made; dequeuing only
 * hands it over. Calls that take a descriptor lock one mutex, while stateOf, setFormat,
 * exchangeBuffer and fill rely on their caller holding it.
 */
#include "Platform/CameraKit/SimulatedVideoDevices.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <linux/videodev2.h>

namespace
{
using Clock = std::chrono::steady_clock;

// Buffer i is mapped at offset i times this.
constexpr uint32_t kBufferSpacing = 1u << 24;

// Fails the way a system call does, so callers can return it directly.
int Fail(int error)
{
    errno = error;
    return -1;
}

void CopyName(uint8_t* destination, size_t size, const std::string& text)
{
    // Zeroing first and copying at most size - 1 bytes keeps the text terminated: a 40-character
    // name in a 32-byte field keeps 31. The size must be at least 1.
    std::memset(destination, 0, size);
    std::memcpy(destination, text.data(), std::min(size - 1, text.size()));
}

// The BT.601 studio-range code of an RGB colour.
void ToYuv(int r, int g, int b, uint8_t& y, uint8_t& u, uint8_t& v)
{
    // The offsets 16 and 128 put black and neutral chroma where WritePixel in PixelConversion.cpp
    // expects them. Red (255, 0, 0) becomes 82, 90, 240 and white gets luma 235.
    y = uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    u = uint8_t(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
    v = uint8_t(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}
} // namespace

std::vector<uint8_t> MakeColourBarsYuyv(uint32_t width, uint32_t height, uint64_t frame)
{
    static const int kBars[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    // Rounded up so an odd width still gets a whole last pair: width 5 makes rows of 12 bytes.
    const uint32_t pairs = (width + 1) / 2;
    std::vector<uint8_t> line(size_t(pairs) * 4);
    for (uint32_t pair = 0; pair < pairs; ++pair)
    {
        // Adding the frame number moves the bars one pixel left per frame. At width 8 the four
        // pairs of frame 0 are red, green, blue, white; those of frame 2 are green, blue, white,
        // red.
        const uint64_t column = (uint64_t(pair) * 2 + frame) % std::max<uint32_t>(width, 1);
        const int* colour = kBars[std::min<uint64_t>(3, column * 4 / std::max<uint32_t>(width, 1))];
        uint8_t y, u, v;
        ToYuv(colour[0], colour[1], colour[2], y, u, v);
        uint8_t* out = line.data() + size_t(pair) * 4;
        // Both pixels of a pair share one colour, so the same luma is written twice.
        out[0] = y;
        out[1] = u;
        out[2] = y;
        out[3] = v;
    }
    std::vector<uint8_t> image;
    image.reserve(line.size() * height);
    for (uint32_t row = 0; row < height; ++row)
        image.insert(image.end(), line.begin(), line.end());
    return image;
}

// One opening of a device. Opening a path twice gives two of these with separate formats and
// buffers; m_Open holds them as owning raw pointers until close or the destructor deletes them.
struct SimulatedVideoDevices::State
{
    int descriptor = -1;
    size_t device = 0;
    uint32_t pixelFormat = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // Zero until a format is set, which is how a request for buffers knows it has no size to give
    // them.
    uint32_t imageSize = 0;
    v4l2_fract interval{1, 30};
    std::vector<Buffer> buffers;
    // Mappings handed out on this descriptor and not yet undone; while there are any, the buffers
    // may not be replaced.
    int mapped = 0;
    bool streaming = false;
    // Set once the scripted frame count is used up. From then on ioctl answers ENODEV and poll an
    // error, but close still works.
    bool vanished = false;
    uint64_t frames = 0;
    Clock::time_point nextFrame;
};

// The record vectors take their length from m_Devices, not from the moved-from parameter, so
// m_Devices has to be declared before them. Their entries start at zero.
SimulatedVideoDevices::SimulatedVideoDevices(std::vector<Device> devices)
    : m_Devices(std::move(devices)),
      m_PixelFormatSet(m_Devices.size()),
      m_WidthSet(m_Devices.size()),
      m_HeightSet(m_Devices.size()),
      m_NumeratorSet(m_Devices.size()),
      m_DenominatorSet(m_Devices.size())
{
}

// Frees the openings nobody closed. No lock is taken, so no other thread may still be inside a
// call.
SimulatedVideoDevices::~SimulatedVideoDevices()
{
    for (State* state : m_Open)
        delete state;
}

std::vector<std::string> SimulatedVideoDevices::devicePaths()
{
    std::vector<std::string> paths;
    for (size_t i = 0; i < m_Devices.size(); ++i)
        paths.push_back("/dev/video" + std::to_string(i));
    return paths;
}

int SimulatedVideoDevices::open(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (size_t i = 0; i < m_Devices.size(); ++i)
    {
        if (path != "/dev/video" + std::to_string(i))
            continue;
        // The scripted error becomes errno and no descriptor is used up.
        if (m_Devices[i].openError != 0)
            return Fail(m_Devices[i].openError);
        auto* state = new State();
        // Each opening takes the next number, so a closed descriptor does not come to name a later
        // opening.
        state->descriptor = m_NextDescriptor++;
        state->device = i;
        m_Open.push_back(state);
        return state->descriptor;
    }
    return Fail(ENOENT);
}

void SimulatedVideoDevices::close(int descriptor)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto found = std::find_if(m_Open.begin(), m_Open.end(), [descriptor](State* state) { return state->descriptor == descriptor; });
    if (found == m_Open.end())
        return;
    // Deleting the state frees its buffers, so mappings still outstanding leave the total here,
    // and their addresses must no longer be used.
    m_Mapped -= (*found)->mapped;
    delete *found;
    m_Open.erase(found);
}

// The caller must hold m_Mutex and use the result only while holding it, since close can delete
// the state as soon as the lock is free.
SimulatedVideoDevices::State* SimulatedVideoDevices::stateOf(int descriptor)
{
    auto found = std::find_if(m_Open.begin(), m_Open.end(), [descriptor](State* state) { return state->descriptor == descriptor; });
    return found != m_Open.end() ? *found : nullptr;
}

namespace
{
void QueryCapability(const SimulatedVideoDevices::Device& device, v4l2_capability& capability)
{
    capability = {};
    CopyName(capability.driver, sizeof(capability.driver), "simulated");
    CopyName(capability.card, sizeof(capability.card), device.name);
    capability.device_caps = (device.capturesVideo ? V4L2_CAP_VIDEO_CAPTURE : V4L2_CAP_META_CAPTURE) | V4L2_CAP_STREAMING;
    // device_caps describes this node and capabilities the device as a whole; the extra flag tells
    // the reader that device_caps is filled in.
    capability.capabilities = capability.device_caps | V4L2_CAP_DEVICE_CAPS;
}

// The sizes of one pixel format, in the device's order of its offers.
int EnumerateFrameSizes(const SimulatedVideoDevices::Device& device, v4l2_frmsizeenum& size)
{
    uint32_t index = 0;
    for (const VideoFormatOffer& offer : device.offers)
    {
        // The index advances only for offers of the asked format, because the first test cuts the
        // second short. With YUYV, MJPEG, YUYV offered, index 1 of YUYV is the third offer.
        if (offer.pixelFormat != size.pixel_format || index++ != size.index)
            continue;
        size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size.discrete = {offer.width, offer.height};
        return 0;
    }
    return Fail(EINVAL);
}

// An offer's frame rates: discrete intervals, or one continuous range for an offer whose rate
// varies.
int EnumerateFrameIntervals(const SimulatedVideoDevices::Device& device, v4l2_frmivalenum& interval)
{
    for (const VideoFormatOffer& offer : device.offers)
    {
        // The first offer with this format and size answers for it; a later duplicate is not
        // reached.
        if (offer.pixelFormat != interval.pixel_format || offer.width != interval.width || offer.height != interval.height)
            continue;
        if (interval.index >= offer.rates.size())
            return Fail(EINVAL);
        const CaptureFrameRateRange& rate = offer.rates[interval.index];
        // V4L2 counts seconds per frame, not frames per second, so the highest rate gives the
        // shortest interval.
        const v4l2_fract shortest{uint32_t(rate.minFrameDuration.value), uint32_t(rate.minFrameDuration.timescale)};
        if (rate.minFrameRate == rate.maxFrameRate)
        {
            interval.type = V4L2_FRMIVAL_TYPE_DISCRETE;
            interval.discrete = shortest;
            return 0;
        }
        // V4L2 reports a continuous range under index 0 alone; refusing further indices ends the
        // caller's enumeration.
        if (interval.index != 0)
            return Fail(EINVAL);
        interval.type = V4L2_FRMIVAL_TYPE_CONTINUOUS;
        interval.stepwise = {shortest, {uint32_t(rate.maxFrameDuration.value), uint32_t(rate.maxFrameDuration.timescale)}, {1, 1}};
        return 0;
    }
    return Fail(EINVAL);
}
} // namespace

// The offer of the asked format nearest the asked size (its first, or the device's first for a
// format it lacks) becomes the descriptor's format.
int SimulatedVideoDevices::setFormat(State& state, const Device& device, v4l2_format& format)
{
    if (device.formatError != 0)
        return Fail(device.formatError);
    // Existing buffers were sized for the current format, so it cannot change until they are
    // released with a request for zero buffers.
    if (state.streaming || !state.buffers.empty())
        return Fail(EBUSY);
    const VideoFormatOffer* taken = nullptr;
    for (const VideoFormatOffer& offer : device.offers)
    {
        if (offer.pixelFormat != format.fmt.pix.pixelformat)
            continue;
        // Only an exact size displaces the format's first offer. With 640 × 480 and 1280 × 720
        // offered, asking for 800 × 600 gets 640 × 480.
        if (taken == nullptr || (offer.width == format.fmt.pix.width && offer.height == format.fmt.pix.height))
            taken = &offer;
    }
    if (taken == nullptr && !device.offers.empty())
        taken = &device.offers.front();
    if (taken == nullptr)
        return Fail(EINVAL);
    state.pixelFormat = taken->pixelFormat;
    state.width = taken->width;
    state.height = taken->height;
    // Two bytes a pixel, also used as the room for a compressed frame: 640 × 480 gives 614400.
    state.imageSize = taken->width * taken->height * 2;
    // The caller's struct is overwritten with what was taken, so it must read the format and size
    // back rather than assume its request was met.
    format.fmt.pix.pixelformat = taken->pixelFormat;
    format.fmt.pix.width = taken->width;
    format.fmt.pix.height = taken->height;
    // A compressed format has no fixed row length, which V4L2 expresses as 0.
    format.fmt.pix.bytesperline = taken->pixelFormat == kVideoFormatYuyv ? (taken->width + 1) / 2 * 4 : 0;
    format.fmt.pix.sizeimage = state.imageSize;
    // Recorded per device, not per opening, so the values can still be read after the descriptor
    // is closed.
    m_PixelFormatSet[state.device] = state.pixelFormat;
    m_WidthSet[state.device] = state.width;
    m_HeightSet[state.device] = state.height;
    return 0;
}

// Querying, queueing and dequeuing a buffer; a dequeue takes the first filled one.
int SimulatedVideoDevices::exchangeBuffer(State& state, unsigned long request, v4l2_buffer& buffer)
{
    if (request == VIDIOC_DQBUF)
    {
        // poll makes no new frame while a filled buffer waits, so with one polling thread there is
        // at most one to find and taking the lowest index does not reorder frames.
        for (size_t i = 0; i < state.buffers.size(); ++i)
        {
            Buffer& filled = state.buffers[i];
            if (!filled.filled)
                continue;
            // The buffer now belongs to the caller and receives no frame until it is queued again.
            filled.filled = false;
            filled.queued = false;
            buffer.index = uint32_t(i);
            buffer.bytesused = filled.bytesUsed;
            buffer.sequence = filled.sequence;
            buffer.flags = 0;
            return 0;
        }
        // What a non-blocking descriptor answers when no frame is ready.
        return Fail(EAGAIN);
    }
    if (buffer.index >= state.buffers.size())
        return Fail(EINVAL);
    Buffer& chosen = state.buffers[buffer.index];
    if (request == VIDIOC_QUERYBUF)
    {
        buffer.length = uint32_t(chosen.memory.size());
        // map divides this offset by the same spacing to find the buffer again: buffer 2 gets
        // 33554432.
        buffer.m.offset = buffer.index * kBufferSpacing;
        return 0;
    }
    // What remains is queueing. Clearing filled discards a frame that was never dequeued.
    chosen.queued = true;
    chosen.filled = false;
    return 0;
}

// Holds the mutex for the whole request, so a buffer exchange cannot interleave with poll filling
// a buffer.
int SimulatedVideoDevices::ioctl(int descriptor, unsigned long request, void* argument)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    State* state = stateOf(descriptor);
    if (state == nullptr)
        return Fail(EBADF);
    const Device& device = m_Devices[state->device];
    if (state->vanished)
        return Fail(ENODEV);
    std::vector<uint32_t> formats;
    // Each pixel format once, in order of first appearance; VIDIOC_ENUM_FMT indexes this list, not
    // the offers.
    for (const VideoFormatOffer& offer : device.offers)
        if (std::find(formats.begin(), formats.end(), offer.pixelFormat) == formats.end())
            formats.push_back(offer.pixelFormat);
    switch (request)
    {
        case VIDIOC_QUERYCAP:
            QueryCapability(device, *static_cast<v4l2_capability*>(argument));
            return 0;
        case VIDIOC_ENUM_FMT:
        {
            auto& format = *static_cast<v4l2_fmtdesc*>(argument);
            if (!device.capturesVideo || format.index >= formats.size())
                return Fail(EINVAL);
            format.pixelformat = formats[format.index];
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES:
            return EnumerateFrameSizes(device, *static_cast<v4l2_frmsizeenum*>(argument));
        case VIDIOC_ENUM_FRAMEINTERVALS:
            return EnumerateFrameIntervals(device, *static_cast<v4l2_frmivalenum*>(argument));
        case VIDIOC_S_FMT:
            return setFormat(*state, device, *static_cast<v4l2_format*>(argument));
        case VIDIOC_S_PARM:
        {
            auto& parameters = *static_cast<v4l2_streamparm*>(argument);
            const v4l2_fract& interval = parameters.parm.capture.timeperframe;
            // An interval with a zero part is ignored and the current one, 1/30 second at first,
            // is kept and recorded.
            if (interval.numerator != 0 && interval.denominator != 0)
                state->interval = interval;
            m_NumeratorSet[state->device] = state->interval.numerator;
            m_DenominatorSet[state->device] = state->interval.denominator;
            return 0;
        }
        case VIDIOC_REQBUFS:
        {
            auto& request = *static_cast<v4l2_requestbuffers*>(argument);
            // Clearing the buffers frees their memory, so it must wait until the stream is off and
            // each mapping is undone.
            if (state->streaming || state->mapped != 0 || request.memory != V4L2_MEMORY_MMAP)
                return Fail(EBUSY);
            state->buffers.clear();
            // Without a format, asking for zero buffers still succeeds, which lets a caller
            // release buffers unconditionally.
            if (state->imageSize == 0)
                return request.count == 0 ? 0 : Fail(EINVAL);
            state->buffers.resize(request.count);
            // Sized once here and not resized while mapped, which keeps the addresses map hands
            // out stable.
            for (Buffer& buffer : state->buffers)
                buffer.memory.resize(state->imageSize);
            return 0;
        }
        case VIDIOC_QUERYBUF:
        case VIDIOC_QBUF:
        case VIDIOC_DQBUF:
            return exchangeBuffer(*state, request, *static_cast<v4l2_buffer*>(argument));
        case VIDIOC_STREAMON:
            if (device.streamError != 0)
                return Fail(device.streamError);
            if (state->buffers.empty())
                return Fail(EINVAL);
            state->streaming = true;
            // The first frame is due at once, so the first poll does not wait a whole interval.
            state->nextFrame = Clock::now();
            return 0;
        case VIDIOC_STREAMOFF:
            state->streaming = false;
            // Takes the buffers back from the queue and drops undelivered frames, so they must be
            // queued again before a restart. The frame count is kept, and sequence numbers carry
            // on from it.
            for (Buffer& buffer : state->buffers)
                buffer.queued = buffer.filled = false;
            return 0;
        default:
            // The system's answer for a request a device does not know.
            return Fail(ENOTTY);
    }
}

void* SimulatedVideoDevices::map(int descriptor, size_t length, off_t offset)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    State* state = stateOf(descriptor);
    const size_t index = size_t(offset) / kBufferSpacing;
    // The offset must be exactly one that VIDIOC_QUERYBUF gave out. A length shorter than the
    // buffer is accepted, a longer one is not.
    if (state == nullptr || size_t(offset) % kBufferSpacing != 0 || index >= state->buffers.size() ||
        length > state->buffers[index].memory.size())
    {
        errno = EINVAL;
        return nullptr;
    }
    ++state->mapped;
    ++m_Mapped;
    return state->buffers[index].memory.data();
}

void SimulatedVideoDevices::unmap(void* address, size_t)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Without a descriptor to go by, the buffer is found by its address across all openings. An
    // address that matches none is ignored; close has already taken its own descriptor's mappings
    // off the count.
    for (State* state : m_Open)
        for (Buffer& buffer : state->buffers)
            if (buffer.memory.data() == address && state->mapped > 0)
            {
                --state->mapped;
                --m_Mapped;
                return;
            }
}

// Makes the next frame in the first queued, empty buffer. Answers 1 when a buffer was filled, 0
// when none was free and -1 when the device has just vanished. The caller holds m_Mutex.
int SimulatedVideoDevices::fill(State& state)
{
    const Device& device = m_Devices[state.device];
    // A negative limit means the device stays. A limit of 3 delivers frames 0, 1 and 2 and
    // vanishes on the next fill; 0 vanishes on the first.
    if (device.framesBeforeVanishing >= 0 && state.frames >= uint64_t(device.framesBeforeVanishing))
    {
        state.vanished = true;
        return -1;
    }
    auto free = std::find_if(state.buffers.begin(), state.buffers.end(), [](const Buffer& buffer) { return buffer.queued && !buffer.filled; });
    // With no buffer free the frame is skipped and not counted, so sequence numbers show no gap.
    if (free == state.buffers.end())
        return 0;
    // The device's own source comes first, then colour bars for YUYV; another format without a
    // source gives an empty frame. The source runs with m_Mutex held, so it must not call back
    // into this object.
    const std::vector<uint8_t> image = device.source                           ? device.source(state.pixelFormat, state.width, state.height, state.frames)
                                       : state.pixelFormat == kVideoFormatYuyv ? MakeColourBarsYuyv(state.width, state.height, state.frames)
                                                                               : std::vector<uint8_t>();
    // An image larger than the buffer is cut to fit, and bytesUsed tells how much was copied.
    const size_t size = std::min(image.size(), free->memory.size());
    std::copy(image.begin(), image.begin() + std::ptrdiff_t(size), free->memory.begin());
    free->bytesUsed = uint32_t(size);
    free->sequence = uint32_t(state.frames++);
    free->filled = true;
    return 1;
}

// Works in two locked steps with the sleep between them unlocked, so other threads can queue
// buffers, stop the stream or close the descriptor while this one waits.
VideoDeviceLayer::PollResult SimulatedVideoDevices::poll(int descriptor, int timeoutMilliseconds)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    Clock::time_point wake;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        State* state = stateOf(descriptor);
        if (state == nullptr || state->vanished)
            return PollResult::kError;
        if (std::any_of(state->buffers.begin(), state->buffers.end(), [](const Buffer& buffer) { return buffer.filled; }))
            return PollResult::kReady;
        // Sleeps until the next frame or the deadline, whichever is first; a stream that is off
        // has no frame to wait for and uses up the full timeout.
        wake = state->streaming ? std::min(deadline, state->nextFrame) : deadline;
    }
    std::this_thread::sleep_until(wake);
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Looked up again because the state may have been deleted during the sleep.
    State* state = stateOf(descriptor);
    if (state == nullptr)
        return PollResult::kError;
    // Reached when the deadline came before the frame, or when the stream was turned off
    // meanwhile.
    if (!state->streaming || Clock::now() < state->nextFrame)
        return PollResult::kTimeout;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        double(state->interval.numerator) / double(std::max<uint32_t>(state->interval.denominator, 1))));
    // Normally one period on from the last due time, which keeps the pace steady. A late poller
    // falls at most one period behind: with 100 ms, due at 0 and polled at 1000, the next is due
    // at 900, not 100, so missed frames do not arrive in a long burst.
    state->nextFrame = std::max(state->nextFrame + period, Clock::now() - period);
    const int filled = fill(*state);
    if (filled < 0)
        return PollResult::kError;
    // With no free buffer this turn's frame is lost, and the caller sees a timeout rather than an
    // error.
    return filled > 0 ? PollResult::kReady : PollResult::kTimeout;
}

int SimulatedVideoDevices::openCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return int(m_Open.size());
}

// The total over all open descriptors; back to 0 once each mapping is undone or its descriptor
// closed.
int SimulatedVideoDevices::mappedCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Mapped;
}

// The format last set through any opening of the device, 0 before the first. As in the getters
// below, an index without a device makes at() throw std::out_of_range.
uint32_t SimulatedVideoDevices::pixelFormatSet(int device) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_PixelFormatSet.at(size_t(device));
}

uint32_t SimulatedVideoDevices::widthSet(int device) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_WidthSet.at(size_t(device));
}

uint32_t SimulatedVideoDevices::heightSet(int device) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_HeightSet.at(size_t(device));
}

// Both parts are read under one lock, so they come from the same request; {0, 0} until an interval
// request is made.
std::pair<uint32_t, uint32_t> SimulatedVideoDevices::intervalSet(int device) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return {m_NumeratorSet.at(size_t(device)), m_DenominatorSet.at(size_t(device))};
}
