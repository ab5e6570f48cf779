/*
 * Opens the guide in a modal window and steps through the matches of a typed phrase.
 * ShowOrvaneGuide checks that the file exists, ReadGuide turns it into one string, and GuideDialog
 * puts that string in a rich edit control and keeps a copy. Search looks in the copy and uses the
 * offset it gets as a position in the control, so the two must hold the same text. The control's
 * selection is the only record of where the last search ended.
 */
#include "ui/guide.h"

#include <windows.h>
#include <richedit.h>

#include <algorithm>

#include "core/error.h"
#include "core/files.h"
#include "core/records.h"
#include "core/text.h"
#include "ui/action_button.h"
#include "ui/widgets.h"

namespace orvane::ui {

namespace {

enum ControlId { kSearchBoxId = 201, kSearchButtonId, kGuideTextId };

constexpr int kMinimumWidth = 680, kMinimumHeight = 550;

// Searches one stretch, from `from` to the end. The position found counts from the start of that
// stretch, so `from` is added back: a hit at 4 with `from` 10 gives 14.
std::optional<size_t> FindFrom(std::wstring_view text, std::wstring_view query, size_t from) noexcept {
    // substr throws when the offset lies past the end, and a throw out of a noexcept function ends
    // the program. An offset equal to the size only leaves nothing to search.
    if (from > text.size()) return std::nullopt;
    const std::wstring_view rest = text.substr(from);
    const int found = ::FindStringOrdinal(FIND_FROMSTART, rest.data(), static_cast<int>(rest.size()),
                                          query.data(), static_cast<int>(query.size()), TRUE);
    if (found < 0) return std::nullopt;
    return from + static_cast<size_t>(found);
}

// The guide's text: the whole file as UTF-8, a byte-order mark skipped.
std::wstring ReadGuide(const std::wstring& path) {
    try {
        std::string bytes = core::ReadWholeFile(path);
        if (std::string_view(bytes).starts_with(core::kUtf8Bom)) bytes.erase(0, core::kUtf8Bom.size());
        return core::Utf8ToWide(bytes);
    } catch (const core::Error& error) {
        // The reason for the failure becomes the text on show, so the dialog still opens.
        return L"Impossible de lire le guide : " + error.message();
    }
}

class GuideDialog : public Dialog {
public:
    GuideDialog(HWND owner, const std::wstring& text) : text_(text) {
        CreateModal(owner, L"Orvane V16 - Guide complet / Lisez-moi", 855, 676, true);
        NewText(hwnd(), L"GUIDE D'UTILISATION - ORVANE V16", 20, 14, 740, 35, 17, true, COL_WHITE);

        search_ = NewEdit(hwnd(), L"", 21, 58, 575, 27, 10, WS_TABSTOP | ES_AUTOHSCROLL, kSearchBoxId);
        button_ = NewActionButton(hwnd(), L"RECHERCHER", 608, 55, 139, 33, C(24, 109, 212), C(40, 135, 240),
                                  kSearchButtonId);

        ::LoadLibraryExW(L"msftedit.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        // The window class comes from msftedit.dll, so the load has to come first. ES_NOHIDESEL
        // keeps a match highlighted while the focus is elsewhere.
        guide_ = ::CreateWindowExW(0, MSFTEDIT_CLASS, L"",
                                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE |
                                       ES_READONLY | ES_AUTOVSCROLL | ES_NOHIDESEL,
                                   21, 99, 810, 514, hwnd(), reinterpret_cast<HMENU>(kGuideTextId),
                                   ::GetModuleHandleW(nullptr), nullptr);
        if (!guide_) throw core::SystemError(::GetLastError());
        ::SendMessageW(guide_, EM_SETBKGNDCOLOR, 0, COL_PANEL.ref());
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        // CFM_BOLD is in the mask while dwEffects stays zero, which turns bold off.
        format.dwMask = CFM_COLOR | CFM_FACE | CFM_SIZE | CFM_BOLD;
        format.crTextColor = COL_WHITE.ref();
        format.yHeight = 10 * 20; // twips
        wcscpy_s(format.szFaceName, L"Consolas");
        ::SendMessageW(guide_, EM_SETCHARFORMAT, SCF_ALL | SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
        ::SetWindowTextW(guide_, text_.c_str());
        ::SendMessageW(guide_, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
        ::SendMessageW(guide_, EM_SETSEL, 0, 0);
        SetInitialFocus(search_);
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == kSearchButtonId && HIWORD(wParam) == BN_CLICKED) {
                Search();
                return 0;
            }
            break;
        case WM_GETMINMAXINFO: {
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize = POINT{kMinimumWidth, kMinimumHeight};
            return 0;
        }
        case WM_SIZE:
            Layout(LOWORD(lParam), HIWORD(lParam));
            return 0;
        }
        return Dialog::OnMessage(message, wParam, lParam);
    }

private:
    void Layout(int width, int height) {
        // WM_SIZE can arrive while the constructor is still at work. guide_ is the last control
        // made, so once it is set the other two have been assigned as well.
        if (!guide_) return;
        ::MoveWindow(guide_, 21, 99, std::max(0, width - 45), std::max(0, height - 160), TRUE);
        ::MoveWindow(search_, 21, 58, std::max(250, width - 280), 27, TRUE);
        ::SetWindowPos(button_, nullptr, width - 246, 55, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }

    void Search() {
        std::wstring query = WindowText(search_);
        const size_t first = query.find_first_not_of(L" \t");
        if (first == std::wstring::npos) return;
        // Only outer spaces and tabs go: "  dism " has its first letter at 2 and its last at 5,
        // hence length 4.
        query = query.substr(first, query.find_last_not_of(L" \t") - first + 1);

        // The rich text counts each line break as one character, like the guide's LF text.
        CHARRANGE selection{};
        ::SendMessageW(guide_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
        // Starting at the selection's end moves on to the next match: after a hit covering 10 to
        // 13, the search resumes at 13.
        const auto found = FindInGuide(text_, query, static_cast<size_t>(selection.cpMax));
        if (!found) {
            ShowOrvaneMessage(L"Expression non trouvée dans le guide.", L"Rechercher",
                              MessageIcon::Information);
            return;
        }
        CHARRANGE match{static_cast<LONG>(*found), static_cast<LONG>(*found + query.size())};
        ::SendMessageW(guide_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&match));
        ::SendMessageW(guide_, EM_SCROLLCARET, 0, 0);
        ::SetFocus(guide_);
    }

    // A copy, because the constructor is given a temporary that is gone before the first search.
    std::wstring text_;
    HWND search_ = nullptr;
    HWND button_ = nullptr;
    HWND guide_ = nullptr;
};

} // namespace

std::optional<size_t> FindInGuide(std::wstring_view text, std::wstring_view query, size_t from) noexcept {
    if (query.empty()) return std::nullopt;
    // The second pass covers the whole text, not just the part before `from`, so a match that
    // straddles `from` is still found.
    if (const auto found = FindFrom(text, query, from)) return found;
    return FindFrom(text, query, 0);
}

void ShowOrvaneGuide(HWND owner) {
    const std::wstring path = core::JoinPath(core::ModuleDirectory(), kGuideFileName);
    if (!core::IsRegularFile(path)) {
        ShowOrvaneMessage(L"Guide introuvable dans les ressources du programme.", L"Lisez-moi",
                          MessageIcon::Warning);
        return;
    }
    GuideDialog dialog(owner, ReadGuide(path));
    dialog.ShowModal();
}

} // namespace orvane::ui
