// Show-OrvaneBitLockerDialog: the volumes of a BitLockerStatus result in a list, read only,
// with a button to the BitLocker page of the Control Panel.
#pragma once

#include <string>
#include <string_view>

#include "core/records.h"
#include "ui/host.h"
#include "ui/simple_dialog.h"

namespace orvane::maintenance {

class BitLockerDialog : public ui::SimpleDialog {
public:
    // Input: the parsed result record of the job.
    core::Record record;

    void Show(ui::Host& host);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OpenSettings();
};

// Shows the dialog modal over the main window. Throws core::Error when the record cannot be shown.
void ShowOrvaneBitLockerDialog(ui::Host& host, const core::Record& record);

// When the dialog itself fails: "Affichage BitLocker : {error}", title "Erreur", error icon.
inline constexpr std::wstring_view kBitLockerDialogFailureTitle = L"Erreur";
std::wstring BitLockerDialogFailureText(const std::wstring& error);

} // namespace orvane::maintenance
