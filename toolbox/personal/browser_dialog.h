// The browser favourites dialog of card 11: the user ticks Chrome, Edge and Brave and asks for
// a backup into the destination's PC folder or a restore from it; the card then hands a
// BrowserBackup or BrowserRestore job to the host.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>

#include "core/modes.h"
#include "destination/backup_destination.h"
#include "ui/host.h"
#include "ui/simple_dialog.h"

namespace orvane::personal {

inline constexpr wchar_t kBrowserDialogTitle[] = L"Orvane - Favoris navigateurs";
inline constexpr wchar_t kBrowserHeading[] = L"BACKUP NAVIGATEURS";
inline constexpr wchar_t kBrowserIntro[] = L"Choisis les navigateurs (favoris uniquement).";
inline constexpr wchar_t kBrowserNote[] =
    L"Pas de mots de passe ni de cookies. Ferme les navigateurs avant de "
    L"restaurer. Une copie des favoris existants sera gardée.";
inline constexpr wchar_t kBrowserSaveButton[] = L"SAUVEGARDER";
inline constexpr wchar_t kBrowserRestoreButton[] = L"RESTAURER";
inline constexpr wchar_t kNoBrowserTickedText[] = L"Sélectionne au moins un navigateur.";
inline constexpr wchar_t kNoBrowserTickedTitle[] = L"Favoris";
inline constexpr wchar_t kBrowserRestoreQuestion[] =
    L"Restaurer les favoris sélectionnés ? Les favoris actuels seront sauvegardés dans un fichier "
    L".avant-orvane.";
inline constexpr wchar_t kBrowserRestoreTitle[] = L"Restaurer les favoris";

// "Destination : {PC folder}".
std::wstring BrowserDestinationText(const std::wstring& pcFolder);

// The ticked browsers' names joined with commas ("Chrome,Brave"), in the boxes' order; empty
// when none is ticked.
std::wstring BrowserSelectionOf(const std::array<bool, 3>& ticked);

class BrowserDialog : public ui::HeadedDialog {
public:
    struct Request {
        core::Mode kind = core::Mode::BrowserBackup;
        std::wstring selection;
    };

    // Input: the PC folder of the destination.
    std::wstring pcFolder;
    // Output, once the dialog closed with OK.
    std::optional<Request> request;

    bool Show(ui::Host& host);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Choose(core::Mode kind);

    std::array<HWND, 3> boxes_{};
};

// Show-OrvaneBrowserDialog: makes sure a destination exists, lets the user tick the browsers
// and choose, and starts the job on the destination's PC folder.
void ShowOrvaneBrowserDialog(ui::Host& host, destination::BackupDestination& destination);

} // namespace orvane::personal
