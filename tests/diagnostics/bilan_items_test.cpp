// The items of a PC folder judged from real folders: the five states through the presence
// tests and the receipts, for a personal folder, a browser and the Wi-Fi archive.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "../core/scratch.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/text.h"
#include "core/unique_handle.h"
#include "diagnostics/bilan_items.h"

namespace {

using namespace orvane;
using namespace orvane::diagnostics;

// The path must contain a backslash: what precedes the last one is created as the folder. The
// default single byte is enough where just the file's presence matters.
void Put(const std::wstring& path, const std::string& bytes = "x") {
    core::CreateDirectories(path.substr(0, path.find_last_of(L'\\')));
    core::WriteWholeFile(path, bytes);
}

// The reference points into the caller's vector. With a temporary vector, copy the item or read
// its field within the same expression, as the tests below do.
const BilanItem& ItemOf(const std::vector<BilanItem>& items, std::wstring_view key) {
    for (const BilanItem& item : items)
        if (item.key == key) return item;
    throw std::runtime_error("no item");
}

// Both values are pasted in as raw JSON, so a caller can pass true or a quoted "true" to get a
// field of the wrong type. The text starts with a UTF-8 byte order mark, which the reader must
// accept.
std::string Receipt(const char* success, const char* verified) {
    return std::string("\xEF\xBB\xBF{\"Category\":\"x\",\"Success\":") + success +
           ",\"Verified\":" + verified + ",\"Date\":\"2026-01-01T00:00:00.0000000+01:00\"}\r\n";
}

struct StateCase {
    const char* name;
    bool withFiles;
    // Without a value no receipt file is written, which is a different case from a receipt that
    // can't be understood.
    std::optional<std::string> receipt;
    const wchar_t* state;
    bool verified;
};

// One item of each kind of presence test, with where its files and its receipt go.
struct ItemCase {
    const wchar_t* key;
    const wchar_t* file;    // below the PC folder: what makes it present
    const wchar_t* receipt; // the receipt's name in .Orvane-Controles
};

// The folder on disk and the receipt don't always carry the key's name: Documents lives in "Mes
// documents", and Chrome's receipt is "Navigateur-Chrome.json".
constexpr ItemCase kItems[] = {
    {L"Documents", L"Mes documents\\lettre.txt", L"Documents.json"},
    {L"Chrome", L"Navigateurs\\Chrome\\Default\\Bookmarks", L"Navigateur-Chrome.json"},
    {L"WiFi", L"WiFi\\Orvane_WiFi_20260101_101010.orvwifi", L"WiFi.json"},
};

// Presence is decided before the receipt is considered, so a receipt with both values true can't
// lift a missing item. A receipt that isn't JSON, lacks its fields or holds Success as text counts
// as no receipt: present but unverified, not incomplete.
TEST(BilanItems, FiveStatesForAFolderABrowserAndWifi) {
    const StateCase cases[] = {
        {"missing, receipt ignored", false, Receipt("true", "true"), kStateMissing, false},
        {"present, no receipt", true, std::nullopt, kStateUnverified, false},
        {"saved", true, Receipt("true", "false"), kStateSaved, false},
        {"verified", true, Receipt("true", "true"), kStateVerified, true},
        {"incomplete", true, Receipt("false", "false"), kStateIncomplete, false},
        {"not JSON", true, std::string("{Success: true"), kStateUnverified, false},
        {"no fields", true, std::string("{\"Category\":\"x\"}"), kStateUnverified, false},
        {"Success as text", true, Receipt("\"true\"", "true"), kStateUnverified, false},
    };
    for (const ItemCase& item : kItems) {
        for (const StateCase& c : cases) {
            // A new folder for each pair keeps the files and the receipt of one case out of the
            // next.
            test::ScratchFolder pc(L"bilan-states");
            if (c.withFiles) Put(pc / item.file);
            if (c.receipt) Put(core::JoinPath(pc / core::kReceiptFolder, item.receipt), *c.receipt);
            const BilanItem got = ItemOf(GetOrvaneBilanItems(pc.path()), item.key);
            EXPECT_EQ(got.state, c.state) << c.name << " / " << core::WideToUtf8(item.key);
            EXPECT_EQ(got.verified, c.verified) << c.name;
            EXPECT_EQ(got.present, c.withFiles) << c.name;
        }
    }
}

TEST(BilanItems, ElevenItemsInTableOrderAllMissingInAnEmptyFolder) {
    test::ScratchFolder pc(L"bilan-empty");
    const std::vector<BilanItem> items = GetOrvaneBilanItems(pc.path());
    ASSERT_EQ(items.size(), 11u);
    // The order is part of the result: the label checks below rely on positions 5 and 9. Keys are
    // plain ASCII, while labels carry the accents shown to the user.
    const wchar_t* keys[] = {L"Drivers",         L"Bureau", L"Documents", L"Images", L"Musique",
                             L"Telechargements", L"Chrome", L"Edge",      L"Brave",  L"WiFi",
                             L"Imprimantes"};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].key, keys[i]);
        EXPECT_EQ(items[i].state, kStateMissing);
    }
    EXPECT_EQ(items[5].label, L"Téléchargements");
    EXPECT_EQ(items[9].label, L"Réseaux Wi-Fi");
}

TEST(BilanItems, PresenceTestsLookForTheRightFiles) {
    struct Case {
        const char* name;
        const wchar_t* file;
        const wchar_t* key;
        bool present;
    } cases[] = {
        {"empty Drivers folder", nullptr, L"Drivers", false},
        {"inf deep below", L"Drivers\\net\\a\\b\\oem1.INF", L"Drivers", true},
        {"Drivers with other files only", L"Drivers\\net\\readme.txt", L"Drivers", false},
        {"a sub-folder counts for a personal folder", L"Bureau\\Projets\\x", L"Bureau", true},
        {"Bookmarks of another browser", L"Navigateurs\\Edge\\Default\\Bookmarks", L"Brave", false},
        {"Bookmarks.bak is not Bookmarks", L"Navigateurs\\Brave\\Default\\Bookmarks.bak", L"Brave", false},
        {"printer export", L"Imprimantes\\PC.printerExport", L"Imprimantes", true},
        {"a file named like the folder", L"Musique", L"Musique", false},
    };
    for (const Case& c : cases) {
        test::ScratchFolder pc(L"bilan-presence");
        // The folder is made for the Drivers cases even when no file is put in it, which shows
        // that the folder alone doesn't count. An .inf file does, at any of the depths tried and
        // in upper case too.
        if (std::wstring_view(c.key) == L"Drivers") core::CreateDirectories(pc / L"Drivers");
        if (c.file) Put(pc / c.file);
        EXPECT_EQ(ItemOf(GetOrvaneBilanItems(pc.path()), c.key).present, c.present) << c.name;
    }
}

// The same attribute has opposite effects. A personal folder counts as present with just a hidden
// file directly inside, whereas the search for .inf files passes over hidden ones, so Drivers
// stays missing.
TEST(BilanItems, HiddenEntriesCountDirectlyInsideButAreNotSearchedBelow) {
    test::ScratchFolder pc(L"bilan-hidden");
    const std::wstring hidden = pc / L"Mes images\\desktop.ini";
    Put(hidden);
    ASSERT_TRUE(::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    const std::wstring inf = pc / L"Drivers\\oem2.inf";
    Put(inf);
    ASSERT_TRUE(::SetFileAttributesW(inf.c_str(), FILE_ATTRIBUTE_HIDDEN));
    const std::vector<BilanItem> items = GetOrvaneBilanItems(pc.path());
    // No receipt was written, so present shows here as unverified.
    EXPECT_EQ(ItemOf(items, L"Images").state, kStateUnverified);
    EXPECT_EQ(ItemOf(items, L"Drivers").state, kStateMissing);
}

TEST(BilanItems, AReceiptThatCannotBeOpenedLeavesPresentNotVerified) {
    test::ScratchFolder pc(L"bilan-locked");
    Put(pc / L"Ma musique\\a.mp3");
    const std::wstring receipt = core::JoinPath(pc / core::kReceiptFolder, L"Musique.json");
    // Readable, this receipt would give the verified state; the lock is the one thing that lowers
    // it.
    Put(receipt, Receipt("true", "true"));
    // Share mode 0 makes other attempts to open the file fail while this handle is open, so held
    // must live until the items have been read.
    const core::UniqueHandle held(
        ::CreateFileW(receipt.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    EXPECT_EQ(ItemOf(GetOrvaneBilanItems(pc.path()), L"Musique").state, kStateUnverified);
}

} // namespace
