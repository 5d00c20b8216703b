/*
 * Reads the quantity set files of two releases, checks them against the release's schema and
 * compares the result with regex counts on the raw text. Each file is a test of its own: errors
 * and soft assertions are gathered into one multiset that must equal the known defects for that
 * file, then the set is exported, read back and compared. Two further tests cover whole releases
 * and one chosen set, counting quantities by kind and pinning names, kinds and classes. Parsed
 * schemas are cached and shared between the file tests.
 */
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Qto/IfcQuantityDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantitySetDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantityType.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Platform/QelAssertCapture.h"
#include "Platform/QelXml.h"

#include "Support/Corpus.h"
#include "Support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def::qto;
using qel::ifc::def::xml::XmlSetErrors;

struct Release {
    const char* name; // folder under psd/ and schema file under express/
    // Quantities per kind, summed over all files of the release; for IFC4 this makes 89 + 73 + 54
    // + 32 + 5 + 4 = 257.
    std::map<std::string, int> keywordCounts;
};

const Release kReleases[] = {
    {"IFC4",
     {{"Q_WEIGHT", 89}, {"Q_AREA", 73}, {"Q_LENGTH", 54}, {"Q_VOLUME", 32}, {"Q_COUNT", 5}, {"Q_TIME", 4}}},
    {"IFC4X3_ADD1",
     {{"Q_LENGTH", 103}, {"Q_WEIGHT", 97}, {"Q_AREA", 88}, {"Q_VOLUME", 49}, {"Q_COUNT", 5}, {"Q_TIME", 4}}},
};

// Opened in binary mode so that the schema text arrives without line end translation.
std::unique_ptr<qel::ifc::def::schema::Schema> loadRelease(const char* release) {
    std::ifstream stream(ifctest::dataDir() / "express" / (std::string(release) + ".exp"), std::ios::binary);
    return ifctest::loadSchema(stream);
}

// The set is written below an artificial root element, so whoever reads the text back has to step
// down to the root's first child.
std::string exported(const QuantitySetDef& set) {
    qel::xml::Document document;
    auto root = document.rootCreate("Root");
    set.exportDef(root, nullptr);
    return document.toString();
}

std::vector<std::string> aliasTexts(const qel::ifc::def::xml::Aliases& aliases) {
    std::vector<std::string> texts;
    for (const auto& entry : aliases.entries)
        texts.push_back(entry.locale.getCombined() + "=" + entry.value);
    return texts;
}

// Everything the export writes, so that a set read back from its export can be compared whole.
std::vector<std::string> writtenMembers(const QuantitySetDef& set) {
    // The list is flat and ordered. The prefixes added below tell quantity names, name aliases and
    // definition aliases apart, so a text that moved from one to another does not compare as
    // equal.
    std::vector<std::string> members{set.name, set.definition, set.applicableTypeValue};
    for (const auto& applicable : set.applicableClasses)
        members.push_back(applicable.className + "/" + applicable.predefinedType);
    for (const auto& text : aliasTexts(set.definitionAliases))
        members.push_back(text);
    for (const auto& quantity : set.quantityDefs) {
        members.push_back("quantity " + quantity->name);
        members.push_back(quantity->definition);
        members.push_back(quantity->ifdguid.toString(false));
        // A quantity without a kind gets a marker of its own, so losing the kind in the round trip
        // shows as a difference.
        members.push_back(quantity->type ? quantity->type->getQtoType() : "(no kind)");
        for (const auto& text : aliasTexts(quantity->nameAliases))
            members.push_back("name " + text);
        for (const auto& text : aliasTexts(quantity->definitionAliases))
            members.push_back("definition " + text);
    }
    return members;
}

// What remains on the published files once read and checked, each entry a defect of the file itself.
// The published quantity sets of both releases read and check without any record or soft assertion.
const std::multiset<std::string> kKnownDefects = {};

// Simple text counts, independent of the reader: classes with some text and alias items with "lang"
// and text.
std::size_t countMatches(const std::string& text, const std::regex& pattern) {
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

// Needs at least one character that is neither a blank nor "<": "<ClassName>IfcWall</ClassName>"
// counts, "<ClassName> </ClassName>" does not.
const std::regex kClassName(R"(<ClassName>[^<]*[^< ][^<]*</ClassName>)");
// An alias with no text is not counted, so the reader is expected to leave it out too. A single
// blank is enough to count.
const std::regex kNameAlias(R"(<NameAlias lang="[^"]*">[^<]+</NameAlias>)");
const std::regex kDefinitionAlias(R"(<DefinitionAlias lang="[^"]*">[^<]+</DefinitionAlias>)");
// Aliases of the set itself use their own tag. The pattern for quantity definitions does not match
// it, because there "<" must stand directly before "DefinitionAlias".
const std::regex kSetAlias(R"(<QtoDefinitionAlias lang="[^"]*">[^<]+</QtoDefinitionAlias>)");

struct CorpusFile {
    // Points at a name in kReleases, whose string literals last as long as the program.
    const char* release;
    std::filesystem::path path;
};

// Called while gtest registers the tests, ahead of the first test body, so it has to cope with
// absent data itself and returns an empty list then.
std::vector<CorpusFile> corpusFiles() {
    std::vector<CorpusFile> files;
    if (!ifctest::haveData())
        return files;
    for (const Release& release : kReleases)
        for (auto& path : ifctest::filesUnder(ifctest::dataDir() / "psd" / release.name / "qto", ".xml"))
            files.push_back({release.name, std::move(path)});
    return files;
}

// Each file is a separate test, so without this cache the schema would be parsed once per file
// instead of once per release.
const qel::ifc::def::schema::Schema& releaseSchema(const std::string& release) {
    static std::map<std::string, std::unique_ptr<qel::ifc::def::schema::Schema>> schemas;
    auto& schema = schemas[release];
    if (!schema)
        schema = loadRelease(release.c_str());
    return *schema;
}

class QuantitySetFile : public testing::TestWithParam<CorpusFile> {};

TEST_P(QuantitySetFile, ReadsChecksAndRoundTrips) {
    IFC_REQUIRE_CORPUS();
    const CorpusFile& param = GetParam();
    // For example "IFC4/Qto_WallBaseQuantities"; the same prefix starts each finding and selects
    // the known defects.
    const std::string file = std::string(param.release) + "/" + param.path.stem().string();
    const auto& schema = releaseSchema(param.release);

    qel::xml::Document document;
    ASSERT_TRUE(document.loadFile(param.path).ok);
    XmlSetErrors errors;
    // Set up before the set is built, so that assertions raised while reading are captured along
    // with those from checking.
    qel::assert::ScopedAssertCapture capture;
    const QuantitySetDef set(*document.documentElement(), errors);
    // Holds the set's own verdict only. The quantities are also checked one by one, and what they
    // record goes into the same error list.
    const bool accepted = set.checkForErrors(schema, errors);
    for (const auto& quantity : set.quantityDefs)
        quantity->checkForErrors(schema, errors);
    // A multiset keeps repeats, so a defect reported twice differs from one reported once.
    std::multiset<std::string> found;
    for (const auto& error : errors.errors)
        found.insert(file + ": " + error.subject + " | " + error.message);
    for (const auto& record : capture.records())
        found.insert(file + ": assert " + record.message + " | " + record.function);
    std::multiset<std::string> expected;
    // The colon is part of the compared prefix; without it a file would also pick up entries of
    // files whose names merely begin with its own.
    for (const auto& entry : kKnownDefects)
        if (entry.compare(0, file.size() + 1, file + ":") == 0)
            expected.insert(entry);
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(set.name, param.path.stem().string());

    const std::string text = ifctest::readFile(param.path);
    // The regex counts cover the whole file, so the aliases are summed over all quantities before
    // comparing.
    std::size_t nameAliases = 0;
    std::size_t definitionAliases = 0;
    for (const auto& quantity : set.quantityDefs) {
        nameAliases += quantity->nameAliases.size();
        definitionAliases += quantity->definitionAliases.size();
    }
    EXPECT_EQ(set.applicableClasses.size(), countMatches(text, kClassName));
    EXPECT_EQ(nameAliases, countMatches(text, kNameAlias));
    EXPECT_EQ(definitionAliases, countMatches(text, kDefinitionAlias));
    EXPECT_EQ(set.definitionAliases.size(), countMatches(text, kSetAlias));

    const std::string first = exported(set);
    qel::xml::Document back;
    ASSERT_TRUE(back.loadString(first).ok);
    XmlSetErrors backErrors;
    // Steps over the artificial root that exported() puts around the set.
    const QuantitySetDef reread(*back.documentElement()->FirstElementChildGet(), backErrors);
    EXPECT_TRUE(backErrors.errors.empty());
    EXPECT_EQ(exported(reread), first);
    // Matching texts alone would miss a member that both exports leave out, so the members in
    // memory are compared too.
    EXPECT_EQ(writtenMembers(reread), writtenMembers(set));
}

INSTANTIATE_TEST_SUITE_P(Published, QuantitySetFile, testing::ValuesIn(corpusFiles()),
                         [](const testing::TestParamInfo<CorpusFile>& fileInfo) {
                             // gtest allows only letters, digits and underscores here, and names
                             // must be unique within the suite. Other characters become
                             // underscores, so stems differing only in those would clash.
                             std::string name = std::string(fileInfo.param.release) + "_" +
                                                fileInfo.param.path.stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });
// Without data the parameter list is empty, which gtest would otherwise report as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(QuantitySetFile);

TEST(QuantitySetCorpus, KeywordCountsPerRelease) {
    IFC_REQUIRE_CORPUS();
    for (const Release& release : kReleases) {
        SCOPED_TRACE(release.name);
        const auto files = ifctest::filesUnder(ifctest::dataDir() / "psd" / release.name / "qto", ".xml");
        // Points to a missing folder directly, ahead of the less telling mismatch in the counts.
        EXPECT_FALSE(files.empty());
        std::map<std::string, int> counts;
        for (const auto& path : files) {
            qel::xml::Document document;
            ASSERT_TRUE(document.loadFile(path).ok);
            XmlSetErrors errors;
            const QuantitySetDef set(*document.documentElement(), errors);
            for (const auto& quantity : set.quantityDefs)
                ++counts[quantity->type ? quantity->type->getQtoType() : "(none)"];
        }
        // The maps must match completely, so a quantity without a kind fails the test through its
        // extra "(none)" entry.
        EXPECT_EQ(counts, release.keywordCounts);
    }
}

TEST(QuantitySetCorpus, WallBaseQuantities) {
    IFC_REQUIRE_CORPUS();
    const std::vector<std::string> common = {
        "Length Q_LENGTH",         "Width Q_LENGTH",       "Height Q_LENGTH",    "GrossFootprintArea Q_AREA",
        "NetFootprintArea Q_AREA", "GrossSideArea Q_AREA", "NetSideArea Q_AREA", "GrossVolume Q_VOLUME",
        "NetVolume Q_VOLUME",      "GrossWeight Q_WEIGHT", "NetWeight Q_WEIGHT"};
    // The later release spells two names with a capital P in "FootPrint"; positions 3 and 4 are
    // replaced and the rest is shared.
    std::vector<std::string> ifc4x3 = common;
    ifc4x3[3] = "GrossFootPrintArea Q_AREA";
    ifc4x3[4] = "NetFootPrintArea Q_AREA";
    const struct {
        const char* release;
        std::vector<std::string> quantities;
        std::vector<std::string> classes;
    } cases[] = {
        {"IFC4", common, {"IfcWall"}},
        {"IFC4X3_ADD1", ifc4x3, {"IfcWall", "IfcWallType"}},
    };
    // [\s\S] is used because a dot does not match line breaks. The lazy repeats stop at the first
    // name and the first kind after each opening tag.
    const std::regex quantity(R"(<QtoDef>[\s\S]*?<Name>([^<]*)</Name>[\s\S]*?<QtoType>([^<]*)</QtoType>)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        const auto path = ifctest::dataDir() / "psd" / c.release / "qto" / "Qto_WallBaseQuantities.xml";
        const std::string text = ifctest::readFile(path);
        std::vector<std::string> scanned;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), quantity); it != std::sregex_iterator();
             ++it)
            scanned.push_back((*it)[1].str() + " " + (*it)[2].str());
        // Checks the file itself against the list before the reader is tried, so a changed file
        // can be told from a reader fault.
        EXPECT_EQ(scanned, c.quantities);

        qel::xml::Document document;
        ASSERT_TRUE(document.loadString(text).ok);
        XmlSetErrors errors;
        const QuantitySetDef set(*document.documentElement(), errors);
        std::vector<std::string> read;
        for (const auto& def : set.quantityDefs)
            read.push_back(def->name + " " + (def->type ? def->type->getQtoType() : "?"));
        EXPECT_EQ(read, c.quantities);
        std::vector<std::string> classes;
        for (const auto& applicable : set.applicableClasses)
            classes.push_back(applicable.className);
        EXPECT_EQ(classes, c.classes);
        // Position 9, counted from zero, is GrossWeight in both releases, since their lists differ
        // only at 3 and 4.
        const QuantityDef& weight = *set.quantityDefs[9];
        EXPECT_EQ(weight.getEntityName(), "IfcQuantityWeight");
        EXPECT_EQ(weight.type->sValueAttribute(), "WeightValue");
        EXPECT_EQ(weight.type->sMeasureType(), "IfcMassMeasure");
    }
}

} // namespace
