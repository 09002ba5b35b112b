// Page images as qbpublish --pages meets them: a PNG, JPEG or GIF file
// decoded into pixels, and a thumbnail of those pixels as PNG bytes. Debian's
// header-only stb libraries do the decoding, scaling and encoding.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

enum class ImageFormat { png, jpeg, gif };

// The format the file's first bytes announce; false when they announce none of the three.
bool SniffImageFormat(const std::string& bytes, ImageFormat& format);
// ".png", ".jpg" or ".gif".
const char* ImageExtension(ImageFormat format);

struct ImageSize {
    int width = 0;
    int height = 0;
};

// Width and height from the file's header, without decoding; false (with
// the decoder's reason) when the header cannot be read.
bool ReadImageSize(const std::string& bytes, ImageSize& size, std::string& reason);

// The decoded pixels: 8 bits per channel, 1 to 4 channels (grey, grey and
// alpha, RGB, RGBA) as the file holds them.
class TDecodedImage {
public:
    // False (with the decoder's reason) when the bytes cannot be decoded whole.
    bool Decode(const std::string& bytes, std::string& reason);
    ImageSize Size() const { return FSize; }
    int Channels() const { return FChannels; }
    const uint8_t* Pixels() const { return FPixels.get(); }

private:
    struct Free {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, Free> FPixels;
    ImageSize FSize;
    int FChannels = 0;
};

// The size of a thumbnail whose longer side is maxSide pixels (never more
// than the image's own), proportions kept, at least 1 x 1.
ImageSize ThumbnailSize(ImageSize image, int maxSide);
// The image scaled to that size (gamma-correct, alpha kept) as PNG bytes.
std::string ThumbnailPng(const TDecodedImage& image, int maxSide);
