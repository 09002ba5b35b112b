// The format's traditional stream cipher: three keys driven by the password
// and by every plaintext byte, stepped with the CRC-32 table.
#pragma once

#include <cstdint>
#include <string>

class TZipCipher {
public:
    void InitKeys(const std::string& Password);
    void UpdateKeys(uint8_t Plain);
    void DecryptBuffer(uint8_t* Buffer, int32_t Count);
    uint8_t KeyStreamByte() const;
    uint32_t Key(int i) const { return FKeys[i]; }

private:
    uint32_t FKeys[3] = {0x12345678, 0x23456789, 0x34567890};
};
