#include "TempFile.h"

#include "base/FreeFile.h"
#include "base/Os.h"

TTempFile::~TTempFile() {
    if (!FKeep)
        Os::DeleteFile(FPath); // nothing to report: it may never have been created
}

std::unique_ptr<TTempFile> TTempFile::CreateFree(const std::string& base,
                                                 const std::string& suffix) {
    return std::make_unique<TTempFile>(CreateFreeFile(base, suffix));
}
