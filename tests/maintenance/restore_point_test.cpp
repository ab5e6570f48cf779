// The restore point worker against a fake list of restore points (the platform has none), with
// an injected clock and sleep: when a new point counts, how long it looks, what it reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/files.h"
#include "core/parameters.h"
#include "core/records.h"
#include "core/text.h"
#include "maintenance/restore_point_worker.h"
#include "scratch.h"

namespace {

using namespace orvane;
using maintenance::RestorePointInfo;
using orvane::test::ScratchFolder;

// Follows the text of an error, hence the space at its start. It is expected when the rights, the
// request or the listing failed; kNoNewPoint stands alone when the request went through but no
// matching point was seen.
constexpr char kSentences[] =
    " Aucun nouveau point n'est confirmé. Windows limite habituellement Checkpoint-Computer "
    "à un point par 24 h. La création manuelle est disponible dans Protection du système.";
constexpr char kNoNewPoint[] =
    "Windows n'a pas ajouté de nouveau point. Un autre point a peut-être été créé dans les dernières 24 h. "
    "Ouvre "
    "Protection du système (SystemPropertiesProtection.exe) pour tenter une création manuelle.";

// Stands in for the system's list of restore points. A successful Create only notes the
// description; the point itself turns up in a later List, the one chosen by appearOnListing, as if
// Windows were slow to show it. The counters let a test check how often the worker looked.
class FakePoints : public maintenance::RestorePoints {
public:
    std::vector<RestorePointInfo> points;
    std::optional<std::wstring> createError; // the request fails with this text
    bool listFails = false;
    // With 0 no point ever appears, since the count compared with it starts at 1.
    int appearOnListing = 0;              // the n-th listing after the request shows a new point...
    std::optional<std::wstring> appearAs; // ...with this description (the requested one when none)
    std::vector<std::wstring> requests;
    int listings = 0, listingsAfterRequest = 0;

    std::vector<RestorePointInfo> List() override {
        ++listings;
        if (listFails) throw core::Error(L"Service de restauration injoignable.");
        // The second half is evaluated only once a request exists, so listings made before it are
        // not counted. Comparing for equality adds the point a single time.
        if (!requests.empty() && ++listingsAfterRequest == appearOnListing) {
            // The new point gets the number after the highest one, wherever that stands in the
            // list: 41, 43, 42 give 44. An empty list gives 1.
            int64_t next = 1;
            for (const RestorePointInfo& point : points)
                next = std::max(next, point.sequenceNumber + 1);
            points.push_back({next, appearAs.value_or(requests.back())});
        }
        return points;
    }
    void Create(const std::wstring& description) override {
        // Thrown before the description is noted, so a failed request leaves requests empty and no
        // point can appear later.
        if (createError) throw core::Error(*createError);
        requests.push_back(description);
    }
};

class RestorePointWorker : public ::testing::Test {
protected:
    ScratchFolder folder{L"restore-point"};
    FakePoints fake;
    bool admin = true;
    // The injected sleep adds up the waits here instead of waiting, so the tests check the timing
    // without taking that time.
    std::chrono::milliseconds slept{0};
    int sleeps = 0;
    core::Instant now = core::Now();
    core::WorkerRequest parameters;
    std::string expected;

    void SetUp() override {
        parameters.action = core::Mode::RestorePoint;
        parameters.logPath = folder / L"Orvane_RestorePoint.log";
        parameters.resultPath = folder / L"Orvane_Result.json";
        // The description that the worker has to build for its request, from the same fixed clock.
        expected = "Orvane Toolbox V16 " + core::WideToUtf8(core::ReadableLocal(now));
        // Listed out of order: the newest is the highest sequence number, not the last one.
        fake.points = {{41, L"Installed Pilote"}, {43, L"Windows Update"}, {42, L"Point manuel"}};
    }
    int Run() {
        // The worker receives the address of the fake, so its counters and requests can be read
        // after the run.
        const maintenance::RestorePointSystem system{[this] { return admin; }, &fake,
                                                     [this](std::chrono::milliseconds wait) {
                                                         slept += wait;
                                                         ++sleeps;
                                                     },
                                                     [this] { return now; }};
        return maintenance::RunRestorePointWorker(parameters, system);
    }
    // Checks the three outputs of a run together: exit code, whole record and whole log. The
    // message, the count and the last point must be the same in the record and in the log, and the
    // record may have no other field.
    void ExpectOutcome(int code, bool success, const std::string& message, int count,
                       const std::string& last) {
        EXPECT_EQ(code, success ? 0 : 1);
        EXPECT_EQ(core::ReadRecord(parameters.resultPath),
                  (core::Record{{"Action", "RestorePoint"},
                                {"Log", core::WideToUtf8(parameters.logPath)},
                                {"Success", success},
                                {"Message", message},
                                {"PointCount", count},
                                {"LastPoint", last}}));
        EXPECT_EQ(core::ReadWholeFile(parameters.logPath),
                  "\xEF\xBB\xBF" + message + "\r\nPoints visibles : " + std::to_string(count) +
                      "\r\nDernier point : " + last + "\r\n");
    }
};

TEST_F(RestorePointWorker, ANewPointOnTheThirdListing) {
    // The worker waits two seconds before each look, so a point on the third listing costs three
    // waits, six seconds in all. The count goes from 3 to 4.
    fake.appearOnListing = 3;
    ExpectOutcome(Run(), true, "Nouveau point de restauration confirmé dans Windows : " + expected, 4,
                  expected);
    EXPECT_EQ(fake.requests, std::vector<std::wstring>{core::Utf8ToWide(expected)});
    EXPECT_EQ(sleeps, 3);
    EXPECT_EQ(slept, std::chrono::seconds(6));
    EXPECT_EQ(fake.listings, 5) << "before, three attempts, final";
}

TEST_F(RestorePointWorker, NoNewPointInFiveListings) {
    // Nothing ever appears, so all five attempts are used, at two seconds each. The list still has
    // its three points, of which 43 is the newest.
    ExpectOutcome(Run(), false, kNoNewPoint, 3, "Windows Update");
    EXPECT_EQ(sleeps, 5);
    EXPECT_EQ(slept, std::chrono::seconds(10)) << "about ten seconds in all";
}

TEST_F(RestorePointWorker, ANewPointUnderAnotherDescriptionDoesNotCount) {
    // The point is there from the first look, but its description is not the requested one, so the
    // worker goes on through all five attempts. It is expected in the count of 4 but not as the
    // last point.
    fake.appearOnListing = 1;
    fake.appearAs = L"Installation de pilote";
    ExpectOutcome(Run(), false, kNoNewPoint, 4, "Windows Update");
    EXPECT_EQ(sleeps, 5);
}

TEST_F(RestorePointWorker, TheDescriptionMatchesWithoutRegardToCase) {
    fake.appearOnListing = 2;
    // The point is listed in capitals, yet the message and the last point are expected in the
    // spelling that was requested.
    fake.appearAs = core::Utf8ToWide("ORVANE TOOLBOX V16 " + core::WideToUtf8(core::ReadableLocal(now)));
    ExpectOutcome(Run(), true, "Nouveau point de restauration confirmé dans Windows : " + expected, 4,
                  expected);
}

TEST_F(RestorePointWorker, AnOldPointWithTheSameDescriptionDoesNotCount) {
    // The point is in the list before the request is made. Matching on the description alone would
    // wrongly confirm it.
    fake.points.push_back({40, core::Utf8ToWide(expected)});
    ExpectOutcome(Run(), false, kNoNewPoint, 4, "Windows Update");
}

TEST_F(RestorePointWorker, ProtectionOff) {
    fake.createError = L"La protection du système est désactivée.";
    ExpectOutcome(Run(), false, std::string("La protection du système est désactivée.") + kSentences, 3,
                  "Windows Update");
    // When the request itself fails there is nothing to wait for, so the attempts are skipped and
    // the user gets the answer at once.
    EXPECT_EQ(sleeps, 0);
}

TEST_F(RestorePointWorker, NoPointAtAllAndProtectionOff) {
    fake.points.clear();
    fake.createError = L"Refusé.";
    // With an empty list the last point is an empty text; the field stays in the record and the
    // line stays in the log.
    ExpectOutcome(Run(), false, std::string("Refusé.") + kSentences, 0, "");
}

TEST_F(RestorePointWorker, NoRightsStillReportsTheFinalListing) {
    admin = false;
    ExpectOutcome(Run(), false, std::string("Droits administrateur requis.") + kSentences, 3,
                  "Windows Update");
    EXPECT_TRUE(fake.requests.empty());
    // Only the listing for the report is made: without rights the worker takes no listing to
    // compare with and sends no request.
    EXPECT_EQ(fake.listings, 1);
}

TEST_F(RestorePointWorker, AListingThatFails) {
    fake.listFails = true;
    // Every listing throws, the one for the report included. The worker must still write its
    // outcome, with a count of 0 and an empty last point.
    ExpectOutcome(Run(), false, std::string("Service de restauration injoignable.") + kSentences, 0, "");
}

} // namespace
