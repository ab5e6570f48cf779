// What the toolbox starts is what it holds: the volumes a program may start from, the file held
// against writers and deleters, and the path it starts by.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/error.h"
#include "core/files.h"
#include "core/held_program.h"
#include "core/text.h"
#include "core/write_target.h"
#include "scratch.h"

namespace orvane::core {
namespace {

using test::ScratchFolder;

TEST(MayStartFrom, FixedDisksOnly) {
    const struct {
        const wchar_t* finalPath;
        UINT driveType;
        bool starts;
    } cases[] = {
        {L"\\\\?\\C:\\Users\\u\\AppData\\Local\\Temp\\Orvane-V16-1\\OrvaneToolbox.exe", DRIVE_FIXED, true},
        {L"C:\\Temp\\x.exe", DRIVE_FIXED, true},
        {L"\\\\?\\R:\\x.exe", DRIVE_RAMDISK, true},
        {L"\\\\?\\E:\\Orvane-V16-1\\OrvaneToolbox.exe", DRIVE_REMOVABLE, false},
        {L"\\\\?\\F:\\x.exe", DRIVE_CDROM, false},
        {L"\\\\?\\N:\\x.exe", DRIVE_REMOTE, false},
        {L"\\\\?\\X:\\x.exe", DRIVE_UNKNOWN, false},
        {L"\\\\?\\X:\\x.exe", DRIVE_NO_ROOT_DIR, false},
        // A share named by its server, whatever its root says.
        {L"\\\\?\\UNC\\serveur\\partage\\x.exe", DRIVE_FIXED, false},
        {L"\\\\serveur\\partage\\x.exe", DRIVE_FIXED, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MayStartFrom(c.finalPath, c.driveType), c.starts) << WideToUtf8(c.finalPath);
    EXPECT_EQ(RemovableStartMessage(L"E:\\x.exe"),
              L"Lancement refusé : E:\\x.exe se trouve sur un support amovible ou un partage réseau.");
}

TEST(HeldProgram, HeldAgainstWritersAndDeletersAndStartedByItsFinalPath) {
    ScratchFolder scratch(L"held-program");
    const std::wstring program = scratch / L"programme.exe";
    WriteWholeFile(program, "MZ");
    {
        const HeldProgram held = HeldProgram::Open(program);
        EXPECT_TRUE(SameFinalPath(held.StartPath(), SystemFinalPath(program)));
        EXPECT_EQ(held.StartPath().rfind(L"\\\\?\\", 0), std::wstring::npos) << "the ordinary form";
        EXPECT_EQ(held.OpenedPath(), program);
        // Others may read it (the program started from it), never write, rename or delete it.
        const UniqueHandle reader(::CreateFileW(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                OPEN_EXISTING, 0, nullptr));
        EXPECT_TRUE(reader);
        const UniqueHandle writer(::CreateFileW(program.c_str(), GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_FALSE(writer);
        EXPECT_FALSE(::DeleteFileW(program.c_str()));
        EXPECT_FALSE(::MoveFileW(program.c_str(), (scratch / L"autre.exe").c_str()));
    }
    EXPECT_TRUE(::DeleteFileW(program.c_str())) << "let go with its owner";

    // What cannot be started: a folder, a missing file.
    EXPECT_THROW(HeldProgram::Open(scratch.path()), Error);
    EXPECT_THROW(HeldProgram::Open(scratch / L"absent.exe"), Error);
}

TEST(HeldProgram, ThisProgramIsTheRunningExecutable) {
    const std::wstring module = GrowingBuffer(
        [](wchar_t* buffer, DWORD size) { return ::GetModuleFileNameW(nullptr, buffer, size); });
    EXPECT_TRUE(SameFinalPath(ThisProgram().StartPath(), SystemFinalPath(module)));
    EXPECT_EQ(&ThisProgram(), &ThisProgram()) << "held once for the whole process";
}

} // namespace
} // namespace orvane::core
