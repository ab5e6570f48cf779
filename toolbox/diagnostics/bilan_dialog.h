// Card 03: the check-and-backups dialog over the destination's PC folder, and the sequence
// it starts, which feeds the job runner one backup job after another.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "diagnostics/bilan_items.h"
#include "diagnostics/bilan_sequence.h"
#include "diagnostics/security_notes.h"
#include "ui/host.h"
#include "ui/widgets.h"

namespace orvane::diagnostics {

inline constexpr wchar_t kBilanDialogTitle[] = L"Orvane - Bilan & sauvegardes";
inline constexpr wchar_t kCheckAllText[] = L"TOUT COCHER";
inline constexpr wchar_t kUncheckAllText[] = L"TOUT DÉCOCHER";
inline constexpr wchar_t kSecurityHint[] = L"TPM / Secure Boot / WinRE / BitLocker : cliquer sur Contrôles";
inline constexpr wchar_t kSecurityReading[] = L"Vérification des paramètres Windows...";
inline constexpr wchar_t kSecurityTitle[] = L"Contrôles système (lecture seule)";

// A sequence being prepared or running: what the window keeps beside the runner's view
// (Host::Sequence()) until it ends.
struct BatchState {
    std::vector<BatchTask> queue;
    std::wstring targetFolder;
    std::vector<std::wstring> requested;
    std::wstring wifiPasswordFile;
};

class BilanDialog : public ui::Dialog {
public:
    // Input: the PC folder judged and saved into, and the security readings.
    std::wstring pcFolder;
    std::wstring pcName;
    SecurityReadings* readings = nullptr;
    // Output: the sequence prepared, set up in the host; the caller starts it once the
    // dialog is gone.
    bool sequenceReady = false;

    void Show(ui::Host& host);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Fill();
    void Toggle();
    void ReadControls();
    void ExportPdf();
    void Prepare(bool complete);
    LRESULT PaintRow(NMLVCUSTOMDRAW& draw);

    ui::Host* host_ = nullptr;
    std::vector<BilanItem> items_;
    HWND list_ = nullptr, toggle_ = nullptr, verify_ = nullptr, security_ = nullptr;
    ui::ScrolledContent scrolled_;
};

// Show-OrvaneBilan (card 03).
void ShowOrvaneBilan(ui::Host& host);

// Start-NextOrvaneBatch: starts the next job of the active sequence, or ends it.
void StartNextOrvaneBatch(ui::Host& host);

} // namespace orvane::diagnostics
