/*
 * Shows a modal notice until the user has accepted it, and remembers the acceptance in a consent
 * file in the data folder. ShowOrvaneFirstUseNotice reads that file first and opens the dialog
 * only when it cannot be read or holds no acknowledgement. Accept writes the file through
 * ConsentBytes, and ConsentAcknowledges reads it at the next launch, so both must agree on the key
 * and its boolean type.
 */
#include "ui/first_use.h"

#include <windows.h>

#include "core/exchange.h"
#include "core/files.h"
#include "core/records.h"
#include "ui/action_button.h"
#include "ui/widgets.h"

namespace orvane::ui {

namespace {

// Adjacent literals join into one paragraph; the commas separate paragraphs, not the line breaks.
// Each must fit in 400 wchar_t with its terminator, or the array does not compile.
constexpr wchar_t kParagraphs[][400] = {
    L"ORVANE - BOÎTE À OUTILS est fourni EN L'ÉTAT, sans garantie de résultat, de compatibilité, d'absence "
    L"d'erreurs ni de récupération des données.",
    L"Certaines opérations de maintenance, de réparation ou de restauration peuvent modifier Windows et "
    L"nécessiter "
    L"les droits administrateur. Elles présentent des risques pour le système et les fichiers.",
    L"Avant de lancer une opération, vérifiez sa nature et la provenance du programme, contrôlez le disque "
    L"de "
    L"destination et effectuez des sauvegardes indépendantes de vos données importantes.",
    L"Un message « réussite » ne garantit pas qu'une sauvegarde soit complète ou restaurable. Vérifiez vos "
    L"fichiers et testez la restauration lorsque c'est possible.",
    L"Chaque personne utilise le logiciel à ses risques et sous sa responsabilité. Dans toute la mesure "
    L"autorisée "
    L"par la loi, l'auteur et le distributeur déclinent leur responsabilité pour les dommages liés à son "
    L"utilisation. Les responsabilités qui ne peuvent pas être légalement exclues restent applicables.",
    L"Le guide LISEZ-MOI contient l'avertissement complet et des conseils pour utiliser chaque outil. Si "
    L"vous ne "
    L"comprenez pas une fonction, ne l'utilisez pas et demandez conseil.",
};

// The values run from 101 to 103, clear of the standard IDOK (1) and IDCANCEL (2).
enum ControlId { kCheckId = 101, kAcceptId, kRefuseId };

std::wstring ConsentPath() {
    return core::JoinPath(core::OrvaneDataFolder(), kConsentFileName);
}

// The constructor builds the whole dialog, with the accept button disabled; OnMessage then lets
// that button follow the check box, and ends the dialog with IDOK or IDCANCEL.
class FirstUseNotice : public Dialog {
public:
    explicit FirstUseNotice(HWND owner) {
        CreateModal(owner, L"Orvane - À lire avant utilisation", 594, 442, false);
        NewText(hwnd(), L"AVERTISSEMENT IMPORTANT", 25, 16, 540, 32, 16, true, C(255, 205, 100));
        NewText(hwnd(), L"À lire avant de continuer", 26, 48, 535, 21, 9, false, COL_MUTED);
        Window& panel = AddPanel(23, 82, 548, 243, COL_PANEL);

        // Edit controls want CR LF line breaks.
        std::wstring text;
        // The gap "\n\n" between paragraphs becomes "\r\n\r\n" here; FirstUseNoticeText itself
        // keeps plain line feeds.
        for (const wchar_t c : FirstUseNoticeText()) {
            if (c == L'\n') text += L'\r';
            text += c;
        }
        const HWND box = NewEdit(panel.hwnd(), text, 12, 11, 522, 222, 9.5f,
                                 WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL);
        ::SendMessageW(box, EM_SETSEL, 0, 0);
        check_ = NewCheckBox(hwnd(), L"J'ai lu cet avertissement et je comprends les risques.", 26, 339, 537,
                             26, 9, COL_WHITE, kCheckId, false);

        accept_ = NewActionButton(hwnd(), L"J'AI COMPRIS - CONTINUER", 23, 380, 344, 43, C(23, 147, 107),
                                  C(39, 174, 126), kAcceptId);
        ::EnableWindow(accept_, FALSE);
        NewActionButton(hwnd(), L"QUITTER", 377, 380, 194, 43, C(140, 53, 73), C(167, 66, 83), kRefuseId);
        SetInitialFocus(check_);
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
            switch (LOWORD(wParam)) {
            // The state is read from the box at each click, so clearing it disables the accept
            // button again.
            case kCheckId:
                ::EnableWindow(accept_, ::SendMessageW(check_, BM_GETCHECK, 0, 0) == BST_CHECKED);
                return 0;
            case kAcceptId:
                // The box is tested again because a WM_COMMAND with this id can be sent without a
                // click on an enabled button.
                if (::SendMessageW(check_, BM_GETCHECK, 0, 0) == BST_CHECKED) Accept();
                return 0;
            case kRefuseId:
                // IDCANCEL makes ShowOrvaneFirstUseNotice return false.
                EndModal(IDCANCEL);
                return 0;
            }
        }
        return Dialog::OnMessage(message, wParam, lParam);
    }

private:
    // A failed save does not keep the user out: the warning is shown and the dialog still ends
    // with IDOK. With no valid file stored, the next launch asks again.
    void Accept() {
        try {
            // The folder has to exist before the file can be written into it.
            core::CreateDirectories(core::OrvaneDataFolder());
            core::WriteWholeFile(ConsentPath(), ConsentBytes(core::Now()));
        } catch (...) {
            ShowOrvaneMessage(
                L"Impossible de conserver la confirmation. Elle sera redemandée au prochain lancement.",
                L"Information", MessageIcon::Warning);
        }
        EndModal(IDOK);
    }

    HWND check_ = nullptr;
    HWND accept_ = nullptr;
};

} // namespace

// Whatever cannot be parsed counts as no consent; the catch also keeps parser exceptions inside
// this noexcept function.
bool ConsentAcknowledges(std::string_view bytes) noexcept {
    try {
        const core::Record record = core::ParseRecord(bytes);
        // A record that is not an object gives end(), so the test below fails without a lookup.
        const auto found = record.is_object() ? record.find("Acknowledged") : record.end();
        // The order matters: the entry must exist before its type is tested, and be a boolean
        // before it is read. The text "true" or the number 1 does not count as consent.
        return found != record.end() && found->is_boolean() && found->get<bool>();
    } catch (...) {
        return false;
    }
}

// ConsentAcknowledges looks only at Acknowledged; the date and application name do not affect its
// answer.
std::string ConsentBytes(const core::Instant& now) {
    core::Record record;
    record["Acknowledged"] = true;
    record["Date"] = core::IsoLocal(now);
    record["Application"] = "Orvane V16";
    return core::IndentedRecordBytes(record);
}

std::wstring FirstUseNoticeText() {
    std::wstring text;
    for (const auto& paragraph : kParagraphs) {
        // The separator goes before each paragraph but the first, so the text neither starts nor
        // ends with blank lines.
        if (!text.empty()) text += L"\n\n";
        text += paragraph;
    }
    return text;
}

bool ShowOrvaneFirstUseNotice(HWND owner) {
    try {
        if (ConsentAcknowledges(core::ReadWholeFile(ConsentPath()))) return true;
    } catch (...) {
        // no readable consent file: ask
    }
    FirstUseNotice notice(owner);
    // A result other than IDOK counts as a refusal, and no consent is stored.
    return notice.ShowModal() == IDOK;
}

} // namespace orvane::ui
