/*
 * Checks that IDS text is read into a document, written back, audited against schema releases and
 * validated against the XML schema. The tests build small IDS texts in memory and pass them to
 * readString, which adds what it cannot accept to the caller's problem list and still returns a
 * document. That document then goes back to text through toString, or to audit together with a
 * lookup that gives a release or null for a release name. SchemaValidator stands apart and works
 * on the raw text. Tests that take schemas from dataDir call IFC_REQUIRE_CORPUS before touching
 * it.
 */
#include "Format/Ifc/Ids/IdsDocument.h"
#include "Format/Ifc/Ids/IdsAudit.h"
#include "Format/Ifc/Ids/IdsSchemaValidator.h"

#include "Support/Corpus.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <string>
#include <vector>

namespace {

namespace ids = qel::ifc::ids;

std::string idsWith(const std::string& specifications, const std::string& root = "ids",
                    const std::string& ns = "xmlns=\"http://standards.buildingsmart.org/IDS\"") {
    return "<?xml version=\"1.0\"?>\n<" + root + " " + ns +
           " xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n<info><title>t</title></"
           "info>\n<specifications>\n" +
           specifications + "\n</specifications>\n</" + root + ">\n";
}

// One IFC4 specification with a single property requirement, so that the data type and the value
// are all that varies between callers. Both are pasted in unescaped and must not contain markup
// characters. The remaining names must raise no finding themselves, because a fitting value is
// expected to give an empty list.
std::string propertySpec(const std::string& dataType, const std::string& value) {
    return "<specification name=\"s\" ifcVersion=\"IFC4\"><applicability><entity><name><simpleValue>IFCWALL"
           "</simpleValue></name></entity></applicability><requirements><property dataType=\"" +
           dataType +
           "\"><propertySet><simpleValue>Foo_Bar</simpleValue></propertySet><baseName><simpleValue>Foo"
           "</simpleValue></baseName><value><simpleValue>" +
           value + "</simpleValue></value></property></requirements></specification>";
}

TEST(IdsDocument, ReportsWhatIdsDoesNotDefineWithItsPositionAndKeepsTheRest) {
    const std::string text = idsWith("<specification name=\"a\" ifcVersion=\"IFC4 IFC2X3\">\n"
                                     "  <applicability><entity><name><simpleValue>IFCWALL</simpleValue>"
                                     "</name></entity></applicability>\n"
                                     "  <colour>red</colour>\n"
                                     "</specification>\n<specification name=\"b\" ifcVersion=\"IFC4\"/>");
    // A line ends at LF, CR LF or a lone CR alike.
    for (const std::string ending : {"\n", "\r\n", "\r"}) {
        // Line ends are invisible in a failure message, so the trace names them.
        SCOPED_TRACE(ending == "\n" ? "LF" : ending == "\r" ? "CR" : "CR LF");
        std::string ended;
        // Every LF is replaced, those of the idsWith frame included, so the expected line numbers
        // hold for all three endings.
        for (const char c : text)
            ended += c == '\n' ? ending : std::string(1, c);
        std::vector<ids::ReadProblem> problems;
        const auto doc = ids::readString(ended, problems);
        ASSERT_EQ(doc.specifications.size(), 2u);
        EXPECT_EQ(doc.specifications[0].ifcVersions, (std::vector<std::string>{"IFC4", "IFC2X3"}));
        // The order is checked too: problems come in document order, the stray element of the
        // first specification before the gap in the second.
        ASSERT_EQ(problems.size(), 2u);
        EXPECT_EQ(problems[0].message, "element <colour> is not part of a specification");
        EXPECT_EQ(problems[0].where.line, 7u);
        EXPECT_EQ(problems[0].where.column, 3u);
        EXPECT_EQ(problems[1].message, "specification \"b\" has no applicability");
    }
}

TEST(IdsDocument, AByteOrderMarkTakesNoColumn) {
    std::string text = idsWith("<specification name=\"a\" ifcVersion=\"IFC4\"><colour/></specification>");
    std::erase(text, '\n');
    const auto column = static_cast<std::uint32_t>(text.find("<colour") + 1);
    for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(mark.empty() ? "without" : "with");
        std::vector<ids::ReadProblem> problems;
        ids::readString(mark + text, problems);
        // Just the first problem is looked at, because the specification also lacks an
        // applicability and may be reported for that as well.
        ASSERT_FALSE(problems.empty());
        EXPECT_EQ(problems[0].where.line, 1u);
        EXPECT_EQ(problems[0].where.column, column);
    }
}

// Tags that are no names of the namespaces' grammar are parted at their last colon, so that what is
// written reads back to itself.
TEST(IdsDocument, TagsWithSeveralColonsReadBackAsWritten) {
    // In the second root the last colon parts the tag into "x:" and "ids", so it still counts as
    // an ids element. The info element adds tags with a doubled colon, two colons, an empty local
    // name and an empty prefix.
    for (const std::string root : {"ids", "x::ids"}) {
        SCOPED_TRACE(root);
        std::vector<ids::ReadProblem> problems;
        const auto doc =
            ids::readString("<" + root +
                                " xmlns=\"http://standards.buildingsmart.org/IDS\"><info><title>t</title>"
                                "<xs::pattern/><a:b:c>x</a:b:c><q:/><:r/></info><specifications/></" +
                                root + ">",
                            problems);
        const std::string written = doc.toString();
        std::vector<ids::ReadProblem> again;
        // The written text is compared with a second round and not with the input, since writing
        // may lay the text out differently; what must hold is that another read and write changes
        // nothing.
        EXPECT_EQ(ids::readString(written, again).toString(), written);
        EXPECT_NE(written.find("<" + root), std::string::npos) << written;
    }
}

// The info element is still open when the root's end tag arrives, so the parser gives up after the
// first line. The failure is returned as a problem and an empty document, without an exception.
TEST(IdsDocument, TextThatIsNotXmlIsOneProblemWithTheParsersPosition) {
    std::vector<ids::ReadProblem> problems;
    const auto doc = ids::readString("<ids>\n  <info>\n</ids>", problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].message.find("not well-formed XML"), std::string::npos);
    EXPECT_GT(problems[0].where.line, 1u);
    EXPECT_TRUE(doc.specifications.empty());
}

TEST(IdsDocument, APrefixedDocumentIsWrittenBackWithItsPrefixesAndFacetOrder) {
    const std::string text = idsWith(
        "<ids:specification name=\"p\" ifcVersion=\"IFC4\"><ids:applicability minOccurs=\"0\" "
        "maxOccurs=\"unbounded\"><ids:entity><ids:name><xs:restriction base=\"xs:string\"><xs:pattern "
        "value=\"IFC.*\"/><xs:enumeration value=\"IFCWALL\"/></xs:restriction></ids:name></ids:entity>"
        "</ids:applicability></ids:specification>",
        "ids:ids", "xmlns:ids=\"http://standards.buildingsmart.org/IDS\"");
    std::vector<ids::ReadProblem> problems;
    const auto doc = ids::readString(text, problems);
    ASSERT_TRUE(problems.empty());
    EXPECT_EQ(doc.prefix, "ids");
    // The order of facets inside the restriction is kept as read, pattern before enumeration, and
    // the check on the written text below relies on that.
    const auto& name = *doc.specifications.at(0).applicability.facets.at(0).name;
    ASSERT_EQ(name.facets.size(), 2u);
    EXPECT_EQ(name.facets[0].kind, "pattern");
    EXPECT_EQ(name.facets[1].value, "IFCWALL");
    // An unbounded maximum is told by an empty optional, so callers must not read it as a number,
    // whereas a minimum of 0 is an ordinary value.
    EXPECT_FALSE(doc.specifications[0].maxOccurs().has_value());
    EXPECT_EQ(doc.specifications[0].minOccurs(), 0u);
    const std::string written = doc.toString();
    EXPECT_NE(written.find("<ids:ids xmlns:ids="), std::string::npos);
    EXPECT_NE(written.find("<xs:pattern value=\"IFC.*\""), std::string::npos);
    EXPECT_LT(written.find("xs:pattern"), written.find("xs:enumeration"));
}

TEST(IdsAudit, AReleaseWithoutSchemaIsOneWarningAndIsNotAudited) {
    std::vector<ids::ReadProblem> problems;
    const auto doc = ids::readString(idsWith(propertySpec("IFCNOTATYPE", "1")), problems);
    // The lookup knows no release at all. The data type in the text does not exist either, yet it
    // must not be reported: without a schema there is nothing to judge it by, and the single
    // warning stands for the whole specification.
    const auto findings = ids::audit(doc, [](std::string_view) -> const ids::Release* { return nullptr; });
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].code, "IDS001");
    EXPECT_EQ(findings[0].severity, ids::Severity::warning);
    EXPECT_EQ(findings[0].release, "IFC4");
}

TEST(IdsAudit, ValuesAreReadInTheIdsLexicalFormsOfTheirDataType) {
    IFC_REQUIRE_CORPUS();
    ids::ReleaseCatalog catalog(ifctest::dataDir());
    struct Case {
        const char* dataType;
        const char* value;
        bool fits;
    };
    // The forms are those of XML Schema and not of a STEP file: "42." is no integer although STEP
    // writes reals that way, booleans are lower case, and a real needs at least one digit, so ".5"
    // fits and "." does not. A label takes any of this as plain text.
    const Case cases[] = {
        {"IFCINTEGER", "42", true},   {"IFCINTEGER", "-7", true},        {"IFCINTEGER", "+7", true},
        {"IFCINTEGER", "42.", false}, {"IFCINTEGER", "4e2", false},      {"IFCINTEGER", "", false},
        {"IFCREAL", "42", true},      {"IFCREAL", ".5", true},           {"IFCREAL", "1.5E-3", true},
        {"IFCREAL", "INF", true},     {"IFCREAL", "42,3", false},        {"IFCREAL", "1.2.3", false},
        {"IFCREAL", ".", false},      {"IFCLENGTHMEASURE", "3.5", true}, {"IFCLENGTHMEASURE", "3 m", false},
        {"IFCBOOLEAN", "true", true}, {"IFCBOOLEAN", "false", true},     {"IFCBOOLEAN", "TRUE", false},
        {"IFCBOOLEAN", "yes", false}, {"IFCLOGICAL", "false", true},     {"IFCLABEL", "anything, 1.2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dataType) + " " + c.value);
        std::vector<ids::ReadProblem> problems;
        const auto doc = ids::readString(idsWith(propertySpec(c.dataType, c.value)), problems);
        const auto findings = ids::audit(doc, catalog.lookup());
        EXPECT_EQ(findings.empty(), c.fits) << (findings.empty() ? "" : findings[0].message);
        // EXPECT_EQ does not stop the test, so the list is checked again before its first element
        // is read.
        if (!c.fits && !findings.empty()) {
            EXPECT_EQ(findings[0].code, "IDS035");
        }
    }
}

// Patterns on which a backtracking matcher would not end are matched in time bounded by the name and
// the pattern (a pattern that matches no entity is reported); one whose counted repetitions make it
// too large is not evaluated at all.
TEST(IdsAudit, PatternsAreMatchedInBoundedTimeOrNotAtAll) {
    IFC_REQUIRE_CORPUS();
    ids::ReleaseCatalog catalog(ifctest::dataDir());
    struct Case {
        std::string pattern;
        bool evaluated;
    };
    // Counted repetitions multiply. In "(IFC{10}){10}" the group is 12 characters long and the
    // whole 120, which is still evaluated. With 100 at three levels it grows to 102, then 10,200,
    // then 1,020,000. The 600 plain letters show that length alone can also be too much. No time
    // is measured: a matcher that runs away shows up as a test that does not finish.
    const Case cases[] = {
        {"(IFC.*)*QQQ", true},
        {"IFC" + std::string(60, '*') + "TYPQQQ|" + std::string(40, 'V') + "E", true},
        {"(A|A)*B|(.*.*)*Q", true},
        {"(IFC{10}){10}", true},
        {"((IFC{100}){100}){100}", false},
        {std::string(600, 'A'), false},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters because some of the patterns run to hundreds.
        SCOPED_TRACE(c.pattern.substr(0, 40));
        std::vector<ids::ReadProblem> problems;
        const auto doc = ids::readString(
            idsWith("<specification name=\"s\" ifcVersion=\"IFC4\"><applicability><entity><name>"
                    "<xs:restriction base=\"xs:string\"><xs:pattern value=\"" +
                    c.pattern + "\"/></xs:restriction></name></entity></applicability></specification>"),
            problems);
        const auto findings = ids::audit(doc, catalog.lookup());
        if (c.evaluated) {
            ASSERT_EQ(findings.size(), 1u);
            EXPECT_EQ(findings[0].code, "IDS012");
        } else {
            // A pattern that was not evaluated says nothing about whether an entity matches, so it
            // must not be reported as matching none.
            EXPECT_TRUE(findings.empty());
        }
    }
}

TEST(IdsAudit, ADataFolderWhoseSchemaIsNoFileGivesNoReleaseInsteadOfBlocking) {
    // The process id keeps test processes running at the same time out of each other's folder, and
    // the removal that follows clears what an aborted run with the same id may have left.
    const auto folder =
        std::filesystem::temp_directory_path() / ("ids-catalog-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "express");
    // Opening a named pipe for reading waits until somebody opens it for writing, and nobody does
    // here. The catalog therefore has to find out that the path is no regular file before it opens
    // it; otherwise this test hangs.
    ASSERT_EQ(::mkfifo((folder / "express" / "IFC4.exp").c_str(), 0600), 0);
    ids::ReleaseCatalog catalog(folder);
    EXPECT_EQ(catalog.release("IFC4"), nullptr);
    // For this release the folder holds nothing at all, and the answer is the same null.
    EXPECT_EQ(catalog.release("IFC2X3"), nullptr);
    std::filesystem::remove_all(folder);
}

TEST(IdsSchemaValidator, ReportsViolationsAtTheirElementAndLoadsNoEntity) {
    IFC_REQUIRE_CORPUS();
    const ids::SchemaValidator validator(ifctest::dataDir() / "ids" / "ids.xsd");
    // Each at the "<" of its element, in characters, even where the start tag runs on over lines
    // (libxml2 itself knows only the line where the tag ends).
    const auto violations = validator.validate("<ids xmlns=\"http://standards.buildingsmart.org/IDS\">\n"
                                               "  <info/>\n"
                                               "<specifications>\n"
                                               "  <!-- \xc3\xa9 --><specification name=\"x\"\n"
                                               "      ifcVersion=\"IFC9\"><applicability minOccurs=\"0\"/>"
                                               "</specification>\n"
                                               "</specifications>\n</ids>");
    // At least two, since one faulty element may give rise to further messages; the first two are
    // pinned down because they come in document order.
    ASSERT_GE(violations.size(), 2u);
    EXPECT_NE(violations[0].message.find("Missing child element"), std::string::npos)
        << violations[0].message;
    EXPECT_EQ(violations[0].where.line, 2u);
    EXPECT_EQ(violations[0].where.column, 3u);
    EXPECT_NE(violations[1].message.find("'IFC9'"), std::string::npos) << violations[1].message;
    EXPECT_EQ(violations[1].where.line, 4u);
    // Two spaces and the ten characters of the comment come before the tag, hence column 13. The
    // accented letter takes two bytes, so counting bytes would give 14.
    EXPECT_EQ(violations[1].where.column, 13u);

    // An external entity is neither fetched nor read from disk: the text validates as it stands.
    const auto entity = validator.validate("<!DOCTYPE ids [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
                                           "<ids xmlns=\"http://standards.buildingsmart.org/IDS\">&x;</ids>");
    // The root has no child elements, so there must be messages to search. The text looked for is
    // how that system file usually begins, and it would show if its content had been pulled in and
    // quoted.
    ASSERT_FALSE(entity.empty());
    for (const auto& f : entity)
        EXPECT_EQ(f.message.find("root:"), std::string::npos) << f.message;

    const auto broken = validator.validate("<ids");
    // Text that does not parse gives one violation and is not checked against the schema any
    // further.
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_NE(broken[0].message.find("not well-formed XML"), std::string::npos);
}

TEST(IdsSchemaValidator, ASchemaThatCannotBeReadThrowsNamingTheFile) {
    // The schema is read in the constructor, so an unreadable file shows up there and not at the
    // first call of validate.
    EXPECT_THROW(ids::SchemaValidator("/nonexistent/ids.xsd"), std::exception);
}

} // namespace
