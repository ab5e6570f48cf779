#include <gtest/gtest.h>

#include <string>

#include "destination/driver_worker.h"

namespace {

using namespace orvane::destination;

TEST(DriverInfoFile, SevenLinesWithByteOrderMark) {
    // 2026-03-05 14:07:09 UTC, one hour ahead locally.
    const orvane::core::Instant instant{134171932290000000ULL, 60};
    EXPECT_EQ(DriverInfoFileBytes(L"PC-ATELIER", L"HP ProBook 450", L"Microsoft Windows 11 Professionnel", instant, 42),
              "\xEF\xBB\xBF"
              "ORVANE - Sauvegarde des pilotes tiers\r\n"
              "Nom du PC : PC-ATELIER\r\n"
              "Modele : HP ProBook 450\r\n"
              "Systeme : Microsoft Windows 11 Professionnel\r\n"
              "Date : 2026-03-05 15:07:09\r\n"
              "Fichiers INF : 42\r\n"
              "Attention : ne comprend pas tous les pilotes Windows natifs, logiciels et BIOS.\r\n");
}

TEST(DriverLog, ToolOutputAsUtf8WithByteOrderMark) {
    struct Case {
        std::string output;
        std::string log;
    };
    const Case cases[] = {
        {"", "\xEF\xBB\xBF"},
        {"Exportation\r\n", "\xEF\xBB\xBF" "Exportation\r\n"},
        {"Termin\xC3\xA9", "\xEF\xBB\xBF" "Termin\xC3\xA9\r\n"},
        {std::string("\xFF\xFE" "o\0k\0", 6), "\xEF\xBB\xBF" "ok\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToolLogBytes(c.output), c.log) << c.output;
}

} // namespace
