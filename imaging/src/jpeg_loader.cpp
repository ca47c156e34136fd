// JPEG files and blobs into a tImage through the row decoder.
#include <cstdio>
#include <cstring>

#include "jpeg_decoder.h"
#include "tImage.h"

bool tImage::loadJpeg(const tString& path, const tString& /*callerLabel*/) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || uint64_t(size) > UINT32_MAX || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    initData();
    m_jpegFile = file;
    m_jpegSize = uint32_t(size);
    return loadJpegCommon();
}

bool tImage::loadJpegFromBlob(tBlob* blob, const tString& /*callerLabel*/) {
    if (!blob || blob->size() > UINT32_MAX) {
        std::printf("loadJpeg: setting blob failed\r\n");
        std::fflush(stdout);
        return false;
    }
    initData();
    m_jpegBlob = blob;
    m_jpegSize = uint32_t(blob->size());
    return loadJpegCommon();
}

uint8_t tImage::pjpeg_need_bytes_callback(uint8_t* buffer, uint32_t bufferSize,
                                          uint32_t* bytesRead, void* image) {
    auto* self = static_cast<tImage*>(image);
    if (!self || !buffer || !bytesRead) return PJPG_STREAM_READ_ERROR;
    const uint32_t left = self->m_jpegPos < self->m_jpegSize ? self->m_jpegSize - self->m_jpegPos : 0;
    const uint32_t n = left < bufferSize ? left : bufferSize;
    if (self->m_jpegFile) {
        if (n > 0 && std::fread(buffer, 1, n, self->m_jpegFile) != n) return PJPG_STREAM_READ_ERROR;
    } else {
        const tBlob* blob = self->m_jpegBlob;
        if (!blob || uint64_t(self->m_jpegPos) + n > blob->size()) return PJPG_STREAM_READ_ERROR;
        if (n > 0) std::memcpy(buffer, blob->getBuf() + self->m_jpegPos, n);
    }
    *bytesRead = n;
    self->m_jpegPos += n;
    return 0;
}

namespace {

// A baseline JPEG spends at least two bits on each 8 x 8 block (the
// shortest DC and end-of-block codes): a file shorter than that for the
// size its header announces is refused before its pixel array exists.
constexpr uint64_t kMinPixelsPerByte = 256;

} // namespace

bool tImage::loadJpegCommon() {
    pjpeg_image_info info;
    pjpeg_decoder* decoder = nullptr;
    bool ok = false;
    bool sized = false;
    uint8_t status = pjpeg_decode_init(&decoder, &info, pjpeg_need_bytes_callback, this);
    if (status != 0) {
        std::printf("loadJpeg: pjpeg_decode_init() failed with status %u (%s)\r\n", unsigned(status),
                    picoJpegErrorDescription(status));
    } else if (uint64_t(m_jpegSize) * kMinPixelsPerByte < uint64_t(info.width) * uint64_t(info.height)) {
        std::printf("loadJpeg: file too short for a %d x %d image (%u bytes)\r\n", info.width, info.height,
                    unsigned(m_jpegSize));
    } else if (allocate(uint32_t(info.width), uint32_t(info.height), 3)) {
        // Not painted first: the decoder writes every pixel, and a failure
        // gives the buffer back below.
        sized = true;
        status = pjpeg_decode_pixels(decoder, pixels());
        if (status == PJPG_NO_MORE_BLOCKS) {
            ok = true;
        } else {
            std::printf("loadJpeg: pjpeg_decode_mcu() failed with status %u (%s)\r\n",
                        unsigned(status), picoJpegErrorDescription(status));
        }
    }
    std::fflush(stdout);
    if (m_jpegFile) std::fclose(m_jpegFile);
    pjpeg_release(decoder);
    initData();
    if (sized && !ok) {
        // The header sized the image; data that fails gives the buffer back
        // instead of keeping a mostly white image as large as announced.
        tImageMin none;
        grabDataFromImage(&none);
    }
    return ok;
}
