// Preparing the book and starting playback: the payload is copied out of the
// executable, the working folder made and emptied, the archive unpacked into
// it, the temporary archive deleted and "main.swf" handed to the player. Any
// failure ends in the message "Fail to play!" and the window's close request.
//
// Error policy: errors on the way (the trailer cannot be read, the working
// folder cannot be made or emptied, the unzip component fails, the player
// fails to play)
// are not caught: "Fail to play!" and the close request come first, then the
// error goes on to the caller.
#pragma once

#include "launcher/InstanceLock.h"

#include <string>

// What PlayBook needs of the window it runs in.
class TBookSite {
public:
    virtual ~TBookSite() = default;
    // A message box owned by the main window, with its caption, the error icon
    // and one OK button; returns when the user has closed it.
    virtual void ShowFailure(const std::string& text) = 0;
    // Asks the main window to close; its close event runs before this returns.
    virtual void CloseWindow() = 0;
    // The player's movie (the full path of "main.swf") and the start of playback.
    virtual void SetMovie(const std::string& path) = 0;
    virtual void Play() = 0;
};

struct TBookPlaces {
    std::string TempFolder; // ending in a backslash
    std::string Source;     // the running executable's path, "A".."Z" lowered
};

// Gives True when playback was started. Takes the player's slot of the
// temporary folder first (kept in lock, for the life of the window), which
// names the temporary archive ("offline0.zip", beside another running
// player "offline0-2.zip") and the working folder. WorkFolder is set
// (temporary folder + "offline3\", or "offline3-2\" ...) once the temporary
// archive has passed the size test.
bool PlayBook(TBookSite& site, const TBookPlaces& places, TInstanceLock& lock,
              std::string& WorkFolder);

// Unpacks every member chosen by "*.*" into DestFolder with its folders and
// attributes; True when at least one file was written. Of the component's
// messages (unknown method, a question) only the first is shown; the others
// get the answer of a dismissed box (OK, No, Cancel). Errors of the unzip
// component pass through.
bool UnzipArchive(const std::string& ArchiveName, const std::string& DestFolder);
