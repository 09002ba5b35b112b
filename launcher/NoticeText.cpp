/*
 * Supplies the button labels and the notice's lines, where each string is one paragraph; both
 * wordings end with the same line about closing the window.
 */
#include "launcher/NoticeText.h"

const char kCopyAddressButton[] = "Copy address";
const char kOpenAgainButton[] = "Open it again";

std::vector<std::string> WebNoticeLines(const std::string& title, bool browserStarted) {
    const char closing[] = "Closing this window closes the book.";
    if (browserStarted)
        return {title + " is open in your web browser.", closing};
    return {"No web browser could be started to open " + title + ".",
            "To read it, open this address in your web browser by hand.", closing};
}
