// Members stored as Unix symbolic links (zip -y): never written as files.
// Natively a link whose target is relative and stays inside the destination
// is made once every other member is written, so that no member of the run
// is written through one; any other link is skipped with its reason.
#pragma once

#include "unzip/MemberSink.h"

#include <cstdint>
#include <string>

class TZipHeaderInfo;

// Made on Unix with the link type in the mode of the attributes' high half.
bool IsStoredLink(const TZipHeaderInfo& e);
// An exact pattern for a stored path: the reader's special characters as sets of one.
std::string ExactPattern(const std::string& storedPath);
// Why a link at outputName (destDir + '\' + stored folders + name) with this
// target cannot be made without leading outside the destination; empty when
// it can. The target is resolved by its text against the link's folder; a
// ".." after a name is refused too, since that name may itself be a link.
std::string LinkRefusal(const std::string& destDir, const std::string& outputName,
                        const std::string& target);

// The longest target taken; a longer one is no path the system takes.
constexpr int64_t MaxLinkTarget = 4095;

// Collects one member's bytes (a link's target) in memory, up to MaxLinkTarget.
class TargetSink final : public TMemberSink {
public:
    int32_t Write(const uint8_t* Data, int32_t Count) override;
    std::string Take();

private:
    std::string FBytes;
};
