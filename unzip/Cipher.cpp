/*
 * Decrypts buffers in place: the password sets three keys, which yield each key stream byte and
 * then step on the recovered plaintext.
 */
#include "unzip/Cipher.h"

#include "unzip/Crc32.h"

void TZipCipher::InitKeys(const std::string& Password) {
    FKeys[0] = 0x12345678;
    FKeys[1] = 0x23456789;
    FKeys[2] = 0x34567890;
    for (unsigned char c : Password)
        UpdateKeys(c);
}

void TZipCipher::UpdateKeys(uint8_t Plain) {
    // Order matters: key 1 takes the new key 0, key 2 the new key 1.
    FKeys[0] = UpdateCRCByte(FKeys[0], Plain);
    FKeys[1] = (FKeys[1] + (FKeys[0] & 0xFF)) * 134775813u + 1;
    FKeys[2] = UpdateCRCByte(FKeys[2], uint8_t(FKeys[1] >> 24));
}

uint8_t TZipCipher::KeyStreamByte() const {
    uint32_t t = (FKeys[2] | 2) & 0xFFFF; // 32-bit product: no signed overflow
    return uint8_t((t * (t ^ 1)) >> 8);
}

void TZipCipher::DecryptBuffer(uint8_t* Buffer, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) {
        uint8_t plain = Buffer[i] ^ KeyStreamByte();
        Buffer[i] = plain;
        // Later bytes depend on this step, so buffers must arrive in stream order.
        UpdateKeys(plain);
    }
}
