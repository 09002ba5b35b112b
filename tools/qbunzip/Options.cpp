#include "Options.h"

#include "base/Exception.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The error for an unknown option. "-Psecret" or "-psecret" is most likely a
// password typed without its space, so its text is not repeated.
std::string UnknownOption(const std::string& a) {
    if (a.size() > 2 && (a[1] == 'P' || a[1] == 'p'))
        return "unknown option " + a.substr(0, 2) +
               "... (a password goes after -P as a separate argument; see qbunzip --help)";
    return "unknown option " + a + " (see qbunzip --help)";
}

template <typename T> struct Name { const char* text; T value; };

template <typename T, size_t N>
T Lookup(const char* option, const std::string& word, const Name<T> (&names)[N]) {
    for (const auto& n : names)
        if (word == n.text)
            return n.value;
    std::string all;
    for (const auto& n : names)
        all += std::string(all.empty() ? "" : ", ") + n.text;
    throw Exception(std::string("unknown value '") + word + "' for " + option + " (one of " + all + ")");
}

const Name<TUZOverwriteMode> kOverwrite[] = {
    {"prompt", Prompt}, {"always", Always}, {"never", Never}, {"ifnewer", ifNewer}, {"ifolder", ifOlder}};
const Name<TBlockMode> kBlock[] = {{"standard", bmStandard}, {"classic", bmClassic}};
const Name<TZipSortMode> kSort[] = {
    {"byname", ByName}, {"byfilename", ByFileName}, {"bydirectoryname", ByDirectoryName},
    {"bydate", ByDate}, {"bycompressedsize", ByCompressedSize},
    {"byuncompressedsize", ByUnCompressedSize}, {"byrate", ByRate}, {"bynone", ByNone}};
const Name<TIncompleteZipMode> kIncomplete[] = {
    {"multi", izAssumeMulti}, {"bad", izAssumeBad}, {"notazip", izAssumeNotAZip}};
const Name<TOEMConvert> kOem[] = {{"always", oemAlways}, {"never", oemNever}, {"flexible", oemFlexible}};

} // namespace

Options ParseOptions(int argc, char** argv) {
    Options o;
    bool endOfOptions = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw Exception("option " + a + " needs a value");
            return argv[++i];
        };
        if (endOfOptions || a.empty() || a[0] != '-' || a == "-") {
            if (o.Archive.empty())
                o.Archive = a;
            else
                o.Patterns.push_back(a);
        } else if (a == "--") endOfOptions = true;
        else if (a == "--version") o.ShowVersion = true;
        else if (a == "--help" || a == "-h") o.ShowHelp = true;
        else if (a == "-l") o.List = true;
        else if (a == "--tsv") o.Tsv = true;
        else if (a == "-q") o.Quiet = true;
        else if (a == "--trace") o.Trace = true;
        else if (a == "-j") o.Junk = true;
        else if (a == "-k") o.KeepOpen = true;
        else if (a == "--no-attributes") o.NoAttributes = true;
        else if (a == "-d") o.DestDir = value();
        else if (a == "-R") { o.RootDir = value(); o.HasRootDir = true; }
        else if (a == "-P") { o.Password = value(); o.HasPassword = true; }
        else if (a == "--answer") {
            std::string v = value();
            o.Answer = std::atoi(v.c_str());
            if (o.Answer != 1 && o.Answer != 2 && o.Answer != 6 && o.Answer != 7)
                throw Exception("--answer takes 1 (OK), 2 (Cancel), 6 (Yes) or 7 (No)");
        }
        else if (a == "-o") o.Overwrite = Lookup("-o", value(), kOverwrite);
        else if (a == "-b") o.Block = Lookup("-b", value(), kBlock);
        else if (a == "-s") o.Sort = Lookup("-s", value(), kSort);
        else if (a == "-i") o.Incomplete = Lookup("-i", value(), kIncomplete);
        else if (a == "-e") o.Oem = Lookup("-e", value(), kOem);
        else throw Exception(UnknownOption(a));
    }
    if (!o.ShowVersion && !o.ShowHelp && o.Archive.empty())
        throw Exception("no archive named (see qbunzip --help)");
    return o;
}

void PrintHelp() {
    std::fputs(
        "usage: qbunzip [options] ARCHIVE [PATTERN...]   extract (all members without patterns)\n"
        "       qbunzip -l [--tsv] [options] ARCHIVE     list the members\n"
        "\n"
        "Patterns match the stored path with '\\' separators, in any letter case:\n"
        "  ? one character, * any run, <a-z> a set, <!a-z> or <^a-z> not in the set,\n"
        "  *<set> a run of characters in the set.\n"
        "\n"
        "  -d DIR          extract into DIR (default: the current folder)\n"
        "  -j              do not recreate the stored folders\n"
        "  -o MODE         existing files: prompt, always, never, ifnewer, ifolder (default prompt)\n"
        "  -R DIR          strip the stored folder prefix DIR\n"
        "  -k              keep the archive open between operations\n"
        "  -P PASSWORD     password for encrypted members\n"
        "  --no-attributes do not apply the stored attributes\n"
        "  --answer CODE   answer every question with CODE: 1 OK, 2 Cancel, 6 Yes, 7 No\n"
        "  -q              print nothing but errors\n"
        "  --trace         print every event as one tab-separated line\n"
        "  -b MODE         split part names: standard (book.zip.z01) or classic (book.001);\n"
        "                  where no such part exists, the part Info-ZIP zip -s names\n"
        "                  (book.z01 beside book.zip) is taken instead. Name the last part.\n"
        "  -s MODE         order: byname, byfilename, bydirectoryname, bydate,\n"
        "                  bycompressedsize, byuncompressedsize, byrate, bynone (default)\n"
        "  -i MODE         no end record: multi (default), bad (rebuild), notazip\n"
        "  -e MODE         OEM name conversion: always (default), never, flexible\n"
        "  --tsv           with -l: one tab-separated line per member\n"
        "  --version, --help\n"
        "\n"
        "Exit codes: 0 all chosen members written, 1 some skipped or failed, 2 an error.\n",
        stdout);
}
