// The BitLocker status worker against a fake volume list (the platform has no volume encryption:
// its real "unavailable" path is e2e), the state names, and the dialog's rows from a record.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/files.h"
#include "core/parameters.h"
#include "core/records.h"
#include "core/text.h"
#include "maintenance/bitlocker_status.h"
#include "scratch.h"

namespace {

using namespace orvane;
using maintenance::BitLockerRow;
using maintenance::BitLockerVolume;
using orvane::test::ScratchFolder;

TEST(BitLockerNames, StateNames) {
    // The names Get-BitLockerVolume gives: a paused conversion is "Suspended" there, and a fully
    // encrypted volume whose free space is being wiped (wiping status 2) has a state of its own.
    const wchar_t* statuses[] = {L"FullyDecrypted",       L"FullyEncrypted",      L"EncryptionInProgress",
                                 L"DecryptionInProgress", L"EncryptionSuspended", L"DecryptionSuspended"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(maintenance::VolumeStatusName(i, 0), statuses[i]);
    EXPECT_EQ(maintenance::VolumeStatusName(1, 2), L"FullyEncryptedWipeInProgress");
    EXPECT_EQ(maintenance::VolumeStatusName(1, 1), L"FullyEncrypted");
    EXPECT_EQ(maintenance::VolumeStatusName(1, 3), L"FullyEncrypted");
    // The wiping status changes the name of state 1 only when it is 2; here state 2 keeps its own
    // name with the same wiping status.
    EXPECT_EQ(maintenance::VolumeStatusName(2, 2), L"EncryptionInProgress");
    EXPECT_EQ(maintenance::VolumeStatusName(6, 0), L"Unknown");
    EXPECT_EQ(maintenance::VolumeStatusName(-1, 0), L"Unknown");
    EXPECT_EQ(maintenance::ProtectionStatusName(0), L"Off");
    EXPECT_EQ(maintenance::ProtectionStatusName(1), L"On");
    EXPECT_EQ(maintenance::ProtectionStatusName(2), L"Unknown");
    EXPECT_EQ(maintenance::LockStatusName(0), L"Unlocked");
    EXPECT_EQ(maintenance::LockStatusName(1), L"Locked");
    EXPECT_EQ(maintenance::LockStatusName(7), L"Unknown");
}

// GetConversionStatus scales EncryptionPercentage by 10^PrecisionFactor: 995 with factor 1 is
// 99.5 %, not 995 %.
TEST(BitLockerNames, EncryptionPercentFollowsThePrecisionFactor) {
    // The result is the nearest whole percent, halves going up: 4567 with factor 2 is 45.67 and
    // gives 46, 994 with factor 1 is 99.4 and gives 99, 5 with factor 1 is 0.5 and gives 1, while
    // 4 gives 0.
    const struct {
        int64_t value, factor;
        int percent;
    } cases[] = {
        {0, 0, 0},      {57, 0, 57},   {100, 0, 100},    {995, 1, 100},   {994, 1, 99}, {573, 1, 57},
        {1000, 1, 100}, {4567, 2, 46}, {100000, 3, 100}, {123456, 4, 12}, {5, 1, 1},    {4, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maintenance::EncryptionPercent(c.value, c.factor), c.percent) << c.value << " " << c.factor;
}

// The one reading of a drive's volume, used by the check dialog's security notes as well: on the
// platform (no volume encryption) it fails with an Error, whatever COM the calling thread has.
TEST(BitLockerDriveVolume, AnErrorWhereThereIsNoVolumeEncryption) {
    for (const DWORD model : {DWORD(COINIT_MULTITHREADED), DWORD(COINIT_APARTMENTTHREADED)}) {
        bool failed = false;
        // Each model gets a thread of its own, because a thread that has joined one COM apartment
        // type cannot switch to the other while it is initialised.
        std::thread reader([&] {
            const HRESULT com = ::CoInitializeEx(nullptr, model);
            // The catch has to be inside the thread: an exception leaving a std::thread's function
            // ends the whole process instead of failing the test.
            try {
                maintenance::DriveBitLockerVolume(L"C:");
            } catch (const core::Error&) {
                failed = true;
            }
            // Only a successful CoInitializeEx, S_FALSE included, is to be balanced by
            // CoUninitialize.
            if (SUCCEEDED(com)) ::CoUninitialize();
        });
        // Joining first makes the thread's write to the plain bool visible here without a race.
        reader.join();
        EXPECT_TRUE(failed) << model;
    }
}

// Stands in for the system's volume list. The fields are read at the time of each call, so a test
// can change them between two runs of the worker.
class FakeVolumes : public maintenance::BitLockerVolumes {
public:
    bool available = true;
    bool fails = false;
    std::vector<BitLockerVolume> volumes;
    bool Available() override { return available; }
    std::vector<BitLockerVolume> List() override {
        if (fails) throw core::Error(L"Lecture des volumes impossible.");
        return volumes;
    }
};

// Runs the worker with its surroundings replaced: the rights, the volumes and the clock come from
// these members through lambdas, so a change to a member takes effect at the next Run. The clock
// is read once per test, which makes the date in the log predictable.
class BitLockerWorker : public ::testing::Test {
protected:
    ScratchFolder folder{L"bitlocker"};
    FakeVolumes fake;
    bool admin = true;
    core::Instant now = core::Now();
    core::WorkerRequest parameters;

    void SetUp() override {
        parameters.action = core::Mode::BitLockerStatus;
        parameters.logPath = folder / L"Orvane_BitLockerStatus.log";
        parameters.resultPath = folder / L"Orvane_Result.json";
    }
    // Returns the record as read back from the result file, so the tests see what was really
    // written and not a value held in memory. A wrong exit code is reported without stopping, and
    // the record is still read.
    core::Record Run(int expectedCode) {
        EXPECT_EQ(maintenance::RunBitLockerStatusWorker(
                      parameters, {[this] { return admin; }, &fake, [this] { return now; }}),
                  expectedCode);
        return core::ReadRecord(parameters.resultPath);
    }
    // The whole expected log, byte for byte: UTF-8 mark, CRLF line ends and the fixture's frozen
    // time. Only the last line depends on the run, for success and failure alike. The \xBF escape
    // stops at the O, which is not a hexadecimal digit.
    std::string Log(const std::string& message) {
        return "\xEF\xBB\xBFORVANE V16 - BITLOCKER - LECTURE SEULE\r\nDate : " +
               core::WideToUtf8(core::SortableLocal(now)) +
               "\r\nAucune clé de récupération ni mot de passe n'est enregistré.\r\nRésultat : " + message +
               "\r\n";
    }
};

TEST_F(BitLockerWorker, VolumesNoneEncrypted) {
    // The second volume has no drive letter and is named by its volume path, whose backslashes are
    // doubled once more in the JSON below.
    fake.volumes = {{L"C:", L"FullyDecrypted", 0, L"Off", L"Unlocked", false},
                    {L"\\\\?\\Volume{5e1f}\\", L"FullyDecrypted", 0, L"Off", L"Unlocked", false}};
    const core::Record record = Run(0);
    const std::string message = "État BitLocker consulté. Aucun réglage ni aucune clé n'a été modifié.";
    EXPECT_EQ(record, (core::Record{{"Action", "BitLockerStatus"},
                                    {"Log", core::WideToUtf8(parameters.logPath)},
                                    {"Volumes", core::Record::parse(R"([
        {"Drive":"C:","VolumeStatus":"FullyDecrypted","EncryptionPercent":0,"Protection":"Off","Lock":"Unlocked","RecoveryProtector":false},
        {"Drive":"\\\\?\\Volume{5e1f}\\","VolumeStatus":"FullyDecrypted","EncryptionPercent":0,"Protection":"Off","Lock":"Unlocked","RecoveryProtector":false}])")},
                                    {"Success", true},
                                    {"Message", message}}));
    EXPECT_EQ(core::ReadWholeFile(parameters.logPath), Log(message));
    // The record written by the worker feeds the dialog's rows directly, so both sides must agree
    // on the keys. A false RecoveryProtector shows as "Inconnu", not as an absence.
    EXPECT_EQ(maintenance::BitLockerRows(record),
              (std::vector<BitLockerRow>{
                  {L"C:", L"FullyDecrypted (0 %)", L"Off", L"Unlocked", L"Inconnu"},
                  {L"\\\\?\\Volume{5e1f}\\", L"FullyDecrypted (0 %)", L"Off", L"Unlocked", L"Inconnu"}}));
}

TEST_F(BitLockerWorker, NoVolume) {
    const core::Record record = Run(0);
    EXPECT_EQ(record["Message"], "Aucun volume BitLocker accessible à ce diagnostic.");
    // An empty list is still a success and keeps its "Volumes" array; BitLockerRows throws when
    // that key is missing.
    EXPECT_EQ(record["Volumes"], core::Record::array());
    EXPECT_TRUE(maintenance::BitLockerRows(record).empty());
}

TEST_F(BitLockerWorker, Failures) {
    struct Case {
        bool admin, available, fails;
        std::string message;
    } const cases[] = {
        {false, true, false, "Autorisation administrateur requise pour ce diagnostic BitLocker."},
        {true, false, false, "La commande Get-BitLockerVolume est indisponible sur ce Windows."},
        {true, true, true, "Lecture des volumes impossible."},
    };
    // The fake has a volume to offer in every case, so an empty "Volumes" below shows that a
    // failed run reports none.
    fake.volumes = {{L"C:", L"FullyEncrypted", 100, L"On", L"Unlocked", true}};
    for (const Case& c : cases) {
        admin = c.admin;
        fake.available = c.available;
        fake.fails = c.fails;
        const core::Record record = Run(1);
        EXPECT_EQ(record["Success"], false);
        EXPECT_EQ(record["Message"], c.message);
        EXPECT_EQ(record["Volumes"], core::Record::array());
        // The three runs share one log path; comparing the whole file shows that each run replaces
        // the log and does not append to it.
        EXPECT_EQ(core::ReadWholeFile(parameters.logPath), Log(c.message));
    }
}

// Entries that are null or an empty object are passed over, a blank drive is shown as "Volume",
// and 42.6 is rounded to 43.
TEST(BitLockerRows, FromARecord) {
    const core::Record record = core::Record::parse(R"({"Volumes":[
        {"Drive":"C:","VolumeStatus":"FullyEncrypted","EncryptionPercent":100,"Protection":"On","Lock":"Unlocked","RecoveryProtector":true},
        null, {},
        {"Drive":"  ","VolumeStatus":"EncryptionInProgress","EncryptionPercent":42.6,"Protection":"Off","Lock":"Locked","RecoveryProtector":false}]})");
    EXPECT_EQ(maintenance::BitLockerRows(record),
              (std::vector<BitLockerRow>{
                  {L"C:", L"FullyEncrypted (100 %)", L"On", L"Unlocked", L"Présent"},
                  {L"Volume", L"EncryptionInProgress (43 %)", L"Off", L"Locked", L"Inconnu"}}));
    EXPECT_THROW(maintenance::BitLockerRows(core::Record::parse(R"({"Success":true})")), core::Error);
    // An entry that has some keys but not the others is an error, unlike the empty object above.
    EXPECT_THROW(maintenance::BitLockerRows(core::Record::parse(R"({"Volumes":[{"Drive":"C:"}]})")),
                 core::Error);
}

} // namespace
