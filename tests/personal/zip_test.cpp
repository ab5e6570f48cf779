// The ZIP container: what the writer writes the reader reads back, damaged entries are
// refused, and extraction keeps every entry below its folder. Python's zipfile checks the
// format both ways (wifi_formats_check.py).
#include <gtest/gtest.h>

#include <string>

#include "../core/scratch.h"
#include "error_text.h"
#include "core/error.h"
#include "core/files.h"
#include "personal/zip.h"

namespace orvane::personal {
namespace {

using test::MessageOf;

// Builds the four entries shared by the tests below, each a different kind: a long repetitive text
// under an accented name, a folder marked by its trailing slash, three binary bytes and an empty
// file.
std::string TwoEntries() {
    ZipWriter writer;
    writer.Add(L"Wi-Fi-Café d'Été.xml", "<WLANProfile>" + std::string(3000, 'a') + "</WLANProfile>");
    writer.Add(L"dossier/", "");
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    writer.Add(L"dossier/notes.txt", std::string("\0\x01\xff", 3));
    writer.Add(L"vide.xml", "");
    return writer.Finish();
}

TEST(Zip, TheReaderReadsWhatTheWriterWrote) {
    const std::string zip = TwoEntries();
    const ZipReader reader(zip);
    ASSERT_EQ(reader.entries().size(), 4u);
    EXPECT_EQ(reader.entries()[0].name, L"Wi-Fi-Café d'Été.xml");
    EXPECT_EQ(reader.Read(reader.entries()[0]), "<WLANProfile>" + std::string(3000, 'a') + "</WLANProfile>");
    // The content is 13 + 3000 + 14 = 3027 bytes, so a size under 100 is possible only if the
    // entry was really compressed.
    EXPECT_LT(reader.entries()[0].compressedSize, 100u); // deflated
    EXPECT_TRUE(reader.entries()[1].IsFolder());
    EXPECT_EQ(reader.Read(reader.entries()[2]), std::string("\0\x01\xff", 3));
    EXPECT_EQ(reader.Read(reader.entries()[3]), "");
}

TEST(Zip, DamageIsRefused) {
    const std::string zip = TwoEntries();
    // A byte of the first entry's deflated data (after the 30-byte header and the name).
    std::string changed = zip;
    // Offset 59 falls within the compressed data, so the headers and the directory stay whole: the
    // reader opens the archive, and the damage shows only when this entry is read.
    changed[30 + 24 + 5] ^= 0x55;
    const ZipReader reader(changed);
    EXPECT_EQ(MessageOf([&] { reader.Read(reader.entries()[0]); }),
              L"Entrée ZIP endommagée : Wi-Fi-Café d'Été.xml");
    // The record that closes a ZIP file is cut short by three bytes. Without it the entries cannot
    // be located, so the constructor already refuses.
    EXPECT_EQ(MessageOf([&] { ZipReader(zip.substr(0, zip.size() - 3)); }),
              L"Archive ZIP illisible : fin d'archive introuvable");
    EXPECT_EQ(MessageOf([&] { ZipReader("ceci n'est pas un zip, mais un texte assez long"); }),
              L"Archive ZIP illisible : fin d'archive introuvable");
}

TEST(Zip, EntryNamesThatLeaveTheFolderAreRefused) {
    struct Case {
        const wchar_t* name;
        const wchar_t* relative; // empty: refused
    };
    // Accepted names come back with backslashes and without a leading "./". Windows drops trailing
    // spaces and dots from a path component, so ".. " and "... " are refused like "..". A colon is
    // refused anywhere: it marks a drive, as in `C:evil.xml`, or a stream of a file.
    const Case cases[] = {
        {L"a.xml", L"a.xml"},       {L"Sous/Dossier/b.xml", L"Sous\\Dossier\\b.xml"},
        {L"./c.xml", L"c.xml"},     {L"x\\y.xml", L"x\\y.xml"},
        {L"..\\evil.xml", L""},     {L"../evil.xml", L""},
        {L"a/../../evil.xml", L""}, {L"a/.. /evil.xml", L""},
        {L"a/... /evil.xml", L""},  {L"/racine.xml", L""},
        {L"\\racine.xml", L""},     {L"C:\\Windows\\evil.xml", L""},
        {L"C:evil.xml", L""},       {L"\\\\serveur\\partage\\evil.xml", L""},
        {L"a.xml:flux", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZipEntryRelativePath(c.name), c.relative) << c.name;
}

TEST(Zip, ExtractionWritesNothingWhenOneNameLeavesTheFolder) {
    test::ScratchFolder scratch(L"zip_extract");
    const std::wstring xml = scratch / L"XML";
    core::CreateDirectories(xml);
    ZipWriter good;
    good.Add(L"un.xml", "1");
    good.Add(L"sous/deux.xml", "2");
    // The subfolder `sous` has no entry of its own, so the extraction must create it for the file
    // inside.
    ExtractZip(good.Finish(), xml);
    EXPECT_EQ(core::ReadWholeFile(xml + L"\\sous\\deux.xml"), "2");

    ZipWriter bad;
    bad.Add(L"trois.xml", "3");
    bad.Add(L"..\\evil.xml", "x");
    // The valid entry comes first and still must not appear: every name has to be checked before
    // the first file is written.
    EXPECT_EQ(MessageOf([&] { ExtractZip(bad.Finish(), xml); }),
              L"Entrée ZIP hors du dossier d'extraction refusée : ..\\evil.xml");
    EXPECT_FALSE(core::PathExists(xml + L"\\trois.xml"));
    // Followed literally from the `XML` folder, the refused name would land here, in its parent.
    EXPECT_FALSE(core::PathExists(scratch / L"evil.xml"));
}

} // namespace
} // namespace orvane::personal
