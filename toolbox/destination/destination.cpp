/*
 * Checks a choice of backup drive and PC folder name, and turns it into a small saved record and
 * back. A choice made by the user goes through SetDestination, which throws on a bad value; one
 * read back from disk goes through LoadDecision, which returns nothing instead. Both end in Take
 * once the letter, the name and the drive's root have been checked. The drives are reached through
 * the Drives callbacks, which SystemDrives fills with real lookups.
 */
#include "destination/destination.h"

#include <windows.h>

#include <cwchar>

#include "core/error.h"
#include "core/files.h"
#include "core/records.h"
#include "core/text.h"
#include "destination/folder_name.h"

namespace orvane::destination {

namespace {

std::wstring UpperDrive(std::wstring_view drive) {
    std::wstring letter(drive);
    for (auto& c : letter)
        c = static_cast<wchar_t>(towupper(c));
    return letter;
}

// Verifies nothing itself: callers check first. The root is derived from the upper-cased letter,
// so "e:" and "E:" lead to the same folder.
void Take(DestinationState& state, std::wstring_view drive, std::wstring_view pcName) {
    state.backupDrive = UpperDrive(drive);
    state.pcName = std::wstring(pcName);
    state.backupRoot = GetOrvaneDriveRoot(state.backupDrive);
    state.valid = true;
}

} // namespace

void SetDestination(DestinationState& state, std::wstring_view drive, std::wstring_view pcName,
                    const Drives& drives) {
    // All three checks come before Take, so a refused choice leaves the state as it was. The
    // letter is tested first, so that only an allowed drive is probed.
    if (!IsBackupDrive(drive)) throw core::Error(L"Lecteur non autorisé (D:, E:, F:, G: ou H:).");
    if (!TestOrvaneFolderName(pcName)) throw core::Error(L"Nom du dossier PC incorrect.");
    if (!drives.rootExists(drive)) throw core::Error(L"Disque " + std::wstring(drive) + L" inaccessible.");
    Take(state, drive, pcName);
}

std::string StateFileBytes(const DestinationState& state, std::wstring_view serial) {
    core::Record record;
    record["Drive"] = core::WideToUtf8(state.backupDrive);
    record["PC"] = core::WideToUtf8(state.pcName);
    record["Serial"] = core::WideToUtf8(serial);
    return core::RecordBytes(record);
}

std::optional<DestinationState> LoadDecision(std::string_view stateFileBytes, const Drives& drives) {
    core::Record record;
    try {
        record = core::ParseRecord(stateFileBytes);
    } catch (const core::Error&) {
        return std::nullopt;
    }
    const auto text = [&](const char* key) -> std::optional<std::wstring> {
        if (!record.is_object() || !record.contains(key) || !record[key].is_string()) return std::nullopt;
        return core::Utf8ToWide(record[key].get<std::string>());
    };
    const auto pc = text("PC"), stored = text("Drive");
    // Unlike the name and the letter, the serial may be missing: it becomes empty, and the stored
    // letter is then taken without comparing disks.
    const std::wstring serial = text("Serial").value_or(L"");
    if (!pc || !stored || !TestOrvaneFolderName(*pc)) return std::nullopt;

    std::wstring drive = *stored;
    if (!serial.empty() && !core::EqualsIgnoringCase(serial, drives.serial(drive))) {
        // The disk may have come back under another letter; never take another disk that now
        // bears the stored one.
        drive.clear();
        for (const std::wstring_view candidate : kBackupDrives)
            if (core::EqualsIgnoringCase(drives.serial(candidate), serial)) {
                drive = std::wstring(candidate);
                break;
            }
        if (drive.empty()) return std::nullopt;
    }
    // Still needed after a serial match: when the stored letter itself matched, it came straight
    // from the file and has not yet been held against the allowed list.
    if (!IsBackupDrive(drive) || !drives.rootExists(drive)) return std::nullopt;
    DestinationState state;
    Take(state, drive, *pc);
    return state;
}

DestinationLabel DestinationLabelFor(const DestinationState& state, const Drives& drives) {
    if (!state.valid) return {L"DESTINATION : Aucune destination active", DestinationLabelState::Unset};
    if (drives.rootExists(state.backupDrive))
        return {L"DESTINATION ACTIVE : " + state.PcFolder(), DestinationLabelState::Active};
    return {L"DISQUE INACCESSIBLE : " + state.PcFolder(), DestinationLabelState::Missing};
}

Drives SystemDrives() {
    Drives drives;
    drives.rootExists = [](std::wstring_view drive) {
        return core::IsDirectory(std::wstring(drive) + L"\\");
    };
    drives.serial = [](std::wstring_view drive) -> std::wstring {
        const std::wstring root = std::wstring(drive) + L"\\";
        DWORD serial = 0;
        if (!::GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
            return {};
        // Eight digits and the terminator fill the nine characters: 0x1A2B3C gives "001A2B3C".
        // LoadDecision compares this text with the saved one, so changing its form would stop
        // saved serials from matching.
        wchar_t text[9];
        std::swprintf(text, 9, L"%08lX", static_cast<unsigned long>(serial));
        return text;
    };
    return drives;
}

} // namespace orvane::destination
