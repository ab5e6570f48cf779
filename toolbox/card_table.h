// The card table: one row per card of the main window (number, handle, caption, colours, page,
// symbol and description, help tooltip, click handler and, for the cards that only open
// something, what they start and the texts they show). The executable hands it to the window
// (ui::Cards()), which hands each button what it draws; the shortcut cards' clicks hand their
// row to the shortcut runner. It names every feature's handler, so it lives here, above the
// features, and only executables link it.
#pragma once

#include <array>
#include <span>
#include <type_traits>

#include "destination/backup_destination.h"
#include "destination/driver_dialogs.h"
#include "diagnostics/bilan_dialog.h"
#include "diagnostics/device_cards.h"
#include "diagnostics/header_probes.h"
#include "maintenance/maintenance_cards.h"
#include "maintenance/outside_addresses.h"
#include "maintenance/shortcut_cards.h"
#include "personal/browser_dialog.h"
#include "personal/files_dialogs.h"
#include "personal/wifi_dialogs.h"
#include "ui/cards.h"

namespace orvane {

namespace ui {

// What every card's click is handed beside the window: the backup destination the executable
// made before the window.
struct CardBindings {
    // A reference, so the bindings own nothing: the destination must outlive every click that is
    // handed this struct. It also cannot be pointed at another destination once made.
    destination::BackupDestination& destination;
};

} // namespace ui

// A feature's click handler as a card's click: handed the window, and the destination when it
// takes one.
template <auto Click> void Bound(ui::Host& host, ui::CardBindings& bindings) {
    // The choice is made at compile time from the handler's parameters, and the branch not taken
    // is discarded, so a handler that takes only the window is never compiled with two arguments.
    // Both kinds thus end up with the same signature, which lets the rows store them in one field.
    // ShortcutCardClick<7> takes only the window and goes through the second branch. A handler
    // that fits neither form stops the build at that call.
    if constexpr (std::is_invocable_v<decltype(Click), ui::Host&, destination::BackupDestination&>)
        Click(host, bindings.destination);
    else
        Click(host);
}

namespace card_colours {

using ui::C;
using ui::Rgb;

// Each line pairs a card's normal colour with its hover colour, and rows pass them in that order.
// Every hover colour is higher in all three components, 20, 107, 227 becoming 32, 135, 244 here,
// so a card lightens under the pointer. Each pair serves several cards: changing kAmber recolours
// both 4 and 12. Colours that belong to a single card are written in its row.
inline constexpr Rgb kBlue = C(20, 107, 227), kBlueHover = C(32, 135, 244);
inline constexpr Rgb kGreen = C(11, 149, 107), kGreenHover = C(18, 171, 132);
inline constexpr Rgb kAmber = C(184, 132, 7), kAmberHover = C(216, 156, 9);
inline constexpr Rgb kOrange = C(211, 108, 8), kOrangeHover = C(232, 130, 18);
inline constexpr Rgb kPurple = C(152, 38, 194), kPurpleHover = C(170, 64, 212);
inline constexpr Rgb kTeal = C(9, 138, 156), kTealHover = C(16, 160, 178);
inline constexpr Rgb kSky = C(24, 109, 212), kSkyHover = C(40, 135, 240);
inline constexpr Rgb kViolet = C(91, 53, 215), kVioletHover = C(113, 75, 237);

} // namespace card_colours

// Card 23's caption: "OUVRIR " and the installer vendor's domain in capitals.
inline constexpr auto kVendorSiteCaption = [] {
    // The trailing space is part of the prefix and separates the two words, which makes it 7
    // characters long.
    constexpr std::wstring_view prefix = L"OUVRIR ";
    // The domain must be a compile-time constant, because its length sizes the array below.
    // Changing it there changes the caption with no edit here.
    constexpr std::wstring_view domain = maintenance::kInstallerVendorDomain;
    // Sized for the characters alone, with no terminating null: a domain of 10 characters would
    // give 17 elements. The text must therefore be read with its length, as row 23 does by passing
    // data() and size(); a plain pointer would let a reader run past the end.
    std::array<wchar_t, prefix.size() + domain.size()> text{};
    for (size_t i = 0; i < prefix.size(); ++i)
        text[i] = prefix[i];
    // Only a to z are raised, so dots, digits and hyphens are copied unchanged. For L'e' the sum
    // is 101 - 97 + 65 = 69, which is L'E'. The cast is needed because the arithmetic gives an
    // int. It is done by hand since towupper cannot run at compile time.
    for (size_t i = 0; i < domain.size(); ++i)
        text[prefix.size() + i] =
            domain[i] >= L'a' && domain[i] <= L'z' ? wchar_t(domain[i] - L'a' + L'A') : domain[i];
    // The array is returned by value into a variable that lives as long as the program, so the
    // view that row 23 keeps on it never dangles.
    return text;
}();

// The click of a shortcut card: what its row starts (maintenance::OpenShortcutCard).
template <int Number> void ShortcutCardClick(ui::Host& host);

// The texts are the system's own; "Impossible d ouvrir" is written without an apostrophe.
// clang-format off
inline constexpr std::array<ui::Card, 29> kCardTable = [] {
    using namespace card_colours;
    using enum ui::Page;
    using enum ui::ShortcutTarget;
    // Rows follow the order of Card's fields, and cards that run a feature leave out the last one,
    // the shortcut, which is then empty. A shortcut gives the kind of target, the target, a second
    // address (card 22 alone has one), the text once opened (cards 7 and 8 alone), the failure
    // text, where {message} marks the place of the error, and a title. The number in
    // ShortcutCardClick<N> selects the row that is opened, so a copied row must change it too.
    // With fewer than 29 rows the build still passes and leaves empty cards at the end.
    return std::array<ui::Card, 29>{{
    {1, L"btnBackup", L"SAUVEGARDER LES PILOTES", {}, kBlue, kBlueHover, Main,
     L'\u25A3', L"Sauvegarde de tes pilotes", {}, Bound<destination::BackupDriversCard>},
    {2, L"btnRestore", L"RESTAURER LES PILOTES", {}, kGreen, kGreenHover, Main,
     L'\u21B6', L"Restaure tes pilotes", {}, Bound<destination::RestoreDriversCard>},
    {3, L"btnOO", L"BILAN & SAUVEGARDES", {}, C(189, 39, 63), C(223, 56, 84), Main,
     L'\u25A4', L"Vérifier et sauvegarder", {}, Bound<diagnostics::ShowOrvaneBilan>},
    {4, L"btnCleanup", L"NETTOYER WINDOWS", {}, kAmber, kAmberHover, Main,
     L'\u2726', L"Nettoyage prudent", {}, Bound<maintenance::CleanupCard>},
    {5, L"btnWinUtil", L"KESTRIN - WINDOWS", {}, kOrange, kOrangeHover, Main,
     L'\u229E', L"Outils Windows", {}, Bound<maintenance::LaunchWinUtilCard>},
    {6, L"btnNiniteAuto", L"INSTALLER MES LOGICIELS", {}, kPurple, kPurpleHover, Main,
     L'\u2193', L"Brave, Chrome et VLC", {}, Bound<maintenance::InstallMySoftwareCard>},
    {7, L"btnDevices", L"GESTIONNAIRE DE PÉRIPHÉRIQUES", {}, kTeal, kTealHover, Main,
     L'\u25A3', L"Gestion des périphériques", {}, Bound<ShortcutCardClick<7>>,
     {SystemFile, L"devmgmt.msc", {}, L"PÉRIPHÉRIQUES   •   Gestionnaire ouvert.",
      L"Impossible d ouvrir le Gestionnaire : {message}", L"Périphériques"}},
    {8, L"btnUpdate", L"WINDOWS UPDATE", {}, kSky, kSkyHover, Main,
     L'\u21BB', L"Mises à jour Windows", {}, Bound<ShortcutCardClick<8>>,
     {Address, L"ms-settings:windowsupdate", {}, L"WINDOWS UPDATE   •   Paramètres Windows ouverts.",
      L"Impossible d ouvrir Windows Update : {message}", L"Windows Update"}},
    {9, L"btnFiles", L"BACKUP FICHIERS", {}, C(92, 60, 192), C(112, 76, 222), Main,
     L'\u25A4', L"Documents, photos...", {}, Bound<personal::ShowBackupDialog>},
    {10, L"btnFilesRestore", L"RESTAURER MES FICHIERS", L"RESTAURER FICHIERS", kGreen, kGreenHover, Main,
     L'\u21B6', L"Restaure les dossiers", {}, Bound<personal::ShowFilesRestoreDialog>},
    {11, L"btnBrowsers", L"BACKUP NAVIGATEURS", {}, C(25, 118, 210), C(39, 151, 231), Main,
     L'\u25CE', L"Chrome, Edge, Brave", {}, Bound<personal::ShowOrvaneBrowserDialog>},
    {12, L"btnRepair", L"VÉRIFIER / RÉPARER", {}, kAmber, kAmberHover, Main,
     L'\u2692', L"DISM et SFC annulables", {}, Bound<maintenance::RepairCard>},
    {13, L"btnDisks", L"GESTION DES DISQUES", {}, kBlue, kBlueHover, Advanced,
     L'\u25A3', L"Partitions et lecteurs", {}, Bound<ShortcutCardClick<13>>,
     {SystemFile, L"diskmgmt.msc", {}, {}, L"Gestion des disques : {message}", L"Erreur"}},
    {ui::kDiskHealthCard, L"btnDiskHealth", L"ÉTAT DES DISQUES", L"ÉTAT DES DISQUES", kPurple, kPurpleHover, Advanced,
     L'\u25A6', L"Santé des disques",
     L"Voyant basé sur les informations de santé fournies par les disques. Gris = non vérifiable.",
     Bound<diagnostics::DiskStatusCard>},
    {15, L"btnPoint", L"CRÉER UN POINT", {}, kViolet, kVioletHover, Advanced,
     L'\u2295', L"Créer un point système",
     L"Demande à Windows de créer un point de restauration. Orvane vérifie la création et signale les "
     L"erreurs ; pas de voyant de présence.",
     Bound<maintenance::RestorePointCard>},
    {16, L"btnPointRestore", L"RESTAURER WINDOWS", L"RESTAURER WIN.", C(9, 142, 163), C(28, 182, 200), Advanced,
     L'\u21B6', L"Choisir un point existant",
     L"Ouvre l'assistant officiel Windows pour choisir un point de restauration (si disponible).",
     Bound<maintenance::RestoreWizardCard>},
    {17, L"btnActivation", L"ACTIVATION WINDOWS", L"ACTIVATION WINDOWS", kOrange, kOrangeHover, Advanced,
     L'\u2713', L"Statut de la licence Windows", L"Ouvre les paramètres officiels d'activation Windows.",
     Bound<ShortcutCardClick<17>>,
     {Address, L"ms-settings:activation", {}, {}, L"Activation Windows : {message}", L"Erreur"}},
    {18, L"btnConnections", L"CONNEXIONS RÉSEAU", {}, kSky, kSkyHover, Advanced,
     L'\u2301', L"Cartes réseau Windows", {}, Bound<ShortcutCardClick<18>>,
     {SystemFile, L"ncpa.cpl", {}, {}, L"Connexions réseau : {message}", L"Erreur"}},
    {19, L"btnExplorerNetwork", L"EXPLORATEUR RÉSEAU", L"EXPLOR. RÉSEAU", kSky, kSkyHover, Advanced,
     L'\u25A3', L"Voir les appareils du réseau", L"Ouvre la rubrique Réseau de l'Explorateur de fichiers Windows.",
     Bound<ShortcutCardClick<19>>,
     {Explorer, L"shell:::{F02C1A0D-BE21-4350-88B0-7367FC96EF3C}", {}, {}, L"Explorateur réseau : {message}",
      L"Réseau"}},
    {20, L"btnWiFi", L"MES RÉSEAUX WI-FI", L"RÉSEAUX WI-FI", kBlue, kBlueHover, Advanced,
     L'\u25CE', L"Profils Wi-Fi chiffrés",
     L"MES RÉSEAUX WI-FI : sauvegarde, lecture et restauration des profils Wi-Fi chiffrés.",
     Bound<personal::ShowOrvaneWiFiDialog>},
    {21, L"btnPrinters", L"IMPRIMANTES ET SCANNERS", {}, kTeal, kTealHover, Utilities,
     L'\u25A3', L"Imprimantes et scanners", {}, Bound<ShortcutCardClick<21>>,
     {Address, L"ms-settings:printers", {}, {}, L"{message}", L"Imprimantes"}},
    {22, L"btnSecurity", L"SÉCURITÉ WINDOWS", {}, kTeal, kTealHover, Utilities,
     L'\u271A', L"Microsoft Defender", {}, Bound<ShortcutCardClick<22>>,
     {Address, L"windowsdefender:", L"ms-settings:windowsdefender", {}, L"Sécurité Windows : {message}",
      L"Erreur"}},
    {23, L"btnNiniteWeb", {kVendorSiteCaption.data(), kVendorSiteCaption.size()}, {}, kViolet, kVioletHover, Utilities,
     L'\u25CE', L"Site officiel Ninite", {}, Bound<ShortcutCardClick<23>>,
     {VendorHome, {}, {}, {}, L"Impossible d ouvrir le site : {message}", L"Navigateur"}},
    {24, L"btnBattery", L"DIAGNOSTIC BATTERIE", {}, kGreen, kGreenHover, Utilities,
     L'\u25A4', L"Usure de la batterie", {}, Bound<diagnostics::ShowOrvaneBattery>},
    {25, L"btnStartup", L"DÉMARRAGE WINDOWS", {}, kOrange, kOrangeHover, Utilities,
     L'\u2197', L"Programmes au démarrage", {}, Bound<ShortcutCardClick<25>>,
     {Address, L"ms-settings:startupapps", {}, {}, L"{message}", L"Démarrage"}},
    {26, L"btnBitLocker", L"ÉTAT BITLOCKER", {}, kBlue, kBlueHover, Utilities,
     L'\u22A0', L"État BitLocker", {}, Bound<maintenance::BitLockerCard>},
    {27, L"btnMissing", L"PILOTES MANQUANTS", {}, kPurple, kPurpleHover, Utilities,
     L'\u25A3', L"Périphériques en erreur", {}, Bound<diagnostics::ShowOrvaneMissingDrivers>},
    {28, L"btnNetTest", L"TEST RÉSEAU", {}, kTeal, kTealHover, Utilities,
     L'\u2301', L"DNS et accès Internet", {}, Bound<diagnostics::NetworkTestCard>},
    {29, L"btnJournal", L"JOURNAL DES OPÉRATIONS", {}, C(93, 58, 189), C(110, 83, 217), Utilities,
     L'\u25A4', L"Historique et messages", {}, Bound<ShortcutCardClick<29>>,
     {LogFolder, {}, {}, {}, L"Journal : {message}", L"Erreur"}},
    }};
}();
// clang-format on

template <int Number> void ShortcutCardClick(ui::Host& host) {
    // Defined after the table because it reads it, while the rows above need its address; the
    // earlier declaration breaks that circle. A click on card 7 goes through Bound to
    // ShortcutCardClick<7>, which finds row 7 and hands its shortcut, devmgmt.msc with its texts,
    // to OpenShortcutCard. The row found is used directly, so Number must be that of a card in the
    // table, and one whose shortcut is filled in.
    maintenance::OpenShortcutCard(ui::FindCard(kCardTable, Number)->shortcut, host);
}

} // namespace orvane

namespace orvane::ui {

// The cards the executable's window shows: kCardTable, unless a test build defines its own.
std::span<const Card> Cards() noexcept;

} // namespace orvane::ui
