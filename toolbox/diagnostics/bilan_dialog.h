// Card 03: the check-and-backups dialog over the destination's PC folder; the sequence it
// prepares (BackupSequence) feeds the job runner one backup job after another.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "diagnostics/backup_sequence.h"
#include "diagnostics/bilan_items.h"
#include "diagnostics/bilan_sequence.h"
#include "diagnostics/security_notes.h"
#include "ui/background_task.h"
#include "ui/host.h"
#include "ui/widgets.h"

namespace orvane::diagnostics {

inline constexpr wchar_t kBilanDialogTitle[] = L"Orvane - Bilan & sauvegardes";
inline constexpr wchar_t kCheckAllText[] = L"TOUT COCHER";
inline constexpr wchar_t kUncheckAllText[] = L"TOUT DÉCOCHER";
inline constexpr wchar_t kSecurityHint[] = L"TPM / Secure Boot / WinRE / BitLocker : cliquer sur Contrôles";
inline constexpr wchar_t kSecurityReading[] = L"Vérification des paramètres Windows...";
inline constexpr wchar_t kSecurityTitle[] = L"Contrôles système (lecture seule)";

class BilanDialog : public ui::Dialog {
public:
    // Input: the PC folder judged and saved into, the destination it is under, and the
    // security readings (shared with the thread that reads them).
    std::wstring pcFolder;
    std::wstring pcName;
    destination::BackupDestination* destination = nullptr;
    std::shared_ptr<SecurityReadings> readings;
    // Output: the sequence the user confirmed, if any; the caller hands it to the host once
    // the dialog is gone.
    std::unique_ptr<BackupSequence> sequence;

    void Show(ui::Host& host);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // What the security notes being read are for.
    enum class NotesFor { Controls, Pdf };

    void Fill();
    void Toggle();
    void ReadControls();
    void ExportPdf();
    void ReadNotes(NotesFor purpose);
    void ShowNotes(const std::vector<std::wstring>& notes);
    void SavePdf(const std::vector<std::wstring>& notes);
    void Prepare(bool complete);
    void PrepareSequence(bool complete);
    void CloseDuringPreparation();
    LRESULT PaintRow(NMLVCUSTOMDRAW& draw);

    ui::Host* host_ = nullptr;
    std::vector<BilanItem> items_;
    HWND list_ = nullptr, toggle_ = nullptr, verify_ = nullptr, security_ = nullptr;
    // The security notes, read off the window's thread.
    ui::BackgroundTask notes_;
    std::wstring pdfPath_;
    std::vector<BilanItem> pdfRows_;
    // A preparation is under way (its password dialog or question is open); the dialog was
    // closed meanwhile.
    bool preparing_ = false;
    bool closing_ = false;
    ui::ScrolledContent scrolled_;
};

// Show-OrvaneBilan (card 03).
void ShowOrvaneBilan(ui::Host& host, destination::BackupDestination& destination);

} // namespace orvane::diagnostics
