#include "Options.h"
#include "PatternSyntax.h"

#include "base/Exception.h"

#include <cstdlib>
#include <cstring>

namespace {

// The error for an unknown option. "-Psecret" or "-psecret" is most likely a
// password typed without its space, so its text is not repeated.
std::string UnknownOption(const std::string& a) {
    size_t p = a.find('P');
    if (a.size() > 2 && a[1] == 'p')
        p = 1;
    if (p != std::string::npos && p + 1 < a.size())
        return "unknown option " + a.substr(0, p + 1) +
               "... (a password goes after -P as a separate argument; see qbunzip --help)";
    return "unknown option " + a + " (see qbunzip --help)";
}

template <typename T> struct Name {
    const char* text;
    T value;
};

template <typename T, size_t N> const T* Find(const std::string& word, const Name<T> (&names)[N]) {
    for (const auto& n : names)
        if (word == n.text)
            return &n.value;
    return nullptr;
}

template <typename T, size_t N>
T Lookup(const char* option, const std::string& word, const Name<T> (&names)[N]) {
    if (const T* v = Find(word, names))
        return *v;
    std::string all;
    for (const auto& n : names)
        all += std::string(all.empty() ? "" : ", ") + n.text;
    throw Exception(std::string("unknown value '") + word + "' for " + option + " (one of " + all +
                    ")");
}

const Name<TUZOverwriteMode> kOverwrite[] = {{"prompt", Prompt},
                                             {"always", Always},
                                             {"never", Never},
                                             {"ifnewer", ifNewer},
                                             {"ifolder", ifOlder}};
const Name<TBlockMode> kBlock[] = {{"standard", bmStandard}, {"classic", bmClassic}};
const Name<TZipSortMode> kSort[] = {{"byname", ByName},
                                    {"byfilename", ByFileName},
                                    {"bydirectoryname", ByDirectoryName},
                                    {"bydate", ByDate},
                                    {"bycompressedsize", ByCompressedSize},
                                    {"byuncompressedsize", ByUnCompressedSize},
                                    {"byrate", ByRate},
                                    {"bynone", ByNone}};
const Name<TIncompleteZipMode> kIncomplete[] = {
    {"multi", izAssumeMulti}, {"bad", izAssumeBad}, {"notazip", izAssumeNotAZip}};
const Name<TOEMConvert> kOem[] = {
    {"always", oemAlways}, {"never", oemNever}, {"flexible", oemFlexible}};

class Parser {
public:
    Parser(int argc, char** argv) : FArgc(argc), FArgv(argv) {}

    Options Run() {
        for (FIndex = 1; FIndex < FArgc; ++FIndex) {
            std::string a = FArgv[FIndex];
            if (FEndOfOptions || a.empty() || a[0] != '-' || a == "-")
                Positional(a);
            else if (a == "--")
                FEndOfOptions = true;
            else if (a.compare(0, 2, "--") == 0)
                Long(a);
            else
                Cluster(a);
        }
        if (!o.ShowVersion && !o.ShowHelp && o.Archive.empty())
            throw Exception("no archive named (see qbunzip --help)");
        return o;
    }

private:
    std::string Value(const std::string& option) {
        if (FIndex + 1 >= FArgc)
            throw Exception("option " + option + " needs a value");
        return FArgv[++FIndex];
    }

    void Positional(const std::string& a) {
        if (FExcluding)
            o.Excludes.push_back(ReaderPattern(a));
        else if (o.Archive.empty())
            o.Archive = a;
        else
            o.Patterns.push_back(ReaderPattern(a));
    }

    void Long(const std::string& a) {
        if (a == "--version")
            o.ShowVersion = true;
        else if (a == "--help")
            o.ShowHelp = true;
        else if (a == "--tsv")
            o.Tsv = true;
        else if (a == "--trace")
            o.Trace = true;
        else if (a == "--no-attributes")
            o.NoAttributes = true;
        else if (a == "--answer") {
            std::string v = Value(a);
            o.Answer = std::atoi(v.c_str());
            if (o.Answer != 1 && o.Answer != 2 && o.Answer != 6 && o.Answer != 7)
                throw Exception("--answer takes 1 (OK), 2 (Cancel), 6 (Yes) or 7 (No)");
        } else
            throw Exception(UnknownOption(a));
    }

    // Single letters, one or several after one '-' (-qo, -jd DIR); a letter
    // that takes a value must come last and takes the next argument.
    void Cluster(const std::string& a) {
        for (size_t k = 1; k < a.size(); ++k) {
            const bool last = k + 1 == a.size();
            if (Flag(a[k]))
                continue;
            if (a[k] == 'o') {
                Overwrite(last);
                continue;
            }
            if (!last || !Valued(a[k], std::string("-") + a[k]))
                throw Exception(UnknownOption(a));
        }
    }

    bool Flag(char c) {
        switch (c) {
        case 'h':
            o.ShowHelp = true;
            return true;
        case 'l':
            o.List = true;
            return true;
        case 'v':
            o.List = o.Verbose = true;
            return true;
        case 't':
            o.Test = true;
            return true;
        case 'p':
            o.Pipe = true;
            return true;
        case 'q':
            o.Quiet = true;
            return true;
        case 'j':
            o.Junk = true;
            return true;
        case 'k':
            o.KeepOpen = true;
            return true;
        case 'n':
            o.Overwrite = Never;
            return true;
        case 'x':
            FExcluding = true;
            return true;
        default:
            return false;
        }
    }

    // -o MODE, or -o alone for "always" when the next argument names no mode.
    void Overwrite(bool last) {
        o.Overwrite = Always;
        if (last && FIndex + 1 < FArgc)
            if (const TUZOverwriteMode* m = Find(FArgv[FIndex + 1], kOverwrite)) {
                o.Overwrite = *m;
                ++FIndex;
            }
    }

    bool Valued(char c, const std::string& option) {
        switch (c) {
        case 'd':
            o.DestDir = Value(option);
            return true;
        case 'R':
            o.RootDir = Value(option);
            o.HasRootDir = true;
            return true;
        case 'P':
            o.Password = Value(option);
            o.HasPassword = true;
            return true;
        case 'b':
            o.Block = Lookup("-b", Value(option), kBlock);
            return true;
        case 's':
            o.Sort = Lookup("-s", Value(option), kSort);
            return true;
        case 'i':
            o.Incomplete = Lookup("-i", Value(option), kIncomplete);
            return true;
        case 'e':
            o.Oem = Lookup("-e", Value(option), kOem);
            return true;
        default:
            return false;
        }
    }

    int FArgc;
    char** FArgv;
    int FIndex = 1;
    bool FEndOfOptions = false;
    bool FExcluding = false;
    Options o;
};

} // namespace

Options ParseOptions(int argc, char** argv) {
    Options o = Parser(argc, argv).Run();
    if (int(o.List) + int(o.Test) + int(o.Pipe) > 1)
        throw Exception("-l (or -v), -t and -p exclude each other (see qbunzip --help)");
    if (o.Pipe && (o.Trace || o.Tsv))
        throw Exception("-p writes the members' bytes to standard output: no --trace or --tsv");
    return o;
}
