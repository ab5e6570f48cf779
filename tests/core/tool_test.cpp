// The tool runner against real programs: Wine's cmd.exe, and the bench's fake tool
// (tests/fakes/faketool.cpp), copied into a scratch folder that holds its scenario and call
// log (the fake finds them beside itself even in a clean environment). Also the SHA-256 digests and the WMI
// reads, which have no file of their own.
#include <gtest/gtest.h>

#include <windows.h>

#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/digest.h"
#include "core/error.h"
#include "core/files.h"
#include "core/process.h"
#include "core/records.h"
#include "core/text.h"
#include "core/tool.h"
#include "scratch.h"

namespace {

using namespace orvane::core;
using namespace std::chrono_literals;
using orvane::test::ScopedVariable;
using orvane::test::ScratchFolder;

TEST(RunTool, MergesBothStreamsAndGivesTheExitCode) {
    const std::vector<std::wstring> arguments{L"/c", L"echo un& echo deux 1>&2& exit /b 7"};
    const ToolRun run = RunTool(SystemToolPath(L"cmd.exe"), arguments);
    EXPECT_EQ(run.exitCode, 7u);
    EXPECT_EQ(run.end, ToolEnd::Exited);
    EXPECT_NE(run.output.find("un"), std::string::npos);
    EXPECT_NE(run.output.find("deux"), std::string::npos);
    EXPECT_LT(run.output.find("un"), run.output.find("deux"));
    EXPECT_EQ(run.errors, "");
}

TEST(RunTool, AMissingProgramIsAnErrorNamingIt) {
    const std::wstring missing = SystemToolPath(L"absent-orvane.exe");
    for (const ToolStreams streams : {ToolStreams::Merged, ToolStreams::Separate}) {
        try {
            ToolOptions options;
            options.streams = streams;
            RunTool(missing, {}, options);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_NE(error.message().find(L"démarrer " + missing + L" : "), std::wstring::npos);
        }
    }
}

// The fake tool with its scenario and call log in a folder of its own, run from there.
class FakeTool {
public:
    FakeTool() : folder_(L"fake-tool") {
        // Built by the same build, in tests/fakes beside this program's tests/core.
        const std::wstring built = FullPath(JoinPath(ModuleDirectory(), L"..\\fakes\\faketool.exe"));
        if (!::CopyFileW(built.c_str(), Program().c_str(), FALSE))
            ADD_FAILURE() << "the fake tool cannot be copied: " << ::GetLastError();
    }

    std::wstring Program() const { return folder_ / L"faketool.exe"; }

    void Scenario(const Record& scenario) const {
        WriteWholeFile(folder_ / L"faketool.json", scenario.dump());
    }

    // The calls logged so far, each complete line.
    std::vector<Record> Calls() const {
        std::vector<Record> calls;
        std::string text;
        try {
            text = ReadWholeFile(folder_ / L"faketool.calls.jsonl");
        } catch (const Error&) {
            return calls; // not written yet, or held by the fake for a moment
        }
        for (size_t begin = 0, end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
            calls.push_back(Record::parse(text.substr(begin, end - begin)));
        return calls;
    }

    // Waits until the fake has logged its first call and returns it; a failure after a minute.
    Record AwaitFirstCall() const {
        for (int i = 0; i < 1200; ++i) {
            if (const auto calls = Calls(); !calls.empty()) return calls.front();
            ::Sleep(50);
        }
        ADD_FAILURE() << "the fake tool never started";
        return Record::object();
    }

    std::wstring operator/(const std::wstring& name) const { return folder_ / name; }

private:
    ScratchFolder folder_;
};

bool Running(DWORD pid) {
    const UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    return process && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

// A process of the fake, held open from the moment it is seen running, so that how it ended
// can be read once it is gone.
class FakeProcess {
public:
    explicit FakeProcess(const Record& call)
        : process_(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE,
                                 call.value("pid", DWORD{0}))) {}
    FakeProcess(const FakeProcess&) = delete;
    FakeProcess& operator=(const FakeProcess&) = delete;
    // What a failed test leaves running would sleep for a day.
    ~FakeProcess() {
        if (process_) ::TerminateProcess(process_.get(), 99);
    }

    bool Running() const { return process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

    // Its exit code once it has ended, waiting up to a minute (ending a job's processes does
    // not wait for them to be gone); STILL_ACTIVE when it still runs.
    DWORD ExitCode() const {
        DWORD code = STILL_ACTIVE;
        if (process_ && ::WaitForSingleObject(process_.get(), 60000) == WAIT_OBJECT_0)
            ::GetExitCodeProcess(process_.get(), &code);
        return code;
    }

    void End() const { ::TerminateProcess(process_.get(), 99); }

private:
    UniqueHandle process_;
};

// The run's result. A run still going after two minutes is a failure: the fake is ended so
// that the run, waiting on it, returns.
ToolRun Finish(std::future<ToolRun>& running, const FakeProcess& fake) {
    if (running.wait_for(120s) != std::future_status::ready) {
        ADD_FAILURE() << "the run went on after its tool was to end";
        fake.End();
    }
    return running.get();
}

constexpr int kDay = 24 * 3600 * 1000;

TEST(RunTool, ATimeOutEndsAToolThatHangs) {
    FakeTool fake;
    fake.Scenario({{"stdout", "avant"}, {"delay_ms", kDay}, {"exit", 5}});
    ToolOptions options;
    options.timeout = 3s;
    const ToolRun run = RunTool(fake.Program(), {}, options);
    EXPECT_EQ(run.end, ToolEnd::TimedOut);
    EXPECT_EQ(run.exitCode, kToolTimedOutCode) << "ended by the runner, not by itself";
    EXPECT_EQ(run.output, "avant") << "what it wrote before is kept";
    for (const Record& call : fake.Calls())
        EXPECT_FALSE(Running(call["pid"].get<DWORD>()));
}

// The stop file is made once the fake (the tool, or the tool's own child) is seen running;
// the run then ends, and so does the fake, by the runner's hand.
TEST(RunTool, TheStopFileEndsTheToolAndWhatItStarted) {
    struct Case {
        const char* name;
        bool throughCmd; // the fake runs as the child of cmd.exe, the tool
    };
    for (const Case& c : {Case{"tool", false}, Case{"child of the tool", true}}) {
        SCOPED_TRACE(c.name);
        FakeTool fake;
        fake.Scenario({{"delay_ms", kDay}});
        const std::wstring stop = fake / L"Orvane_Stop.flag";
        const std::wstring program = c.throughCmd ? SystemToolPath(L"cmd.exe") : fake.Program();
        std::vector<std::wstring> arguments;
        if (c.throughCmd) arguments = {L"/c", fake.Program()};
        ToolOptions options;
        options.stopPath = stop;
        auto running = std::async(std::launch::async, [&] { return RunTool(program, arguments, options); });
        const FakeProcess process(fake.AwaitFirstCall());
        EXPECT_TRUE(process.Running());
        WriteWholeFile(stop, "STOP");
        const ToolRun run = Finish(running, process);
        EXPECT_EQ(run.end, ToolEnd::Stopped);
        EXPECT_EQ(run.exitCode, kToolStoppedCode);
        EXPECT_EQ(process.ExitCode(), kToolStoppedCode);
    }
}

TEST(RunTool, AStopFileThereBeforeTheStartEndsTheToolAtOnce) {
    FakeTool fake;
    fake.Scenario({{"delay_ms", kDay}});
    WriteWholeFile(fake / L"stop", "STOP");
    ToolOptions options;
    options.timeout = 120s; // keeps a broken runner from hanging the test
    options.stopPath = fake / L"stop";
    const ToolRun run = RunTool(fake.Program(), {}, options);
    EXPECT_EQ(run.end, ToolEnd::Stopped);
    EXPECT_EQ(run.exitCode, kToolStoppedCode);
}

TEST(RunTool, AProcessTheToolLeavesBehindIsEndedWithIt) {
    // The tool, a batch file, starts the fake in a console of its own without waiting for it,
    // waits for the test's go-ahead, writes a line and ends; the fake would sleep on.
    FakeTool fake;
    fake.Scenario({{"delay_ms", kDay}});
    const std::wstring batch = fake / L"laisse.cmd", go = fake / L"go";
    WriteWholeFile(batch, WideToUtf8(L"@echo off\r\nstart \"\" \"" + fake.Program() +
                                     L"\"\r\n:attente\r\nif not exist \"" + go +
                                     L"\" goto attente\r\necho parti\r\n"));
    const std::vector<std::wstring> arguments{L"/c", batch};
    auto running =
        std::async(std::launch::async, [&] { return RunTool(SystemToolPath(L"cmd.exe"), arguments); });
    const FakeProcess process(fake.AwaitFirstCall());
    EXPECT_TRUE(process.Running());
    WriteWholeFile(go, "");
    const ToolRun run = Finish(running, process);
    EXPECT_EQ(run.end, ToolEnd::Exited);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_NE(run.output.find("parti"), std::string::npos);
    EXPECT_EQ(process.ExitCode(), kToolStoppedCode) << "ended by the runner";
}

TEST(RunTool, MuchOutputOnBothStreamsNeitherBlocksNorIsLost) {
    // Two megabytes on each stream, written by turns: draining one stream to its end before
    // the other would leave the fake waiting on a full pipe.
    const std::string line(4095, 'o'), errorLine(4095, 'e');
    constexpr int kTurns = 512;
    FakeTool fake;
    fake.Scenario({{"stdout", line + "\n"}, {"stderr", errorLine + "\n"}, {"repeat", kTurns}, {"exit", 3}});
    std::string outputs, errors;
    for (int turn = 0; turn < kTurns; ++turn) {
        outputs += line + "\n";
        errors += errorLine + "\n";
    }
    ToolOptions options;
    options.timeout = 120s; // turns a deadlock into a failure
    options.streams = ToolStreams::Separate;
    const ToolRun separate = RunTool(fake.Program(), {}, options);
    EXPECT_EQ(separate.end, ToolEnd::Exited);
    EXPECT_EQ(separate.exitCode, 3u);
    EXPECT_TRUE(separate.output == outputs) << separate.output.size() << " bytes of output";
    EXPECT_TRUE(separate.errors == errors) << separate.errors.size() << " bytes of errors";

    options.streams = ToolStreams::Merged;
    const ToolRun merged = RunTool(fake.Program(), {}, options);
    EXPECT_EQ(merged.end, ToolEnd::Exited);
    EXPECT_EQ(merged.output.size(), outputs.size() + errors.size());
    EXPECT_EQ(merged.errors, "");
}

TEST(RunTool, TheToolRunsInTheSystemFolderUnlessTold) {
    FakeTool fake;
    fake.Scenario({{"stdout", "{cwd}"}});
    EXPECT_EQ(Utf8ToWide(RunTool(fake.Program(), {}).output), SystemFolder());
    ScratchFolder folder(L"tool-folder");
    ToolOptions options;
    options.folder = folder.path();
    EXPECT_EQ(Utf8ToWide(RunTool(fake.Program(), {}, options).output), folder.path());
}

TEST(CleanToolEnvironment, BuiltFromTheSystemsPlacesOnly) {
    using V = EnvironmentVariables;
    struct Case {
        const char* name;
        ToolEnvironmentPlaces places;
        V variables;
    };
    const Case cases[] = {
        {"private folder given",
         {L"C:\\Windows", L"C:\\Windows\\system32", L"C:\\Windows\\Temp\\Orvane_Travail_1", L"AMD64"},
         V{{L"ComSpec", L"C:\\Windows\\system32\\cmd.exe"},
           {L"PATH", L"C:\\Windows\\system32;C:\\Windows;C:\\Windows\\system32\\Wbem"},
           {L"PATHEXT", L".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"},
           {L"PROCESSOR_ARCHITECTURE", L"AMD64"},
           {L"SystemDrive", L"C:"},
           {L"SystemRoot", L"C:\\Windows"},
           {L"TEMP", L"C:\\Windows\\Temp\\Orvane_Travail_1"},
           {L"TMP", L"C:\\Windows\\Temp\\Orvane_Travail_1"},
           {L"windir", L"C:\\Windows"}}},
        {"no private folder: the Windows temporary folder",
         {L"D:\\WINNT", L"D:\\WINNT\\System32", L"", L"ARM64"},
         V{{L"ComSpec", L"D:\\WINNT\\System32\\cmd.exe"},
           {L"PATH", L"D:\\WINNT\\System32;D:\\WINNT;D:\\WINNT\\System32\\Wbem"},
           {L"PATHEXT", L".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"},
           {L"PROCESSOR_ARCHITECTURE", L"ARM64"},
           {L"SystemDrive", L"D:"},
           {L"SystemRoot", L"D:\\WINNT"},
           {L"TEMP", L"D:\\WINNT\\Temp"},
           {L"TMP", L"D:\\WINNT\\Temp"},
           {L"windir", L"D:\\WINNT"}}},
        {"what the system cannot say is left out, not passed empty",
         {L"\\\\serveur\\Windows", L"\\\\serveur\\Windows\\system32", L"", L""},
         V{{L"ComSpec", L"\\\\serveur\\Windows\\system32\\cmd.exe"},
           {L"PATH",
            L"\\\\serveur\\Windows\\system32;\\\\serveur\\Windows;\\\\serveur\\Windows\\system32\\Wbem"},
           {L"PATHEXT", L".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"},
           {L"SystemRoot", L"\\\\serveur\\Windows"},
           {L"TEMP", L"\\\\serveur\\Windows\\Temp"},
           {L"TMP", L"\\\\serveur\\Windows\\Temp"},
           {L"windir", L"\\\\serveur\\Windows"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanToolVariables(c.places), c.variables) << c.name;
    EXPECT_EQ(EnvironmentBlock({{L"A", L"1"}, {L"b", L""}}), std::wstring(L"A=1\0b=\0\0", 8));
    EXPECT_EQ(EnvironmentBlock({}), std::wstring(1, L'\0'));
}

// What a tool started with administrator rights receives, as the fake records it: the clean
// environment and nothing of this process's own, however the user set TEMP, TMP and PATH.
TEST(CleanToolEnvironment, AToolStartedWithAdministratorRightsGetsOnlyIt) {
    ASSERT_TRUE(TestOrvaneAdmin()) << "the bench runs with administrator rights";
    FakeTool fake;
    ScratchFolder user(L"user-temp"), privateFolder(L"private-work");
    const ScopedVariable planted(L"ORVANE_VARIABLE_DE_L_UTILISATEUR", L"piégé");
    const ScopedVariable temp(L"TEMP", user.path()), tmp(L"TMP", user.path());
    const ScopedVariable path(L"PATH", user.path() + L";" + EnvironmentVariable(L"PATH"));
    const ScopedVariable comspec(L"ComSpec", user / L"cmd.exe");
    struct Case {
        const char* name;
        std::wstring privateFolder;
        std::wstring expectedTemp;
    };
    const Case cases[] = {
        {"the caller's private folder", privateFolder.path(), privateFolder.path()},
        {"none given", L"", JoinPath(WindowsFolder(), L"Temp")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolOptions options;
        options.privateFolder = c.privateFolder;
        options.timeout = 120s;
        const size_t before = fake.Calls().size();
        EXPECT_EQ(RunTool(fake.Program(), {}, options).exitCode, 0u);
        const std::vector<Record> calls = fake.Calls();
        ASSERT_EQ(calls.size(), before + 1);
        std::map<std::string, std::string> expected, received;
        for (const auto& [name, value] : CleanToolVariables(SystemToolPlaces(c.privateFolder)))
            expected[WideToUtf8(name)] = WideToUtf8(value);
        // Wine adds variables of its own (WINEPREFIX's folders, WINEDLLOVERRIDES ...) to every
        // process it starts, whatever block the process was given, and orders them as it likes.
        for (const auto& [name, value] : calls.back()["env"].items())
            if (!name.starts_with("WINE")) received[name] = value.get<std::string>();
        EXPECT_EQ(received, expected);
        EXPECT_FALSE(received.contains("ORVANE_VARIABLE_DE_L_UTILISATEUR"));
        EXPECT_EQ(received["TEMP"], WideToUtf8(c.expectedTemp));
        EXPECT_EQ(received["TMP"], WideToUtf8(c.expectedTemp));
    }
}

TEST(SystemPlaces, TakenFromTheSystemNotTheEnvironment) {
    const std::wstring windows = WindowsFolder();
    const std::wstring drive = SystemDrive();
    const std::wstring tool = SystemToolPath(L"cmd.exe");
    ASSERT_TRUE(IsDirectory(windows));
    EXPECT_EQ(drive, windows.substr(0, 2));
    EXPECT_TRUE(IsRegularFile(tool));
    EXPECT_EQ(SystemToolPath(L"spool\\tools\\PrintBrm.exe"),
              SystemFolder() + L"\\spool\\tools\\PrintBrm.exe");

    ScratchFolder planted(L"planted-windows");
    const ScopedVariable windir(L"WINDIR", planted.path());
    const ScopedVariable root(L"SystemRoot", planted.path());
    const ScopedVariable systemDrive(L"SystemDrive", L"Q:");
    EXPECT_EQ(WindowsFolder(), windows);
    EXPECT_EQ(SystemDrive(), drive);
    EXPECT_EQ(SystemToolPath(L"cmd.exe"), tool);
}

TEST(SystemPlaces, DriveOfTheWindowsFolder) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* drive;
    };
    for (const Case& c : {Case{L"C:\\Windows", L"C:"}, Case{L"d:\\WINNT\\", L"d:"}, Case{L"E:", L"E:"},
                          Case{L"\\\\serveur\\partage\\Windows", L""}, Case{L"\\\\?\\C:\\Windows", L""},
                          Case{L"1:\\Windows", L""}, Case{L"C", L""}, Case{L"", L""}})
        EXPECT_EQ(DriveOf(c.folder), c.drive) << WideToUtf8(c.folder);
}

TEST(ToolOutputText, DecodesByTheBytesItFinds) {
    struct Case {
        std::string bytes;
        std::wstring text;
    };
    const Case cases[] = {
        {std::string("\xFF\xFE"
                     "A\0\xE9\0",
                     6),
         L"Aé"},
        {"\xEF\xBB\xBF"
         "caf\xC3\xA9",
         L"café"},
        {"caf\xC3\xA9 \xEF\xBF\xBD", L"café \uFFFD"},
        {"plain", L"plain"},
        {"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolOutputText(c.bytes), c.text) << c.bytes;

    // Not UTF-8: the console's code page, never a replacement character.
    const std::wstring oem = ToolOutputText("r\x82sultat");
    EXPECT_EQ(oem.size(), 8u);
    EXPECT_EQ(oem.find(L'\uFFFD'), std::wstring::npos);
}

TEST(Sha256, KnownDigestsAndFilesAcrossChunks) {
    Sha256 abc;
    abc.Add("abc", 3);
    EXPECT_EQ(DigestHex(abc.Finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(DigestHex(Sha256().Finish()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    ScratchFolder folder(L"digest");
    std::string content((1 << 20) + 3, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 + i / 251);
    WriteWholeFile(folder / L"fichier", content);
    Sha256 whole;
    whole.Add(content.data(), content.size());
    EXPECT_EQ(FileSha256(folder / L"fichier"), whole.Finish());
    EXPECT_THROW(FileSha256(folder / L"absent"), Error);
}

} // namespace
