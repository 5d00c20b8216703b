#include "Platform/QelSuggest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string_view> entities = {"IfcDoor", "IfcFan", "IfcWall", "IfcWallStandardCase",
                                                "IfcWindow"};

TEST(NearestNames, OffersOnlyTheNearestSpellings) {
    struct Case {
        const char* asked;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"IfcWal", {"IfcWall"}},  // one letter missing: the prefix match IfcWallStandardCase ranks after
        {"ifcwall", {"IfcWall"}}, // letter case does not count
        {"IfcWlal", {"IfcWall"}}, // a swap of neighbours is one edit
        {"IfcWallStandard", {"IfcWallStandardCase"}}, // too far to spell, but its beginning
        {"IfcDor", {"IfcDoor"}},
        {"Xyz", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(qel::nearestNames(c.asked, entities), c.expected);
    }
}

TEST(NearestNames, OptionsOfferEveryNearNameNearestFirst) {
    qel::NearestNamesOptions every;
    every.allowedEdits = 2;
    every.prefixes = false;
    every.nearestOnly = false;
    // IfcWall at one edit comes before IfcFan at two, though IfcFan stands first; the prefix match
    // IfcWallStandardCase is not offered.
    EXPECT_EQ(qel::nearestNames("IfcWal", entities, every), (std::vector<std::string>{"IfcWall", "IfcFan"}));
    every.limit = 1;
    EXPECT_EQ(qel::nearestNames("IfcWal", entities, every), (std::vector<std::string>{"IfcWall"}));
    // A given allowance also offers names within it of an empty text.
    every.allowedEdits = 1;
    EXPECT_EQ(qel::nearestNames("", {"a", "bc"}, every), (std::vector<std::string>{"a"}));
    EXPECT_EQ(qel::nearestNames("", {"a", "bc"}), (std::vector<std::string>{}));
    EXPECT_EQ(qel::editDistanceIgnoreCase("IfcWall", "ifcwlal"), 1U);
    EXPECT_EQ(qel::editDistanceIgnoreCase("IfcWall", "IfcDoor", 2), 3U); // counted no further than 2
    EXPECT_EQ(qel::editDistanceIgnoreCase("IfcWall", "IfcDoor"), 4U);
}

TEST(NearestNames, TiesKeepTheCandidatesOrderUpToTheLimit) {
    const std::vector<std::string_view> commands = {"sets", "gets", "lets", "bets"};
    EXPECT_EQ(qel::nearestNames("xets", commands, 2), (std::vector<std::string>{"sets", "gets"}));
    EXPECT_EQ(qel::didYouMean({"sets", "gets", "lets"}), " (did you mean sets, gets or lets?)");
    EXPECT_EQ(qel::didYouMean({}), "");
}

} // namespace
