/*
 * Builds encrypted members and wrong passwords for the tests, and drives the component over
 * archives written to a scratch folder. The constructor wires the component's events into one log,
 * Run writes and extracts an archive, and a test then compares the log and the files. The password
 * handler is installed only by AnswerPasswords, so a test that needs one calls it before Run.
 */
#include "PasswordSupport.h"

#include "base/Format.h"
#include "base/Os.h"
#include "unzip/Cipher.h"

#include <zlib.h>

ZipMember EncryptedMember(const std::string& name, const std::string& data,
                          const std::string& password, uint16_t method) {
    ZipMember m;
    m.name = name;
    m.data = data;
    m.method = method;
    m.password = password;
    return m;
}

// No password is set, as bytes are already encrypted. With descriptor true the header is checked
// against the time's high byte, so the caller must have encrypted with that check byte.
ZipMember RawEncryptedMember(const std::string& name, const std::string& bytes,
                             const std::string& plain, uint16_t method, bool descriptor) {
    ZipMember m;
    m.name = name;
    m.data = bytes;
    m.raw = true;
    m.method = method;
    m.flags = 0x0001;
    m.crc = ZlibCrc(plain);
    m.uncompressedSize = int64_t(plain.size());
    m.dataDescriptor = descriptor;
    return m;
}

// Data is deflated before it is encrypted, and the 12-byte header comes in front: 3000 stored
// bytes become 3012.
std::string EncryptedBytes(const std::string& plain, const std::string& password, uint16_t method,
                           uint8_t check) {
    return TraditionalEncrypt(method == 8 ? RawDeflate(plain) : plain, password, check);
}

// Encrypting no data leaves just the header. Only its last byte is compared, so about one wrong
// password in 256 passes.
bool PassesCheck(const std::string& right, uint8_t check, const std::string& password) {
    std::string header = TraditionalEncrypt("", right, check);
    TZipCipher c;
    c.InitKeys(password);
    c.DecryptBuffer(reinterpret_cast<uint8_t*>(&header[0]), 12);
    return uint8_t(header[11]) == check;
}

// Tries guess0, guess1 and so on; three finds take about 768 tries on average.
std::vector<std::string> ChancePasswords(const std::string& right, uint8_t check, size_t count) {
    std::vector<std::string> found;
    for (int n = 0; found.size() < count; ++n) {
        std::string guess = Format("guess%d", {n});
        if (guess != right && PassesCheck(right, check, guess))
            found.push_back(guess);
    }
    return found;
}

PasswordRun::PasswordRun() : dest(dir.File("out")), z(nullptr) {
    z.SetDestDir(dest);
    z.DoAll = true;
    z.RecreateDirs = true;
    z.OnStartUnZip = [this](TUnZipper*, int32_t i, std::string&, bool&) {
        log.push_back(Format("start %d", {i}));
    };
    z.OnEndUnZip = [this](TUnZipper*, int32_t i, const std::string&) {
        log.push_back(Format("end %d", {i}));
    };
    z.OnSkippingFile = [this](TUnZipper*, TSkipReason r, const std::string& name, int32_t i,
                              bool&) {
        log.push_back(Format("skip %d %d ", {int(r), i}) + name);
    };
    z.OnBadCRC = [this](TUnZipper*, int32_t, int32_t, int32_t i) {
        log.push_back(Format("badcrc %d", {i}));
    };
    // Kept out of log, so that tests can compare the log exactly.
    z.OnTotalPercentDone = [this](TUnZipper*, int32_t p) { totalPercents.push_back(p); };
}

void PasswordRun::AnswerPasswords(std::deque<std::string> list) {
    answers = std::move(list);
    z.OnBadPassword = [this](TUnZipper*, int32_t i, std::string& password) {
        log.push_back(Format("password %d ", {i}) + password);
        // An empty queue leaves password unchanged, which ends the retries for that member.
        if (!answers.empty()) {
            password = answers.front();
            answers.pop_front();
        }
    };
}

int32_t PasswordRun::Run(ZipBuilder& b) {
    std::string path = dir.File(Format("a%d.zip", {++archives}));
    b.Write(path);
    z.SetZipName(path);
    return z.UnZip();
}

bool PasswordRun::OutExists(const std::string& rel) const {
    return Os::FileExists(Out(rel));
}
