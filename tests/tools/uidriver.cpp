// uidriver: finds, reads and drives the windows of another process for the end-to-end tests.
// It runs under Wine beside the program under test and is called once per step from Python.
//
//   uidriver wait <title> [timeout_ms]      describe the window once it exists (default 10000 ms)
//   uidriver gone <title> [timeout_ms]      return once no such window exists
//   uidriver window <title>                 describe the window, no waiting
//   uidriver list <title>                   one line per descendant control
//   uidriver msgbox <title> [timeout_ms]    title, message text and buttons of a message box
//   uidriver click <title> <selector>
//   uidriver type <title> <selector> <text>
//   uidriver check <title> <selector> [on|off]
//   uidriver choose <title> <selector> <index>   select the n-th item (from 0) of a combo or list box
//   uidriver close <title>
//   uidriver focus <title>
//   uidriver selection <title> <selector>   start and end of the selection of an edit or rich edit
//   uidriver volume <drive>...              drive type, volume serial and label of each drive (E: ...)
//   uidriver rows <title> <selector>        column titles and the cells' texts of a list view, row by row
//   uidriver grid <title> <selector>        a list view in report mode: its column headers, then
//                                           one line per row with its check box and cell texts
//   uidriver gridcheck <title> <selector> <row> <on|off>   ticks or clears a row's check box
//
// Only visible top-level windows count. A title matches exactly; a title ending in '*' matches
// as a prefix. Selectors: text=<text> (a bare argument means text=), id=<decimal>,
// class=<Class> or class=<Class>#<n> (the n-th of that class, from 0, in enumeration order).
// A text matches the control's text as it is or with its '&' mnemonic markers removed; of
// several matches the first visible one wins, then the first one.
//
// Output is UTF-8, one JSON value per line, written to the standard output handle as bytes.
// Exit code 0 on success, 1 on failure or time-out with a one-line reason on stderr.

#include <windows.h>
#include <commctrl.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "core/unique_handle.h"
#include "std_output.h"

namespace {

using orvane::testbench::Utf8;
using orvane::testbench::WriteStd;

using Json = nlohmann::ordered_json;

constexpr UINT kMessageTimeoutMs = 3000;
constexpr DWORD kPollMs = 50;
constexpr DWORD kDefaultWaitMs = 10000;
constexpr DWORD kCheckSettleMs = 3000;

// Ends the run: exit code 1, the reason on stderr.
struct Failure {
    std::string reason;
};

// ---------------------------------------------------------------------------------------------
// Text and output

void Emit(const Json& value) {
    WriteStd(STD_OUTPUT_HANDLE, value.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
}

[[noreturn]] void Fail(std::string reason) {
    throw Failure{std::move(reason)};
}

std::string HexHandle(HWND hwnd) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hwnd)));
    return buffer;
}

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// "&Annuler" -> "Annuler", "A && B" -> "A & B".
std::wstring WithoutMnemonics(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == L'&')
            continue;
        out.push_back(text[i]);
    }
    return out;
}

std::optional<DWORD> ParseDecimal(std::wstring_view text) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    unsigned long long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + unsigned(c - L'0');
    }
    if (value > MAXDWORD) return std::nullopt;
    return DWORD(value);
}

// ---------------------------------------------------------------------------------------------
// Reading windows of another process. Texts go through SendMessageTimeout, so a hung target
// costs a time-out instead of hanging the driver.

std::optional<LRESULT> Send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(hwnd, message, wParam, lParam, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &result))
        return std::nullopt;
    return static_cast<LRESULT>(result);
}

std::wstring ClassName(HWND hwnd) {
    wchar_t buffer[256] = {};
    const int length = GetClassNameW(hwnd, buffer, int(std::size(buffer)));
    return std::wstring(buffer, size_t(std::max(length, 0)));
}

// The caption as the window manager keeps it; no message reaches the target.
// A window's title as the system holds it, without a message to the window: a window whose
// thread is busy (or hung) never blocks the driver's search for another one.
std::wstring Title(HWND hwnd) {
    for (size_t capacity = 256;; capacity *= 4) {
        std::wstring text(capacity, L'\0');
        const int length = InternalGetWindowText(hwnd, text.data(), int(capacity));
        if (length < 0 || size_t(length) + 1 < capacity) {
            text.resize(size_t(std::max(length, 0)));
            return text;
        }
    }
}

std::optional<std::wstring> ControlText(HWND hwnd) {
    const auto length = Send(hwnd, WM_GETTEXTLENGTH);
    if (!length || *length < 0) return std::nullopt;
    std::wstring text(size_t(*length) + 1, L'\0');
    const auto copied = Send(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    if (!copied) return std::nullopt;
    text.resize(std::min(size_t(std::max<LRESULT>(*copied, 0)), size_t(*length)));
    return text;
}

Json TextOrNull(const std::optional<std::wstring>& text) {
    return text ? Json(Utf8(*text)) : Json(nullptr);
}

// The messages that read the items of a list box or of a combo box's list.
struct ItemMessages {
    UINT count, length, text, selection;
};
constexpr ItemMessages kListBoxItems{LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETCURSEL};
constexpr ItemMessages kComboBoxItems{CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETCURSEL};

enum class ControlKind { Other, Button, Edit, ComboBox, ListBox, Static };

ControlKind KindOf(HWND control) {
    const std::wstring name = ClassName(control);
    if (EqualsIgnoringCase(name, L"Button")) return ControlKind::Button;
    const bool richEdit =
        name.size() >= 8 && EqualsIgnoringCase(std::wstring_view(name).substr(0, 8), L"RichEdit");
    if (EqualsIgnoringCase(name, L"Edit") || richEdit) return ControlKind::Edit;
    if (EqualsIgnoringCase(name, L"ComboBox")) return ControlKind::ComboBox;
    if (EqualsIgnoringCase(name, L"ListBox")) return ControlKind::ListBox;
    if (EqualsIgnoringCase(name, L"Static")) return ControlKind::Static;
    return ControlKind::Other;
}

DWORD StyleOf(HWND hwnd) {
    return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
}

// Owner-drawn lists without stored strings keep only item data, which has no text to read.
bool HasItemStrings(HWND control, ControlKind kind) {
    const DWORD style = StyleOf(control);
    if (kind == ControlKind::ListBox)
        return !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
    return !(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (style & CBS_HASSTRINGS);
}

std::optional<std::vector<std::wstring>> ItemTexts(HWND control, const ItemMessages& messages) {
    const auto count = Send(control, messages.count);
    if (!count || *count < 0) return std::nullopt;
    std::vector<std::wstring> items;
    for (LRESULT i = 0; i < *count; ++i) {
        const auto length = Send(control, messages.length, WPARAM(i));
        if (!length || *length < 0) return std::nullopt;
        std::wstring text(size_t(*length) + 1, L'\0');
        const auto copied = Send(control, messages.text, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
        if (!copied || *copied < 0) return std::nullopt;
        text.resize(std::min(size_t(*copied), size_t(*length)));
        items.push_back(std::move(text));
    }
    return items;
}

bool IsCheckable(HWND control) {
    if (KindOf(control) != ControlKind::Button) return false;
    switch (StyleOf(control) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return true;
    default:
        return false;
    }
}

// BST_CHECKED, BST_UNCHECKED or BST_INDETERMINATE; nothing when the target did not answer.
std::optional<LRESULT> CheckState(HWND control) {
    return Send(control, BM_GETCHECK);
}

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::vector<HWND> Descendants(HWND parent) {
    std::vector<HWND> controls;
    EnumChildWindows(
        parent,
        [](HWND hwnd, LPARAM param) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&controls));
    return controls;
}

// The control's rectangle in the client coordinates of `top`.
RECT RectIn(HWND control, HWND top) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

Json RectJson(const RECT& rect) {
    return Json::array({rect.left, rect.top, rect.right, rect.bottom});
}

// ---------------------------------------------------------------------------------------------
// Finding windows and controls

class TitlePattern {
public:
    explicit TitlePattern(std::wstring pattern) {
        if (!pattern.empty() && pattern.back() == L'*') {
            prefix_ = true;
            pattern.pop_back();
        }
        text_ = std::move(pattern);
    }

    bool Matches(std::wstring_view title) const {
        return prefix_ ? title.starts_with(text_) : title == text_;
    }
    std::string Display() const { return Utf8(text_) + (prefix_ ? "*" : ""); }

private:
    std::wstring text_;
    bool prefix_ = false;
};

// The first visible top-level window (in z-order) whose title matches; `className` narrows.
HWND FindWindowByTitle(const TitlePattern& title, std::wstring_view className = {}) {
    for (HWND hwnd : TopLevelWindows()) {
        if (!IsWindowVisible(hwnd) || !title.Matches(Title(hwnd))) continue;
        if (!className.empty() && !EqualsIgnoringCase(ClassName(hwnd), className)) continue;
        return hwnd;
    }
    return nullptr;
}

HWND RequireWindow(const TitlePattern& title) {
    HWND hwnd = FindWindowByTitle(title);
    if (!hwnd) Fail("no visible window titled \"" + title.Display() + "\"");
    return hwnd;
}

// Polls until `probe` returns a value that tests true, or the time-out passes.
template <typename Probe> auto PollUntil(DWORD timeoutMs, Probe probe) -> decltype(probe()) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (auto result = probe()) return result;
        if (GetTickCount64() >= deadline) return {};
        Sleep(kPollMs);
    }
}

struct Selector {
    enum class Kind { Text, Id, Class } kind = Kind::Text;
    std::wstring value;
    DWORD number = 0; // the id, or the index among controls of the class
};

Selector ParseSelector(std::wstring_view text) {
    if (text.starts_with(L"text=")) return {Selector::Kind::Text, std::wstring(text.substr(5)), 0};
    if (text.starts_with(L"id=")) {
        const auto id = ParseDecimal(text.substr(3));
        if (!id) Fail("bad selector id: " + Utf8(text));
        return {Selector::Kind::Id, {}, *id};
    }
    if (text.starts_with(L"class=")) {
        std::wstring_view name = text.substr(6);
        DWORD index = 0;
        // "#32770" is a class name; "#32770#1" and "Button#2" carry an index.
        const size_t hash = name.rfind(L'#');
        if (hash != std::wstring_view::npos && hash > 0) {
            const auto parsed = ParseDecimal(name.substr(hash + 1));
            if (!parsed) Fail("bad selector index: " + Utf8(text));
            index = *parsed;
            name = name.substr(0, hash);
        }
        if (name.empty()) Fail("empty class in selector");
        return {Selector::Kind::Class, std::wstring(name), index};
    }
    return {Selector::Kind::Text, std::wstring(text), 0};
}

bool TextMatches(HWND control, std::wstring_view wanted) {
    const auto text = ControlText(control);
    return text && (*text == wanted || WithoutMnemonics(*text) == wanted);
}

HWND FindControl(HWND top, const Selector& selector) {
    const std::vector<HWND> controls = Descendants(top);
    switch (selector.kind) {
    case Selector::Kind::Id:
        for (HWND control : controls)
            if (DWORD(GetDlgCtrlID(control)) == selector.number) return control;
        return nullptr;
    case Selector::Kind::Class: {
        DWORD seen = 0;
        for (HWND control : controls)
            if (EqualsIgnoringCase(ClassName(control), selector.value) && seen++ == selector.number)
                return control;
        return nullptr;
    }
    case Selector::Kind::Text: {
        HWND firstHidden = nullptr;
        for (HWND control : controls) {
            if (!TextMatches(control, selector.value)) continue;
            if (IsWindowVisible(control)) return control;
            if (!firstHidden) firstHidden = control;
        }
        return firstHidden;
    }
    }
    return nullptr;
}

HWND RequireControl(HWND top, std::wstring_view selectorText) {
    HWND control = FindControl(top, ParseSelector(selectorText));
    if (!control) Fail("no control matches \"" + Utf8(selectorText) + "\"");
    return control;
}

// A person can act only on a control that shows and that neither it nor a parent disables
// (a modal dialog disables its owner).
void RequireUsable(HWND control, HWND top) {
    if (!IsWindowVisible(control)) Fail("control " + HexHandle(control) + " is not visible");
    for (HWND hwnd = control; hwnd; hwnd = (hwnd == top) ? nullptr : GetParent(hwnd))
        if (!IsWindowEnabled(hwnd)) Fail("control " + HexHandle(control) + " is disabled");
}

// ---------------------------------------------------------------------------------------------
// Descriptions

Json DescribeWindow(HWND hwnd) {
    RECT rect{}, client{};
    GetWindowRect(hwnd, &rect);
    GetClientRect(hwnd, &client);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    return Json{{"hwnd", HexHandle(hwnd)},
                {"title", Utf8(Title(hwnd))},
                {"class", Utf8(ClassName(hwnd))},
                {"pid", pid},
                {"client", Json::array({client.right - client.left, client.bottom - client.top})},
                {"rect", RectJson(rect)},
                {"enabled", IsWindowEnabled(hwnd) != FALSE}};
}

Json CheckedJson(HWND control) {
    if (!IsCheckable(control)) return nullptr;
    const auto state = CheckState(control);
    return state ? Json(*state == BST_CHECKED) : Json(nullptr);
}

Json ItemsJson(const std::optional<std::vector<std::wstring>>& items) {
    if (!items) return nullptr;
    Json out = Json::array();
    for (const auto& item : *items)
        out.push_back(Utf8(item));
    return out;
}

Json DescribeControl(HWND control, HWND top) {
    Json out{{"hwnd", HexHandle(control)},
             {"class", Utf8(ClassName(control))},
             {"id", GetDlgCtrlID(control)},
             {"text", TextOrNull(ControlText(control))},
             {"visible", IsWindowVisible(control) != FALSE},
             {"enabled", IsWindowEnabled(control) != FALSE},
             {"checked", CheckedJson(control)},
             {"style", StyleOf(control)},
             {"rect", RectJson(RectIn(control, top))}};
    const ControlKind kind = KindOf(control);
    if (kind != ControlKind::ListBox && kind != ControlKind::ComboBox) return out;
    const ItemMessages& messages = kind == ControlKind::ListBox ? kListBoxItems : kComboBoxItems;
    out["items"] = HasItemStrings(control, kind) ? ItemsJson(ItemTexts(control, messages)) : Json(nullptr);
    const auto selection = Send(control, messages.selection);
    out["selected"] = selection && *selection >= 0 ? Json(*selection) : Json(nullptr);
    return out;
}

// A short identification of the control a command acted on.
Json ActedOn(std::string_view command, HWND control) {
    return Json{{"command", command},
                {"hwnd", HexHandle(control)},
                {"class", Utf8(ClassName(control))},
                {"id", GetDlgCtrlID(control)},
                {"text", TextOrNull(ControlText(control))}};
}

// ---------------------------------------------------------------------------------------------
// Commands

using Args = std::span<const std::wstring>;

DWORD TimeoutArg(Args args, size_t index) {
    if (args.size() <= index) return kDefaultWaitMs;
    const auto value = ParseDecimal(args[index]);
    if (!value) Fail("bad timeout: " + Utf8(args[index]));
    return *value;
}

void RunWait(Args args) {
    const TitlePattern title(args[0]);
    const DWORD timeout = TimeoutArg(args, 1);
    HWND hwnd = PollUntil(timeout, [&] { return FindWindowByTitle(title); });
    if (!hwnd)
        Fail("timed out after " + std::to_string(timeout) + " ms waiting for \"" + title.Display() + "\"");
    Emit(DescribeWindow(hwnd));
}

void RunGone(Args args) {
    const TitlePattern title(args[0]);
    const DWORD timeout = TimeoutArg(args, 1);
    const bool gone = PollUntil(timeout, [&] { return FindWindowByTitle(title) == nullptr; });
    if (!gone)
        Fail("window \"" + title.Display() + "\" still there after " + std::to_string(timeout) + " ms");
    Emit(Json{{"command", "gone"}, {"title", title.Display()}});
}

void RunWindow(Args args) {
    Emit(DescribeWindow(RequireWindow(TitlePattern(args[0]))));
}

void RunList(Args args) {
    HWND top = RequireWindow(TitlePattern(args[0]));
    for (HWND control : Descendants(top))
        Emit(DescribeControl(control, top));
}

// In a standard message box the text is the Static control with id 0xFFFF; other dialogs of
// the same class fall back to their longest Static text.
std::wstring MessageText(HWND box) {
    std::wstring longest;
    for (HWND control : Descendants(box)) {
        if (KindOf(control) != ControlKind::Static) continue;
        const std::wstring text = ControlText(control).value_or(L"");
        if ((GetDlgCtrlID(control) & 0xFFFF) == 0xFFFF) return text;
        if (text.size() > longest.size()) longest = text;
    }
    return longest;
}

// Visible buttons as they are laid out: by row, then left to right.
std::vector<std::wstring> ButtonTexts(HWND box) {
    struct Placed {
        RECT rect;
        std::wstring text;
    };
    std::vector<Placed> buttons;
    for (HWND control : Descendants(box))
        if (KindOf(control) == ControlKind::Button && IsWindowVisible(control))
            buttons.push_back({RectIn(control, box), ControlText(control).value_or(L"")});
    std::stable_sort(buttons.begin(), buttons.end(), [](const Placed& a, const Placed& b) {
        return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left;
    });
    std::vector<std::wstring> texts;
    for (auto& button : buttons)
        texts.push_back(std::move(button.text));
    return texts;
}

void RunMsgbox(Args args) {
    const TitlePattern title(args[0]);
    const DWORD timeout = TimeoutArg(args, 1);
    HWND box = PollUntil(timeout, [&] { return FindWindowByTitle(title, L"#32770"); });
    if (!box)
        Fail("timed out after " + std::to_string(timeout) + " ms waiting for message box \"" +
             title.Display() + "\"");
    Json buttons = Json::array();
    for (const auto& text : ButtonTexts(box))
        buttons.push_back(Utf8(text));
    Emit(Json{{"hwnd", HexHandle(box)},
              {"title", Utf8(Title(box))},
              {"text", Utf8(MessageText(box))},
              {"buttons", std::move(buttons)}});
}

// Posted, so that a modal dialog opened by the click does not hold the driver.
void RunClick(Args args) {
    HWND top = RequireWindow(TitlePattern(args[0]));
    HWND control = RequireControl(top, args[1]);
    RequireUsable(control, top);
    const Json acted = ActedOn("click", control);
    if (KindOf(control) == ControlKind::Button) {
        if (!PostMessageW(control, BM_CLICK, 0, 0)) Fail("cannot post BM_CLICK");
    } else {
        RECT client{};
        GetClientRect(control, &client);
        const LPARAM centre = MAKELPARAM(client.right / 2, client.bottom / 2);
        if (!PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, centre) ||
            !PostMessageW(control, WM_LBUTTONUP, 0, centre))
            Fail("cannot post the mouse click");
    }
    Emit(acted);
}

// Sent and waited for, so that the next step sees the application's reaction.
void NotifyParent(HWND control, WORD code) {
    const WPARAM wParam = MAKEWPARAM(WORD(GetDlgCtrlID(control)), code);
    if (!Send(GetParent(control), WM_COMMAND, wParam, reinterpret_cast<LPARAM>(control)))
        Fail("the application did not take the notification");
}

void SetText(HWND control, const std::wstring& text) {
    const auto done = Send(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (!done || *done == FALSE) Fail("the control refused WM_SETTEXT");
}

// A single-line edit control tells its parent EN_CHANGE by itself when WM_SETTEXT changes its
// text; a multi-line one and a rich edit do not, so the driver notifies for them, and the
// application sees exactly one EN_CHANGE either way.
bool NotifiesOnSetText(HWND edit) {
    return EqualsIgnoringCase(ClassName(edit), L"Edit") && !(StyleOf(edit) & ES_MULTILINE);
}

void TypeIntoComboBox(HWND combo, const std::wstring& text) {
    const auto items = ItemTexts(combo, kComboBoxItems);
    if (items) {
        const auto match = std::find(items->begin(), items->end(), text);
        if (match != items->end()) {
            const WPARAM index = WPARAM(match - items->begin());
            const auto selected = Send(combo, CB_SETCURSEL, index);
            if (!selected || *selected != LRESULT(index)) Fail("the combo box refused the selection");
            NotifyParent(combo, CBN_SELCHANGE);
            return;
        }
    }
    if ((StyleOf(combo) & 0x3) == CBS_DROPDOWNLIST)
        Fail("no item \"" + Utf8(text) + "\" in the drop-down list");
    SetText(combo, text);
    NotifyParent(combo, CBN_EDITCHANGE);
}

void RunType(Args args) {
    HWND top = RequireWindow(TitlePattern(args[0]));
    HWND control = RequireControl(top, args[1]);
    RequireUsable(control, top);
    const std::wstring& text = args[2];
    switch (KindOf(control)) {
    case ControlKind::Edit:
        SetText(control, text);
        if (!NotifiesOnSetText(control)) NotifyParent(control, EN_CHANGE);
        break;
    case ControlKind::ComboBox:
        TypeIntoComboBox(control, text);
        break;
    default:
        Fail("cannot type into a control of class " + Utf8(ClassName(control)));
    }
    Emit(ActedOn("type", control));
}

// By position, for lists whose lines may read the same; the owner hears CBN_SELCHANGE or
// LBN_SELCHANGE as after a person's choice.
void RunChoose(Args args) {
    HWND top = RequireWindow(TitlePattern(args[0]));
    HWND control = RequireControl(top, args[1]);
    RequireUsable(control, top);
    const auto index = ParseDecimal(args[2]);
    if (!index) Fail("bad index: " + Utf8(args[2]));
    const ControlKind kind = KindOf(control);
    if (kind != ControlKind::ComboBox && kind != ControlKind::ListBox)
        Fail("cannot choose in a control of class " + Utf8(ClassName(control)));
    const ItemMessages& messages = kind == ControlKind::ComboBox ? kComboBoxItems : kListBoxItems;
    const auto count = Send(control, messages.count);
    if (!count || LRESULT(*index) >= *count) Fail("no item " + Utf8(args[2]));
    const auto selected = Send(control, kind == ControlKind::ComboBox ? CB_SETCURSEL : LB_SETCURSEL, *index);
    if (!selected || *selected != LRESULT(*index)) Fail("the control refused the selection");
    NotifyParent(control, kind == ControlKind::ComboBox ? WORD(CBN_SELCHANGE) : WORD(LBN_SELCHANGE));
    Json acted = ActedOn("choose", control);
    acted["selected"] = *index;
    Emit(acted);
}

// A three-state box may need up to three clicks; each click must change the state.
void RunCheck(Args args) {
    HWND top = RequireWindow(TitlePattern(args[0]));
    HWND control = RequireControl(top, args[1]);
    if (!IsCheckable(control)) Fail("control " + HexHandle(control) + " is not a check box or radio button");
    RequireUsable(control, top);
    const std::wstring state = args.size() > 2 ? args[2] : L"on";
    if (state != L"on" && state != L"off") Fail("check state must be on or off");
    const LRESULT wanted = state == L"on" ? BST_CHECKED : BST_UNCHECKED;
    const DWORD type = StyleOf(control) & BS_TYPEMASK;
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    if (radio && wanted == BST_UNCHECKED && CheckState(control) == BST_CHECKED)
        Fail("a radio button is cleared by choosing another one of its group, not by a click");
    for (int clicks = 0;; ++clicks) {
        const auto current = CheckState(control);
        if (!current) Fail("the control did not answer BM_GETCHECK");
        if (*current == wanted) break;
        if (clicks == 3) Fail("the control does not reach the state " + Utf8(state));
        if (!PostMessageW(control, BM_CLICK, 0, 0)) Fail("cannot post BM_CLICK");
        const bool changed =
            PollUntil(kCheckSettleMs, [&] { return CheckState(control).value_or(*current) != *current; });
        if (!changed) Fail("the click did not change the state of " + HexHandle(control));
    }
    Json acted = ActedOn("check", control);
    acted["checked"] = wanted == BST_CHECKED;
    Emit(acted);
}

Json WindowActed(std::string_view command, HWND hwnd) {
    return Json{{"command", command}, {"hwnd", HexHandle(hwnd)}, {"title", Utf8(Title(hwnd))}};
}

void RunClose(Args args) {
    HWND hwnd = RequireWindow(TitlePattern(args[0]));
    const Json acted = WindowActed("close", hwnd);
    if (!PostMessageW(hwnd, WM_CLOSE, 0, 0)) Fail("cannot post WM_CLOSE");
    Emit(acted);
}

void RunFocus(Args args) {
    HWND hwnd = RequireWindow(TitlePattern(args[0]));
    if (!SetForegroundWindow(hwnd) && GetForegroundWindow() != hwnd)
        Fail("SetForegroundWindow refused " + HexHandle(hwnd));
    Emit(WindowActed("focus", hwnd));
}

void RunSelection(Args args) {
    HWND top = RequireWindow(TitlePattern(args[0]));
    HWND control = RequireControl(top, args[1]);
    DWORD_PTR packed = 0;
    if (!SendMessageTimeoutW(control, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &packed))
        Fail("the control did not answer EM_GETSEL");
    Emit(Json{{"hwnd", HexHandle(control)}, {"start", LOWORD(packed)}, {"end", HIWORD(packed)}});
}

// What the platform reports of a drive: the volume serial as 8 lower-case hexadecimal digits.
void RunVolume(Args args) {
    for (const std::wstring& drive : args) {
        const std::wstring root = drive.substr(0, 2) + L"\\";
        static constexpr const char* kTypes[] = {"unknown", "none",  "removable", "fixed",
                                                 "remote",  "cdrom", "ramdisk"};
        const UINT type = GetDriveTypeW(root.c_str());
        wchar_t label[MAX_PATH + 1] = {};
        DWORD serial = 0;
        if (!GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, &serial, nullptr, nullptr, nullptr, 0))
            Fail("no volume information for " + Utf8(drive));
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(serial));
        Emit(Json{{"drive", Utf8(drive.substr(0, 2))},
                  {"type", type < std::size(kTypes) ? kTypes[type] : "unknown"},
                  {"serial", hex},
                  {"label", Utf8(label)}});
    }
}

// A block of memory inside the process that owns a control, for the list view and header
// messages whose structures and texts must lie in that process.
class RemoteBlock {
public:
    RemoteBlock(HWND control, size_t size) : size_(size) {
        DWORD pid = 0;
        GetWindowThreadProcessId(control, &pid);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (!process_) Fail("cannot open the process of the control");
        base_ = static_cast<char*>(
            VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!base_) {
            CloseHandle(process_);
            Fail("cannot allocate memory in the process of the control");
        }
    }
    RemoteBlock(const RemoteBlock&) = delete;
    RemoteBlock& operator=(const RemoteBlock&) = delete;
    ~RemoteBlock() {
        VirtualFreeEx(process_, base_, 0, MEM_RELEASE);
        CloseHandle(process_);
    }
    char* at(size_t offset) const { return base_ + offset; }
    void Write(size_t offset, const void* data, size_t size) const {
        if (!WriteProcessMemory(process_, base_ + offset, data, size, nullptr))
            Fail("cannot write to the process");
    }
    void Read(size_t offset, void* data, size_t size) const {
        if (!ReadProcessMemory(process_, base_ + offset, data, size, nullptr))
            Fail("cannot read the process");
    }

private:
    size_t size_;
    HANDLE process_ = nullptr;
    char* base_ = nullptr;
};

constexpr size_t kRemoteText = 1024; // characters of a cell or header read at most

HWND RequireListView(Args args) {
    HWND top = RequireWindow(TitlePattern(args[0]));
    HWND control = RequireControl(top, args[1]);
    if (!EqualsIgnoringCase(ClassName(control), WC_LISTVIEWW))
        Fail("not a list view: " + Utf8(ClassName(control)));
    return control;
}

std::wstring RemoteText(const RemoteBlock& block, size_t offset, LRESULT length) {
    std::wstring text(kRemoteText, L'\0');
    block.Read(offset, text.data(), kRemoteText * sizeof(wchar_t));
    text.resize(std::min<size_t>(size_t(std::max<LRESULT>(length, 0)), kRemoteText - 1));
    return text;
}

// The column titles of a list view, read through `block` (texts at `textAt`).
std::vector<std::string> ListViewHeaders(HWND grid, const RemoteBlock& block, size_t textAt) {
    std::vector<std::string> headers;
    const HWND header = HWND(Send(grid, LVM_GETHEADER).value_or(0));
    const int columns = header ? int(Send(header, HDM_GETITEMCOUNT).value_or(0)) : 0;
    for (int column = 0; column < columns; ++column) {
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = reinterpret_cast<wchar_t*>(block.at(textAt));
        item.cchTextMax = int(kRemoteText);
        block.Write(0, &item, sizeof item);
        if (!Send(header, HDM_GETITEMW, WPARAM(column), LPARAM(block.at(0))).value_or(0))
            Fail("the header did not answer HDM_GETITEM");
        std::wstring text(kRemoteText, L'\0');
        block.Read(textAt, text.data(), kRemoteText * sizeof(wchar_t));
        text.resize(wcsnlen(text.c_str(), kRemoteText));
        headers.push_back(Utf8(text));
    }
    return headers;
}

// The texts of a list view row's cells (at least one), read through `block`.
Json ListViewCells(HWND grid, int row, size_t columns, const RemoteBlock& block, size_t textAt) {
    Json cells = Json::array();
    for (size_t column = 0; column < std::max<size_t>(columns, 1); ++column) {
        LVITEMW item{};
        item.iSubItem = int(column);
        item.pszText = reinterpret_cast<wchar_t*>(block.at(textAt));
        item.cchTextMax = int(kRemoteText);
        block.Write(0, &item, sizeof item);
        const LRESULT length = Send(grid, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(block.at(0))).value_or(0);
        cells.push_back(Utf8(RemoteText(block, textAt, length)));
    }
    return cells;
}

constexpr size_t kRemoteTextAt = std::max(sizeof(LVITEMW), sizeof(HDITEMW));

// A list view's column titles and every row's cell texts, in one value.
void RunRows(Args args) {
    HWND list = RequireListView(args);
    RemoteBlock block(list, kRemoteTextAt + kRemoteText * sizeof(wchar_t));
    const std::vector<std::string> columns = ListViewHeaders(list, block, kRemoteTextAt);
    Json rows = Json::array();
    const int count = int(Send(list, LVM_GETITEMCOUNT).value_or(0));
    for (int row = 0; row < count; ++row)
        rows.push_back(ListViewCells(list, row, columns.size(), block, kRemoteTextAt));
    Emit(Json{{"hwnd", HexHandle(list)}, {"columns", columns}, {"rows", rows}});
}

// The column titles, then one value a row with its check box and cell texts.
void RunGrid(Args args) {
    HWND grid = RequireListView(args);
    RemoteBlock block(grid, kRemoteTextAt + kRemoteText * sizeof(wchar_t));
    const std::vector<std::string> headers = ListViewHeaders(grid, block, kRemoteTextAt);
    Emit(Json{{"headers", headers}});
    const int rows = int(Send(grid, LVM_GETITEMCOUNT).value_or(0));
    for (int row = 0; row < rows; ++row) {
        const Json cells = ListViewCells(grid, row, headers.size(), block, kRemoteTextAt);
        const LRESULT state = Send(grid, LVM_GETITEMSTATE, WPARAM(row), LVIS_STATEIMAGEMASK).value_or(0);
        Emit(Json{{"row", row}, {"checked", ((state & LVIS_STATEIMAGEMASK) >> 12) == 2}, {"cells", cells}});
    }
}

void RunGridCheck(Args args) {
    HWND grid = RequireListView(args);
    const auto row = ParseDecimal(args[2]);
    if (!row) Fail("bad row: " + Utf8(args[2]));
    if (args[3] != L"on" && args[3] != L"off") Fail("check state must be on or off");
    RemoteBlock block(grid, sizeof(LVITEMW));
    LVITEMW item{};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(args[3] == L"on" ? 2 : 1);
    block.Write(0, &item, sizeof item);
    if (!Send(grid, LVM_SETITEMSTATE, WPARAM(*row), LPARAM(block.at(0))).value_or(0))
        Fail("the list view refused the state of row " + Utf8(args[2]));
    Emit(Json{{"command", "gridcheck"}, {"row", *row}, {"checked", args[3] == L"on"}});
}

struct Command {
    std::wstring_view name;
    size_t minArgs, maxArgs;
    void (*run)(Args);
};

constexpr Command kCommands[] = {
    {L"wait", 1, 2, RunWait},           {L"gone", 1, 2, RunGone},     {L"window", 1, 1, RunWindow},
    {L"list", 1, 1, RunList},           {L"msgbox", 1, 2, RunMsgbox}, {L"click", 2, 2, RunClick},
    {L"type", 3, 3, RunType},           {L"check", 2, 3, RunCheck},   {L"close", 1, 1, RunClose},
    {L"focus", 1, 1, RunFocus},         {L"volume", 1, 5, RunVolume}, {L"selection", 2, 2, RunSelection},
    {L"choose", 3, 3, RunChoose},       {L"rows", 2, 2, RunRows},     {L"grid", 2, 2, RunGrid},
    {L"gridcheck", 4, 4, RunGridCheck},
};

void Run(const std::vector<std::wstring>& args) {
    if (args.empty())
        Fail("usage: uidriver <wait|gone|window|list|msgbox|click|type|check|choose|close|focus|volume|"
             "selection|rows|grid|gridcheck> <title> ...");
    const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                      [&](const Command& c) { return c.name == args[0]; });
    if (command == std::end(kCommands)) Fail("unknown command: " + Utf8(args[0]));
    const Args rest = Args(args).subspan(1);
    if (rest.size() < command->minArgs || rest.size() > command->maxArgs)
        Fail("wrong number of arguments for " + Utf8(command->name));
    command->run(rest);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Window and control coordinates in physical pixels, as screenshots show them.
    SetProcessDPIAware();
    try {
        Run(std::vector<std::wstring>(argv + 1, argv + argc));
        return 0;
    } catch (const Failure& failure) {
        WriteStd(STD_ERROR_HANDLE, "uidriver: " + failure.reason + "\n");
    } catch (const std::exception& error) {
        WriteStd(STD_ERROR_HANDLE, std::string("uidriver: ") + error.what() + "\n");
    }
    return 1;
}
