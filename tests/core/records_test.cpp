#include <gtest/gtest.h>

#include "core/error.h"
#include "core/records.h"
#include "core/timestamps.h"

namespace {

using namespace orvane::core;

// 2026-10-27 14:30:15.1234567 UTC, in 100 ns units since 1601.
Instant Sample(int offsetMinutes) {
    SYSTEMTIME t{2026, 10, 2, 27, 14, 30, 15, 0};
    FILETIME f;
    ::SystemTimeToFileTime(&t, &f);
    const uint64_t ticks = (static_cast<uint64_t>(f.dwHighDateTime) << 32 | f.dwLowDateTime) + 1234567;
    return Instant{ticks, offsetMinutes};
}

TEST(RecordBytes, BomOneCompactLineThenCrLf) {
    Record record;
    record["Success"] = true;
    record["Action"] = "Cleanup";
    record["Message"] = "Terminé : 3 fichiers";
    record["Count"] = 3;
    record["Bytes"] = 1.5;
    record["Ratio"] = 2.0;
    EXPECT_EQ(RecordBytes(record),
              "\xEF\xBB\xBF{\"Success\":true,\"Action\":\"Cleanup\",\"Message\":\"Terminé : 3 "
              "fichiers\",\"Count\":3,\"Bytes\":1.5,\"Ratio\":2.0}\r\n");
}

TEST(RecordBytes, NestingStopsAtThreeLevelsBelowTheObject) {
    // Containers three levels below the object are still written; one more level is text.
    const Record record = Record::parse(R"({"a":{"b":{"c":{"d":{"e":1}}}},"l":[[1,[2,[3]]]]})");
    EXPECT_EQ(RecordBytes(record),
              "\xEF\xBB\xBF{\"a\":{\"b\":{\"c\":{\"d\":\"{\\\"e\\\":1}\"}}},\"l\":[[1,[2,\"[3]\"]]]}\r\n");
}

TEST(ParseRecord, AcceptsTheBomAndRefusesWhatIsNotJson) {
    EXPECT_EQ(ParseRecord("\xEF\xBB\xBF{\"Success\":false}\r\n")["Success"], false);
    EXPECT_EQ(ParseRecord("{\"Count\":2}")["Count"], 2);
    EXPECT_THROW(ParseRecord("\xEF\xBB\xBF{\"Success\":"), Error);
    EXPECT_THROW(ParseRecord(""), Error);
}

TEST(RequireKey, AMissingKeyIsAnError) {
    const Record record = ParseRecord("{\"Success\":true}");
    EXPECT_EQ(RequireKey(record, "Success"), true);
    try {
        RequireKey(record, "Message");
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), L"Clé absente de l'enregistrement : Message");
    }
    EXPECT_THROW(RequireKey(Record::array(), "Success"), Error);
}

TEST(Timestamps, EveryFormat) {
    EXPECT_EQ(IsoUtc(Sample(0)), "2026-10-27T14:30:15.1234567Z");
    EXPECT_EQ(IsoLocal(Sample(120)), "2026-10-27T16:30:15.1234567+02:00");
    EXPECT_EQ(IsoLocal(Sample(0)), "2026-10-27T14:30:15.1234567+00:00");
    EXPECT_EQ(IsoLocal(Sample(-330)), "2026-10-27T09:00:15.1234567-05:30");
    EXPECT_EQ(IsoLocal(Sample(-900)), "2026-10-26T23:30:15.1234567-15:00") << "the date rolls back";
    EXPECT_EQ(NameStamp(Sample(60)), L"20261027_153015");
    EXPECT_EQ(LogNameStamp(Sample(60)), L"20261027-153015");
    EXPECT_EQ(SortableLocal(Sample(60)), L"2026-10-27T15:30:15");
    EXPECT_EQ(SortableLocal(Sample(-900)), L"2026-10-26T23:30:15");
}

TEST(Timestamps, NowCarriesTheLocalOffset) {
    const Instant now = Now();
    TIME_ZONE_INFORMATION zone;
    const DWORD mode = ::GetTimeZoneInformation(&zone);
    const LONG bias = zone.Bias + (mode == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : zone.StandardBias);
    EXPECT_EQ(now.offsetMinutes, -bias);
}

} // namespace
