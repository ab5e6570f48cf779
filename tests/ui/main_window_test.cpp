// The main window as the toolbox builds it, not shown: its cards come from the card table with
// their two tooltips, and the PC labels' tooltip follows the probe's readings only.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "card_table.h"
#include "core/text.h"
#include "ui/action_button.h"
#include "ui/cards.h"
#include "ui/gdiplus_session.h"
#include "ui/logo.h"
#include "ui/main_window.h"

namespace {

using namespace orvane::ui;

std::string Utf8(std::wstring_view text) {
    return orvane::core::WideToUtf8(text);
}

std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    ::GetWindowTextW(window, text, 512);
    return text;
}

// The child window, at any depth, that shows exactly that text.
HWND ChildWithText(HWND parent, const std::wstring& text) {
    struct Search {
        const std::wstring& text;
        HWND found = nullptr;
    } search{text};
    ::EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            if (TextOf(child) != s.text) return TRUE;
            s.found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The texts the window's tooltips give that control, sorted (none when no tooltip has it).
// A click on a label with the notify style, as the label reports it to its parent.
void ClickLabel(HWND window, HWND label) {
    ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(label), STN_CLICKED),
                   reinterpret_cast<LPARAM>(label));
}

std::vector<std::string> TipsOf(HWND owner, HWND control) {
    struct Search {
        HWND owner;
        std::vector<HWND> tips;
    } search{owner, {}};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            ::GetClassNameW(window, name, 64);
            if (::GetWindow(window, GW_OWNER) == s.owner && std::wstring_view(name) == TOOLTIPS_CLASSW)
                s.tips.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    std::vector<std::string> texts;
    for (const HWND tip : search.tips) {
        TOOLINFOW info{};
        info.cbSize = sizeof info;
        info.hwnd = owner;
        info.uId = reinterpret_cast<UINT_PTR>(control);
        if (!::SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info))) continue;
        std::wstring text(1024, L'\0');
        info.lpszText = text.data();
        ::SendMessageW(tip, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&info));
        text.resize(std::wcslen(text.c_str()));
        texts.push_back(Utf8(text));
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The header's part as the window sees it: what the window asks of it is recorded.
struct RecordedPanel : HeaderPanel {
    struct Calls {
        ProbeHost* madeFor = nullptr;
        std::vector<UINT_PTR> ticks;
        std::vector<Host*> diskDialogsOver;
        int shutdowns = 0;
    };
    explicit RecordedPanel(Calls& calls) : calls(calls) {}
    void Start() override {}
    bool OnTimer(UINT_PTR id) override {
        calls.ticks.push_back(id);
        return id == kPanelTimer;
    }
    void ShowOrvaneDiskStatus(Host& host) override { calls.diskDialogsOver.push_back(&host); }
    void Shutdown() noexcept override { ++calls.shutdowns; }

    static constexpr UINT_PTR kPanelTimer = 77;
    Calls& calls;
};

// The footer's destination line: the way the window shows it, and the clicks on it.
struct RecordedLine final : DestinationLineSource {
    void ShowLineThrough(std::function<void(const DestinationLine& line)> how) override {
        show = std::move(how);
        if (show) show({L"DESTINATION : E:\\Sauvegarde Tools Orvane\\PC 1", DestinationTone::Active});
    }
    void OnLineClicked(Host& host) override { clickedOver.push_back(&host); }

    std::function<void(const DestinationLine& line)> show;
    std::vector<Host*> clickedOver;
};

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(gdiplus_.status(), Gdiplus::Ok);
        WindowParts parts{Cards(), {}, {}};
        parts.headerPanel = [this](ProbeHost& host) {
            panel_.madeFor = &host;
            return std::make_unique<RecordedPanel>(panel_);
        };
        parts.destination = &line_;
        window_.emplace(logo_, L"", std::move(parts));
        window_->EnableCards(true); // the rest of the window: the two other pages, the tooltips
    }
    void TearDown() override {
        // Destroyed as the toolbox destroys it, so that it gives up the message boxes' ownership
        // and ends the message loop it expects to run in (no loop runs here).
        ::DestroyWindow(hwnd());
        window_.reset();
        ReleaseButtonFonts();
        MSG message;
        while (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    HWND hwnd() const { return window_->hwnd(); }

    GdiplusSession gdiplus_;
    const Logo logo_;
    RecordedPanel::Calls panel_;
    RecordedLine line_;
    std::optional<MainWindow> window_;
};

TEST_F(MainWindowTest, EachCardHasItsTextAndItsExplanationAsTooltips) {
    for (const Card& card : Cards()) {
        SCOPED_TRACE(card.number);
        const std::wstring text = CardButtonText(card);
        const HWND button = ChildWithText(hwnd(), text);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(::GetDlgCtrlID(button), kCardIdBase + card.number);
        std::vector<std::string> expected{Utf8(text)};
        if (!card.help.empty()) expected.push_back(Utf8(card.help));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(TipsOf(hwnd(), button), expected);
    }
}

TEST_F(MainWindowTest, OnlyThePCLabelsHaveTheirTooltipAndOnlyReadingsRenewIt) {
    const HWND model = ChildWithText(hwnd(), L"Modèle : analyse en cours\u2026");
    const HWND netState = ChildWithText(hwnd(), L"Vérification en cours...");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(netState, nullptr);
    EXPECT_EQ(TipsOf(hwnd(), model), std::vector<std::string>{"Modèle : analyse en cours…"});

    // The texts that say the PC cannot be read replace the label's text, not its tooltip.
    for (const wchar_t* failure :
         {L"Informations momentanément indisponibles", L"Informations PC indisponibles"}) {
        window_->SetHeaderText(HeaderLabel::PCModel, failure);
        EXPECT_EQ(TextOf(model), failure);
        EXPECT_EQ(TipsOf(hwnd(), model), std::vector<std::string>{"Modèle : analyse en cours…"})
            << Utf8(failure);
    }

    window_->SetHeaderText(HeaderLabel::PCModel, L"Dell Latitude 7490");
    window_->SetHeaderTip(HeaderLabel::PCModel, L"Dell Latitude 7490");
    EXPECT_EQ(TipsOf(hwnd(), model), std::vector<std::string>{"Dell Latitude 7490"});

    // The network labels have no tooltip, whatever they are told.
    window_->SetHeaderText(HeaderLabel::NetState, L"Internet connecté");
    window_->SetHeaderTip(HeaderLabel::NetState, L"Internet connecté");
    EXPECT_TRUE(TipsOf(hwnd(), netState).empty());
}

// The window hands its parts itself through the narrow hosts, forwards the ticks it does not
// own to the header's part, asks it for card 14's dialog over itself, and shuts it down when
// it closes.
TEST_F(MainWindowTest, TheWindowDrivesThePartsItIsMadeWith) {
    MainWindow& window = *window_;
    EXPECT_EQ(panel_.madeFor, static_cast<ProbeHost*>(&window));

    ::SendMessageW(hwnd(), WM_TIMER, RecordedPanel::kPanelTimer, 0);
    ::SendMessageW(hwnd(), WM_TIMER, JobRunner::kJobTimer, 0); // the job runner's own
    EXPECT_EQ(panel_.ticks, std::vector<UINT_PTR>{RecordedPanel::kPanelTimer});

    window.ShowOrvaneDiskStatus();
    EXPECT_EQ(panel_.diskDialogsOver, std::vector<Host*>{static_cast<Host*>(&window)});

    const HWND line = ChildWithText(hwnd(), L"DESTINATION : E:\\Sauvegarde Tools Orvane\\PC 1");
    ASSERT_NE(line, nullptr) << "the line is shown as it stands when the footer is made";
    ClickLabel(hwnd(), line);
    EXPECT_EQ(line_.clickedOver, std::vector<Host*>{static_cast<Host*>(&window)});
    // A changed line replaces the text; an unset destination keeps the colour the line had.
    line_.show({L"DESTINATION : Aucune destination active", DestinationTone::Unset});
    EXPECT_EQ(TextOf(line), L"DESTINATION : Aucune destination active");

    EXPECT_EQ(panel_.shutdowns, 0);
    ::SendMessageW(hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(panel_.shutdowns, 1);
}

// The line's source outlives the window: it is told to stop showing the line when the window goes.
TEST(MainWindowLine, IsTakenBackWhenTheWindowGoes) {
    const GdiplusSession gdiplus;
    const Logo logo;
    RecordedLine line;
    {
        WindowParts parts{Cards(), {}, {}};
        parts.destination = &line;
        MainWindow window(logo, L"", std::move(parts));
        EXPECT_TRUE(line.show);
        ::DestroyWindow(window.hwnd());
    }
    EXPECT_FALSE(line.show);
    ReleaseButtonFonts();
    MSG message;
    while (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

// Without parts the window has nothing to start, show or ask.
TEST(MainWindowWithoutParts, HasNoDestinationDialogAndNoDiskDialog) {
    const GdiplusSession gdiplus;
    const Logo logo;
    {
        MainWindow window(logo, L"", WindowParts{Cards(), {}, {}});
        const HWND line = ChildWithText(window.hwnd(), L"DESTINATION : Aucune destination active");
        ASSERT_NE(line, nullptr);
        ClickLabel(window.hwnd(), line);
        ::SendMessageW(window.hwnd(), WM_COMMAND, MAKEWPARAM(kCardIdBase + 9, BN_CLICKED), 0);
        window.ShowOrvaneDiskStatus();
        ::SendMessageW(window.hwnd(), WM_TIMER, RecordedPanel::kPanelTimer, 0);
        ::DestroyWindow(window.hwnd());
    }
    ReleaseButtonFonts();
    MSG message;
    while (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

} // namespace
