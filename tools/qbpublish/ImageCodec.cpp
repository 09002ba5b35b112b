/*
 * Compiles the stb libraries into this unit and wraps them for page images held in memory. A
 * file's bytes are sniffed for their format, measured from the header or decoded into a
 * TDecodedImage, whose pixels ThumbnailPng scales and encodes again. Reading failures come back as
 * false with stb's reason, while scaling and encoding failures raise EPublishError.
 */
#include "ImageCodec.h"

#include "PublishError.h"

#include <climits>
#include <cstdlib>
#include <vector>

// The decoder reads the three formats a page may have, from memory only.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

// The writer shifts negative ints left (its JPEG bit buffer), which C++20
// defines and every compiler does as two's complement; the sanitizer build
// leaves only that check out for its functions.
#ifdef __clang__
#pragma clang attribute push(__attribute__((no_sanitize("shift-base"))), apply_to = function)
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#ifdef __clang__
#pragma clang attribute pop
#endif

namespace {

const stbi_uc* Data(const std::string& bytes) {
    return reinterpret_cast<const stbi_uc*>(bytes.data());
}

// stb takes an int length, so a longer string is cut to INT_MAX instead of wrapping to a negative
// number.
int Length(const std::string& bytes) {
    return bytes.size() > size_t(INT_MAX) ? INT_MAX : int(bytes.size());
}

std::string Reason() {
    const char* why = stbi_failure_reason();
    return why ? why : "unknown reason";
}

// Callback for the PNG writer: context is the std::string that collects the bytes.
void AppendTo(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

} // namespace

bool SniffImageFormat(const std::string& bytes, ImageFormat& format) {
    // A string shorter than a signature compares unequal, so empty or cut-off input needs no
    // length check. When nothing matches, format keeps its old value.
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0)
        format = ImageFormat::png;
    else if (bytes.compare(0, 3, "\xFF\xD8\xFF") == 0)
        format = ImageFormat::jpeg;
    else if (bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0)
        format = ImageFormat::gif;
    else
        return false;
    return true;
}

const char* ImageExtension(ImageFormat format) {
    switch (format) {
    case ImageFormat::png:
        return ".png";
    case ImageFormat::jpeg:
        return ".jpg";
    case ImageFormat::gif:
        return ".gif";
    }
    return "";
}

bool ReadImageSize(const std::string& bytes, ImageSize& size, std::string& reason) {
    int channels = 0;
    if (stbi_info_from_memory(Data(bytes), Length(bytes), &size.width, &size.height, &channels))
        return true;
    reason = Reason();
    return false;
}

void TDecodedImage::Free::operator()(uint8_t* p) const {
    stbi_image_free(p);
}

bool TDecodedImage::Decode(const std::string& bytes, std::string& reason) {
    // The final 0 asks for no conversion, so FChannels tells how many bytes each pixel takes.
    FPixels.reset(stbi_load_from_memory(Data(bytes), Length(bytes), &FSize.width, &FSize.height,
                                        &FChannels, 0));
    if (!FPixels) {
        reason = Reason();
        // Decoding may have been tried on an object that held an image before; size and channels
        // are cleared so that they agree with the null pixels.
        FSize = ImageSize();
        FChannels = 0;
        return false;
    }
    return true;
}

ImageSize ThumbnailSize(ImageSize image, int maxSide) {
    int longer = image.width > image.height ? image.width : image.height;
    // Small images are never enlarged.
    if (longer <= maxSide)
        return image;
    ImageSize t;
    // Adding half the divisor rounds to the nearest pixel, and the 64-bit product cannot overflow.
    // With maxSide 200, 1000 x 668 becomes 200 x 134, since (133600 + 500) / 1000 is 134.
    t.width = int((int64_t(image.width) * maxSide + longer / 2) / longer);
    t.height = int((int64_t(image.height) * maxSide + longer / 2) / longer);
    t.width = t.width < 1 ? 1 : t.width;
    // A very flat image can round to nothing: 3000 x 5 at maxSide 200 gives (1000 + 1500) / 3000 =
    // 0, which is raised to 1.
    t.height = t.height < 1 ? 1 : t.height;
    return t;
}

std::string ThumbnailPng(const TDecodedImage& image, int maxSide) {
    ImageSize from = image.Size(), to = ThumbnailSize(from, maxSide);
    int channels = image.Channels();
    // The index of the alpha channel, counted from 0: the fourth of RGBA, the second of grey and
    // alpha. The scaler must know it, because alpha is linear and must not get the sRGB curve.
    int alpha = channels == 4 ? 3 : channels == 2 ? 1 : STBIR_ALPHA_CHANNEL_NONE;
    std::vector<uint8_t> pixels(size_t(to.width) * size_t(to.height) * size_t(channels));
    // A row stride of 0 means that rows follow each other without padding, as in the decoder's
    // output and in the pixels buffer.
    if (!stbir_resize_uint8_srgb(image.Pixels(), from.width, from.height, 0, pixels.data(),
                                 to.width, to.height, 0, channels, alpha, 0))
        throw EPublishError("cannot scale an image of " + std::to_string(from.width) + " x " +
                            std::to_string(from.height) + " pixels to a thumbnail");
    std::string png;
    if (!stbi_write_png_to_func(AppendTo, &png, to.width, to.height, channels, pixels.data(),
                                to.width * channels))
        throw EPublishError("cannot encode a thumbnail as PNG");
    return png;
}
