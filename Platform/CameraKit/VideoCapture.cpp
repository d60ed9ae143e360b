/*
 * Lists V4L2 cameras, chooses a format for a wanted width and rate, and streams frames as BGRA
 * through memory-mapped buffers. VideoCaptureStream::configure() opens the device, reads its
 * offers and sets the choice; it has to succeed before start(), which maps and queues the buffers
 * and launches the capture thread. That thread takes a filled buffer, converts it, queues it again
 * and hands the pixels to the sink. pause() ends the thread before it releases the buffers, so the
 * two sides never use them at the same time. Device access goes through VideoDeviceLayer, which
 * lets simulated devices stand in.
 */
#include "Platform/CameraKit/VideoCapture.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <linux/videodev2.h>

#include "Platform/CameraKit/CameraCaptureController.h"
#include "Platform/CameraKit/PixelConversion.h"
#include "Platform/CameraKit/VideoDeviceLayer.h"
#include "Platform/Foundation/DeviceLog.h"

namespace
{
// The number asked for; the driver may grant another, so start() works with the count that comes
// back.
constexpr uint32_t kBufferCount = 4;
// Bounds how long a silent device can keep the capture thread from noticing m_Stopping, and so how
// long pause() waits for it.
constexpr int kPollMilliseconds = 50;
// Replaces a missing rate. Measured from 1000, the nearest offered rate is the highest one: 40 is
// 960 away and 30 is 970.
constexpr float kFastestRate = 1000.0f;

// Has to agree with convert(), which treats whatever is not YUYV as MJPEG. A format added here
// without a decoder there would be read as JPEG.
bool Converts(uint32_t pixelFormat)
{
    return pixelFormat == kVideoFormatYuyv || pixelFormat == kVideoFormatMjpeg;
}

CaptureFrameRateRange RateOfInterval(uint32_t numerator, uint32_t denominator)
{
    // An interval is seconds per frame, so the rate is its inverse: 1/30 gives 30, 1001/30000
    // about 29.97. A zero numerator yields 0 instead of a division by zero.
    const double rate = numerator == 0 ? 0.0 : double(denominator) / double(numerator);
    return {rate, rate, {int64_t(numerator), int32_t(denominator)}, {int64_t(numerator), int32_t(denominator)}};
}

// The rates the device offers for one size; none when the driver does not say.
std::vector<CaptureFrameRateRange> ReadRates(VideoDeviceLayer& layer, int descriptor, uint32_t pixelFormat, uint32_t width,
                                             uint32_t height)
{
    std::vector<CaptureFrameRateRange> rates;
    // The driver ends the list by failing the call for the first index past the end. If it fails
    // at index 0 the list stays empty, which ChooseVideoFormat accepts.
    for (uint32_t index = 0;; ++index)
    {
        v4l2_frmivalenum interval{};
        interval.index = index;
        interval.pixel_format = pixelFormat;
        interval.width = width;
        interval.height = height;
        if (layer.ioctl(descriptor, VIDIOC_ENUM_FRAMEINTERVALS, &interval) < 0)
            break;
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE)
        {
            // An interval with a zero in either part has no usable rate and is skipped; the
            // entries after it are still read.
            if (interval.discrete.numerator != 0 && interval.discrete.denominator != 0)
                rates.push_back(RateOfInterval(interval.discrete.numerator, interval.discrete.denominator));
            continue;
        }
        // A continuous or stepwise range: from the longest interval to the shortest.
        const v4l2_fract& longest = interval.stepwise.max;
        // The ends swap on the way from intervals to rates: the longest interval is the lowest
        // rate. From 1/60 to 1/5 second becomes 5 to 60 frames per second.
        const v4l2_fract& shortest = interval.stepwise.min;
        if (longest.numerator != 0 && shortest.numerator != 0)
            rates.push_back({double(longest.denominator) / longest.numerator, double(shortest.denominator) / shortest.numerator, {int64_t(shortest.numerator), int32_t(shortest.denominator)}, {int64_t(longest.numerator), int32_t(longest.denominator)}});
        // A range is described by a single entry, so there is no further index to ask for.
        break;
    }
    return rates;
}

// The sizes of one pixel format: each discrete size, or of a range the preset sizes inside it
// and its largest.
std::vector<std::pair<uint32_t, uint32_t>> ReadSizes(VideoDeviceLayer& layer, int descriptor, uint32_t pixelFormat)
{
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    for (uint32_t index = 0;; ++index)
    {
        v4l2_frmsizeenum size{};
        size.index = index;
        size.pixel_format = pixelFormat;
        if (layer.ioctl(descriptor, VIDIOC_ENUM_FRAMESIZES, &size) < 0)
            break;
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE)
        {
            sizes.emplace_back(size.discrete.width, size.discrete.height);
            continue;
        }
        const v4l2_frmsize_stepwise& range = size.stepwise;
        // A step of 0 or 1 allows any value in the range. The bounds are tested first, so the
        // unsigned subtraction cannot wrap. With low 48 and step 32, 640 does not fit, as 592 % 32
        // is 16.
        auto fits = [](uint32_t value, uint32_t low, uint32_t high, uint32_t step) {
            return value >= low && value <= high && (step <= 1 || (value - low) % step == 0);
        };
        for (const CapturePreset& preset : CapturePresets())
        {
            if (fits(uint32_t(preset.width), range.min_width, range.max_width, range.step_width) &&
                fits(uint32_t(preset.height), range.min_height, range.max_height, range.step_height))
                sizes.emplace_back(uint32_t(preset.width), uint32_t(preset.height));
        }
        // Gives a device without any fitting preset at least one size. It may repeat a preset
        // already added, which does no harm: ChooseVideoFormat keeps the first of equal offers.
        sizes.emplace_back(range.max_width, range.max_height);
        break;
    }
    return sizes;
}

std::vector<VideoFormatOffer> ReadOffers(VideoDeviceLayer& layer, int descriptor)
{
    std::vector<VideoFormatOffer> offers;
    // Keeps the device's own order, which later decides between offers that are otherwise equal.
    for (uint32_t index = 0;; ++index)
    {
        v4l2_fmtdesc format{};
        format.index = index;
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (layer.ioctl(descriptor, VIDIOC_ENUM_FMT, &format) < 0)
            break;
        // Formats that cannot be converted are dropped before their sizes and rates are asked for.
        if (!Converts(format.pixelformat))
            continue;
        for (const auto& [width, height] : ReadSizes(layer, descriptor, format.pixelformat))
            offers.push_back({format.pixelformat, width, height, ReadRates(layer, descriptor, format.pixelformat, width, height)});
    }
    return offers;
}

uint64_t Area(const VideoFormatOffer& offer)
{
    // Widened before the multiplication, since 65536 * 65536 would wrap to 0 in 32 bits.
    return uint64_t(offer.width) * offer.height;
}
} // namespace

std::vector<VideoCaptureDeviceInfo> ListVideoCaptureDevices(VideoDeviceLayer& layer)
{
    std::vector<VideoCaptureDeviceInfo> devices;
    for (const std::string& path : layer.devicePaths())
    {
        const int descriptor = layer.open(path);
        // A node that cannot be opened, for want of permission for instance, is passed over so
        // that the others are still listed.
        if (descriptor < 0)
            continue;
        v4l2_capability capability{};
        if (layer.ioctl(descriptor, VIDIOC_QUERYCAP, &capability) == 0)
        {
            // One camera can have several nodes. Where the driver fills device_caps, it describes
            // this node alone, while capabilities covers the whole device and would make a
            // metadata node look like a camera.
            const uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? capability.device_caps
                                                                                        : capability.capabilities;
            if ((caps & V4L2_CAP_VIDEO_CAPTURE) != 0 && (caps & V4L2_CAP_STREAMING) != 0)
            {
                const char* card = reinterpret_cast<const char*>(capability.card);
                // The name sits in a fixed-size field, so the length is bounded by the field in
                // case no terminator is there.
                devices.push_back({path, std::string(card, strnlen(card, sizeof(capability.card)))});
            }
        }
        layer.close(descriptor);
    }
    return devices;
}

std::optional<VideoFormatChoice> ChooseVideoFormat(const std::vector<VideoFormatOffer>& offers, int width, float requestedRate)
{
    // No rate asked for (a texture's default) asks for the fastest.
    const float rate = requestedRate > 0.0f ? requestedRate : kFastestRate;
    // Points into the caller's offers, which have to outlive this function's use of them; the
    // result is copied out by value.
    std::vector<const VideoFormatOffer*> usable;
    for (const VideoFormatOffer& offer : offers)
        if (Converts(offer.pixelFormat) && offer.width > 0 && offer.height > 0)
            usable.push_back(&offer);
    if (usable.empty())
        return std::nullopt;
    // YUYV before MJPEG, each in the device's order.
    std::stable_sort(usable.begin(), usable.end(), [](const VideoFormatOffer* a, const VideoFormatOffer* b) {
        return a->pixelFormat == kVideoFormatYuyv && b->pixelFormat != kVideoFormatYuyv;
    });

    uint32_t chosenWidth = 0, chosenHeight = 0;
    // The size is settled before the rate is looked at. A preset counts as offered only if some
    // usable offer has exactly its width and height, in whichever format.
    const CapturePreset* preset = PickCapturePreset(width, [&usable](const CapturePreset& candidate) {
        return std::any_of(usable.begin(), usable.end(), [&candidate](const VideoFormatOffer* offer) {
            return offer->width == uint32_t(candidate.width) && offer->height == uint32_t(candidate.height);
        });
    });
    if (preset != nullptr)
    {
        chosenWidth = uint32_t(preset->width);
        chosenHeight = uint32_t(preset->height);
    }
    else
    {
        DeviceLog("Cannot pick capture preset");
        const VideoFormatOffer* largest = *std::max_element(usable.begin(), usable.end(), [](const auto* a, const auto* b) {
            return Area(*a) < Area(*b);
        });
        chosenWidth = largest->width;
        chosenHeight = largest->height;
    }

    // The chosen size belongs to a usable offer in either branch, provided PickCapturePreset
    // returns only a preset its predicate accepted. The loop then sets best at least once, and it
    // can be dereferenced afterwards.
    const VideoFormatOffer* best = nullptr;
    const CaptureFrameRateRange* bestRange = nullptr;
    double bestDistance = 0;
    for (const VideoFormatOffer* offer : usable)
    {
        if (offer->width != chosenWidth || offer->height != chosenHeight)
            continue;
        const CaptureFrameRateRange* range = PickFrameRateRange(offer->rates, rate);
        // An offer without rates counts as infinitely far: it loses to one with a known rate but
        // is still taken when it comes first and nothing beats it.
        const double distance = range != nullptr ? FrameRateDistance(*range, rate) : HUGE_VAL;
        // Strictly less, so a tie keeps the earlier offer, and YUYV was sorted to the front. At a
        // wanted rate of 20, YUYV at 10 beats MJPEG at 30.
        if (best == nullptr || distance < bestDistance)
        {
            best = offer;
            bestRange = range;
            bestDistance = distance;
        }
    }
    VideoFormatChoice choice{best->pixelFormat, best->width, best->height};
    // No known rate means no interval to ask for.
    if (bestRange == nullptr)
        return choice;
    // A single rate, or a wish at or above the top of a range, takes the shortest interval: 90
    // asked of a range from 5 to 60 gives 1/60.
    if (bestRange->minFrameRate == bestRange->maxFrameRate || rate >= bestRange->maxFrameRate)
    {
        choice.intervalNumerator = uint32_t(bestRange->minFrameDuration.value);
        choice.intervalDenominator = uint32_t(bestRange->minFrameDuration.timescale);
    }
    else if (rate <= bestRange->minFrameRate)
    {
        choice.intervalNumerator = uint32_t(bestRange->maxFrameDuration.value);
        choice.intervalDenominator = uint32_t(bestRange->maxFrameDuration.timescale);
    }
    else
    {
        // Inside a continuous range: the rate itself, to a thousandth of a frame.
        choice.intervalNumerator = 1000;
        // The interval is 1000 over the rate in thousandths: 24 gives 1000/24000 and 29.97 gives
        // 1000/29970. Rounding keeps float error from cutting off the last digit.
        choice.intervalDenominator = uint32_t(std::lround(double(rate) * 1000.0));
    }
    return choice;
}

VideoCaptureStream::VideoCaptureStream(VideoDeviceLayer& layer, VideoCaptureDeviceInfo device)
    : m_Layer(layer),
      m_Device(std::move(device))
{
}

// pause() goes first, as stopping the stream and freeing the buffers still need the descriptor. A
// descriptor left open by a failed configure() is closed here too.
VideoCaptureStream::~VideoCaptureStream()
{
    pause();
    if (m_Descriptor >= 0)
        m_Layer.close(m_Descriptor);
}

// Issues a request and logs its failure with the camera's name and path; what completes the
// sentence, as in "setting the format failed".
bool VideoCaptureStream::call(unsigned long request, void* argument, const char* what)
{
    if (m_Layer.ioctl(m_Descriptor, request, argument) == 0)
        return true;
    // Taken before anything else runs, because logging may itself change errno.
    const int error = errno;
    DeviceLog("Camera \"%s\" (%s): %s failed: %s", m_Device.name.c_str(), m_Device.path.c_str(), what, std::strerror(error));
    return false;
}

// Opens the device and settles its format and rate. On failure after the open, the descriptor
// stays with the object until the destructor closes it.
bool VideoCaptureStream::configure(int width, float rate)
{
    m_Descriptor = m_Layer.open(m_Device.path);
    if (m_Descriptor < 0)
    {
        const int error = errno;
        DeviceLog("Camera \"%s\" (%s) cannot be opened: %s", m_Device.name.c_str(), m_Device.path.c_str(), std::strerror(error));
        return false;
    }
    const std::optional<VideoFormatChoice> choice = ChooseVideoFormat(ReadOffers(m_Layer, m_Descriptor), width, rate);
    if (!choice)
    {
        DeviceLog("Camera \"%s\" (%s) offers no usable format (YUYV or MJPEG)", m_Device.name.c_str(), m_Device.path.c_str());
        return false;
    }
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.pixelformat = choice->pixelFormat;
    format.fmt.pix.width = choice->width;
    format.fmt.pix.height = choice->height;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    if (!call(VIDIOC_S_FMT, &format, "setting the format"))
        return false;
    // The driver answers the format it took.
    if (format.fmt.pix.pixelformat != choice->pixelFormat || format.fmt.pix.width == 0 || format.fmt.pix.height == 0)
    {
        DeviceLog("Camera \"%s\" (%s) refused the format it offered", m_Device.name.c_str(), m_Device.path.c_str());
        return false;
    }
    // The driver may adjust the size it was asked for, and its answer wins: the conversion and the
    // output buffer are measured by it. The pixel format has to match, since it selects the
    // decoder.
    m_Format = *choice;
    m_Format.width = format.fmt.pix.width;
    m_Format.height = format.fmt.pix.height;
    // Guards against a driver that reports too small a row length or none. A YUYV row takes 4
    // bytes for each pair of pixels, an odd last one included: width 33 needs 17 * 4 = 68 bytes.
    m_Stride = std::max(format.fmt.pix.bytesperline, (m_Format.width + 1) / 2 * 4);
    if (m_Format.intervalNumerator != 0 && m_Format.intervalDenominator != 0)
    {
        // A device that keeps its own rate still captures.
        v4l2_streamparm parameters{};
        parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parameters.parm.capture.timeperframe = {m_Format.intervalNumerator, m_Format.intervalDenominator};
        call(VIDIOC_S_PARM, &parameters, "setting the frame rate");
    }
    return true;
}

// Needs a configured stream and calls the sink on the capture thread. The sink must not call
// pause() or destroy the stream, since both would wait for the very thread it runs on. If the
// stream is already running, the answer is true and the new sink is ignored.
bool VideoCaptureStream::start(FrameSink sink)
{
    if (m_Descriptor < 0)
        return false;
    if (isStreaming())
        return true;
    // A stream that ended by itself leaves a finished but unjoined thread and mapped buffers. Both
    // have to be cleared first, because assigning to a std::thread that is still joinable
    // terminates the program.
    pause();
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (!call(VIDIOC_REQBUFS, &request, "asking for buffers"))
        return false;
    // Undoes a partial start. m_Buffers lists just the buffers mapped so far, so this works after
    // a failure at any index.
    auto fail = [this] {
        releaseBuffers();
        return false;
    };
    for (uint32_t index = 0; index < request.count; ++index)
    {
        v4l2_buffer buffer{};
        buffer.index = index;
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (!call(VIDIOC_QUERYBUF, &buffer, "asking for a buffer"))
            return fail();
        void* address = m_Layer.map(m_Descriptor, buffer.length, off_t(buffer.m.offset));
        if (address == nullptr)
        {
            const int error = errno;
            DeviceLog("Camera \"%s\" (%s): mapping a buffer failed: %s", m_Device.name.c_str(), m_Device.path.c_str(),
                      std::strerror(error));
            return fail();
        }
        // Recorded before it is queued, so that a failure to queue still unmaps this buffer.
        m_Buffers.push_back({address, buffer.length});
        if (!call(VIDIOC_QBUF, &buffer, "queueing a buffer"))
            return fail();
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Comes after the buffers are queued, so the driver has somewhere to write from the first
    // frame on.
    if (!call(VIDIOC_STREAMON, &type, "starting the stream"))
        return fail();
    // The sink and both flags are set before the thread exists, so run() starts with their new
    // values.
    m_Sink = std::move(sink);
    m_Stopping = false;
    m_Ended = false;
    m_Thread = std::thread([this] { run(); });
    return true;
}

// Returns only once the capture thread has finished, a running sink call included. Without a
// thread to join it does nothing, so repeated calls are harmless and the stream can be started
// again afterwards.
void VideoCaptureStream::pause()
{
    if (!m_Thread.joinable())
        return;
    m_Stopping = true;
    // Joined before anything is unmapped, since run() reads the frames straight out of the mapped
    // memory.
    m_Thread.join();
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // A device that went answers no more; its buffers are let go all the same.
    m_Layer.ioctl(m_Descriptor, VIDIOC_STREAMOFF, &type);
    releaseBuffers();
}

void VideoCaptureStream::releaseBuffers()
{
    // Unmapped before the driver is asked to free the buffers, as it can refuse while mappings
    // remain.
    for (const MappedBuffer& buffer : m_Buffers)
        m_Layer.unmap(buffer.address, buffer.length);
    m_Buffers.clear();
    // The count stays zero, which in V4L2 means freeing the buffers instead of allocating new
    // ones.
    v4l2_requestbuffers request{};
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    m_Layer.ioctl(m_Descriptor, VIDIOC_REQBUFS, &request);
}

bool VideoCaptureStream::convert(const uint8_t* data, size_t size, std::vector<uint8_t>& pixels) const
{
    // Four bytes a pixel without padding, widened before multiplying: 640x480 takes 1,228,800
    // bytes. Only the YUYV branch needs the stride, because compressed data has no rows.
    pixels.resize(size_t(m_Format.width) * m_Format.height * 4);
    if (m_Format.pixelFormat == kVideoFormatYuyv)
        return ConvertYuyvToBgra(data, size, m_Format.width, m_Format.height, m_Stride, pixels.data());
    return DecodeMjpegToBgra(data, size, m_Format.width, m_Format.height, pixels.data());
}

// The body of the capture thread. It ends when pause() sets m_Stopping or when the device fails;
// in the second case it sets m_Ended and leaves the buffers for pause() to release.
void VideoCaptureStream::run()
{
    bool refusedOne = false;
    while (!m_Stopping)
    {
        const VideoDeviceLayer::PollResult ready = m_Layer.poll(m_Descriptor, kPollMilliseconds);
        // Nothing arrived in time; going round again is what lets the loop see m_Stopping while
        // the camera is silent.
        if (ready == VideoDeviceLayer::PollResult::kTimeout)
            continue;
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (ready == VideoDeviceLayer::PollResult::kError || m_Layer.ioctl(m_Descriptor, VIDIOC_DQBUF, &buffer) < 0)
        {
            // A failed poll gives only a result code here, so it is reported as a missing device.
            // A failed dequeue has its own errno.
            const int error = ready == VideoDeviceLayer::PollResult::kError ? ENODEV : errno;
            // No buffer was ready after all, or a signal interrupted the call; neither says
            // anything about the device, so the loop goes on.
            if (error == EAGAIN || error == EINTR)
                continue;
            DeviceLog("Camera \"%s\" (%s) stopped capturing: %s", m_Device.name.c_str(), m_Device.path.c_str(),
                      std::strerror(error));
            m_Ended = true;
            return;
        }
        std::vector<uint8_t> pixels;
        // The checks run left to right: the index has to lie within the list before it is used,
        // and frames the driver marked as damaged are not decoded. The reported size is capped at
        // the mapped length so that reading stays inside the buffer.
        const bool converted = buffer.index < m_Buffers.size() && (buffer.flags & V4L2_BUF_FLAG_ERROR) == 0 &&
                               convert(static_cast<const uint8_t*>(m_Buffers[buffer.index].address),
                                       std::min<size_t>(buffer.bytesused, m_Buffers[buffer.index].length), pixels);
        // The pixels are a copy by now, so the buffer can go back before the sink runs, and a slow
        // sink does not hold it. Unreadable frames are requeued as well; otherwise each would cost
        // the driver one of its few buffers.
        if (m_Layer.ioctl(m_Descriptor, VIDIOC_QBUF, &buffer) < 0)
        {
            const int error = errno;
            DeviceLog("Camera \"%s\" (%s) stopped capturing: %s", m_Device.name.c_str(), m_Device.path.c_str(),
                      std::strerror(error));
            m_Ended = true;
            return;
        }
        // The pixels are moved into the sink and a new vector is made for each frame, so no
        // frame's memory is reused by the next one.
        if (converted)
            m_Sink(m_Format.width, m_Format.height, std::move(pixels));
        else if (!refusedOne)
        {
            // Damaged frames happen on busy buses; the stream goes on with the next one.
            refusedOne = true;
            DeviceLog("Camera \"%s\" (%s) sent a frame that cannot be read; such frames are dropped", m_Device.name.c_str(),
                      m_Device.path.c_str());
        }
    }
}
