/*
 * Checks the name hash, the ASCII case helpers and the capture of soft assertions. Fixed values
 * pin nameHash first; upperNameHash is then measured against nameHash of the toUpper text. The
 * capture test needs capturing to be off when it starts and expects it off again once the scope
 * ends.
 */
#include "Platform/QelText.h"
#include "Platform/QelAssertCapture.h"

#include <gtest/gtest.h>

namespace {

TEST(QelText, NameHashIsFnv1aWithSignExtendedBytes) {
    EXPECT_EQ(qel::nameHash(""), 2166136261u);
    EXPECT_EQ(qel::nameHash("a"), 0xe40c292cu); // standard FNV-1a for ASCII
    // A byte of 0x80 or more flips the upper 24 bits too, unlike the unsigned variant.
    const std::uint32_t unsignedVariant = (2166136261u ^ 0xe9u) * 16777619u;
    EXPECT_NE(qel::nameHash("\xe9"), unsignedVariant);
    EXPECT_EQ(qel::nameHash("\xe9"), (2166136261u ^ 0xffffffe9u) * 16777619u);
}

TEST(QelText, UpperCasesAsciiLettersOnly) {
    EXPECT_EQ(qel::toUpper("IfcWall_1\xe9z"), "IFCWALL_1\xe9Z");
    EXPECT_TRUE(qel::equalsIgnoreCase("ifcWALL", "IfcWall"));
    EXPECT_FALSE(qel::equalsIgnoreCase("IfcWal", "IfcWall"));
}

TEST(QelText, UpperNameHashIsTheHashOfTheUpperCase) {
    // The last text holds the neighbours of the letter ranges, such as @ and [ around A to Z,
    // where a range check off by one in just one of the two functions would show.
    for (const char* text :
         {"", "a", "IfcWall", "IFCWALL", "ifcbuildingelementproxy/userdefined", "\xe9z_[`{@"})
        EXPECT_EQ(qel::upperNameHash(text), qel::nameHash(qel::toUpper(text))) << text;
    EXPECT_NE(qel::upperNameHash("IfcWall"), qel::nameHash("IfcWall"));
}

TEST(QelAssert, CaptureCollectsOnlyWhileEnabledAndRestores) {
    EXPECT_FALSE(qel::assert::Assert::isEnabled());
    {
        qel::assert::ScopedAssertCapture capture;
        QEL_SOFT_ASSERT(1 + 1 == 2, "never", "f");
        QEL_SOFT_FAIL("Type not found", "qel::ifc::def::schema::Type::vUpdate");
        const auto records = capture.records();
        // Stops the test unless there is exactly one record, since records[0] is read next. The
        // condition that held left none.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].message, "Type not found");
        EXPECT_EQ(records[0].function, "qel::ifc::def::schema::Type::vUpdate");
        EXPECT_EQ(records[0].condition, 0);
        EXPECT_EQ(records[0].file.rfind("Source/", 0),
                  std::string::npos); // the test file is not under Source/
    }
    EXPECT_FALSE(qel::assert::Assert::isEnabled());
}

} // namespace
