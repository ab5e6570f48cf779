#include "ui/cards.h"

#include <cwctype>

namespace orvane::ui {

namespace {

constexpr Rgb kBlue = C(20, 107, 227), kBlueHover = C(32, 135, 244);
constexpr Rgb kGreen = C(11, 149, 107), kGreenHover = C(18, 171, 132);
constexpr Rgb kAmber = C(184, 132, 7), kAmberHover = C(216, 156, 9);
constexpr Rgb kOrange = C(211, 108, 8), kOrangeHover = C(232, 130, 18);
constexpr Rgb kPurple = C(152, 38, 194), kPurpleHover = C(170, 64, 212);
constexpr Rgb kTeal = C(9, 138, 156), kTealHover = C(16, 160, 178);
constexpr Rgb kSky = C(24, 109, 212), kSkyHover = C(40, 135, 240);
constexpr Rgb kViolet = C(91, 53, 215), kVioletHover = C(113, 75, 237);

constexpr CardInfo kCards[] = {
    {1, L"btnBackup", L"SAUVEGARDER LES PILOTES", kBlue, kBlueHover, Page::Main},
    {2, L"btnRestore", L"RESTAURER LES PILOTES", kGreen, kGreenHover, Page::Main},
    {3, L"btnOO", L"BILAN & SAUVEGARDES", C(189, 39, 63), C(223, 56, 84), Page::Main},
    {4, L"btnCleanup", L"NETTOYER WINDOWS", kAmber, kAmberHover, Page::Main},
    {5, L"btnWinUtil", L"KESTRIN - WINDOWS", kOrange, kOrangeHover, Page::Main},
    {6, L"btnNiniteAuto", L"INSTALLER MES LOGICIELS", kPurple, kPurpleHover, Page::Main},
    {7, L"btnDevices", L"GESTIONNAIRE DE PÉRIPHÉRIQUES", kTeal, kTealHover, Page::Main},
    {8, L"btnUpdate", L"WINDOWS UPDATE", kSky, kSkyHover, Page::Main},
    {9, L"btnFiles", L"BACKUP FICHIERS", C(92, 60, 192), C(112, 76, 222), Page::Main},
    {10, L"btnFilesRestore", L"RESTAURER MES FICHIERS", kGreen, kGreenHover, Page::Main},
    {11, L"btnBrowsers", L"BACKUP NAVIGATEURS", C(25, 118, 210), C(39, 151, 231), Page::Main},
    {12, L"btnRepair", L"VÉRIFIER / RÉPARER", kAmber, kAmberHover, Page::Main},
    {13, L"btnDisks", L"GESTION DES DISQUES", kBlue, kBlueHover, Page::Advanced},
    {14, L"btnDiskHealth", L"ÉTAT DES DISQUES", kPurple, kPurpleHover, Page::Advanced},
    {15, L"btnPoint", L"CRÉER UN POINT", kViolet, kVioletHover, Page::Advanced},
    {16, L"btnPointRestore", L"RESTAURER WINDOWS", C(9, 142, 163), C(28, 182, 200), Page::Advanced},
    {17, L"btnActivation", L"ACTIVATION WINDOWS", kOrange, kOrangeHover, Page::Advanced},
    {18, L"btnConnections", L"CONNEXIONS RÉSEAU", kSky, kSkyHover, Page::Advanced},
    {19, L"btnExplorerNetwork", L"EXPLORATEUR RÉSEAU", kSky, kSkyHover, Page::Advanced},
    {20, L"btnWiFi", L"MES RÉSEAUX WI-FI", kBlue, kBlueHover, Page::Advanced},
    {21, L"btnPrinters", L"IMPRIMANTES ET SCANNERS", kTeal, kTealHover, Page::Utilities},
    {22, L"btnSecurity", L"SÉCURITÉ WINDOWS", kTeal, kTealHover, Page::Utilities},
    {23, L"btnNiniteWeb", L"OUVRIR NINITE.COM", kViolet, kVioletHover, Page::Utilities},
    {24, L"btnBattery", L"DIAGNOSTIC BATTERIE", kGreen, kGreenHover, Page::Utilities},
    {25, L"btnStartup", L"DÉMARRAGE WINDOWS", kOrange, kOrangeHover, Page::Utilities},
    {26, L"btnBitLocker", L"ÉTAT BITLOCKER", kBlue, kBlueHover, Page::Utilities},
    {27, L"btnMissing", L"PILOTES MANQUANTS", kPurple, kPurpleHover, Page::Utilities},
    {28, L"btnNetTest", L"TEST RÉSEAU", kTeal, kTealHover, Page::Utilities},
    {29, L"btnJournal", L"JOURNAL DES OPÉRATIONS", C(93, 58, 189), C(110, 83, 217), Page::Utilities},
};

constexpr int kColumnWidth = 372;
constexpr int kRightColumn = 384;

} // namespace

std::span<const CardInfo> Cards() noexcept {
    return kCards;
}

std::wstring CardText(const CardInfo& card) {
    wchar_t number[4];
    number[0] = static_cast<wchar_t>(L'0' + card.number / 10);
    number[1] = static_cast<wchar_t>(L'0' + card.number % 10);
    number[2] = 0;
    return std::wstring(number) + L"   " + std::wstring(card.caption);
}

CardBounds CardGridBounds(int number) noexcept {
    if (number >= 1 && number <= 12) {
        const int index = number - 1;
        return {index % 2 ? kRightColumn : 0, 47 * (index / 2), kColumnWidth, 44};
    }
    if (number >= 13 && number <= 28) {
        const int index = number <= 20 ? number - 13 : number - 21;
        return {index % 2 ? kRightColumn : 0, 56 * (index / 2), kColumnWidth, 51};
    }
    return {0, 224, 756, 51};
}

} // namespace orvane::ui
