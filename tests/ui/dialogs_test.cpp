// The dialogs of cards 01, 02, 09, 10, 11 and 20 and the destination dialog, driven through the host
// interface with a fake host: a script, run from a thread timer inside the dialogs' own modal
// loops, types into and clicks the real controls; the test then reads what the dialogs asked
// of the host.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../core/scratch.h"
#include "fake_destination.h"
#include "fake_host.h"
#include "core/error.h"
#include "core/files.h"
#include "core/text.h"
#include "destination/destination_dialog.h"
#include "destination/driver_dialogs.h"
#include "destination/folder_name.h"
#include "personal/browser_dialog.h"
#include "personal/files_dialogs.h"
#include "personal/wifi_dialogs.h"
#include "ui/gdiplus_session.h"
#include "ui/host.h"
#include "ui/widgets.h"

namespace {

using namespace orvane;
using test::FakeDestination;
using test::FakeHost;
using ui::JobStart;

// ---- scripted user ----------------------------------------------------------------------

std::wstring ClassOf(HWND window) {
    // Zeroed first, so a failed call gives an empty name; a name over 63 characters is cut.
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

// Lists descendants at every depth, not just direct children, because EnumChildWindows also walks
// into child windows. The vector travels through the LPARAM, since a lambda used as a system
// callback can capture nothing.
std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> found;
    ::EnumChildWindows(
        parent,
        [](HWND child, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The n-th child of that class (combo boxes' own edit and list left out).
HWND Nth(HWND dialog, std::wstring_view className, int n) {
    // n counts from 0. The decrement stands last in the condition, so only a child that passed the
    // other tests uses up a count. Window class names ignore case, hence the comparison without
    // case.
    for (const HWND child : Children(dialog))
        if (::GetParent(child) != nullptr && ClassOf(::GetParent(child)) != L"ComboBox" &&
            _wcsicmp(ClassOf(child).c_str(), std::wstring(className).c_str()) == 0 && n-- == 0)
            return child;
    return nullptr;
}

// The text must match exactly and the first match wins, so a caption used here should occur once
// in its dialog. Null when nothing matches; Click reports that as a failure.
HWND WithText(HWND dialog, std::wstring_view text) {
    for (const HWND child : Children(dialog))
        if (ui::WindowText(child) == text) return child;
    return nullptr;
}

// The click is posted, so the step returns at once and the dialog's own loop handles it. Sent
// directly, it would hold the step inside any message box the click opens.
void Click(HWND control) {
    // ASSERT leaves only this function: the failure is recorded, nothing is posted, and the script
    // goes on.
    ASSERT_NE(control, nullptr);
    ::PostMessageW(control, BM_CLICK, 0, 0);
}

// A message box's text; its buttons are answered through their standard ids.
std::wstring BoxText(HWND box) {
    // A window without this control gives an empty text, which then fails the comparison in the
    // test.
    const HWND text = ::GetDlgItem(box, 0xFFFF);
    return text ? ui::WindowText(text) : std::wstring();
}

// Posts what a button press would send its parent, so the answer does not depend on the language
// of the button captions.
void Answer(HWND box, int id) {
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

// Steps, each run once the visible window of its title is up. A step not reached in time
// fails the test and closes whatever is open, so the dialog under test returns.
class Script {
public:
    // The title has to match exactly, and act receives the window found under it.
    struct Step {
        std::wstring title;
        std::function<void(HWND)> act;
    };

    // Must be built before the dialog is shown, because that call blocks until the dialog closes.
    // The timer belongs to the thread and to no window, so whichever modal loop is running
    // dispatches it, a message box's included. One script at a time: the callback finds its object
    // through current_.
    explicit Script(std::vector<Step> steps) : steps_(steps.begin(), steps.end()) {
        current_ = this;
        timer_ = ::SetTimer(nullptr, 0, 50, &Script::Tick);
    }
    // Runs when the test's inner block ends, after the dialog has returned. Steps still waiting
    // mean that the dialog closed earlier than the script expected. front() is evaluated only if
    // the check fails, so never on an empty queue.
    ~Script() {
        ::KillTimer(nullptr, timer_);
        // KillTimer does not remove a timer message already queued; with the pointer cleared, a
        // late Tick does nothing.
        current_ = nullptr;
        EXPECT_TRUE(steps_.empty()) << "steps left, next: " << core::WideToUtf8(steps_.front().title);
    }

private:
    // Runs at most one step a tick, so two steps for the same window are at least one timer
    // message apart, and the dialog can handle posted clicks in between.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        Script* self = current_;
        if (!self) return;
        if (self->steps_.empty()) return;
        const Step& next = self->steps_.front();
        const HWND window = FindOwn(next.title);
        if (!window) {
            // Misses in a row are counted and any hit resets them. At 50 ms a tick, giving up on
            // the 201st takes about ten seconds.
            if (++self->waited_ > 200) self->Abandon(next.title);
            return;
        }
        self->waited_ = 0;
        // Copied because next refers into the queue and pop_front destroys that element. The step
        // is removed before it runs, so a Tick arriving while it acts would see the following step
        // and not repeat this one.
        const Step step = next;
        self->steps_.pop_front();
        step.act(window);
    }

    // Looks only at this thread's top-level windows, so a window of the same title in another
    // program is never driven. Hidden windows are passed over, which keeps a step from acting on a
    // dialog not yet shown.
    static HWND FindOwn(const std::wstring& title) {
        struct Search {
            const std::wstring* title;
            HWND found = nullptr;
        } search{&title};
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND window, LPARAM data) {
                auto* s = reinterpret_cast<Search*>(data);
                if (::IsWindowVisible(window) && ui::WindowText(window) == *s->title) {
                    s->found = window;
                    // FALSE ends the enumeration at the first match.
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    void Abandon(const std::wstring& title) {
        // Reported before the queue is cleared, because title refers to text inside the step that
        // clear() destroys.
        ADD_FAILURE() << "window never shown: " << core::WideToUtf8(title);
        // Emptying the queue also keeps the destructor from reporting the same failure again.
        steps_.clear();
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND window, LPARAM) {
                // Closing is posted to every visible window of the thread, so a message box and
                // the dialog beneath it are both asked to go.
                if (::IsWindowVisible(window)) ::PostMessageW(window, WM_CLOSE, 0, 0);
                return TRUE;
            },
            0);
    }

    // Static because a timer callback carries no pointer of the caller's.
    static inline Script* current_ = nullptr;
    std::deque<Step> steps_;
    UINT_PTR timer_ = 0;
    int waited_ = 0;
};

// Googletest builds a new fixture for each test, so the jobs and destinations recorded by the
// fakes start empty every time. The GDI+ session alone is shared: it is opened before the first
// test of the suite and closed after the last.
class Dialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gdiplus_ = std::make_unique<ui::GdiplusSession>(); }
    static void TearDownTestSuite() { gdiplus_.reset(); }

    // Has to stay declared ahead of destination, whose initialiser uses its path; members are
    // built in order of declaration.
    test::ScratchFolder scratch{L"dialogs"};
    FakeHost host;
    FakeDestination destination{scratch / L"Sauvegarde Tools Orvane"};

    static inline std::unique_ptr<ui::GdiplusSession> gdiplus_;
};

// ---- card 01 ----------------------------------------------------------------------------

TEST_F(Dialogs, DriverNameRefusesABadNameThenStartsTheBackupOnTheChosenDrive) {
    std::wstring refusal;
    {
        // The inner block ends the script before the checks below, so its timer is gone and
        // unfinished steps are reported first.
        Script script({
            {L"Orvane - Pilotes",
             [](HWND dialog) {
                 ::SetWindowTextW(Nth(dialog, L"Edit", 0), L"HP/1");
                 Click(WithText(dialog, L"SAUVEGARDER"));
             }},
            {L"Orvane",
             [&](HWND box) {
                 refusal = BoxText(box);
                 Answer(box, IDOK);
             }},
            {L"Orvane - Pilotes",
             [](HWND dialog) {
                 ::SetWindowTextW(Nth(dialog, L"Edit", 0), L" \u00A0HP 1\t");
                 // The blanks around the name, a no-break space and a tab among them, are trimmed,
                 // while the one inside stays: the result is "HP 1".
                 Click(WithText(dialog, L"SAUVEGARDER"));
             }},
        });
        destination::BackupDriversCard(host, destination);
    }
    EXPECT_EQ(refusal, L"Nom de dossier incorrect.");
    // The destination's drive was pre-selected (D: by default, disabled here but selected).
    EXPECT_EQ(destination.set, std::vector<std::wstring>{L"D:|HP 1"});
    // ASSERT, because the lines below read the first job.
    ASSERT_EQ(host.jobs.size(), 1u);
    EXPECT_EQ(host.jobs[0].kind, core::Mode::Backup);
    // The folder is built as root, chosen name, then Drivers.
    EXPECT_EQ(host.jobs[0].folder, scratch / L"Sauvegarde Tools Orvane\\HP 1\\Drivers");
    EXPECT_TRUE(core::IsDirectory(destination.state.backupRoot)) << "the root is made before the job starts";
}

TEST_F(Dialogs, DriverNameTakesTheClickedDriveAndRefusesAnExistingDriversFolder) {
    // Made beforehand at the very path the backup would use. The fake keeps its root in the
    // scratch folder whichever drive is chosen, so this folder is found even after the click on
    // E:.
    core::CreateDirectories(scratch / L"Sauvegarde Tools Orvane\\HP 1\\Drivers");
    std::wstring warning;
    {
        Script script({
            {L"Orvane - Pilotes",
             [](HWND dialog) {
                 ::SetWindowTextW(Nth(dialog, L"Edit", 0), L"HP 1");
                 Click(WithText(dialog, L"E:"));
             }},
            {L"Orvane - Pilotes", [](HWND dialog) { Click(WithText(dialog, L"SAUVEGARDER")); }},
            {L"Dossier existant",
             [&](HWND box) {
                 warning = BoxText(box);
                 Answer(box, IDOK);
             }},
        });
        destination::BackupDriversCard(host, destination);
    }
    // The destination is set before the Drivers folder is looked for: the refusal stops the job
    // but the choice has been recorded.
    EXPECT_EQ(destination.set, std::vector<std::wstring>{L"E:|HP 1"});
    EXPECT_TRUE(warning.starts_with(L"Ce dossier Drivers existe déjà.")) << core::WideToUtf8(warning);
    EXPECT_TRUE(host.jobs.empty());
}

TEST_F(Dialogs, DriverNameCancelledStartsNothing) {
    {
        Script script({{L"Orvane - Pilotes", [](HWND dialog) { Click(WithText(dialog, L"ANNULER")); }}});
        destination::BackupDriversCard(host, destination);
    }
    // Cancelling must leave the destination untouched as well as start no job.
    EXPECT_TRUE(destination.set.empty());
    EXPECT_TRUE(host.jobs.empty());
}

// ---- destination dialog -----------------------------------------------------------------

TEST_F(Dialogs, DestinationDialogShowsTheRefusalAndKeepsTheTrimmedName) {
    // A destination that is already valid supplies the starting values: its name fills the box and
    // its drive is kept unless another is clicked.
    destination.state.valid = true;
    destination.state.backupDrive = L"E:";
    destination.state.pcName = L"Ancien";
    std::wstring startText, refusal;
    bool validated = false;
    destination::DestinationDialog dialog;
    {
        Script script({
            {L"Orvane - Destination",
             [&](HWND window) {
                 const HWND combo = Nth(window, L"ComboBox", 0);
                 // Read before the next line overwrites it, to check what the dialog offered at
                 // the start.
                 startText = ui::WindowText(combo);
                 ::SetWindowTextW(combo, L"   ");
                 Click(WithText(window, L"VALIDER"));
             }},
            {L"Destination",
             [&](HWND box) {
                 refusal = BoxText(box);
                 Answer(box, IDOK);
             }},
            {L"Orvane - Destination",
             [](HWND window) {
                 ::SetWindowTextW(Nth(window, L"ComboBox", 0), L"\u3000PC de Zoé ");
                 Click(WithText(window, L"VALIDER"));
             }},
        });
        validated = dialog.Show(host, destination);
    }
    EXPECT_EQ(startText, L"Ancien");
    // A name of blanks alone counts as empty. The refusal leaves the dialog open, so the third
    // step finds the same window again.
    EXPECT_EQ(refusal, L"Nom du dossier PC incorrect.");
    EXPECT_TRUE(validated);
    EXPECT_EQ(dialog.drive, L"E:");
    EXPECT_EQ(dialog.pcName, L"PC de Zoé");
    // One entry only: the refused attempt set nothing.
    EXPECT_EQ(destination.set, std::vector<std::wstring>{L"E:|PC de Zoé"});
}

// ---- card 09 ----------------------------------------------------------------------------

TEST_F(Dialogs, FilesBackupNeedsAFolderThenStartsWithTheTickedOnesAndTheCheckChoice) {
    destination.state.valid = true;
    destination.state.backupDrive = L"E:";
    destination.state.pcName = L"PC 1";
    std::wstring warning;
    {
        Script script({
            {L"Orvane - BACKUP",
             [](HWND dialog) {
                 ::SetWindowTextW(Nth(dialog, L"ComboBox", 0), L"PC 2 ");
                 Click(WithText(dialog, L"LANCER LA SAUVEGARDE"));
             }},
            {L"Backup",
             [&](HWND box) {
                 warning = BoxText(box);
                 Answer(box, IDOK);
             }},
            {L"Orvane - BACKUP",
             [](HWND dialog) {
                 // These clicks tick two folders, while the last one unticks the check, which
                 // starts ticked; hence verifyBackup is false below.
                 Click(WithText(dialog, L"Mes documents"));
                 Click(WithText(dialog, L"Mes imprimantes"));
                 Click(WithText(dialog, L"Vérifier les fichiers après sauvegarde (SHA256)"));
             }},
            {L"Orvane - BACKUP", [](HWND dialog) { Click(WithText(dialog, L"LANCER LA SAUVEGARDE")); }},
        });
        personal::ShowBackupDialog(host, destination);
    }
    EXPECT_EQ(warning, L"Coche au moins un dossier à sauvegarder.");
    // The launch button was clicked twice, yet the destination is set once, so the folder check
    // comes before it. The trailing blank of "PC 2 " is gone.
    EXPECT_EQ(destination.set, std::vector<std::wstring>{L"E:|PC 2"});
    ASSERT_EQ(host.jobs.size(), 1u);
    EXPECT_EQ(host.jobs[0].kind, core::Mode::FilesBackup);
    EXPECT_EQ(host.jobs[0].folder, scratch / L"Sauvegarde Tools Orvane\\PC 2");
    // Ticked folders are passed on as short names joined by commas, not as the captions shown in
    // the dialog.
    EXPECT_EQ(host.jobs[0].start.selections.backupSelections, L"Documents,Imprimantes");
    EXPECT_FALSE(host.jobs[0].start.selections.verifyBackup);
}

// ---- card 10 ----------------------------------------------------------------------------

TEST_F(Dialogs, FilesRestoreOffersWhatTheBackupHoldsAndKeepsExistingFilesOnNo) {
    const std::wstring backup = scratch / L"Sauvegarde Tools Orvane\\HP 1";
    // Two of the folders looked for exist and the desktop's does not, which is what the offered
    // list below must reflect.
    core::CreateDirectories(core::JoinPath(backup, L"Mes documents"));
    core::CreateDirectories(core::JoinPath(backup, L"Ma musique"));
    personal::RestoreDialog dialog;
    // The list of backups is filled in by hand, so the dialog has this one to offer.
    dialog.backups = {{L"HP 1  [Sauvegarde Tools Orvane]", backup, L"HP 1"}};
    std::vector<std::pair<std::wstring, bool>> offered;
    bool launched = false;
    {
        Script script({
            {L"Orvane - RESTAURER MES FICHIERS",
             [&](HWND window) {
                 for (const wchar_t* text : {L"Mon Bureau", L"Mes documents", L"Ma musique"}) {
                     const HWND box = WithText(window, text);
                     // True only for a box both enabled and ticked; a false entry therefore covers
                     // a greyed box as well as an unticked one.
                     offered.emplace_back(text, ::IsWindowEnabled(box) &&
                                                    ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED);
                 }
                 // Music is in the backup but is deselected here, so only Documents may reach the
                 // request.
                 Click(WithText(window, L"Ma musique")); // untick
             }},
            {L"Orvane - RESTAURER MES FICHIERS",
             [](HWND window) { Click(WithText(window, L"LANCER LA RESTAURATION")); }},
            {L"Gestion des fichiers existants", [](HWND box) { Answer(box, IDNO); }},
        });
        launched = dialog.Show(host);
    }
    const std::vector<std::pair<std::wstring, bool>> expected{
        {L"Mon Bureau", false}, {L"Mes documents", true}, {L"Ma musique", true}};
    EXPECT_EQ(offered, expected);
    // Both ASSERTs protect the reads below: the request is optional and must not be read when
    // empty.
    ASSERT_TRUE(launched);
    ASSERT_TRUE(dialog.request);
    EXPECT_EQ(dialog.request->backup.path, backup);
    EXPECT_EQ(dialog.request->selection, L"Documents");
    // Answering No to the question about existing files still launches the restore, but without
    // overwriting.
    EXPECT_FALSE(dialog.request->overwrite);
}

// ---- what the forms look like -----------------------------------------------------------

// A control's place and size in its dialog's client area: x, y, width, height.
std::array<LONG, 4> PlaceIn(HWND dialog, HWND control) {
    // GetWindowRect answers in screen coordinates. Mapping from null, the screen, to the dialog
    // converts the two corners in one call, the RECT being read as two points.
    RECT rect{};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// Null when the control was never given a font and uses the system's.
HGDIOBJ FontOf(HWND control) {
    return reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0));
}

std::array<LONG, 2> ClientOf(HWND window) {
    RECT rect{};
    ::GetClientRect(window, &rect);
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    return {rect.right, rect.bottom};
}

// Card 20's dialog is a simple dialog: the heading where every simple dialog has it.
TEST_F(Dialogs, WifiDialogHasTheSimpleDialogsHeading) {
    personal::WifiDialog dialog;
    dialog.places.items = {{L"BUREAU WINDOWS", scratch / L"Bureau"}};
    std::array<LONG, 4> heading{};
    std::array<LONG, 2> client{};
    HGDIOBJ font = nullptr;
    {
        // Everything is measured inside the step, while the dialog is open; its windows no longer
        // exist once Show returns. Closing the window counts as cancelling, so Show gives false.
        Script script({{L"Orvane - MES RÉSEAUX WI-FI", [&](HWND window) {
                            const HWND label = WithText(window, L"MES RÉSEAUX WI-FI");
                            EXPECT_NE(label, nullptr);
                            heading = PlaceIn(window, label);
                            font = FontOf(label);
                            client = ClientOf(window);
                            ::PostMessageW(window, WM_CLOSE, 0, 0);
                        }}});
        EXPECT_FALSE(dialog.Show(host));
    }
    EXPECT_EQ(client, (std::array<LONG, 2>{536, 435}));
    EXPECT_EQ(heading, (std::array<LONG, 4>{24, 17, 358, 34}));
    // Handles are compared, not font properties, so ThemeFont has to return the same handle
    // whenever it is asked for the same font.
    EXPECT_EQ(font, ui::ThemeFont(L"Segoe UI", 15, true));
}

// Card 11's form has no font of its own: its check boxes are in the system's dialog font.
TEST_F(Dialogs, BrowserDialogsBoxesAreInTheSystemsDialogFont) {
    personal::BrowserDialog dialog;
    dialog.pcFolder = scratch / L"Sauvegarde Tools Orvane\\PC";
    std::vector<HGDIOBJ> fonts;
    {
        Script script({{L"Orvane - Favoris navigateurs", [&](HWND window) {
                            for (const wchar_t* browser : {L"Chrome", L"Edge", L"Brave"})
                                fonts.push_back(FontOf(WithText(window, browser)));
                            ::PostMessageW(window, WM_CLOSE, 0, 0);
                        }}});
        EXPECT_FALSE(dialog.Show(host));
    }
    // A stock object keeps one handle, so comparing handles is enough. All three boxes are
    // checked.
    EXPECT_EQ(fonts, std::vector<HGDIOBJ>(3, ::GetStockObject(DEFAULT_GUI_FONT)));
}

// ---- the Wi-Fi password dialog ----------------------------------------------------------

TEST_F(Dialogs, WifiPasswordDialogWantsEightCharactersAndGivesNothingOnCancel) {
    std::wstring refusal;
    core::SecretText typed;
    {
        Script script({
            {L"Mot de passe Wi-Fi",
             [](HWND dialog) {
                 const HWND edit = Nth(dialog, L"Edit", 0);
                 // The edit must carry the password style, so that what is typed is masked.
                 EXPECT_TRUE(::GetWindowLongW(edit, GWL_STYLE) & ES_PASSWORD);
                 ::SetWindowTextW(edit, L"7 signs");
                 Click(WithText(dialog, L"VALIDER"));
             }},
            {L"Wi-Fi",
             [&](HWND box) {
                 // "7 signs" has seven characters, one short of the minimum.
                 refusal = BoxText(box);
                 Answer(box, IDOK);
             }},
            {L"Mot de passe Wi-Fi",
             [](HWND dialog) {
                 ::SetWindowTextW(Nth(dialog, L"Edit", 0), L"Clé d'été 8");
                 Click(WithText(dialog, L"VALIDER"));
             }},
        });
        typed = personal::NewOrvaneWifiPasswordDialog(host.DialogOwner());
    }
    EXPECT_EQ(refusal, L"8 caractères minimum.");
    // Blanks, the apostrophe and accents come back exactly as typed.
    EXPECT_EQ(typed.view(), L"Clé d'été 8");

    {
        Script script({
            {L"Mot de passe Wi-Fi",
             [](HWND dialog) {
                 ::SetWindowTextW(Nth(dialog, L"Edit", 0), L"assez long mais annulé");
                 Click(WithText(dialog, L"ANNULER"));
             }},
        });
        // The text typed here is long enough to be accepted, so only the cancelling can explain
        // the empty result.
        EXPECT_TRUE(personal::NewOrvaneWifiPasswordDialog(host.DialogOwner()).empty());
    }
}

} // namespace
