// The maintenance cards: 04 (cleanup), 12 (check and repair, with its choice dialog), 15 and
// 16 (restore points) and 26 (BitLocker status).
#pragma once

#include <string>
#include <string_view>

#include "ui/host.h"
#include "ui/simple_dialog.h"

namespace orvane::maintenance {

// Card 12's choice: check only, or repair. Closing the dialog by its title bar chooses nothing.
class RepairChoiceDialog : public ui::SimpleDialog {
public:
    enum class Choice { None, Analyze, Repair };

    // Output.
    Choice choice = Choice::None;

    Choice Show(ui::Host& host);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The card texts of this subsystem, kept together.
inline constexpr std::wstring_view kCleanupQuestion =
    L"Nettoyer les fichiers TEMPORAIRES de Windows ?\r\n\r\n- Uniquement les fichiers datant de plus de 7 "
    L"jours.\r\n- Dossiers TEMP de ton compte et de Windows.\r\n- Les fichiers en cours d'utilisation seront "
    L"ignorés.\r\n- Aucun document, téléchargement ou cache de navigateur ciblé.\r\n\r\nLes fichiers "
    L"supprimés "
    L"ne vont pas dans la Corbeille.\r\n\r\nContinuer ?";
inline constexpr std::wstring_view kCleanupTitle = L"Nettoyage prudent de Windows";
inline constexpr std::wstring_view kRepairQuestion =
    L"La réparation peut prendre plusieurs minutes et modifier des fichiers système.\r\nDISM /Online "
    L"/Cleanup-Image /RestoreHealth\r\nSFC /scannow\r\n\r\nLancer avec droits administrateur ?";
inline constexpr std::wstring_view kRepairTitle = L"Réparer Windows";
inline constexpr std::wstring_view kRestorePointQuestion =
    L"Créer un point de restauration Windows ?\r\n\r\nLa protection du système doit être activée sur C:.";
inline constexpr std::wstring_view kRestorePointTitle = L"Point de restauration";
inline constexpr std::wstring_view kRestoreWizardQuestion =
    L"Ouvrir l'assistant Restauration du système ? Tu choisiras une date, vérifieras les programmes affectés "
    L"et confirmeras avant toute modification.";
inline constexpr std::wstring_view kRestoreWizardTitle = L"Restaurer Windows";
inline constexpr std::wstring_view kRestoreWizardFailureTitle = L"Restauration Windows";

// "Assistant de restauration : {message}"
std::wstring RestoreWizardFailureText(std::wstring_view error);

// Starts a program of the system folder through the shell, without waiting for it. Throws
// core::SystemError when it cannot be started.
void StartSystemProgram(std::wstring_view program, const std::wstring& arguments);

// The card handlers.
void CleanupCard(ui::Host& host);
void RepairCard(ui::Host& host);
void RestorePointCard(ui::Host& host);
void RestoreWizardCard(ui::Host& host);
void BitLockerCard(ui::Host& host);

} // namespace orvane::maintenance
