// The texts of the default error box and of the unhandled-error report, and
// what the start's show command does to the main form's state.
#include "gui/ErrorText.h"
#include "gui/ShowCommand.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DefaultErrorText, AFullStopAfterALetterOrDigitOnly) {
    struct Case {
        std::string message;
        std::string shown;
    };
    // The rows fit one rule: a full stop is added when the last byte, read as unsigned, is greater
    // than '.' (46). So '1' (49) gets one, while ')' (41), the closing quote (34) and a line feed
    // (10) do not. An empty message has no last byte and stays empty.
    const Case cases[] = {
        {"", ""},
        {"Disk full", "Disk full."},
        {"I/O error 131", "I/O error 131."},
        {"Fail to create directory: \r\n\r\n\"C:\\t\\offline3\\\"",
         "Fail to create directory: \r\n\r\n\"C:\\t\\offline3\\\""},
        {"ends in a stop.", "ends in a stop."},
        {"ends in a parenthesis)", "ends in a parenthesis)"},
        {"ends in a space ", "ends in a space "},
        {"ends in a line break\r\n", "ends in a line break\r\n"},
        {"ends in a comma,", "ends in a comma,"},   // ',' is 44
        {"ends in a hyphen-", "ends in a hyphen-"}, // '-' is 45
        {"ends in a slash/", "ends in a slash/."},  // '/' is 47: after the full stop
        {"ends in a colon:", "ends in a colon:."},
        {"ends in a bracket]", "ends in a bracket]."},
        {"caf\xE9", "caf\xE9."}, // a byte above 127 counts as unsigned
    };
    for (const Case& c : cases) {
        // EXPECT_EQ lets the loop go on after a failure, so the trace is what tells which row
        // failed.
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.shown, DefaultErrorText(c.message));
    }
}

TEST(UnhandledErrorText, ClassModuleAddressAndMessage) {
    // The address is padded to eight upper-case hex digits, and both lines end in CR LF.
    EXPECT_EQ("Exception EOleError in module quirebook.exe at 0040A1B2.\r\n"
              "OLE control activation failed.\r\n",
              UnhandledErrorText("EOleError", "quirebook.exe", 0x0040A1B2u,
                                 "OLE control activation failed"));
    // A message that already ends in a full stop gets no second one.
    EXPECT_EQ("Exception Exception in module q.exe at 00000000.\r\nDone.\r\n",
              UnhandledErrorText("Exception", "q.exe", 0, "Done."));
    // Unlike DefaultErrorText, an empty message still gets its full stop here.
    EXPECT_EQ("Exception EAbort in module q.exe at FFFFFFFF.\r\n.\r\n",
              UnhandledErrorText("EAbort", "q.exe", 0xFFFFFFFFu, ""));
}

TEST(InitialWindowState, OnlyMaximisedAndMinimisedNotActivatedChangeIt) {
    struct Case {
        int showCommand;
        TWindowState formState;
        TWindowState result;
    };
    // Only 3 and 7 set a state of their own. The rows starting from wsMaximized show that other
    // commands keep the form's state rather than reset it to wsNormal, and that 7 overrides it.
    const Case cases[] = {
        {3, wsNormal, wsMaximized},    {7, wsNormal, wsMinimized},    {1, wsNormal, wsNormal},
        {10, wsNormal, wsNormal},      {2, wsNormal, wsNormal},       {6, wsNormal, wsNormal},
        {0, wsMaximized, wsMaximized}, {7, wsMaximized, wsMinimized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showCommand);
        EXPECT_EQ(c.result, InitialWindowState(c.showCommand, c.formState));
    }
}

} // namespace
