// The shortcut cards of the card table through a fake shell: what each card starts, the status
// text it writes, its failure box, card 22's fallback and card 29's log folder; the web
// addresses' settings. Which cards are shortcuts is checked with the table (card_table_test.cpp).
// The cards in the real window, through the real shell with handlers registered in the test
// prefix, are in tests/e2e/test_shortcuts.py.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/files.h"
#include "core/text.h"
#include "maintenance/outside_addresses.h"
#include "maintenance/shortcuts.h"
#include "card_table.h"
#include "ui/cards.h"
#include "scratch.h"

namespace {

using namespace orvane::maintenance;
using orvane::test::ScopedVariable;
using orvane::test::ScratchFolder;

std::string Utf8(std::wstring_view text) {
    return orvane::core::WideToUtf8(text);
}

// Records the starts; the starts whose file is listed in `failing` fail with "échec de {file}".
class FakeShell final : public Shell {
public:
    // The start is recorded before it can fail, so opened lists failed attempts too, which is how
    // the fallback test sees both addresses. Only the file decides about failure; the arguments
    // are not looked at.
    void Open(const ShellStart& start) override {
        opened.push_back(start);
        for (const std::wstring& file : failing)
            if (file == start.file) throw orvane::core::Error(L"échec de " + file);
    }
    std::vector<std::wstring> failing;
    std::vector<ShellStart> opened;
};

// The card table's row of a shortcut card: what it starts and the texts it shows.
const CardShortcut* ShortcutOf(int number) {
    // Null both for a number that is not in the table and for a card that is not a shortcut. The
    // result points into the card itself and is not a copy.
    const orvane::ui::Card* card = orvane::ui::FindCard(orvane::ui::Cards(), number);
    return card && card->shortcut.target != ShortcutTarget::None ? &card->shortcut : nullptr;
}

// Fixed places, so the expected starts below are the same on every machine. They are, in order,
// the Windows folder, the log folder and the vendor's address.
const ShortcutPlaces kPlaces{L"C:\\Windows", L"C:\\Users\\Zoé\\AppData\\Local\\Orvane\\Logs",
                             L"https://vendor.example/"};

// One row of expectations. The failure field is only the start of the box's text, and the error's
// own text follows it; where it is empty, as for cards 21 and 25, the box shows the error alone.
struct CardCase {
    int number;
    ShellStart start;
    const wchar_t* status; // null: unchanged
    const wchar_t* failure;
    const wchar_t* title;
};

// Cards 22 and 29 are left out because they do more than one start; they have tests of their own
// below. An empty second text in a start means no arguments.
const CardCase kCases[] = {
    {7,
     {L"C:\\Windows\\System32\\devmgmt.msc", L""},
     L"PÉRIPHÉRIQUES   •   Gestionnaire ouvert.",
     L"Impossible d ouvrir le Gestionnaire : ",
     L"Périphériques"},
    {8,
     {L"ms-settings:windowsupdate", L""},
     L"WINDOWS UPDATE   •   Paramètres Windows ouverts.",
     L"Impossible d ouvrir Windows Update : ",
     L"Windows Update"},
    {13, {L"C:\\Windows\\System32\\diskmgmt.msc", L""}, nullptr, L"Gestion des disques : ", L"Erreur"},
    {17, {L"ms-settings:activation", L""}, nullptr, L"Activation Windows : ", L"Erreur"},
    {18, {L"C:\\Windows\\System32\\ncpa.cpl", L""}, nullptr, L"Connexions réseau : ", L"Erreur"},
    {19,
     {L"C:\\Windows\\explorer.exe", L"shell:::{F02C1A0D-BE21-4350-88B0-7367FC96EF3C}"},
     nullptr,
     L"Explorateur réseau : ",
     L"Réseau"},
    {21, {L"ms-settings:printers", L""}, nullptr, L"", L"Imprimantes"},
    {23, {L"https://vendor.example/", L""}, nullptr, L"Impossible d ouvrir le site : ", L"Navigateur"},
    {25, {L"ms-settings:startupapps", L""}, nullptr, L"", L"Démarrage"},
};

TEST(ShortcutCards, EachCardStartsItsTargetAndWritesItsStatusOrShowsItsBox) {
    for (const CardCase& expected : kCases) {
        SCOPED_TRACE(expected.number);
        const CardShortcut* card = ShortcutOf(expected.number);
        // The pointer is used right after this, so a missing card has to end the test here.
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->title, expected.title);

        FakeShell shell;
        const ShortcutOutcome started = RunShortcut(*card, kPlaces, shell);
        EXPECT_EQ(shell.opened, std::vector<ShellStart>{expected.start});
        EXPECT_FALSE(started.failure);
        // An absent status and a null expectation both turn into the same placeholder, so they
        // compare equal, while an empty status would still count as a change.
        EXPECT_EQ(started.status.value_or(L"(inchangé)"), expected.status ? expected.status : L"(inchangé)");

        // The same card is run again with its target failing. For card 7 the box then reads
        // "Impossible d ouvrir le Gestionnaire : échec de C:\Windows\System32\devmgmt.msc".
        shell.failing = {expected.start.file};
        const ShortcutOutcome failed = RunShortcut(*card, kPlaces, shell);
        EXPECT_FALSE(failed.status) << "a failed start leaves the status line as it is";
        EXPECT_EQ(Utf8(failed.failure.value_or(L"")),
                  Utf8(std::wstring(expected.failure) + L"échec de " + expected.start.file));
    }
}

TEST(ShortcutCards, SecurityFallsBackToTheSettingsPageWithoutAMessage) {
    const CardShortcut& card = *ShortcutOf(22);
    FakeShell shell;
    // Only the first address fails. The second one opens, so the user sees neither a box nor a
    // change of status.
    shell.failing = {L"windowsdefender:"};
    const ShortcutOutcome fallback = RunShortcut(card, kPlaces, shell);
    EXPECT_EQ(shell.opened,
              (std::vector<ShellStart>{{L"windowsdefender:", L""}, {L"ms-settings:windowsdefender", L""}}));
    EXPECT_FALSE(fallback.failure);
    EXPECT_FALSE(fallback.status);

    shell.opened.clear();
    shell.failing.clear();
    EXPECT_FALSE(RunShortcut(card, kPlaces, shell).failure);
    EXPECT_EQ(shell.opened.size(), 1u) << "the first address opened: no fallback";

    // With both addresses failing, the box is shown after all, and its text names the settings
    // page, which was tried last.
    shell.failing = {L"windowsdefender:", L"ms-settings:windowsdefender"};
    EXPECT_EQ(Utf8(RunShortcut(card, kPlaces, shell).failure.value_or(L"")),
              Utf8(L"Sécurité Windows : échec de ms-settings:windowsdefender"))
        << "the second failure's text";
}

TEST(ShortcutCards, JournalMakesTheMissingLogFolderThenOpensItQuoted) {
    const ScratchFolder scratch(L"journal");
    ShortcutPlaces places = kPlaces;
    // None of the folders below the scratch folder exists yet, so several levels have to be made.
    // The space in the name is why the path must be quoted as Explorer's argument.
    places.logFolder = scratch / L"Local Zoé\\Orvane\\Logs";
    FakeShell shell;
    const ShortcutOutcome outcome = RunShortcut(*ShortcutOf(29), places, shell);
    EXPECT_FALSE(outcome.failure);
    EXPECT_TRUE(orvane::core::IsDirectory(places.logFolder));
    EXPECT_EQ(shell.opened,
              (std::vector<ShellStart>{{L"C:\\Windows\\explorer.exe", L"\"" + places.logFolder + L"\""}}));

    // An existing folder is opened as it is.
    shell.opened.clear();
    EXPECT_FALSE(RunShortcut(*ShortcutOf(29), places, shell).failure);
    EXPECT_EQ(shell.opened.size(), 1u);

    // A folder that cannot be made: the box, and nothing opened.
    const std::wstring blocker = scratch / L"fichier";
    // A plain file stands where a parent folder would be needed, so the log folder cannot be made
    // below it.
    orvane::core::WriteWholeFile(blocker, "x");
    places.logFolder = blocker + L"\\Logs";
    shell.opened.clear();
    const std::wstring failure = RunShortcut(*ShortcutOf(29), places, shell).failure.value_or(L"");
    // rfind with position 0 tests whether the text starts with the prefix. The prefix has 10
    // characters, so the next check makes sure that a reason follows it.
    EXPECT_EQ(failure.rfind(L"Journal : ", 0), 0u) << Utf8(failure);
    EXPECT_GT(failure.size(), 10u);
    EXPECT_TRUE(shell.opened.empty());

    // A file under the folder's own name.
    places.logFolder = blocker;
    // Here the path itself exists, but as a file, which must not pass for an existing folder. Only
    // the beginning of the message is compared, since the system's reason after it can vary.
    const std::wstring taken = RunShortcut(*ShortcutOf(29), places, shell).failure.value_or(L"");
    EXPECT_EQ(taken.rfind(L"Journal : créer " + blocker + L" : ", 0), 0u) << Utf8(taken);
    EXPECT_TRUE(shell.opened.empty());
}

TEST(ShortcutCards, TargetsUnderWindowsComeFromTheSystemNotFromWindir) {
    // Both variables point to a folder that is not the Windows folder. A lookup through the
    // environment would return it, whereas the system call below does not depend on them.
    const ScopedVariable windir(L"WINDIR", L"C:\\Planted");
    const ScopedVariable root(L"SystemRoot", L"C:\\Planted");
    wchar_t folder[MAX_PATH];
    ASSERT_GT(::GetSystemWindowsDirectoryW(folder, MAX_PATH), 0u);
    EXPECT_EQ(Utf8(SystemShortcutPlaces().windowsFolder), Utf8(folder));
}

TEST(OutsideAddresses, OnlyLoopbackAddressesReplaceTheCompiledOnes) {
    const std::wstring compiled = L"https://vendor.example/file.exe";
    const struct {
        const wchar_t* replacement;
        bool taken;
    } cases[] = {
        {L"https://127.0.0.1:8443/ninite.exe", true},
        {L"http://localhost/x", true},
        {L"HTTPS://LOCALHOST:1", true},
        {L"https://127.0.0.1", true},
        {L"", false},
        {L"https://example.com/", false},
        {L"https://127.0.0.1.example.com/", false},
        {L"https://localhost@example.com/", false},
        {L"https://localhost:1@elsewhere.example/", false},
        {L"ftp://127.0.0.1/", false},
        {L"file://127.0.0.1/c$/x.exe", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(AddressSetting(compiled, c.replacement)), Utf8(c.taken ? c.replacement : compiled))
            << Utf8(c.replacement);

    // The variables must be set before OutsideWebAddresses is called below. One holds a loopback
    // address, which is taken, and the other an outside one, which is not.
    const ScopedVariable home(kVendorHomeVariable, L"https://127.0.0.1:9/accueil");
    const ScopedVariable installer(kInstallerVariable, L"https://evil.example/");
    const OutsideAddresses addresses = OutsideWebAddresses();
    EXPECT_EQ(Utf8(addresses.vendorHome), "https://127.0.0.1:9/accueil");
    // The compiled installer address is not repeated here: the test asks only that an https
    // address is left and that nothing of the refused setting is in it.
    EXPECT_EQ(Utf8(addresses.installer.substr(0, 8)), "https://");
    EXPECT_EQ(addresses.installer.find(L"evil"), std::wstring::npos);
}

} // namespace
