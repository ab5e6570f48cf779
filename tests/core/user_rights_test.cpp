// The rights an elevated worker acts with: the checks on the parent's token, the adoption of
// a token handed by the source, the return to the worker's own rights, and the refusal when
// the parent cannot be checked.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/error.h"
#include "core/files.h"
#include "core/log_file.h"
#include "core/modes.h"
#include "core/process.h"
#include "core/records.h"
#include "core/text.h"
#include "core/user_rights.h"
#include "core/worker.h"
#include "scratch.h"
#include "tokens.h"

namespace {

using namespace orvane::core;
using orvane::test::ScratchFolder;

constexpr wchar_t kUser[] = L"S-1-5-21-1-2-3-1001";

TokenFacts ElevatedWorker() {
    return {kUser, true, SECURITY_MANDATORY_HIGH_RID, 2000};
}

// A window of the same user without administrator rights, started before the worker.
TokenFacts UserWindow() {
    return {kUser, false, SECURITY_MANDATORY_MEDIUM_RID, 1000};
}

struct DecisionCase {
    const char* name;
    TokenFacts worker;
    ParentState state;
    TokenFacts parent;
    RightsChoice expected;
};

TEST(DecideWorkerRights, ParentChecks) {
    const auto with = [](auto change) {
        TokenFacts facts = UserWindow();
        change(facts);
        return facts;
    };
    const TokenFacts unelevatedWorker{kUser, false, SECURITY_MANDATORY_MEDIUM_RID, 2000};
    constexpr ParentState known = ParentState::Known;
    const DecisionCase cases[] = {
        {"user window", ElevatedWorker(), known, UserWindow(), RightsChoice::User},
        {"low integrity window", ElevatedWorker(), known,
         with([](TokenFacts& f) { f.integrity = SECURITY_MANDATORY_LOW_RID; }), RightsChoice::User},
        {"administrator's window", ElevatedWorker(), known, with([](TokenFacts& f) {
             f.elevated = true;
             f.integrity = SECURITY_MANDATORY_HIGH_RID;
         }),
         RightsChoice::Own},
        {"elevated parent of another user", ElevatedWorker(), known, with([](TokenFacts& f) {
             f.elevated = true;
             f.userSid = L"S-1-5-21-1-2-3-500";
         }),
         RightsChoice::Own},
        {"worker without rights to drop", unelevatedWorker, ParentState::Unreadable, {}, RightsChoice::Own},
        {"started from outside the process tree", ElevatedWorker(), ParentState::None, {}, RightsChoice::Own},
        {"parent gone", ElevatedWorker(), ParentState::Unreadable, {}, RightsChoice::Refused},
        {"standard user's window, worker elevated with an administrator's password", ElevatedWorker(), known,
         with([](TokenFacts& f) { f.userSid = L"S-1-5-21-1-2-3-1002"; }), RightsChoice::User},
        {"no user", ElevatedWorker(), known, with([](TokenFacts& f) { f.userSid.clear(); }),
         RightsChoice::Refused},
        {"high integrity without elevation", ElevatedWorker(), known,
         with([](TokenFacts& f) { f.integrity = SECURITY_MANDATORY_HIGH_RID; }), RightsChoice::Refused},
        {"system integrity", ElevatedWorker(), known,
         with([](TokenFacts& f) { f.integrity = SECURITY_MANDATORY_SYSTEM_RID; }), RightsChoice::Refused},
        {"started with the worker", ElevatedWorker(), known, with([](TokenFacts& f) { f.startTime = 2000; }),
         RightsChoice::Refused},
        {"started after the worker (reused id)", ElevatedWorker(), known,
         with([](TokenFacts& f) { f.startTime = 3000; }), RightsChoice::Refused},
        {"start unknown", ElevatedWorker(), known, with([](TokenFacts& f) { f.startTime = 0; }),
         RightsChoice::Refused},
    };
    for (const DecisionCase& c : cases) {
        const RightsDecision decision = DecideWorkerRights(c.worker, c.state, c.parent);
        EXPECT_EQ(decision.choice, c.expected) << c.name;
        EXPECT_EQ(decision.reason.empty(), c.expected != RightsChoice::Refused) << c.name;
    }
}

// Queries answering for an elevated worker whose parent has `parentFacts` (none: a parent that
// cannot be read) and hands over a token without administrator rights.
TokenQueries SourceHanding(std::optional<TokenFacts> parentFacts, int* parentCalls = nullptr) {
    return {
        [] { return ElevatedWorker(); },
        [parentFacts, parentCalls] {
            if (parentCalls) ++*parentCalls;
            if (!parentFacts) return ParentToken{};
            return ParentToken{ParentState::Known, *parentFacts, orvane::test::TokenWithoutAdministrators()};
        }};
}

TEST(UserRights, TheAdoptedTokenActsUntilTheScopeEndsAndOwnRightsComeBackForOneStep) {
    ASSERT_TRUE(TestOrvaneAdmin()) << "the test platform runs elevated";
    const UserRights rights = UserRights::Establish(SourceHanding(UserWindow()));
    ASSERT_EQ(rights.choice(), RightsChoice::User);
    {
        const ActingAs asUser = rights.ActAsUser();
        EXPECT_FALSE(TestOrvaneAdmin()) << "the user's rights";
        EXPECT_TRUE(CurrentThreadToken());
        {
            const ActingAs own = UserRights::ActWithOwnRights();
            EXPECT_TRUE(TestOrvaneAdmin()) << "the printers step";
            EXPECT_FALSE(CurrentThreadToken());
        }
        EXPECT_FALSE(TestOrvaneAdmin()) << "back to the user's rights after the step";

        // A thread started meanwhile acts with what it is handed, not by itself.
        bool handedAdmin = true, bareAdmin = false;
        std::thread([&, token = CurrentThreadToken()] {
            bareAdmin = TestOrvaneAdmin();
            const ActingAs adopted(token.get());
            handedAdmin = TestOrvaneAdmin();
        }).join();
        EXPECT_TRUE(bareAdmin);
        EXPECT_FALSE(handedAdmin);
    }
    EXPECT_TRUE(TestOrvaneAdmin());
    EXPECT_FALSE(CurrentThreadToken());
}

TEST(UserRights, ParentsThatFailACheckOrCannotBeReadAreRefused) {
    const auto with = [](auto change) {
        TokenFacts facts = UserWindow();
        change(facts);
        return std::optional<TokenFacts>(facts);
    };
    const std::optional<TokenFacts> refused[] = {
        std::nullopt,
        with([](TokenFacts& f) { f.userSid.clear(); }),
        with([](TokenFacts& f) { f.integrity = SECURITY_MANDATORY_HIGH_RID; }),
        with([](TokenFacts& f) { f.startTime = 5000; }),
    };
    for (const auto& parent : refused) {
        const UserRights rights = UserRights::Establish(SourceHanding(parent));
        EXPECT_EQ(rights.choice(), RightsChoice::Refused);
        EXPECT_THROW(rights.RequireUsable(), Error);
        EXPECT_THROW((void)rights.ActAsUser(), Error);
        EXPECT_TRUE(TestOrvaneAdmin()) << "nothing adopted";
    }

    const UserRights failing = UserRights::Establish(
        {[] { return ElevatedWorker(); }, []() -> ParentToken { throw std::runtime_error("x"); }});
    EXPECT_EQ(failing.choice(), RightsChoice::Refused);

    // An administrator's own start, and a worker with nothing to drop: the parent is asked
    // only in the first case, and neither adopts anything.
    int calls = 0;
    TokenFacts elevatedParent = UserWindow();
    elevatedParent.elevated = true;
    EXPECT_EQ(UserRights::Establish(SourceHanding(elevatedParent, &calls)).choice(), RightsChoice::Own);
    EXPECT_EQ(calls, 1);
    TokenQueries unelevated = SourceHanding(UserWindow(), &calls);
    unelevated.self = [] { return UserWindow(); };
    EXPECT_EQ(UserRights::Establish(unelevated).choice(), RightsChoice::Own);
    EXPECT_EQ(calls, 1);
}

TEST(UserRights, ThisPlatformsWorkersKeepTheirOwnRights) {
    // The test platform starts every process elevated, this one from outside its process tree:
    // its workers are an administrator's.
    EXPECT_EQ(UserRights::OfThisWorker().choice(), RightsChoice::Own);
}

// Whether a worker runs: an elevated worker started by a window without administrator rights
// runs only in the modes the window elevates; rights that could not be decided never run.
TEST(WorkerMayRun, OnlyTheModesTheWindowElevatesRunWithAnAdoptedUser) {
    const struct {
        Mode mode;
        const wchar_t* selections;
        bool runs;
    } modes[] = {
        {Mode::Backup, L"", true},
        {Mode::Cleanup, L"", true},
        {Mode::WiFiRestore, L"", true},
        {Mode::PrintBackup, L"", true},
        {Mode::FilesBackup, L"Documents,Imprimantes", true},
        {Mode::FilesBackup, L"Documents", false},
        {Mode::FilesRestore, L"Images", false},
        {Mode::BrowserBackup, L"Chrome", false},
        {Mode::NetworkTest, L"", false},
        {Mode::Network, L"", false},
        {Mode::SystemStatus, L"", false},
    };
    for (const auto& m : modes) {
        const std::string name = WideToUtf8(ModeName(m.mode)) + " " + WideToUtf8(m.selections);
        const bool needs = NeedsElevation(m.mode, m.selections);
        // Elevated from the user's window.
        const RightsDecision fromWindow =
            DecideWorkerRights(ElevatedWorker(), ParentState::Known, UserWindow());
        EXPECT_EQ(WorkerMayRun(fromWindow.choice, needs), m.runs) << name;
        // An administrator's own start, and a worker that was not elevated, always run.
        EXPECT_TRUE(WorkerMayRun(RightsChoice::Own, needs)) << name;
        // A parent that cannot be read: never.
        const RightsDecision unreadable = DecideWorkerRights(ElevatedWorker(), ParentState::Unreadable, {});
        EXPECT_FALSE(WorkerMayRun(unreadable.choice, needs)) << name;
    }
}

// Files planted where a refused worker would write its result and its log.
TEST(RunWorker, RefusedRightsRunNothingAndWriteNothing) {
    ScratchFolder folder(L"run-worker-refused");
    WorkerRequest parameters;
    parameters.resultPath = folder / L"result.json";
    parameters.logPath = folder / L"journal.log";
    for (const std::wstring& sentinel : {parameters.resultPath, parameters.logPath})
        WriteWholeFile(sentinel, "sentinelle");
    const UserRights refused = UserRights::Establish(SourceHanding(std::nullopt));
    bool ran = false;
    EXPECT_EQ(RunWorker(
                  parameters, Record::object(),
                  [&](const WorkerRequest& p, Record&) {
                      ran = true;
                      LogFile(p.logPath).Line(L"écrit");
                  },
                  refused),
              1);
    EXPECT_FALSE(ran);
    for (const std::wstring& sentinel : {parameters.resultPath, parameters.logPath})
        EXPECT_EQ(ReadWholeFile(sentinel), "sentinelle");

    // With the user's rights, the body runs with the caller's and the record is written as the user.
    const UserRights user = UserRights::Establish(SourceHanding(UserWindow()));
    bool bodyAdmin = false;
    EXPECT_EQ(RunWorker(
                  parameters, Record::object(),
                  [&](const WorkerRequest&, Record&) { bodyAdmin = TestOrvaneAdmin(); }, user),
              0);
    EXPECT_TRUE(bodyAdmin);
    EXPECT_EQ(ReadRecord(parameters.resultPath)["Success"], true);
}

} // namespace
