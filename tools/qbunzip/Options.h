// Command line of qbunzip.
#pragma once

#include "unzip/ZipTypes.h"

#include <string>
#include <vector>

struct Options {
    bool List = false;
    bool Verbose = false; // -v: the listing with methods, sizes and CRCs
    bool Test = false;    // -t: decode and check, extract nothing
    bool Pipe = false;    // -p: members to standard output
    bool Tsv = false;
    bool Quiet = false;
    bool Trace = false;
    bool Junk = false;     // -j: no folders
    bool KeepOpen = false; // -k
    bool NoAttributes = false;
    int Answer = 0; // --answer CODE; 0: ask or default
    bool HasPassword = false;
    std::string Password;
    std::string DestDir; // empty: the current folder
    std::string RootDir;
    bool HasRootDir = false;
    TUZOverwriteMode Overwrite = Prompt;
    TBlockMode Block = bmStandard;
    TZipSortMode Sort = ByNone;
    TIncompleteZipMode Incomplete = izAssumeMulti;
    TOEMConvert Oem = oemAlways;
    std::string Archive;
    std::vector<std::string> Patterns; // with '\' separators, as the archive stores them
    std::vector<std::string> Excludes; // -x, the same
    bool ShowVersion = false;
    bool ShowHelp = false;

    // The machine-readable modes keep their exact output and messages.
    bool MachineOutput() const { return Trace || Tsv; }
};

// Raises Exception with a usage message for anything it does not understand.
Options ParseOptions(int argc, char** argv);
void PrintHelp();
