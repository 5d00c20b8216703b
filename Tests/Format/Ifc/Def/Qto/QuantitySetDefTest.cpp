/*
 * Exercises how IFC quantity set definitions are read from XML, checked against a schema and
 * written back. Reading reports problems on two channels: unknown nodes go to XmlSetErrors, while
 * a bad quantity kind raises an assertion that a ScopedAssertCapture records, so tests compare the
 * two separately. Where a capture's content is compared, it is created right before the call under
 * test, so that earlier set-up stays out of it. Many tests rest on one property: exporting a set,
 * reading the result and exporting again must give the same text, for well-formed, malformed,
 * randomly mutated and binary content alike.
 */
#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Qto/IfcQuantityDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantitySetDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantityType.h"
#include "Platform/QelAssertCapture.h"
#include "Platform/QelXml.h"

#include "Support/DefTestSupport.h"
#include "Support/SchemaFixture.h"
#include "Support/XmlShape.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def::qto;
using qel::ifc::def::xml::ExtraExportInfo;
using qel::ifc::def::xml::XmlSetErrors;

using ifctest::errorText;
using ifctest::parseXml;

// Flattens the recorded assertions to one "message|function" line each, in the order they were
// raised. One string comparison then covers the text, the raising function, the number and the
// order; an empty string means nothing was raised.
std::string assertText(const qel::assert::ScopedAssertCapture& capture) {
    std::string text;
    for (const auto& record : capture.records())
        text.append(record.message).append(1, '|').append(record.function).append(1, '\n');
    return text;
}

// Writes the set under a throwaway Root element and returns the text of the whole document, Root
// included. Callers that read the text back must therefore step down to the first child of the
// document element to reach the set.
std::string exported(const QuantitySetDef& set, const ExtraExportInfo* info = nullptr) {
    qel::xml::Document document;
    auto root = document.rootCreate("Root");
    set.exportDef(root, info);
    return document.toString();
}

// Function name as the assertion records it. Expected strings append it after the "|" that
// assertText puts between message and function.
constexpr const char* kCreate = "qel::ifc::def::qto::QuantityType::pCreate";

TEST(QuantityType, CreateByKeyword) {
    // A null keyword marks input for which pCreate must return null; the entity, attribute and
    // measure columns are then not looked at.
    struct Case {
        const char* xml;
        const char* keyword;
        const char* entity;
        const char* valueAttribute;
        const char* measure;
        std::string assertions;
    };
    // Keywords match exactly: another case, a blank before or after, or a longer word such as
    // Q_WEIGHTS gives no type. A child element in place of the text counts as an unknown node,
    // whereas an empty QtoType is reported as a missing child, so the two failures stay
    // distinguishable.
    const Case cases[] = {
        {"<QtoType>Q_COUNT</QtoType>", "Q_COUNT", "IfcQuantityCount", "CountValue", "IfcCountMeasure", ""},
        {"<QtoType>Q_WEIGHT</QtoType>", "Q_WEIGHT", "IfcQuantityWeight", "WeightValue", "IfcMassMeasure", ""},
        {"<QtoType>Q_LENGTH</QtoType>", "Q_LENGTH", "IfcQuantityLength", "LengthValue", "IfcLengthMeasure",
         ""},
        {"<QtoType>Q_AREA</QtoType>", "Q_AREA", "IfcQuantityArea", "AreaValue", "IfcAreaMeasure", ""},
        {"<QtoType>Q_VOLUME</QtoType>", "Q_VOLUME", "IfcQuantityVolume", "VolumeValue", "IfcVolumeMeasure",
         ""},
        {"<QtoType>Q_TIME</QtoType>", "Q_TIME", "IfcQuantityTime", "TimeValue", "IfcTimeMeasure", ""},
        {"<QtoType>q_length</QtoType>", nullptr, "", "", "", std::string("Unknown node|") + kCreate + "\n"},
        {"<QtoType> Q_LENGTH</QtoType>", nullptr, "", "", "", std::string("Unknown node|") + kCreate + "\n"},
        {"<QtoType>Q_LENGTH </QtoType>", nullptr, "", "", "", std::string("Unknown node|") + kCreate + "\n"},
        {"<QtoType>Q_WEIGHTS</QtoType>", nullptr, "", "", "", std::string("Unknown node|") + kCreate + "\n"},
        {"<QtoType><Q_LENGTH/></QtoType>", nullptr, "", "", "",
         std::string("Unknown node|") + kCreate + "\n"},
        {"<QtoType/>", nullptr, "", "", "", std::string("Child not found|") + kCreate + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const auto parsed = parseXml(c.xml);
        qel::assert::ScopedAssertCapture capture;
        const auto type = QuantityType::pCreate(parsed.root);
        EXPECT_EQ(assertText(capture), c.assertions);
        // Compares only whether a type came back. It has to be fatal, because a type missing where
        // one is expected would leave the later rows judged on a broken premise.
        ASSERT_EQ(type != nullptr, c.keyword != nullptr);
        if (!type)
            continue;
        EXPECT_STREQ(type->getQtoType(), c.keyword);
        EXPECT_EQ(type->sEntityName(), c.entity);
        EXPECT_EQ(type->sValueAttribute(), c.valueAttribute);
        EXPECT_EQ(type->sMeasureType(), c.measure);
    }
}

// Input with deliberate irregularities: two QtoDefs blocks, a Comment among the quantities, the
// unknown nodes ValueDef and Unexpected, an alias without text, a NameAlias inside
// QtoDefinitionAliases, and a second, empty QtoType in the last quantity. The expectations of
// several tests depend on these details, so a change here has to be carried into them.
constexpr const char* kSet =
    R"(<QtoSetDef xmlns="http://buildingSMART-tech.org/xml/psd/PSD_IFC4.xsd" templatetype="QTO_OCCURRENCEDRIVEN">
  <IfcVersion version="IFC4" />
  <Name>Qto_WallBaseQuantities</Name>
  <Definition>Base quantities of walls.</Definition>
  <Applicability />
  <ApplicableClasses><ClassName>IfcWall</ClassName></ApplicableClasses>
  <ApplicableTypeValue>IfcWall</ApplicableTypeValue>
  <QtoDefs>
    <QtoDef ifdguid="9f80f380d21511e1800000215ad4efdf">
      <Name>Length</Name>
      <Definition>Total nominal length.</Definition>
      <QtoType>Q_LENGTH</QtoType>
      <NameAliases><NameAlias lang="de-DE">Länge</NameAlias><NameAlias lang="en">Length</NameAlias></NameAliases>
      <DefinitionAliases><DefinitionAlias lang="en" /><DefinitionAlias lang="ja-JP">長さ</DefinitionAlias></DefinitionAliases>
    </QtoDef>
    <Comment>not a quantity</Comment>
    <QtoDef>
      <Name>GrossWeight</Name>
      <QtoType>Q_WEIGHT</QtoType>
      <ValueDef/>
    </QtoDef>
  </QtoDefs>
  <Unexpected/>
  <QtoDefs><QtoDef><Name>Count</Name><QtoType>Q_COUNT</QtoType><QtoType/></QtoDef></QtoDefs>
  <QtoDefinitionAliases>
    <QtoDefinitionAlias lang="en">Wall quantities</QtoDefinitionAlias>
    <QtoDefinitionAlias lang="ja-JP">壁の数量</QtoDefinitionAlias>
    <NameAlias lang="fr">ignored</NameAlias>
  </QtoDefinitionAliases>
</QtoSetDef>)";

// Reads the irregular set and pins down which oddities are reported, which are dropped silently
// and which are merged.
TEST(QuantitySetDef, Reading) {
    const auto parsed = parseXml(kSet);
    XmlSetErrors errors;
    qel::assert::ScopedAssertCapture capture;
    const QuantitySetDef set(parsed.root, errors);
    // Unknown nodes are listed in document order, those inside a quantity included. The Comment
    // within QtoDefs and the stray NameAlias within QtoDefinitionAliases are passed over without
    // an error.
    EXPECT_EQ(errorText(errors), "ValueDef|Unknown xml node\nUnexpected|Unknown xml node\n");
    // The single assertion comes from the empty QtoType of the Count quantity.
    EXPECT_EQ(assertText(capture), std::string("Child not found|") + kCreate + "\n");
    EXPECT_EQ(set.name, "Qto_WallBaseQuantities");
    EXPECT_EQ(set.ifcVersion, "IFC4");
    EXPECT_EQ(set.templateType, qel::ifc::def::xml::TemplateType::QTO_OCCURRENCEDRIVEN);
    ASSERT_EQ(set.applicableClasses.size(), 1u);
    // Two of the three children count: the NameAlias with lang "fr" has the wrong tag for this
    // list and is left out.
    EXPECT_EQ(set.definitionAliases.size(), 2u);
    EXPECT_EQ(set.definitionAliases.sValueFromLanguage(qel::locale::Locale::get("ja", "JP")), "壁の数量");
    EXPECT_EQ(set.getElementName(), "QtoSetDef");

    // Both QtoDefs blocks feed one list, two quantities from the first and one from the second.
    // The assertion is fatal because the lines below index up to 2.
    ASSERT_EQ(set.quantityDefs.size(), 3u);
    const QuantityDef& length = *set.quantityDefs[0];
    EXPECT_EQ(length.name, "Length");
    EXPECT_EQ(length.definition, "Total nominal length.");
    EXPECT_EQ(length.ifdguid.toString(false), "9f80f380d21511e1800000215ad4efdf");
    EXPECT_EQ(length.getEntityName(), "IfcQuantityLength");
    EXPECT_EQ(length.nameAliases.size(), 2u);
    // The English alias has no text and is not kept, which leaves the Japanese one. The element
    // itself still reappears on export as long as the set has its source.
    EXPECT_EQ(length.definitionAliases.size(), 1u);
    // The back pointer must refer to this very set object, not to an equal copy; the concept name
    // below combines the names of set and quantity.
    EXPECT_EQ(length.owner, &set);
    EXPECT_EQ(length.getConcept(), "Qto_WallBaseQuantities.Length");
    EXPECT_STREQ(set.quantityDefs[1]->type->getQtoType(), "Q_WEIGHT");
    // The later, empty QtoType replaced the count kind.
    EXPECT_EQ(set.quantityDefs[2]->type, nullptr);
    // A quantity without a type is a valid state, and asking for its entity name yields an empty
    // string instead of failing.
    EXPECT_EQ(set.quantityDefs[2]->getEntityName(), "");
}

// Covers both ways of exporting. With the source element present, unknown nodes and the original
// order survive, and a missing Definition is added, as in GrossWeight; with the source reset, only
// the members decide what is written.
TEST(QuantitySetDef, ExportShape) {
    const auto parsed = parseXml(kSet);
    XmlSetErrors errors;
    qel::assert::ScopedAssertCapture capture;
    QuantitySetDef set(parsed.root, errors);

    qel::xml::Document document;
    auto root = document.rootCreate("Root");
    std::vector<std::string> seen;
    ExtraExportInfo info;
    // The hook runs before the element is filled: the recorded shape is the bare tag "QtoDef",
    // although the finished Length element has an attribute and children. A hook can thus add
    // content but not inspect the result.
    info.onDefExport = [&](const qel::ifc::def::xml::Def& def, qel::xml::Element& element) {
        seen.push_back(def.name + ":" + ifctest::xmlShape(element));
    };
    const auto element = set.exportDef(root, &info);
    EXPECT_EQ(element.tagName(), "QtoSetDef");
    ASSERT_TRUE(root.FirstElementChildGet());
    // The returned element is the one attached to root, and with no sibling after it the export
    // has added exactly one child.
    EXPECT_EQ(*root.FirstElementChildGet(), element);
    EXPECT_FALSE(root.FirstElementChildGet()->NextElementSiblingGet());
    // The hook sees the quantities in list order, across both QtoDefs blocks, and is not called
    // for the set itself.
    EXPECT_EQ(seen, (std::vector<std::string>{"Length:QtoDef", "GrossWeight:QtoDef", "Count:QtoDef"}));
    // Everything the file held comes back where it stood; the model adds what it always writes.
    EXPECT_EQ(
        ifctest::xmlShape(element),
        R"(QtoSetDef[templatetype=QTO_OCCURRENCEDRIVEN xmlns=http://buildingSMART-tech.org/xml/psd/PSD_IFC4.xsd])"
        R"({IfcVersion[version=IFC4]Name{"Qto_WallBaseQuantities"}Definition{"Base quantities of walls."})"
        R"(ApplicabilityApplicableClasses{ClassName{"IfcWall"}}ApplicableTypeValue{"IfcWall"})"
        R"(QtoDefs{)"
        R"(QtoDef[ifdguid=9f80f380d21511e1800000215ad4efdf]{Name{"Length"}Definition{"Total nominal length."})"
        R"(QtoType{"Q_LENGTH"}NameAliases{NameAlias[lang=de-DE]{"Länge"}NameAlias[lang=en]{"Length"}})"
        R"(DefinitionAliases{DefinitionAlias[lang=en]DefinitionAlias[lang=ja-JP]{"長さ"}}})"
        R"(Comment{"not a quantity"}QtoDef{Name{"GrossWeight"}DefinitionQtoType{"Q_WEIGHT"}ValueDef}})"
        R"(UnexpectedQtoDefs{QtoDef{Name{"Count"}QtoType{"Q_COUNT"}DefinitionQtoType}})"
        R"(QtoDefinitionAliases{QtoDefinitionAlias[lang=en]{"Wall quantities"})"
        R"(QtoDefinitionAlias[lang=ja-JP]{"壁の数量"}NameAlias[lang=fr]{"ignored"}}})");

    // Without the element it was read from, the set writes what its members hold.
    set.source.reset();
    // A fresh document keeps the first export out of the comparison. Compared with it, the
    // namespace, Applicability, the unknown nodes and the textless alias are gone, the two QtoDefs
    // blocks have become one, and QtoType now follows the aliases. The Count quantity keeps only
    // an empty QtoType, since its type is null.
    qel::xml::Document bare;
    auto bareRoot = bare.rootCreate("Root");
    EXPECT_EQ(
        ifctest::xmlShape(set.exportDef(bareRoot, nullptr)),
        R"(QtoSetDef[templatetype=QTO_OCCURRENCEDRIVEN]{IfcVersion[version=IFC4])"
        R"(Name{"Qto_WallBaseQuantities"}Definition{"Base quantities of walls."})"
        R"(ApplicableClasses{ClassName{"IfcWall"}}ApplicableTypeValue{"IfcWall"})"
        R"(QtoDefs{)"
        R"(QtoDef[ifdguid=9f80f380d21511e1800000215ad4efdf]{Name{"Length"}Definition{"Total nominal length."})"
        R"(NameAliases{NameAlias[lang=de-DE]{"Länge"}NameAlias[lang=en]{"Length"}})"
        R"(DefinitionAliases{DefinitionAlias[lang=ja-JP]{"長さ"}}QtoType{"Q_LENGTH"}})"
        R"(QtoDef{Name{"GrossWeight"}DefinitionQtoType{"Q_WEIGHT"}})"
        R"(QtoDef{Name{"Count"}DefinitionQtoType}})"
        R"(QtoDefinitionAliases{QtoDefinitionAlias[lang=en]{"Wall quantities"})"
        R"(QtoDefinitionAlias[lang=ja-JP]{"壁の数量"}}})");
}

// A set made from just a name has no source element. Name, Definition, ApplicableClasses,
// ApplicableTypeValue and QtoDefs are written even when empty, while templatetype, IfcVersion and
// the aliases appear only when there is something to write.
TEST(QuantitySetDef, EmptySetExport) {
    const QuantitySetDef set("Qto_Empty");
    qel::xml::Document document;
    auto root = document.rootCreate("Root");
    set.exportDef(root, nullptr);
    EXPECT_EQ(ifctest::xmlShape(root),
              R"(Root{QtoSetDef{Name{"Qto_Empty"}DefinitionApplicableClassesApplicableTypeValueQtoDefs}})");
}

// One export must reach a fixed point. Elements the export adds, such as the empty Definition, may
// make the first text differ from the input, so the comparison is between the first and second
// export and not with kSet.
TEST(QuantitySetDef, ExportReadExportIsStable) {
    const auto parsed = parseXml(kSet);
    XmlSetErrors errors;
    qel::assert::ScopedAssertCapture capture;
    const QuantitySetDef first(parsed.root, errors);
    const std::string text = exported(first);
    const auto reparsed = parseXml(text);
    XmlSetErrors again;
    const QuantitySetDef second(*reparsed.root.FirstElementChildGet(), again);
    // Equal error lists prove that unknown nodes travelled through the export; had they been
    // dropped, the second read would report nothing.
    EXPECT_EQ(errorText(again), errorText(errors));
    EXPECT_EQ(exported(second), text);
    EXPECT_EQ(second.quantityDefs.size(), 3u);
}

// Builds quantities in code instead of from XML, including one with a null type, which the export
// must tolerate.
TEST(QuantitySetDef, ProgrammaticQuantity) {
    QuantitySetDef set("Qto_Code");
    set.quantityDefs.push_back(
        std::make_unique<QuantityDef>(set, "Area", std::make_unique<QuantityTypeArea>()));
    set.quantityDefs.push_back(std::make_unique<QuantityDef>(set, "Nothing", nullptr));
    EXPECT_EQ(set.quantityDefs[0]->getEntityName(), "IfcQuantityArea");
    EXPECT_EQ(set.quantityDefs[0]->owner, &set);
    EXPECT_TRUE(set.quantityDefs[0]->ifdguid.isNil());
    ExtraExportInfo info;
    // With this flag, quantities whose ifdguid is nil get a generated one in the output.
    info.boGenerateIfdguid = true;
    const auto first = exported(set, &info);
    EXPECT_NE(first.find("ifdguid="), std::string::npos);
    // Two exports of the unchanged set differ because the identifiers are generated anew each
    // time. They are not stored in the quantity either, as the following export without the info
    // has no ifdguid at all.
    EXPECT_NE(first, exported(set, &info));
    EXPECT_EQ(exported(set).find("ifdguid="), std::string::npos);
}

// IfcQuantityLength and its measure exist; IfcQuantityArea is missing with its measure;
// IfcQuantityCount is a defined type rather than an entity; IfcMassMeasure is missing alone.
constexpr const char* kQuantitySchema = R"(SCHEMA QTO_CHECK;

TYPE IfcLengthMeasure = REAL;
END_TYPE;

TYPE IfcCountMeasure = NUMBER;
END_TYPE;

TYPE IfcQuantityCount = REAL;
END_TYPE;

ENTITY IfcWall;
END_ENTITY;

ENTITY IfcQuantityLength;
  LengthValue : IfcLengthMeasure;
END_ENTITY;

ENTITY IfcQuantityWeight;
END_ENTITY;

END_SCHEMA;
)";

// A quantity check looks up two names, the entity and its measure type, and raises a separate
// assertion for each one missing. Q_AREA lacks both and gives two lines, Q_COUNT fails on the
// entity alone because a defined type of that name does not count, and Q_WEIGHT fails on the
// measure alone.
TEST(QuantityDef, CheckRaisesSoftAssertionsOnly) {
    const auto schema = ifctest::loadSchema(kQuantitySchema);
    ASSERT_NE(schema, nullptr);
    constexpr const char* kDef = "Entity not found|qel::ifc::def::qto::QuantityDef::checkForErrors\n";
    constexpr const char* kKind = "Entity not found|qel::ifc::def::qto::QuantityTypeSimple::checkForErrors\n";
    struct Case {
        const char* keyword;
        std::string assertions;
    };
    const Case cases[] = {
        {"Q_LENGTH", ""},
        {"Q_AREA", std::string(kDef) + kKind},
        {"Q_COUNT", kDef},
        {"Q_WEIGHT", kKind},
    };
    QuantitySetDef set("Qto_Check");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        const auto parsed = parseXml(std::string("<QtoType>") + c.keyword + "</QtoType>");
        // The quantity only refers to the set as its owner and is not added to its list. It is
        // created before the capture, so that assertions from pCreate would not mix with those of
        // the check.
        const QuantityDef quantity(set, "Q", QuantityType::pCreate(parsed.root));
        XmlSetErrors errors;
        qel::assert::ScopedAssertCapture capture;
        // Names missing from the schema leave the result true and the error list empty; the
        // assertions are the only trace.
        EXPECT_TRUE(quantity.checkForErrors(*schema, errors));
        EXPECT_EQ(assertText(capture), c.assertions);
        EXPECT_TRUE(errors.errors.empty());
    }
    // Without a type there is no name to look up, so the check succeeds silently.
    const QuantityDef untyped(set, "None", nullptr);
    XmlSetErrors errors;
    qel::assert::ScopedAssertCapture capture;
    EXPECT_TRUE(untyped.checkForErrors(*schema, errors));
    EXPECT_EQ(capture.size(), 0u);
}

// The Q_AREA quantity would raise two assertions if checked itself, so an empty capture shows that
// the set's check does not descend into its quantities. IfcSlab is absent from the schema and
// becomes an error entry, yet the result is still true.
TEST(QuantitySetDef, SetCheckLooksOnlyAtApplicableClasses) {
    const auto schema = ifctest::loadSchema(kQuantitySchema);
    const auto parsed = parseXml(R"(<QtoSetDef><Name>Qto_X</Name>
        <ApplicableClasses><ClassName>IfcWall</ClassName><ClassName>IfcSlab</ClassName></ApplicableClasses>
        <QtoDefs><QtoDef><Name>A</Name><QtoType>Q_AREA</QtoType></QtoDef></QtoDefs></QtoSetDef>)");
    XmlSetErrors errors;
    const QuantitySetDef set(parsed.root, errors);
    qel::assert::ScopedAssertCapture capture;
    EXPECT_TRUE(set.checkForErrors(*schema, errors));
    EXPECT_EQ(capture.size(), 0u);
    EXPECT_EQ(errorText(errors),
              "IfcSlab|Applicable class in xml set is not defined in schema (contain spaces?)\n");
    EXPECT_EQ(errors.setName, "Qto_X");
}

// Expects no particular errors or members for these inputs; each must merely be readable and reach
// the export fixed point.
TEST(QuantitySetDef, BadInputNeverBreaksReading) {
    // Covers empty elements, repeated blocks, nested unknown nodes and attribute bytes that are
    // not valid UTF-8. The last input shows that the constructor accepts a root element with
    // another tag.
    const char* const inputs[] = {
        "<QtoSetDef/>",
        "<QtoSetDef><QtoDefs/><QtoDefs><QtoDef/></QtoDefs></QtoSetDef>",
        "<QtoSetDef><Name/><Definition/><ApplicableClasses/><ApplicableTypeValue/><IfcVersion/></QtoSetDef>",
        "<QtoSetDef><QtoDefs><QtoDef><QtoType/><NameAliases><NameAlias/></NameAliases><X><Y/></X></QtoDef></"
        "QtoDefs></QtoSetDef>",
        "<QtoSetDef ifdguid='' templatetype='\x01\x7f\xc3'><a><b><c/></b></a><QtoDefinitionAliases><x "
        "lang=''/></QtoDefinitionAliases></QtoSetDef>",
        "<Other><QtoDef><Name>loose</Name></QtoDef></Other>",
    };
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        const auto parsed = parseXml(input);
        XmlSetErrors errors;
        qel::assert::ScopedAssertCapture capture;
        const QuantitySetDef set(parsed.root, errors);
        const auto text = exported(set);
        const auto reparsed = parseXml(text);
        XmlSetErrors again;
        const QuantitySetDef second(*reparsed.root.FirstElementChildGet(), again);
        EXPECT_EQ(exported(second), text);
    }
}

TEST(QuantitySetDef, TextsWithAnyByteSurviveAnExportAndReread) {
    // Every byte but NUL and CR as names, definitions and alias texts, then runs of random bytes, to
    // show that nothing is cut or reinterpreted. CR is left out: the XML layer writes it as it is, and
    // XML reading turns it into a line feed.
    std::string bytes;
    // The counter is an int because a char could not reach 256 to end the loop. It contributes 254
    // bytes: the values 1 to 255 without the carriage return.
    for (int value = 1; value < 256; ++value)
        if (value != '\r')
            bytes += static_cast<char>(value);
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(7);
    while (bytes.size() < 455) {
        // Adding 1 to a remainder of 0 to 254 keeps NUL out. A carriage return is discarded and
        // drawn again, so the loop still ends at exactly 455 bytes.
        const auto value = static_cast<char>(1 + random() % 255);
        if (value != '\r')
            bytes += value;
    }
    QuantitySetDef set(bytes);
    set.definition = bytes;
    set.applicableClasses.emplace_back(bytes);
    set.quantityDefs.push_back(
        std::make_unique<QuantityDef>(set, bytes, std::make_unique<QuantityTypeTime>()));
    set.quantityDefs[0]->nameAliases.entries.push_back({qel::locale::Locale::get("en"), bytes});
    const std::string text = exported(set);
    qel::xml::Document document;
    // Refusing control characters is accepted from the XML layer, so the test is skipped then
    // instead of failing. The export itself has already run by this point.
    if (!document.loadString(text).ok)
        GTEST_SKIP() << "the XML layer does not read back control characters";
    XmlSetErrors errors;
    const QuantitySetDef second(*document.documentElement()->FirstElementChildGet(), errors);
    EXPECT_EQ(exported(second), text);
}

TEST(QuantitySetDef, MutatedFilesReadAndExportWithoutHarm) {
    // Random byte changes and cuts of a full set: whatever still parses is read, checked, written and
    // read again; the second export must equal the first.
    const auto schema = ifctest::loadSchema(kQuantitySchema);
    std::mt19937 random(2024);
    const std::string original = kSet;
    int parsedCount = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = original;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) {
            // The text cannot become empty, which would make this a division by zero: four cuts
            // remove at most 156 bytes, far fewer than the set contains.
            const std::size_t at = random() % text.size();
            // About one change in three cuts 0 to 39 bytes, and erase stops at the end of the text
            // by itself. The others overwrite one byte with any value, NUL included.
            if (random() % 3 == 0)
                text.erase(at, random() % 40);
            else
                text[at] = static_cast<char>(random() % 256);
        }
        qel::xml::Document document;
        if (!document.loadString(text).ok || !document.documentElement())
            continue;
        ++parsedCount;
        XmlSetErrors errors;
        qel::assert::ScopedAssertCapture capture;
        const QuantitySetDef set(*document.documentElement(), errors);
        // The result is ignored because a mutation may well have damaged a class name; only
        // getting through the call matters. The quantities need their own calls, since the set's
        // check does not reach them.
        set.checkForErrors(*schema, errors);
        for (const auto& quantity : set.quantityDefs)
            quantity->checkForErrors(*schema, errors);
        const std::string first = exported(set);
        qel::xml::Document back;
        // Whatever was read, the export must be well-formed XML. On failure the mutated input is
        // printed and the test stops at that round.
        ASSERT_TRUE(back.loadString(first).ok) << text;
        XmlSetErrors again;
        const QuantitySetDef reread(*back.documentElement()->FirstElementChildGet(), again);
        ASSERT_EQ(exported(reread), first) << text;
    }
    // Keeps the test from passing without having tested anything, should nearly every mutation
    // stop parsing.
    EXPECT_GT(parsedCount, 100);
}

// Runs a large set through reading and export. At roughly 130 bytes per quantity, 40000 of them
// give about 5 MB, above the 4 MiB demanded below; a much smaller count would fail that
// precondition.
TEST(QuantitySetDef, ManyMegabytes) {
    std::string xml = "<QtoSetDef><Name>Qto_Big</Name><QtoDefs>";
    const char* const keywords[] = {"Q_COUNT", "Q_WEIGHT", "Q_LENGTH", "Q_AREA", "Q_VOLUME", "Q_TIME"};
    constexpr int count = 40000;
    for (int i = 0; i < count; ++i)
        xml += "<QtoDef><Name>Q" + std::to_string(i) +
               "</Name><Definition>Some definition text of a quantity.</Definition><QtoType>" +
               keywords[i % 6] + "</QtoType><Extra/></QtoDef>";
    xml += "</QtoDefs></QtoSetDef>";
    ASSERT_GT(xml.size(), 4u * 1024 * 1024);
    const auto parsed = parseXml(xml);
    XmlSetErrors errors;
    const QuantitySetDef set(parsed.root, errors);
    ASSERT_EQ(set.quantityDefs.size(), static_cast<std::size_t>(count));
    // Each quantity carries one unknown Extra element, so there is one error per quantity and none
    // is merged or capped.
    EXPECT_EQ(errors.errors.size(), static_cast<std::size_t>(count));
    // The last index is 39999, and 39999 % 6 is 3, so the final quantity must be Q_AREA.
    EXPECT_STREQ(set.quantityDefs.back()->type->getQtoType(), keywords[(count - 1) % 6]);
    EXPECT_GT(exported(set).size(), 4u * 1024 * 1024);
}

} // namespace
