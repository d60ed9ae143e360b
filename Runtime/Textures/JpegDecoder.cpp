/*
 * Decodes JPEG data with libjpeg, pulling the input through the decoder's read callback.
 * ReadHeader creates the libjpeg state, installs the source and records the size; Decode then
 * chooses the channel layout, writes the rows and frees the state, so one header read serves one
 * decode. A libjpeg error jumps back into whichever of the two is running, and both respond by
 * freeing the state and marking the decoder failed.
 */
#include "Runtime/Textures/JpegDecoder.h"

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include "Runtime/Textures/TextureFormat.h"

// libjpeg reports errors by longjmp into the frames below: no object with a destructor lives in
// them, and state that must survive a jump is kept in members.

struct JpegErrorManager
{
    // Must stay the first member: libjpeg only knows this part, and ErrorExit casts its address
    // back to the whole struct to reach jump.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

namespace
{
const size_t kInputBufferSize = 65536;

// One block from libjpeg's permanent pool; the buffer has room for the appended end marker.
struct JpegSource
{
    // Must come first as well, since decompress->src is cast back to JpegSource.
    jpeg_source_mgr manager;
    ImageDecoder::ReadCallback read;
    void* readUserData;
    JOCTET buffer[kInputBufferSize + 2];
};

void ErrorExit(j_common_ptr common)
{
    (*common->err->output_message)(common);
    longjmp(reinterpret_cast<JpegErrorManager*>(common->err)->jump, 1);
}

// Has nothing to do because InstallSource fills the buffer before libjpeg starts reading.
void InitSource(j_decompress_ptr)
{
}

void TermSource(j_decompress_ptr)
{
}
}

int JpegDecoder::FillInputBuffer(jpeg_decompress_struct* decompress)
{
    JpegSource* source = reinterpret_cast<JpegSource*>(decompress->src);
    size_t count = source->read(source->readUserData, source->buffer, kInputBufferSize);
    // A short read is taken as the end of the input, and an end-of-image marker is appended so
    // that libjpeg stops asking for data. An empty read still delivers these two bytes.
    if (count < kInputBufferSize)
    {
        source->buffer[count] = 0xFF;
        source->buffer[count + 1] = JPEG_EOI;
        count += 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = count;
    return TRUE;
}

void JpegDecoder::SkipInputData(jpeg_decompress_struct* decompress, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = decompress->src;
    size_t remaining = size_t(count);
    // Skips across refills: with 100 bytes buffered and a count of 250, 150 are left to skip after
    // the first refill. A refill supplies at least the two marker bytes, so the loop also ends
    // beyond the end of the input.
    while (remaining > source->bytes_in_buffer)
    {
        remaining -= source->bytes_in_buffer;
        FillInputBuffer(decompress);
    }
    source->next_input_byte += remaining;
    source->bytes_in_buffer -= remaining;
}

JpegDecoder::~JpegDecoder()
{
    Cleanup();
}

void JpegDecoder::Cleanup()
{
    if (m_Decompress != nullptr)
        jpeg_destroy_decompress(m_Decompress);
    delete m_Decompress;
    delete m_Error;
    // Null pointers let a second call do nothing, as when the destructor runs after Decode has
    // freed the state.
    m_Decompress = nullptr;
    m_Error = nullptr;
}

void JpegDecoder::FailAndCleanup()
{
    Cleanup();
    Fail();
}

void JpegDecoder::InstallSource()
{
    if (m_Decompress->src == nullptr)
    {
        // Memory from the permanent pool is released by jpeg_destroy_decompress, so Cleanup does
        // not free the source itself.
        void* block = (*m_Decompress->mem->alloc_small)(reinterpret_cast<j_common_ptr>(m_Decompress), JPOOL_PERMANENT, sizeof(JpegSource));
        m_Decompress->src = static_cast<jpeg_source_mgr*>(block);
    }
    JpegSource* source = reinterpret_cast<JpegSource*>(m_Decompress->src);
    source->manager.init_source = &InitSource;
    source->manager.fill_input_buffer = &JpegDecoder::FillInputBuffer;
    source->manager.skip_input_data = &JpegDecoder::SkipInputData;
    source->manager.resync_to_restart = &jpeg_resync_to_restart;
    source->manager.term_source = &TermSource;
    source->read = m_ReadCallback;
    source->readUserData = m_ReadUserData;
    FillInputBuffer(m_Decompress);
}

void JpegDecoder::ReadHeader()
{
    if (m_Failed)
        return;
    m_Decompress = new jpeg_decompress_struct();
    m_Error = new JpegErrorManager();
    m_Decompress->err = jpeg_std_error(&m_Error->manager);
    m_Error->manager.error_exit = &ErrorExit;
    if (setjmp(m_Error->jump))
    {
        FailAndCleanup();
        return;
    }
    jpeg_CreateDecompress(m_Decompress, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    InstallSource();
    const int result = jpeg_read_header(m_Decompress, TRUE);
    // Sides above INT32_MAX would not fit the signed width and height.
    if (result != JPEG_HEADER_OK || m_Decompress->image_height == 0 || m_Decompress->image_width > INT32_MAX ||
        m_Decompress->image_height > INT32_MAX)
    {
        FailAndCleanup();
        return;
    }
    m_Width = int32_t(m_Decompress->image_width);
    m_Height = int32_t(m_Decompress->image_height);
}

void JpegDecoder::Decode(uint8_t* destination, int32_t rowBytes, uint32_t flags, int32_t format)
{
    if (m_Failed || m_Decompress == nullptr)
        return;
    J_COLOR_SPACE colorSpace;
    switch (format)
    {
        case kTexFormatRGB24:
            colorSpace = JCS_RGB;
            break;
        case kTexFormatRGBA32:
            colorSpace = JCS_EXT_RGBA;
            break;
        case kTexFormatARGB32:
            colorSpace = JCS_EXT_ARGB;
            break;
        case kTexFormatBGR24:
            colorSpace = JCS_EXT_BGR;
            break;
        case kTexFormatBGRA32:
            colorSpace = JCS_EXT_BGRA;
            break;
        default:
            FailAndCleanup();
            return;
    }
    // The jump target set in ReadHeader belongs to a call that has returned, so it must be set
    // again before libjpeg is called here.
    if (setjmp(m_Error->jump))
    {
        FailAndCleanup();
        return;
    }
    // Has to be set after the header is read, which picks a default, and before
    // jpeg_start_decompress, which fixes the output row size.
    m_Decompress->out_color_space = colorSpace;
    jpeg_start_decompress(m_Decompress);
    // The rows libjpeg will write must fit the caller's rows.
    const uint64_t outputRowBytes = uint64_t(m_Decompress->output_width) * uint64_t(m_Decompress->output_components);
    // A 100-pixel row in RGBA needs 400 bytes, so a rowBytes of 396 fails here, before the first
    // row is written.
    if (rowBytes < 0 || outputRowBytes > uint64_t(rowBytes) || m_Decompress->output_height != uint32_t(m_Height))
    {
        FailAndCleanup();
        return;
    }
    while (m_Decompress->output_scanline < m_Decompress->output_height)
    {
        const uint32_t line = m_Decompress->output_scanline;
        const uint32_t row = (flags & kDecodeRowsBottomUp) ? uint32_t(m_Height) - 1 - line : line;
        JSAMPROW rowPointer = destination + size_t(rowBytes) * row;
        jpeg_read_scanlines(m_Decompress, &rowPointer, 1);
    }
    jpeg_finish_decompress(m_Decompress);
    Cleanup();
}
