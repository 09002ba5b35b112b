// The fixture of the password tests: a component extracting every member of
// an archive built in memory into <scratch>\out, with one ordered log of the
// events that matter here, and OnBadPassword answering from a queue.
#pragma once

#include "TestSupport.h"
#include "ZipBuilder.h"

#include "unzip/UnZipper.h"

#include <deque>
#include <string>
#include <vector>

// A member encrypted under password with the cipher's normal check byte.
ZipMember EncryptedMember(const std::string& name, const std::string& data,
                          const std::string& password, uint16_t method = 8);
// A member whose stored bytes are given ready-made (encryption header
// included): flag bit 0 set, CRC and size of plain, the method as given.
ZipMember RawEncryptedMember(const std::string& name, const std::string& bytes,
                             const std::string& plain, uint16_t method, bool descriptor = false);
// The stored bytes of plain under password and method (0 or 8) with the
// given check byte.
std::string EncryptedBytes(const std::string& plain, const std::string& password, uint16_t method,
                           uint8_t check);

// Wrong passwords (not `right`) whose header check passes by chance for the
// header TraditionalEncrypt writes for right and check.
std::vector<std::string> ChancePasswords(const std::string& right, uint8_t check, size_t count);
// True when password passes the header check of that header.
bool PassesCheck(const std::string& right, uint8_t check, const std::string& password);

class PasswordRun : public testing::Test {
protected:
    PasswordRun();

    // Writes the archive under a new name and extracts it; the written count.
    int32_t Run(ZipBuilder& b);
    std::string Out(const std::string& rel) const { return dest + "\\" + rel; }
    bool OutExists(const std::string& rel) const;
    // OnBadPassword answers from answers (front first); once they run out it
    // returns the password it was given.
    void AnswerPasswords(std::deque<std::string> list);

    ScratchDir dir; // first: outlives the component, which may hold the archive open
    std::string dest;
    TUnZipper z;
    int archives = 0;
    std::deque<std::string> answers;
    // "start I", "password I <given>", "skip R I <name>", "end I", "badcrc I"
    std::vector<std::string> log;
    std::vector<int32_t> totalPercents;
};
