/*
 * Tests how errors are gathered on two levels and turned into text. XmlSetErrors keeps the records
 * of one set in the order they came, and XmlSetsErrors gathers such collectors by set name.
 * Formatting writes one "set;severity;subject;message" entry per record, and vDump puts that same
 * text into a file.
 */
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Common/IfcXmlSetsErrors.h"

#include "Support/Corpus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using qel::ifc::def::xml::XmlSetError;
using qel::ifc::def::xml::XmlSetErrors;
using qel::ifc::def::xml::XmlSetsErrors;

XmlSetErrors collector(std::string setName,
                       std::initializer_list<std::pair<const char*, const char*>> records) {
    XmlSetErrors errors;
    errors.setName = std::move(setName);
    for (const auto& [subject, message] : records)
        errors.vErrorAdd(subject, message);
    return errors;
}

// Only builds the path. The prefix keeps these names apart from others in the shared temporary
// folder, and each test creates or clears what it needs there.
std::filesystem::path tempFile(const char* name) {
    return std::filesystem::temp_directory_path() / (std::string("XmlSetsErrorsTest_") + name);
}

// Records are neither sorted nor merged: "b" stays before "a", and the repeated record is kept as
// a third one.
TEST(XmlSetErrors, ErrorAddAppendsErrorRecordsInOrder) {
    XmlSetErrors errors;
    errors.vErrorAdd("b", "second");
    errors.vErrorAdd("a", "first");
    errors.vErrorAdd("a", "first");
    ASSERT_EQ(errors.errors.size(), 3u);
    EXPECT_EQ(errors.errors[0].subject, "b");
    EXPECT_EQ(errors.errors[1].message, "first");
    for (const XmlSetError& error : errors.errors)
        EXPECT_EQ(error.severity, XmlSetError::Error);
    // Pins the numeric values, so adding or moving an enumerator ahead of these fails here.
    EXPECT_EQ(static_cast<int>(XmlSetError::Error), 0);
    EXPECT_EQ(static_cast<int>(XmlSetError::FatalError), 1);
    EXPECT_TRUE(errors.setName.empty());
}

TEST(XmlSetsErrors, Formatting) {
    struct Case {
        const char* name;
        std::vector<XmlSetErrors> collectors;
        std::string expected;
    };
    // vErrorAdd gives its records the severity Error, so the fatal one is set by hand afterwards.
    XmlSetErrors fatal = collector("F", {{"s", "m"}});
    fatal.errors[0].severity = XmlSetError::FatalError;
    // Names sort by byte value: "B" (0x42) comes before "a" (0x61) and "b" (0x62). The name
    // starting with 0xc3 follows "z" (0x7a), whereas a comparison of signed characters would put
    // it first. A collector without records leaves no trace in the text. Separators inside a text
    // are written as they are, so a subject with a line break spans two lines.
    const Case cases[] = {
        {"no collectors", {}, ""},
        {"only empty lists", {collector("A", {}), collector("B", {})}, ""},
        {"records keep their order",
         {collector("Pset_A", {{"z", "Unknown xml node"}, {"a", "Illegal templatetype used"}})},
         "Pset_A;Error;z;Unknown xml node\nPset_A;Error;a;Illegal templatetype used\n"},
        {"sets by ascending name",
         {collector("b", {{"1", "x"}}), collector("B", {{"2", "y"}}), collector("a", {{"3", "z"}})},
         "B;Error;2;y\na;Error;3;z\nb;Error;1;x\n"},
        {"bytes compare unsigned",
         {collector("\xc3\xa9", {{"1", "x"}}), collector("z", {{"2", "y"}})},
         "z;Error;2;y\n\xc3\xa9;Error;1;x\n"},
        {"prefix first",
         {collector("Pset_AB", {{"1", "x"}}), collector("Pset_A", {{"2", "y"}})},
         "Pset_A;Error;2;y\nPset_AB;Error;1;x\n"},
        {"empty subject", {collector("S", {{"", "m"}})}, "S;Error;;m\n"},
        {"empty set name", {collector("", {{"s", "m"}})}, ";Error;s;m\n"},
        {"fatal error", {fatal}, "F;FatalError;s;m\n"},
        {"texts are not escaped", {collector("a;b", {{"x\ny", "m;n"}})}, "a;b;Error;x\ny;m;n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlSetsErrors added;
        for (const XmlSetErrors& errors : c.collectors)
            added.vSetErrorsAdd(errors);
        EXPECT_EQ(added.getFormattedErrors(), c.expected);
        // Filled directly by the host, out of order: formatting still walks by name.
        XmlSetsErrors direct;
        direct.setsErrors = c.collectors;
        EXPECT_EQ(direct.getFormattedErrors(), c.expected);
    }
}

// The second "B" adds its record behind the first one's, leaving two collectors. "A" was added
// later than "B" but stands at index 0, so adding keeps the list itself in name order.
TEST(XmlSetsErrors, AddingASetNameTwiceMergesItsRecords) {
    XmlSetsErrors all;
    all.vSetErrorsAdd(collector("B", {{"1", "x"}}));
    all.vSetErrorsAdd(collector("A", {{"2", "y"}}));
    all.vSetErrorsAdd(collector("B", {{"3", "z"}}));
    ASSERT_EQ(all.setsErrors.size(), 2u);
    EXPECT_EQ(all.setsErrors[0].setName, "A");
    EXPECT_EQ(all.getFormattedErrors(), "A;Error;2;y\nB;Error;1;x\nB;Error;3;z\n");
}

TEST(XmlSetsErrors, DumpWritesTheFormattedTextAndReplacesContent) {
    // The block below closes the stream, so the old content is in the file before vDump opens it.
    const auto path = tempFile("dump.txt");
    {
        std::ofstream old(path);
        old << "old content that must go\n";
    }
    XmlSetsErrors all;
    all.vSetErrorsAdd(collector(
        "Pset_X", {{"IfcWal", "Applicable class in xml set is not defined in schema (contain spaces?)"}}));
    all.vDump(path.string().c_str());
    EXPECT_EQ(ifctest::readFile(path), all.getFormattedErrors());

    // Without records the dump still opens the file and leaves it empty, so no text of an earlier
    // dump remains.
    XmlSetsErrors().vDump(path.string().c_str());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    std::filesystem::remove(path);
}

TEST(XmlSetsErrors, DumpToAPathThatCannotBeOpenedDoesNothing) {
    XmlSetsErrors all;
    all.vSetErrorsAdd(collector("S", {{"s", "m"}}));
    const auto folder = tempFile("missing_folder");
    // Removes what an earlier run may have left, so the folder is surely missing and the check
    // below can show that vDump does not create it.
    std::filesystem::remove_all(folder);
    EXPECT_NO_THROW(all.vDump((folder / "errors.txt").string().c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder));
    // A path that exists but is a folder cannot be opened for writing either. This and the null
    // path must also pass quietly, with the collected records kept.
    EXPECT_NO_THROW(all.vDump(std::filesystem::temp_directory_path().string().c_str()));
    EXPECT_NO_THROW(all.vDump(nullptr));
    EXPECT_EQ(all.setsErrors.size(), 1u);
}

} // namespace
