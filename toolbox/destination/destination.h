// The backup destination: a drive D: to H: and a PC folder name, remembered between runs in
// %LOCALAPPDATA%\Orvane\destination-v9.json together with the drive's volume serial, so that
// the backup disk is recognised again when it comes back under another letter.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::destination {

inline constexpr wchar_t kStateFileName[] = L"destination-v9.json";

struct DestinationState {
    std::wstring backupDrive = L"D:";
    std::wstring backupRoot = L"D:\\Sauvegarde Tools Orvane";
    std::wstring pcName;
    bool valid = false;

    std::wstring PcFolder() const { return backupRoot + L"\\" + pcName; }
};

// What the destination needs to know of the drives; the window passes the real drives,
// tests pass tables.
struct Drives {
    std::function<bool(std::wstring_view drive)> rootExists;
    std::function<std::wstring(std::wstring_view drive)> serial; // empty when unknown
};

// Set-OrvaneDestination's checks and change. Throws core::Error with the user's message
// ("Lecteur non autorisé (D:, E:, F:, G: ou H:).", "Nom du dossier PC incorrect.",
// "Disque {letter} inaccessible.").
void SetDestination(DestinationState& state, std::wstring_view drive, std::wstring_view pcName,
                    const Drives& drives);

// The state file's bytes: Drive, PC and Serial, UTF-8 with a byte-order mark.
std::string StateFileBytes(const DestinationState& state, std::wstring_view serial);

// Load-OrvaneDestination's decision from the state file's bytes: the destination to take,
// or nothing (missing or bad file, bad name, serial found on no drive, drive absent).
std::optional<DestinationState> LoadDecision(std::string_view stateFileBytes, const Drives& drives);

// The footer label: its text and what it says of the destination (the window picks the
// colour: none for an unset destination, one for an active one, one for a missing disk).
enum class DestinationLabelState { Unset, Active, Missing };
struct DestinationLabel {
    std::wstring text;
    DestinationLabelState state;
};
DestinationLabel DestinationLabelFor(const DestinationState& state, const Drives& drives);

// The real drives: root folder existence and the volume serial as 8 upper-case hexadecimal
// digits (the form the system's disk inventory gives), empty on failure.
Drives SystemDrives();

} // namespace orvane::destination
