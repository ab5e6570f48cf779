// The toolbox's modes: GUI, and the worker modes that the window starts as separate
// processes of the same executable. Their one table says, for each, its name, whether the window
// elevates it, and what the job runner shows of it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace orvane::core {

enum class Mode {
    GUI,
    Backup,
    Restore,
    Cleanup,
    RestorePoint,
    Analyze,
    Repair,
    PrintBackup,
    PrintRestore,
    BitLockerStatus,
    FilesBackup,
    FilesRestore,
    BrowserBackup,
    BrowserRestore,
    WiFiBackup,
    WiFiRestore,
    Network,
    PCSummary,
    SystemStatus,
    NetworkTest,
};

// Whether the window starts a mode through the consent prompt.
enum class Elevation { Never, Always, WhenPrinters };

// One kind of run: its -Action name, and for the jobs the window runs, what the job runner
// needs to know of it. The one table of them follows.
struct ModeInfo {
    Mode mode;
    std::wstring_view name;
    Elevation elevation;
    // The status line while a job of this kind runs; empty: the runner empties the line.
    std::wstring_view statusText = {};
    // The heading of the progress dialog that follows the job (the files copy's); empty: none.
    std::wstring_view progressHeading = {};
    // The worker reads the password file (a sequence keeps it until such a job has ended).
    bool readsPasswordFile = false;
};

inline constexpr ModeInfo kModeTable[] = {
    {Mode::GUI, L"GUI", Elevation::Never},
    {Mode::Backup, L"Backup", Elevation::Always,
     L"SAUVEGARDE EN COURS   •   Tu peux patienter dans cette fenêtre."},
    {Mode::Restore, L"Restore", Elevation::Always,
     L"RESTAURATION EN COURS   •   Installation des pilotes compatibles."},
    {Mode::Cleanup, L"Cleanup", Elevation::Always,
     L"NETTOYAGE EN COURS   •   Fichiers temporaires anciens uniquement."},
    {Mode::RestorePoint, L"RestorePoint", Elevation::Always, L"POINT DE RESTAURATION EN COURS..."},
    {Mode::Analyze, L"Analyze", Elevation::Always, L"ANALYSE WINDOWS EN COURS • DISM puis SFC."},
    {Mode::Repair, L"Repair", Elevation::Always, L"RÉPARATION EN COURS • DISM puis SFC."},
    {Mode::PrintBackup, L"PrintBackup", Elevation::Always},
    {Mode::PrintRestore, L"PrintRestore", Elevation::Always},
    {Mode::BitLockerStatus, L"BitLockerStatus", Elevation::Always,
     L"BITLOCKER • Lecture du statut (administrateur)."},
    {Mode::FilesBackup, L"FilesBackup", Elevation::WhenPrinters,
     L"BACKUP EN COURS   •   Analyse des fichiers...", L"SAUVEGARDE DE MES FICHIERS"},
    {Mode::FilesRestore, L"FilesRestore", Elevation::WhenPrinters,
     L"RESTAURATION EN COURS   •   Analyse des fichiers...", L"RESTAURATION DE MES FICHIERS"},
    {Mode::BrowserBackup, L"BrowserBackup", Elevation::Never},
    {Mode::BrowserRestore, L"BrowserRestore", Elevation::Never},
    {Mode::WiFiBackup,
     L"WiFiBackup",
     Elevation::Always,
     L"SAUVEGARDE de TOUS les réseaux Wi-Fi...",
     {},
     true},
    {Mode::WiFiRestore,
     L"WiFiRestore",
     Elevation::Always,
     L"RESTAURATION de TOUS les réseaux Wi-Fi...",
     {},
     true},
    {Mode::Network, L"Network", Elevation::Never},
    {Mode::PCSummary, L"PCSummary", Elevation::Never},
    {Mode::SystemStatus, L"SystemStatus", Elevation::Never},
    {Mode::NetworkTest, L"NetworkTest", Elevation::Never, L"TEST RÉSEAU en cours..."},
};

// The table's row of a mode.
constexpr const ModeInfo& InfoOf(Mode mode) noexcept {
    for (const ModeInfo& info : kModeTable)
        if (info.mode == mode) return info;
    return kModeTable[0];
}

// Every mode, GUI first, in the order of the mode table.
std::span<const ModeInfo> AllModes() noexcept;

// The mode a value of -Action names, matched without regard to case.
std::optional<Mode> ParseMode(std::wstring_view value) noexcept;

std::wstring_view ModeName(Mode mode) noexcept;

// The selection key that makes a files copy need administrator rights.
inline constexpr std::wstring_view kPrintersKey = L"Imprimantes";

// True when `selections` (comma-separated keys without spaces) holds `key` as a whole
// key, without regard to case.
bool SelectionHasKey(std::wstring_view selections, std::wstring_view key) noexcept;

// Whether the window starts this mode elevated, given the job's selection list.
bool NeedsElevation(Mode mode, std::wstring_view selections) noexcept;

} // namespace orvane::core
