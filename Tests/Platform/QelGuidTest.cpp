/*
 * Pins down the texts Guid reads and writes, its ordering and its random generation. The tests
 * build their values with parsed, which calls boSet and reports a refusal, and compare them by
 * part, by text or by operator. The last test runs the identifiers of the definition files through
 * the same reading and writing.
 */
#include "Platform/QelGuid.h"

#include "Support/Corpus.h"
#include "Support/XmlShape.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using qel::Guid;

// A refusal is recorded as a failure but does not stop the caller, which then goes on with
// whatever boSet left in the value.
Guid parsed(std::string_view text) {
    Guid guid;
    EXPECT_TRUE(guid.boSet(text)) << text;
    return guid;
}

TEST(QelGuid, DefaultIsNil) {
    const Guid guid;
    EXPECT_TRUE(guid.isNil());
    EXPECT_EQ(guid.toString(false), "00000000000000000000000000000000");
    EXPECT_EQ(guid, parsed("00000000-0000-0000-0000-000000000000"));
}

TEST(QelGuid, AcceptedFormsGiveTheSameIdentifier) {
    const Guid expected = parsed("9f80f380d21511e1800000215ad4efdf");
    // The 32 digits split into 8, 4 and 4 for the first three parts, and the last 16 fill the
    // eight bytes of data4 in order, from 80 to df.
    EXPECT_EQ(expected.data1, 0x9f80f380u);
    EXPECT_EQ(expected.data2, 0xd215u);
    EXPECT_EQ(expected.data3, 0x11e1u);
    EXPECT_EQ(expected.data4[0], 0x80u);
    EXPECT_EQ(expected.data4[7], 0xdfu);
    for (const char* text :
         {"9F80F380D21511E1800000215AD4EFDF", "9f80f380-d215-11e1-8000-00215ad4efdf",
          "{9f80f380-d215-11e1-8000-00215ad4efdf}", "{9f80f380d21511e1800000215ad4efdf}"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parsed(text), expected);
    }
}

TEST(QelGuid, RefusedTextsLeaveTheIdentifierUnchanged) {
    const char* const texts[] = {
        "",
        "9f80f380d21511e1800000215ad4efd",      // 31 digits
        "9f80f380d21511e1800000215ad4efdf0",    // 33 digits
        "9f80f380d21511e1800000215ad4efdg",     // not hex
        " 9f80f380d21511e1800000215ad4efd",     // blank
        "9f80f380-d215-11e1-8000_00215ad4efdf", // wrong separator
        "9f80f38-0d215-11e1-8000-00215ad4efdf", // dash misplaced
        "{9f80f380d21511e1800000215ad4efdf",    // unbalanced brace
        "2XDrFgVTb5Ogd4Mp_ZnHqM",               // compressed form is not an identifier text here
        "9f80f380d21511e1\0"
        "00000215ad4efdf",
    };
    // The start value is not nil, so both a reset and a partly written result would be noticed.
    const Guid before = parsed("0123456789abcdef0123456789abcdef");
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Guid guid = before;
        EXPECT_FALSE(guid.boSet(text));
        EXPECT_EQ(guid, before);
    }
    // In the loop a const char* ends at the NUL, so that row arrives as 16 digits. With the length
    // given, all 32 characters arrive and only the NUL is wrong. The literal is split because "\0"
    // would otherwise take the zeros after it into an octal escape.
    Guid guid = before;
    EXPECT_FALSE(guid.boSet(std::string_view("9f80f380d21511e1\0"
                                             "00000215ad4efdf",
                                             32)));
    EXPECT_EQ(guid, before);
}

TEST(QelGuid, TextRoundTrip) {
    const std::string text = "9f80f380d21511e1800000215ad4efdf";
    EXPECT_EQ(parsed(text).toString(false), text);
    EXPECT_EQ(parsed(text).toString(true), "{9f80f380-d215-11e1-8000-00215ad4efdf}");
    EXPECT_EQ(parsed(parsed(text).toString(true)), parsed(text));
    EXPECT_EQ(parsed("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF").toString(false), "ffffffffffffffffffffffffffffffff");
}

TEST(QelGuid, OrderedByPartsUnsigned) {
    // Each row is smaller than the next; the high bit checks that every part compares unsigned.
    const char* const ascending[] = {
        "00000000000000000000000000000000", "00000000000000000000000000000001",
        "00000000000000000000000000000080", "00000000000000008000000000000000",
        "00000000000000010000000000000000", "00000000000080000000000000000000",
        "00000000000100000000000000000000", "00000000800000000000000000000000",
        "00000001000000000000000000000000", "7fffffffffffffffffffffffffffffff",
        "80000000000000000000000000000000",
    };
    // Neighbours are compared in both directions. Were data1 signed, the last row would be
    // negative and sort before the one above it.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        SCOPED_TRACE(ascending[i]);
        EXPECT_LT(parsed(ascending[i]), parsed(ascending[i + 1]));
        EXPECT_GT(parsed(ascending[i + 1]), parsed(ascending[i]));
    }
}

TEST(QelGuid, GenerateMakesDistinctVersionFourIdentifiers) {
    std::set<Guid> seen;
    for (int i = 0; i < 1000; ++i) {
        const Guid guid = Guid::generate();
        ASSERT_FALSE(guid.isNil());
        // The top four bits of data3 hold the version, and the top two bits of data4[0] must be
        // 10. A first byte of a7 passes, since a7 & c0 is 80.
        EXPECT_EQ(guid.data3 >> 12, 4u);
        EXPECT_EQ(guid.data4[0] & 0xc0u, 0x80u);
        EXPECT_EQ(parsed(guid.toString(false)), guid);
        seen.insert(guid);
    }
    // The set drops equal values, so a full count means that none came up twice.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(QelGuid, EveryIdentifierOfTheDefinitionFilesIsWrittenBackAsRead) {
    IFC_REQUIRE_CORPUS();
    std::size_t count = 0;
    for (const auto& path : ifctest::filesUnder(ifctest::dataDir() / "psd", ".xml")) {
        const std::string text = ifctest::readFile(path);
        for (const std::string& value : ifctest::attributeValues(text, "ifdguid=\"")) {
            Guid guid;
            ASSERT_TRUE(guid.boSet(value)) << path << ": " << value;
            // The comparison is with the text as read, so it holds only while the files write 32
            // lower-case digits without dashes or braces.
            EXPECT_EQ(guid.toString(false), value) << path;
            ++count;
        }
    }
    // 420 sets and 2550 properties of IFC4 carry one.
    EXPECT_EQ(count, 2970u);
}

} // namespace
