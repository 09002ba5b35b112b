/*
 * Builds a fixed set of small ZIP archives in memory, each with a feature or irregularity of its
 * own. A table pairs each archive's name with a function that fills a ZipBuilder. SeedArchives
 * walks the table in order, hands each function a fresh builder so that no settings carry over,
 * and returns the built bytes under the name. The members' texts are literals or come from a
 * generator with a fixed start, so they are the same on each run. "split-claim" is patched after
 * Build, because the patch needs the offset of the finished end record.
 */
#include "SeedArchives.h"

#include "ZipBuilder.h"

#include <functional>

namespace {

struct Seed {
    const char* name;
    std::function<void(ZipBuilder&)> fill;
};

// Letters 'a' to 'h' from a linear congruential generator with a fixed start. Eight letters carry
// three bits each, so the text shrinks when deflated. The first letter is 'a', as 12345 >> 16 is
// 0, and a shorter text is the beginning of any longer one.
std::string Text(size_t size) {
    std::string s;
    for (uint32_t x = 12345; s.size() < size; x = x * 1103515245u + 12345u)
        s += char('a' + (x >> 16) % 8);
    return s;
}

ZipMember Member(const std::string& name, const std::string& data, uint16_t method) {
    ZipMember m;
    m.name = name;
    m.data = data;
    m.method = method;
    return m;
}

const std::vector<Seed> kArchives = {
    {"stored", [](ZipBuilder& b) { b.AddStored("a.txt", "hello"); }},
    {"deflated-folders",
     [](ZipBuilder& b) {
         b.AddDeflated("content/pages/page1.txt", Text(3000));
         b.AddDeflated("content/text/notes.xml", Text(200));
     }},
    {"folder-entries",
     [](ZipBuilder& b) {
         b.AddFolder("empty/");
         b.AddFolder("empty/dir/");
         b.AddStored("empty/dir/f.txt", "f");
     }},
    {"encrypted",
     [](ZipBuilder& b) {
         ZipMember stored = Member("s.txt", "secret", 0), deflated = Member("d.txt", Text(500), 8);
         stored.password = deflated.password = "fuzz";
         b.Add(stored);
         b.Add(deflated);
     }},
    {"encrypted-descriptor",
     [](ZipBuilder& b) {
         ZipMember m = Member("d.txt", Text(100), 8);
         m.password = "fuzz";
         m.dataDescriptor = true;
         b.Add(m);
     }},
    {"descriptor",
     [](ZipBuilder& b) {
         ZipMember m = Member("d.txt", Text(700), 8);
         m.dataDescriptor = true;
         b.Add(m);
         ZipMember n = Member("e.txt", "plain", 0);
         n.dataDescriptor = true;
         // The signature before a data descriptor is optional in the format, so the archive holds
         // one member with it and one without.
         n.descriptorSignature = false;
         b.Add(n);
     }},
    {"zip64",
     [](ZipBuilder& b) {
         ZipMember m = Member("big.txt", Text(300), 8);
         m.zip64 = true;
         b.Add(m);
     }},
    {"zip64-end",
     [](ZipBuilder& b) {
         b.AddStored("a.txt", "a");
         b.SetZip64End(true);
     }},
    {"comments",
     [](ZipBuilder& b) {
         ZipMember m = Member("c.txt", "commented", 8);
         m.comment = "entry comment";
         b.Add(m);
         b.SetComment("archive comment");
     }},
    {"self-extractor",
     [](ZipBuilder& b) {
         b.SetLeadingData(std::string(200, 'M'));
         b.AddDeflated("x.txt", Text(100));
     }},
    {"unadjusted-leading-data",
     [](ZipBuilder& b) {
         b.SetLeadingData(std::string(64, 'S'), false);
         b.AddStored("x.txt", "x");
     }},
    {"traversal",
     [](ZipBuilder& b) {
         for (const char* name : {"../up.txt", "a/../../up2.txt", "/abs/x.txt", "C:\\drive\\x.txt",
                                  "\\\\server\\share\\x.txt", "a\\b/c.txt", "a/..", "..."})
             b.AddStored(name, "t");
     }},
    {"duplicates-out-of-order",
     [](ZipBuilder& b) {
         b.AddStored("one.txt", "1");
         b.AddStored("two.txt", "2");
         b.AddStored("one.txt", "again");
         // Indexes count the members in the order they were added. The directory names "again"
         // first, then "1", then "2" twice: four entries for three members.
         b.SetCentralOrder({2, 0, 1, 1});
     }},
    {"empty", [](ZipBuilder&) {}},
    {"unknown-method",
     [](ZipBuilder& b) {
         ZipMember m = Member("m9.bin", "\x01\x02\x03", 9);
         m.uncompressedSize = 5;
         b.Add(m);
     }},
    {"wrong-crc-and-size",
     [](ZipBuilder& b) {
         ZipMember crc = Member("crc.txt", "data", 0);
         crc.crc = 0x12345678;
         b.Add(crc);
         ZipMember size = Member("size.txt", Text(50), 8);
         // The largest size a 32-bit field can state as such: 0xFFFFFFFF would point to a zip64
         // field instead. The real text has 50 bytes.
         size.uncompressedSize = 0xFFFFFFFE;
         b.Add(size);
     }},
    {"utf8-and-unix",
     [](ZipBuilder& b) {
         ZipMember m = Member("\xC3\xA9t\xC3\xA9/\xE2\x82\xAC.txt", "euro", 8);
         m.flags = 0x0800;
         m.versionMadeBy = 0x031E;
         // The Unix mode sits in the upper 16 bits: 0x81A4 is octal 100644, a regular file.
         m.externalAttributes = 0x81A40000u; // -rw-r--r--
         b.Add(m);
         ZipMember ro = Member("ro.txt", "read only", 0);
         ro.externalAttributes = 0x21;
         b.Add(ro);
     }},
    {"split-claim",
     [](ZipBuilder& b) {
         ZipMember m = Member("part.txt", "on disk 1", 0);
         m.diskNumberStart = 1;
         b.Add(m);
     }},
};

// The end record of "split-claim" says it is the second part of a set.
void MarkAsLastPart(std::string& bytes, size_t endOffset) {
    // Disk numbers count from 0, so 1 is the second part. Both 16-bit fields follow the record's
    // four-byte signature.
    PutLe16(bytes, endOffset + 4, 1); // number of this disk
    PutLe16(bytes, endOffset + 6, 1); // disk holding the directory
}

} // namespace

std::vector<std::pair<std::string, std::string>> SeedArchives() {
    std::vector<std::pair<std::string, std::string>> archives;
    for (const Seed& seed : kArchives) {
        ZipBuilder b;
        seed.fill(b);
        std::string bytes = b.Build();
        // The name is a plain char pointer, so it is made a string to compare the letters and not
        // the addresses.
        if (std::string(seed.name) == "split-claim")
            MarkAsLastPart(bytes, b.EndOffset());
        archives.emplace_back(seed.name, std::move(bytes));
    }
    return archives;
}
