/*
 * Checks how the backup destination is chosen, saved, found again and shown. The rules receive
 * their knowledge of the disks through a Drives value, a pair of functions that tell whether a
 * drive exists and what its serial is, so most tests replace the real disks by a table.
 * SetDestination fills a state, which is written with the serial of its disk. LoadDecision later
 * reads those bytes and looks for the same disk, possibly under another letter. The last test puts
 * the same questions to the real drives of a prepared machine.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/error.h"
#include "core/files.h"
#include "core/records.h"
#include "core/text.h"
#include "destination/destination.h"

namespace {

using namespace orvane::destination;

// Drives as a table: letter -> serial; a letter in the table exists.
Drives Table(std::map<std::wstring, std::wstring> serials) {
    // Both functions below keep their own copy of the table: the returned value outlives the
    // parameter, so a reference would be left dangling.
    Drives drives;
    // The letter is put in upper case before the search, so the keys of the table must be written
    // in upper case.
    drives.rootExists = [serials](std::wstring_view drive) {
        std::wstring upper(drive);
        for (auto& c : upper)
            c = towupper(c);
        return serials.count(upper) > 0;
    };
    drives.serial = [serials](std::wstring_view drive) {
        std::wstring upper(drive);
        for (auto& c : upper)
            c = towupper(c);
        const auto found = serials.find(upper);
        // An absent drive answers with an empty serial and not with an error, as the real drives
        // do.
        return found == serials.end() ? std::wstring() : found->second;
    };
    return drives;
}

// Builds the saved state with the program's own record writer, so the cases depend on the values
// and not on the layout of the bytes.
std::string StateFile(const char* drive, const char* pc, const char* serial) {
    orvane::core::Record record;
    record["Drive"] = drive;
    record["PC"] = pc;
    record["Serial"] = serial;
    return orvane::core::RecordBytes(record);
}

TEST(SetDestination, ChecksThenTakes) {
    // Only E: exists. D: is an allowed drive with a correct name in the last refused case, so that
    // case can fail only because the disk is absent.
    const Drives drives = Table({{L"E:", L"1A2B3C4D"}});
    DestinationState state;
    const struct {
        const wchar_t* drive;
        const wchar_t* name;
        const wchar_t* message;
    } refused[] = {
        {L"C:", L"HP 1", L"Lecteur non autorisé (D:, E:, F:, G: ou H:)."},
        {L"I:", L"HP 1", L"Lecteur non autorisé (D:, E:, F:, G: ou H:)."},
        {L"E:", L"CON", L"Nom du dossier PC incorrect."},
        {L"E:", L"nom.", L"Nom du dossier PC incorrect."},
        {L"D:", L"HP 1", L"Disque D: inaccessible."},
    };
    for (const auto& r : refused) {
        try {
            SetDestination(state, r.drive, r.name, drives);
            ADD_FAILURE() << r.drive << L" " << r.name;
        } catch (const orvane::core::Error& error) {
            EXPECT_EQ(error.message(), r.message);
        }
        // A refusal must come before the first change to the state: a destination half replaced
        // could send a backup to the wrong folder.
        EXPECT_FALSE(state.valid) << "unchanged";
    }
    // The drive is typed in lower case and stored in upper case, which the paths and the saved
    // file then show.
    SetDestination(state, L"e:", L"HP 1", drives);
    EXPECT_TRUE(state.valid);
    EXPECT_EQ(state.backupDrive, L"E:");
    EXPECT_EQ(state.PcFolder(), L"E:\\Sauvegarde Tools Orvane\\HP 1");
    // Fixes the saved file to the byte: the UTF-8 mark, the three keys in this order and a closing
    // line end.
    EXPECT_EQ(StateFileBytes(state, L"1A2B3C4D"),
              "\xEF\xBB\xBF{\"Drive\":\"E:\",\"PC\":\"HP 1\",\"Serial\":\"1A2B3C4D\"}\r\n");
}

// A saved serial decides alone: the drive that carries it is taken whatever its letter, and the
// saved letter is no fallback. With E: now answering 9 and H: answering 1A2B3C4D, the result is
// H:. Only an empty serial makes the letter count. The drive and the name from the file go through
// the same rules as a new choice, and damaged, incomplete or empty bytes give no destination
// instead of an error.
TEST(LoadDecision, FollowsTheDiskAcrossLetters) {
    const struct {
        std::string file;
        std::map<std::wstring, std::wstring> drives;
        std::optional<std::wstring> drive;
    } cases[] = {
        {StateFile("E:", "HP 1", "1A2B3C4D"), {{L"E:", L"1A2B3C4D"}}, L"E:"},
        {StateFile("E:", "HP 1", "1a2b3c4d"), {{L"E:", L"1A2B3C4D"}}, L"E:"},        // any case
        {StateFile("E:", "HP 1", "1A2B3C4D"), {{L"F:", L"1A2B3C4D"}}, L"F:"},        // the letter changed
        {StateFile("E:", "HP 1", "1A2B3C4D"), {{L"E:", L"99999999"}}, std::nullopt}, // another disk on E:
        {StateFile("E:", "HP 1", "1A2B3C4D"), {{L"E:", L"9"}, {L"H:", L"1A2B3C4D"}}, L"H:"},
        {StateFile("E:", "HP 1", ""), {{L"E:", L"99999999"}}, L"E:"}, // no serial: the letter
        {StateFile("E:", "HP 1", ""), {}, std::nullopt},              // drive absent
        {StateFile("C:", "HP 1", ""), {{L"C:", L"1"}}, std::nullopt}, // not a backup drive
        {StateFile("E:", "CON", ""), {{L"E:", L"1"}}, std::nullopt},  // bad name
        {"{\"Drive\":\"E:\",\"PC\":", {{L"E:", L"1"}}, std::nullopt}, // not JSON
        {"{\"Drive\":\"E:\"}", {{L"E:", L"1"}}, std::nullopt},        // no PC
        {"", {{L"E:", L"1"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto loaded = LoadDecision(c.file, Table(c.drives));
        // Ends the test on a mismatch, because the lines below read both optional values.
        ASSERT_EQ(loaded.has_value(), c.drive.has_value()) << c.file.c_str();
        if (loaded) {
            EXPECT_EQ(loaded->backupDrive, *c.drive);
            EXPECT_EQ(loaded->pcName, L"HP 1");
            // The root is built again from the letter found now, not from the one in the file.
            EXPECT_EQ(loaded->backupRoot, *c.drive + L"\\Sauvegarde Tools Orvane");
        }
    }
}

// The presence of the disk is asked again for each label and is not kept in the state: the same
// state reads as active with one table and as missing with the other. The path stays in the text
// in both cases, so the user knows which disk to plug in.
TEST(DestinationLabel, TextsAndStates) {
    DestinationState state;
    const Drives present = Table({{L"E:", L"1"}}), absent = Table({});
    const DestinationLabel unset = DestinationLabelFor(state, present);
    EXPECT_EQ(unset.text, L"DESTINATION : Aucune destination active");
    EXPECT_EQ(unset.state, DestinationLabelState::Unset);
    SetDestination(state, L"E:", L"HP 1", present);
    const DestinationLabel active = DestinationLabelFor(state, present);
    EXPECT_EQ(active.text, L"DESTINATION ACTIVE : E:\\Sauvegarde Tools Orvane\\HP 1");
    EXPECT_EQ(active.state, DestinationLabelState::Active);
    const DestinationLabel missing = DestinationLabelFor(state, absent);
    EXPECT_EQ(missing.text, L"DISQUE INACCESSIBLE : E:\\Sauvegarde Tools Orvane\\HP 1");
    EXPECT_EQ(missing.state, DestinationLabelState::Missing);
}

} // namespace

namespace {

// Run by the end-to-end test that maps the bench's drives (tests/e2e/test_destination.py);
// skipped in a plain run, where no backup drive is mapped.
TEST(SystemDrives, FollowTheMappedDisk) {
    const std::wstring expected = orvane::core::EnvironmentVariable(L"ORVANE_EXPECT_F_SERIAL");
    // An empty value stands for a plain run, since the test cannot know the serial of a mapped
    // disk by itself.
    if (expected.empty()) GTEST_SKIP() << "no mapped drives";
    const Drives drives = SystemDrives();
    EXPECT_EQ(drives.serial(L"F:"), expected);
    EXPECT_TRUE(drives.rootExists(L"F:"));
    // G: must be left unmapped by the bench: it serves as the absent drive here and in the next
    // line.
    EXPECT_FALSE(drives.rootExists(L"G:"));
    EXPECT_EQ(drives.serial(L"G:"), L"");

    // Saved for E:, the disk now answers as F:; E: holds another disk.
    const auto moved =
        LoadDecision(StateFile("E:", "HP 1", orvane::core::WideToUtf8(expected).c_str()), drives);
    // Must hold before the next line reads the destination through the optional value.
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->backupDrive, L"F:");
    // A serial found on no drive leaves the destination unset even though E: exists.
    EXPECT_FALSE(LoadDecision(StateFile("E:", "HP 1", "0BADF00D"), drives).has_value());
    // An empty serial is taken at its letter.
    EXPECT_EQ(LoadDecision(StateFile("E:", "HP 1", ""), drives)->backupDrive, L"E:");
}

} // namespace
