// The worker mode BitLockerStatus: the BitLocker state of every volume, read only. No key
// protector's value is ever read: only the types of the protectors are asked for.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameters.h"
#include "core/records.h"
#include "core/timestamps.h"

namespace orvane::maintenance {

// One volume as Windows' own BitLocker commands show it.
struct BitLockerVolume {
    std::wstring drive;        // MountPoint: "C:", or the volume's path
    std::wstring volumeStatus; // FullyDecrypted, FullyEncrypted, EncryptionInProgress, ...
    int encryptionPercent = 0;
    std::wstring protection; // Off, On, Unknown
    std::wstring lock;       // Unlocked, Locked
    bool recoveryProtector = false;
};

// The system's encryptable volumes. The platform has no stand-in for them, so tests pass a fake.
class BitLockerVolumes {
public:
    virtual ~BitLockerVolumes() = default;
    // False when this Windows has no volume encryption (no such management namespace).
    virtual bool Available() = 0;
    // Every volume, in the system's order. Throws core::Error.
    virtual std::vector<BitLockerVolume> List() = 0;
};

// The native one: the encryptable-volume class of root\CIMV2\Security\MicrosoftVolumeEncryption.
std::unique_ptr<BitLockerVolumes> SystemBitLockerVolumes();

// The volume of that class with this drive letter ("C:"), read as List reads each volume (the
// one reading of BitLocker, with the rights of the calling thread): its protection, conversion
// and lock states ("Unknown" when a call fails) and whether a recovery-password protector
// exists. COM is the calling thread's in the model it chose, else the multithreaded apartment
// for the time of the reading. Throws core::Error when there is no such volume or the
// namespace cannot be read.
BitLockerVolume DriveBitLockerVolume(const std::wstring& driveLetter);

// The names Windows' BitLocker commands give the class's numeric values; "Unknown" for others.
// A volume's state comes from its conversion status and, for a fully encrypted volume, its
// free-space wiping status (2: wiping in progress).
std::wstring VolumeStatusName(int64_t conversionStatus, int64_t wipingStatus);
std::wstring ProtectionStatusName(int64_t protectionStatus);
std::wstring LockStatusName(int64_t lockStatus);

// GetConversionStatus gives EncryptionPercentage scaled by 10^PrecisionFactor (the factor the
// call asked for, 0 to 4): the percentage as a whole number, rounded half away from zero.
int EncryptionPercent(int64_t encryptionPercentage, int64_t precisionFactor);

inline constexpr wchar_t kBitLockerNoAdminMessage[] =
    L"Autorisation administrateur requise pour ce diagnostic BitLocker.";
inline constexpr wchar_t kBitLockerUnavailableMessage[] =
    L"La commande Get-BitLockerVolume est indisponible sur ce Windows.";

// The volume records of the result.
core::Record VolumeRecords(const std::vector<BitLockerVolume>& volumes);

// The BitLocker dialog's rows, from a result record's Volumes: Disque, Chiffrement, Protection,
// Verrouillage, Récup. Empty entries are skipped. Throws core::Error when the record lacks a key.
struct BitLockerRow {
    std::wstring drive, encryption, protection, lock, recovery;
    friend bool operator==(const BitLockerRow&, const BitLockerRow&) = default;
};
std::vector<BitLockerRow> BitLockerRows(const core::Record& record);

struct BitLockerSystem {
    std::function<bool()> isAdmin;
    BitLockerVolumes* volumes = nullptr;
    std::function<core::Instant()> now;
};

// Invoke-OrvaneBitLockerStatusWorker: -LogPath. Writes the result record (Success, Action,
// Message, Log, Volumes); returns 0 or 1.
int InvokeOrvaneBitLockerStatusWorker(const core::WorkerRequest& parameters);
int RunBitLockerStatusWorker(const core::WorkerRequest& parameters, const BitLockerSystem& system);

} // namespace orvane::maintenance
