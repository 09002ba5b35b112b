// Test entry: no test may wait for a click, so message boxes are answered by
// default handlers here, and Windows error dialogs are turned off.
#include "base/Os.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
#endif
    Os::SetMessageBoxHandler([](void*, const std::string&, const std::string&, uint32_t) {
        ADD_FAILURE() << "a message box was shown without a test handler";
        return Os::idCancel;
    });
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
