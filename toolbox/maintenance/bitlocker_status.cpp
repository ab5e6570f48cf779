/*
 * Reads the BitLocker state of the encryptable volumes through WMI and carries it to the result
 * record, the log and the dialog's rows. ReadVolume does the reading for both the full list and
 * the single-drive lookup, and passes the raw numbers through the naming and rounding functions.
 * The worker checks the rights, then availability, then lists the volumes, and stores them with
 * VolumeRecords; BitLockerRows later reads the same keys back for display. The worker's sources
 * come in a BitLockerSystem, so its steps run the same with substitutes.
 */
#include "maintenance/bitlocker_status.h"

#include <windows.h>
#include <wbemidl.h>

#include <algorithm>
#include <cmath>

#include "core/error.h"
#include "core/files.h"
#include "core/log_file.h"
#include "core/modes.h"
#include "core/process.h"
#include "core/result_record.h"
#include "core/text.h"
#include "core/worker.h"
#include "core/wmi.h"

namespace orvane::maintenance {

namespace {

constexpr wchar_t kNamespace[] = L"ROOT\\CIMV2\\Security\\MicrosoftVolumeEncryption";
// Used both in the query texts and as the class name for the method calls, which have to agree.
constexpr wchar_t kClass[] = L"Win32_EncryptableVolume";
constexpr int32_t kRecoveryPasswordType = 3; // a numerical password
// Tenths of a percent from GetConversionStatus.
constexpr int32_t kPrecisionFactor = 1;

using core::WmiObject;

constexpr wchar_t kNoVolumeMessage[] = L"Aucun volume BitLocker accessible à ce diagnostic.";
constexpr wchar_t kReadMessage[] = L"État BitLocker consulté. Aucun réglage ni aucune clé n'a été modifié.";

// A method's out parameters when it reported success (ReturnValue 0); nothing otherwise, as
// for a locked volume whose state cannot be read.
std::optional<WmiObject> CallQuietly(core::WmiConnection& space, const std::wstring& path,
                                     const wchar_t* method,
                                     const std::function<void(IWbemClassObject*)>& fill = {}) {
    try {
        WmiObject out = space.Call(path, kClass, method, fill);
        // A reply without a ReturnValue counts as a failure, through the fallback of 1.
        if (core::WmiInteger(out.get(), L"ReturnValue").value_or(1) != 0) return std::nullopt;
        return out;
    } catch (const core::Error&) {
        // Giving nothing instead of throwing lets ReadVolume keep its preset for that one field
        // and go on with the others. Exceptions other than core::Error still pass through.
        return std::nullopt;
    }
}

// One volume of the class, read through its connection.
BitLockerVolume ReadVolume(core::WmiConnection& space, IWbemClassObject* row) {
    BitLockerVolume volume;
    volume.drive = core::WmiText(row, L"DriveLetter").value_or(L"");
    // A volume without a drive letter is shown by its device identifier, so that it can still be
    // told apart in the list.
    if (volume.drive.empty()) volume.drive = core::WmiText(row, L"DeviceID").value_or(L"");
    // A missing status becomes 2, which ProtectionStatusName turns into Unknown rather than Off.
    volume.protection = ProtectionStatusName(core::WmiInteger(row, L"ProtectionStatus").value_or(2));
    // The state methods belong to one instance, so each call names the volume by its WMI path.
    const std::wstring path = core::WmiText(row, L"__PATH").value_or(L"");
    volume.volumeStatus = L"Unknown";
    int64_t factor = 0; // the method's default when it takes none
    // The factor is set inside the callback, after the parameter was accepted, so the scale used
    // for rounding matches what was really asked for. If the callback does not run, it stays 0 and
    // the percentage is taken as it is.
    if (const auto conversion = CallQuietly(space, path, L"GetConversionStatus", [&](IWbemClassObject* in) {
            core::SetWmiInteger(in, L"PrecisionFactor", kPrecisionFactor);
            factor = kPrecisionFactor;
        })) {
        // A missing conversion status becomes -1 and so Unknown, while a missing wiping status
        // becomes 0, which leaves the plain conversion name.
        volume.volumeStatus =
            VolumeStatusName(core::WmiInteger(conversion->get(), L"ConversionStatus").value_or(-1),
                             core::WmiInteger(conversion->get(), L"WipingStatus").value_or(0));
        volume.encryptionPercent = EncryptionPercent(
            core::WmiInteger(conversion->get(), L"EncryptionPercentage").value_or(0), factor);
    }
    // Set before the call, so a volume whose lock state cannot be read says Unknown instead of
    // having an empty text.
    volume.lock = L"Unknown";
    if (const auto lock = CallQuietly(space, path, L"GetLockStatus"))
        volume.lock = LockStatusName(core::WmiInteger(lock->get(), L"LockStatus").value_or(-1));
    // Only the identifiers of the recovery-password protectors are returned, and only
    // their number is used: no protector's value is ever asked for.
    if (const auto protectors = CallQuietly(space, path, L"GetKeyProtectors", [](IWbemClassObject* in) {
            core::SetWmiInteger(in, L"KeyProtectorType", kRecoveryPasswordType);
        }))
        volume.recoveryProtector = core::WmiArraySize(protectors->get(), L"VolumeKeyProtectorID") > 0;
    return volume;
}

class WmiBitLockerVolumes : public BitLockerVolumes {
public:
    // Connecting alone does not show whether the class exists, so a small query is run as well. A
    // missing namespace or class means that the feature is not there; other errors, such as
    // refused access, are thrown on so that the worker reports their real cause.
    bool Available() override {
        try {
            core::WmiConnection space(kNamespace, core::WmiPrivacy::Encrypted);
            space.Query(std::wstring(L"SELECT DeviceID FROM ") + kClass);
            return true;
        } catch (const core::WmiError& error) {
            if (error.code() == static_cast<HRESULT>(WBEM_E_INVALID_NAMESPACE) ||
                error.code() == static_cast<HRESULT>(WBEM_E_INVALID_CLASS))
                return false;
            throw;
        }
    }

    // Opens its own connection, independent of the one Available used, and keeps it for the method
    // calls on each row.
    std::vector<BitLockerVolume> List() override {
        core::WmiConnection space(kNamespace, core::WmiPrivacy::Encrypted);
        std::vector<BitLockerVolume> volumes;
        for (const WmiObject& row : space.Query(std::wstring(L"SELECT * FROM ") + kClass))
            volumes.push_back(ReadVolume(space, row.get()));
        return volumes;
    }
};

} // namespace

// The letter must come with its colon, as in "C:", because it is compared with the DriveLetter
// property. A volume without a letter cannot be found this way.
BitLockerVolume DriveBitLockerVolume(const std::wstring& driveLetter) {
    core::WmiConnection space(kNamespace, core::WmiPrivacy::Encrypted);
    const std::vector<WmiObject> rows =
        space.Query(std::wstring(L"SELECT * FROM ") + kClass + L" WHERE DriveLetter='" + driveLetter + L"'");
    if (rows.empty()) throw core::Error(L"BitLocker : volume " + driveLetter + L" introuvable");
    return ReadVolume(space, rows.front().get());
}

std::unique_ptr<BitLockerVolumes> SystemBitLockerVolumes() {
    return std::make_unique<WmiBitLockerVolumes>();
}

std::wstring VolumeStatusName(int64_t conversionStatus, int64_t wipingStatus) {
    constexpr const wchar_t* names[] = {L"FullyDecrypted",       L"FullyEncrypted",
                                        L"EncryptionInProgress", L"DecryptionInProgress",
                                        L"EncryptionSuspended",  L"DecryptionSuspended"};
    // Tested before the table, since the table knows the conversion status alone: (1, 2) gives
    // FullyEncryptedWipeInProgress, (1, 0) gives FullyEncrypted.
    if (conversionStatus == 1 && wipingStatus == 2) return L"FullyEncryptedWipeInProgress";
    // The bounds must match the six names above; -1 or 6 gives Unknown without touching the array.
    return conversionStatus >= 0 && conversionStatus < 6 ? names[conversionStatus] : L"Unknown";
}

std::wstring ProtectionStatusName(int64_t protectionStatus) {
    return protectionStatus == 0 ? L"Off" : protectionStatus == 1 ? L"On" : L"Unknown";
}

std::wstring LockStatusName(int64_t lockStatus) {
    return lockStatus == 0 ? L"Unlocked" : lockStatus == 1 ? L"Locked" : L"Unknown";
}

// Half the scale is added with the sign of the value, then the division cuts toward zero. With
// factor 1 the scale is 10, so 555 gives (555 + 5) / 10 = 56 and 554 gives 55. With factor 0 the
// scale is 1, its half is 0 and the value is unchanged. Factors outside 0 to 4 are clamped.
int EncryptionPercent(int64_t encryptionPercentage, int64_t precisionFactor) {
    int64_t scale = 1;
    for (int64_t step = 0; step < std::clamp<int64_t>(precisionFactor, 0, 4); ++step)
        scale *= 10;
    return static_cast<int>((encryptionPercentage + (encryptionPercentage < 0 ? -scale : scale) / 2) / scale);
}

core::Record VolumeRecords(const std::vector<BitLockerVolume>& volumes) {
    // Made an array from the start, so that no volumes gives an empty list and not null, which
    // BitLockerRows would refuse.
    core::Record records = core::Record::array();
    for (const BitLockerVolume& volume : volumes) {
        core::Record record;
        // The key names here must stay the same as those BitLockerRows asks for, because it throws
        // on a missing one.
        record["Drive"] = core::WideToUtf8(volume.drive);
        record["VolumeStatus"] = core::WideToUtf8(volume.volumeStatus);
        record["EncryptionPercent"] = volume.encryptionPercent;
        record["Protection"] = core::WideToUtf8(volume.protection);
        record["Lock"] = core::WideToUtf8(volume.lock);
        record["RecoveryProtector"] = volume.recoveryProtector;
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<BitLockerRow> BitLockerRows(const core::Record& record) {
    const core::Record& volumes = core::RequireKey(record, "Volumes");
    if (!volumes.is_array()) throw core::Error(L"Volumes n'est pas une liste.");
    // A value that is not a string is shown as its JSON text, so an unexpected type still gives a
    // readable cell.
    const auto text = [](const core::Record& volume, const char* key) {
        const core::Record& value = core::RequireKey(volume, key);
        return value.is_string() ? core::Utf8ToWide(value.get<std::string>())
                                 : core::Utf8ToWide(value.dump());
    };
    std::vector<BitLockerRow> rows;
    for (const core::Record& volume : volumes) {
        // Null and {} are skipped as empty entries; something else that is not an object, such as
        // a number, makes the whole record unreadable.
        if (volume.is_null() || (volume.is_object() && volume.empty())) continue;
        if (!volume.is_object()) throw core::Error(L"Volume illisible dans le résultat.");
        BitLockerRow row;
        row.drive = text(volume, "Drive");
        if (core::IsBlank(row.drive)) row.drive = L"Volume";
        const core::Record& percent = core::RequireKey(volume, "EncryptionPercent");
        // A number is rounded to a whole one, so 99.6 is shown as 100, and the cell reads
        // "FullyEncrypted (100 %)".
        const std::wstring percentText = percent.is_number()
                                             ? std::to_wstring(std::llround(percent.get<double>()))
                                             : text(volume, "EncryptionPercent");
        row.encryption = text(volume, "VolumeStatus") + L" (" + percentText + L" %)";
        row.protection = text(volume, "Protection");
        row.lock = text(volume, "Lock");
        const core::Record& recovery = core::RequireKey(volume, "RecoveryProtector");
        row.recovery = recovery.is_boolean() && recovery.get<bool>() ? L"Présent" : L"Inconnu";
        rows.push_back(std::move(row));
    }
    return rows;
}

int InvokeOrvaneBitLockerStatusWorker(const core::WorkerRequest& parameters) {
    // BitLockerSystem holds a plain pointer, so the owner stays in this frame until the run has
    // returned.
    const std::unique_ptr<BitLockerVolumes> volumes = SystemBitLockerVolumes();
    return RunBitLockerStatusWorker(parameters, {core::TestOrvaneAdmin, volumes.get(), core::Now});
}

int RunBitLockerStatusWorker(const core::WorkerRequest& parameters, const BitLockerSystem& system) {
    core::Record start = core::WorkerStartRecord(core::Mode::BitLockerStatus, parameters);
    // Present from the start, so a run that fails before listing still leaves the Volumes key that
    // the dialog requires.
    start["Volumes"] = core::Record::array();
    return core::RunWorker(parameters, start, [&](const core::WorkerRequest& p, core::Record& record) {
        bool success = false;
        std::wstring message;
        try {
            // The rights come first: without them the WMI calls could fail for that reason and
            // hide the clearer message.
            if (!system.isAdmin()) throw core::Error(kBitLockerNoAdminMessage);
            if (!system.volumes->Available()) throw core::Error(kBitLockerUnavailableMessage);
            const std::vector<BitLockerVolume> volumes = system.volumes->List();
            // Stored after the whole list has been read, so a failure halfway leaves the starting
            // empty array and not a partial list.
            record["Volumes"] = VolumeRecords(volumes);
            // Finding no volume is still a success, with a message of its own.
            message = volumes.empty() ? kNoVolumeMessage : kReadMessage;
            success = true;
        } catch (...) {
            // The message has to be taken inside the handler, while the exception is still the
            // current one.
            message = core::CurrentExceptionMessage();
        }
        // The log is the user's: opened with the user's rights (never through a link in its last
        // component), replaced, written through its handle.
        try {
            // Written once the message is settled, for failures as well. A log that cannot be
            // written is ignored and changes neither the outcome nor the message.
            core::LogFile log(p.logPath, core::UserRights::OfThisWorker());
            log.Replace();
            log.Write(std::string(core::kUtf8Bom) +
                      core::WideToUtf8(L"ORVANE V16 - BITLOCKER - LECTURE SEULE\r\nDate : " +
                                       core::SortableLocal(system.now()) +
                                       L"\r\nAucune clé de récupération ni mot de passe n'est "
                                       L"enregistré.\r\nRésultat : " +
                                       message + L"\r\n"));
        } catch (...) {
        }
        core::SetWorkerOutcome(record, success, message);
    });
}

} // namespace orvane::maintenance
