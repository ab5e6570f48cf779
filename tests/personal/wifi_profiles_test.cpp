// The profiles of a decrypted archive as the editor lists them, and the editor's rewrite of an
// archive: the normal replacement, the two-copy path of media without NTFS, the failed check.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../core/scratch.h"
#include "error_text.h"
#include "core/error.h"
#include "core/files.h"
#include "personal/wifi_archive.h"
#include "personal/wifi_profiles.h"
#include "personal/zip.h"

namespace orvane::personal {
namespace {

using test::MessageOf;

// The arguments go into the XML as they are, so callers must escape them. An empty key leaves out
// the whole sharedKey element, as for an open network.
std::string Profile(const std::string& name, const std::string& auth, const std::string& key) {
    const std::string shared = key.empty() ? ""
                                           : "<sharedKey><keyType>passPhrase</keyType><keyMaterial>" + key +
                                                 "</keyMaterial></sharedKey>";
    // The SSID carries a name of its own, "autre", as a decoy: a reader that took any name element
    // instead of the profile's own could return it.
    return "<?xml version=\"1.0\"?><WLANProfile "
           "xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\"><name>" +
           name +
           "</name><SSIDConfig><SSID><name>autre</name></SSID></SSIDConfig><MSM><security><authEncryption>"
           "<authentication>" +
           auth + "</authentication></authEncryption>" + shared + "</security></MSM></WLANProfile>";
}

// Five entries, of which three are profiles. The text file and the XML with another root must be
// passed over; the last profile has a lower-case root, no namespace, an upper-case extension and a
// subfolder, and must still be found.
std::string ThreeProfiles() {
    ZipWriter zip;
    zip.Add(L"Wi-Fi-Maison.xml", Profile("Maison", "WPA2PSK", "cl&#233; &amp; secret"));
    zip.Add(L"lisez-moi.txt", "pas un profil");
    zip.Add(L"Wi-Fi-Café de l'Été.xml", Profile("Café de l&apos;Été", "WPA3SAE", "été"));
    zip.Add(L"autre.xml", "<?xml version=\"1.0\"?><Configuration><name>x</name></Configuration>");
    zip.Add(L"Sous/Wi-Fi-Sans nom.XML",
            "<wlanprofile><SSIDConfig/><MSM><security><authEncryption/></security></MSM></wlanprofile>");
    return zip.Finish();
}

TEST(WifiProfiles, RecordsInEntryOrder) {
    const auto records = ReadOrvaneWifiZipEntries(ThreeProfiles());
    // Stops the test here on another count, since the lines below index the records.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].file, L"Wi-Fi-Maison.xml");
    EXPECT_EQ(records[0].name, L"Maison");
    EXPECT_EQ(records[0].security, L"WPA2PSK");
    // The source text is "cl&#233; &amp; secret": both the numeric and the named reference must be
    // decoded.
    EXPECT_EQ(records[0].key, L"clé & secret");
    EXPECT_EQ(records[1].name, L"Café de l'Été");
    EXPECT_EQ(records[1].security, L"WPA3SAE");
    EXPECT_EQ(records[1].key, L"été");
    EXPECT_EQ(records[2].file, L"Sous/Wi-Fi-Sans nom.XML");
    // Without a name element the name comes from the entry, with the folder and the extension
    // removed. A missing authentication gives the text "Non indique", and a missing key an empty
    // string.
    EXPECT_EQ(records[2].name, L"Wi-Fi-Sans nom");
    EXPECT_EQ(records[2].security, L"Non indique");
    EXPECT_EQ(records[2].key, L"");
}

// One bad entry fails the whole reading, although the valid bon.xml comes before it. A DTD or an
// entity that points outside the document is refused in the same way as malformed XML.
TEST(WifiProfiles, UnreadableEntriesFailTheReading) {
    const std::pair<const char*, std::string> cases[] = {
        {"not well-formed", "<WLANProfile><name>x</WLANProfile>"},
        {"external DTD", "<?xml version=\"1.0\"?><!DOCTYPE WLANProfile SYSTEM \"http://127.0.0.1:9/x.dtd\">"
                         "<WLANProfile><name>x</name></WLANProfile>"},
        {"external entity", "<!DOCTYPE WLANProfile [<!ENTITY e SYSTEM \"file:///C:/windows/win.ini\">]>"
                            "<WLANProfile><name>&e;</name></WLANProfile>"},
    };
    for (const auto& [what, xml] : cases) {
        ZipWriter zip;
        zip.Add(L"bon.xml", Profile("Bon", "open", ""));
        zip.Add(L"mauvais.xml", xml);
        const std::wstring message = MessageOf([&] { ReadOrvaneWifiZipEntries(zip.Finish()); });
        // Only the start is compared: it names the faulty entry, and the code after "0x" is left
        // open.
        EXPECT_TRUE(message.starts_with(L"XML illisible dans mauvais.xml (0x")) << what;
    }
}

TEST(WifiProfiles, RemovingKeepsEveryOtherEntry) {
    // The names to remove are compared exactly as the archive stores them. Only the first of these
    // two matches, so four of the five entries remain.
    const std::string zip =
        RemoveOrvaneWifiZipEntries(ThreeProfiles(), {L"Wi-Fi-Maison.xml", L"wi-fi-café de l'été.xml"});
    const ZipReader reader(zip);
    std::vector<std::wstring> names;
    for (const auto& entry : reader.entries())
        names.push_back(entry.name);
    // Exact comparison: the name in another case stays.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"lisez-moi.txt", L"Wi-Fi-Café de l'Été.xml", L"autre.xml",
                                                L"Sous/Wi-Fi-Sans nom.XML"}));
    // Index 0 is now the text file, since the entry before it was removed. Its content must
    // survive the rewrite, not just its name.
    EXPECT_EQ(reader.Read(reader.entries()[0]), "pas un profil");
}

class WifiArchiveSave : public ::testing::Test {
protected:
    test::ScratchFolder scratch{L"wifi_save"};
    // Must stay below scratch: members are initialised in the order of their declaration, and this
    // path is built from the folder.
    const std::wstring archive = scratch / L"Tous-les-reseaux.orvwifi";
    const std::wstring password = L"mot de passe été";
    std::string zip = ThreeProfiles();
    // The archive's bytes before the save. A successful save must move them to the .bak, and a
    // failed one must leave them in place.
    std::string original;

    void SetUp() override {
        // An older .bak with recognisable content shows afterwards whether the save replaced it or
        // left it alone.
        core::WriteWholeFile(archive + L".bak", "ancienne sauvegarde");
        original = ProtectOrvaneWifiMemory(zip, password);
        core::WriteWholeFile(archive, original);
    }

    // Sorted, because the order of a directory listing is not guaranteed and the callers compare
    // whole lists. Names that start with a dot are left out, which drops the "." and ".." entries.
    std::vector<std::wstring> Names() {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data;
        HANDLE find = ::FindFirstFileW((scratch / L"*").c_str(), &data);
        do {
            if (data.cFileName[0] != L'.') names.push_back(data.cFileName);
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
        std::sort(names.begin(), names.end());
        return names;
    }

    // The end state shared by both ways of saving: two profiles left, the former archive byte for
    // byte in the .bak, and no other listed file.
    void ExpectSaved() {
        const auto records = ReadOrvaneWifiZipEntries(UnprotectOrvaneWifiMemory(archive, password).view());
        // A failed ASSERT returns from this helper only, so the checks below are skipped and the
        // calling test goes on.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].name, L"Café de l'Été");
        EXPECT_EQ(core::ReadWholeFile(archive + L".bak"), original);
        const std::string saved = core::ReadWholeFile(archive);
        EXPECT_NE(saved.substr(8, 32), original.substr(8, 32)); // new salt and IV
        EXPECT_EQ(Names(),
                  (std::vector<std::wstring>{L"Tous-les-reseaux.orvwifi", L"Tous-les-reseaux.orvwifi.bak"}));
    }
};

TEST_F(WifiArchiveSave, ReplacesTheArchiveAndKeepsOneBak) {
    // The last argument is the number of profiles that must remain: three less the one removed.
    SaveWifiArchiveRemovals(archive, zip, password, {L"Wi-Fi-Maison.xml"}, 2);
    ExpectSaved();
}

// A replacement that fails as on a stick without NTFS: two copies end with the same files.
TEST_F(WifiArchiveSave, FallsBackToTwoCopiesWhereReplacingFails) {
    int calls = 0;
    // The last parameter stands in for the step that replaces the archive. Throwing a system error
    // from it forces the other path on any file system.
    SaveWifiArchiveRemovals(archive, zip, password, {L"Wi-Fi-Maison.xml"}, 2,
                            [&](const std::wstring&, const std::wstring&, const std::wstring&) {
                                ++calls;
                                throw core::SystemError(ERROR_INVALID_FUNCTION);
                            });
    // The replacement is tried once and not repeated before the fallback.
    EXPECT_EQ(calls, 1);
    ExpectSaved();
}

TEST_F(WifiArchiveSave, AFailedCheckLeavesTheArchiveUntouched) {
    // Three profiles are announced but two remain after the removal, so the check of the rewritten
    // content fails. That must happen before either the archive or the .bak is touched, as the
    // next lines confirm.
    EXPECT_EQ(MessageOf([&] { SaveWifiArchiveRemovals(archive, zip, password, {L"Wi-Fi-Maison.xml"}, 3); }),
              L"Controle de verification de la sauvegarde modifiee impossible.");
    EXPECT_EQ(core::ReadWholeFile(archive), original);
    EXPECT_EQ(core::ReadWholeFile(archive + L".bak"), "ancienne sauvegarde");
    EXPECT_EQ(Names(),
              (std::vector<std::wstring>{L"Tous-les-reseaux.orvwifi", L"Tous-les-reseaux.orvwifi.bak"}));
}

} // namespace
} // namespace orvane::personal
