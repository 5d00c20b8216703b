/*
 * Holds the applicable classes of a set against a schema and compares the records and the verdict
 * that checkForErrors gives. Most of the tests share one small EXPRESS schema, parsed once, while
 * the last loads published schemas from the corpus. A table case puts a class text into a TestSet,
 * runs the check with a fresh XmlSetErrors and compares errorText of that collector with the
 * expected text. An expected record reads "subject|message" and a line break, so the message
 * constants start with the bar and a case puts its subject in front.
 */
#include "Format/Ifc/Def/Common/IfcSetDef.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Platform/QelAssertCapture.h"
#include "Platform/QelXml.h"

#include "Support/Corpus.h"
#include "Support/DefTestSupport.h"
#include "Support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def::xml;
using ifctest::errorText;

// Every branch of the check has one entity: own and inherited PredefinedType, an enumeration reached
// through a chain of defined types, a defined type that is no enumeration, and attribute types that
// are no defined type at all.
constexpr const char* kSchema = R"(SCHEMA CHECK_IFC;

TYPE IfcLabel = STRING(255);
END_TYPE;

TYPE IfcWallTypeEnum = ENUMERATION OF
  (SOLIDWALL
  ,STANDARD
  ,NOTDEFINED);
END_TYPE;

TYPE IfcDoorKind = IfcWallTypeEnum;
END_TYPE;

TYPE IfcSlabKind = IfcLabel;
END_TYPE;

ENTITY IfcRoot
 ABSTRACT SUPERTYPE OF (ONEOF
  (IfcElement));
  Name : OPTIONAL IfcLabel;
END_ENTITY;

ENTITY IfcElement
 SUPERTYPE OF (ONEOF
  (IfcWall
  ,IfcDoor
  ,IfcSlab
  ,IfcBeam
  ,IfcPile))
 SUBTYPE OF (IfcRoot);
END_ENTITY;

ENTITY IfcWall
 SUPERTYPE OF (ONEOF
  (IfcWallStandardCase))
 SUBTYPE OF (IfcElement);
  PredefinedType : OPTIONAL IfcWallTypeEnum;
END_ENTITY;

ENTITY IfcWallStandardCase
 SUBTYPE OF (IfcWall);
END_ENTITY;

ENTITY IfcDoor
 SUBTYPE OF (IfcElement);
  PredefinedType : OPTIONAL IfcDoorKind;
END_ENTITY;

ENTITY IfcSlab
 SUBTYPE OF (IfcElement);
  PredefinedType : OPTIONAL IfcSlabKind;
END_ENTITY;

ENTITY IfcBeam
 SUBTYPE OF (IfcElement);
  PredefinedType : OPTIONAL STRING;
END_ENTITY;

ENTITY IfcPile
 SUBTYPE OF (IfcElement);
  PredefinedType : LIST [1:?] OF IfcWallTypeEnum;
END_ENTITY;

FUNCTION IfcSomething
  (Arg : IfcLabel) : BOOLEAN;
  RETURN (TRUE);
END_FUNCTION;

END_SCHEMA;
)";

// The function-local static parses the text at the first call and keeps the schema until the
// program ends, so pointers into it stay valid across tests. The const reference keeps one test
// from changing what the next one sees.
const qel::ifc::def::schema::Schema& schema() {
    static const auto loaded = ifctest::loadSchema(kSchema);
    return *loaded;
}

// Smallest concrete SetDef: it supplies the overrides for export and element name, so that the
// check of the base can run without a property or quantity set. exportDef just hands back the
// element it was given.
class TestSet : public SetDef {
public:
    // The collector goes to the base first, then every child element is offered to boCheck in
    // document order. The result of boCheck is not used, so a child the base does not take does
    // not stop the loop.
    TestSet(const qel::xml::const_Element& element, XmlSetErrors& errors) : SetDef(element, errors) {
        for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet())
            boCheck(child->tagName(), *child);
    }
    explicit TestSet(std::string nameText) : SetDef(std::move(nameText)) {}
    qel::xml::Element exportDef(qel::xml::Element& element, const ExtraExportInfo*) const override {
        return element;
    }
    std::string_view getElementName() const override { return "TestSet"; }
};

// The messages are compared character by character, so these texts must keep the exact wording of
// the check, odd spelling included. For "/SOLIDWALL" this one stands alone, because the subject
// before the slash is empty.
constexpr const char* kNotDefined =
    "|Applicable class in xml set is not defined in schema (contain spaces?)\n";
constexpr const char* kNoAttribute =
    "|Predefined type set on xml set, but no \"PredefinedType\" attribute found on entity\n";
// Expected where PredefinedType is declared without a named type: IfcBeam has a plain STRING and
// IfcPile a LIST. Of the four messages it is the only one that comes with the verdict false.
constexpr const char* kNoDefinedType = "|Attribute predefinedType is doesnt exist on entity\n";
constexpr const char* kIllegal =
    "|Predefined type set on xml set, but the value is illegal for this enumeration\n";

// A non-null pSupertype shows that the loader linked the entity to IfcWall. The cases with
// IfcWallStandardCase need that link, since the entity inherits its PredefinedType.
TEST(SetCheck, SchemaFixtureLoads) {
    ASSERT_NE(ifctest::objectAs<qel::ifc::def::schema::Entity>(schema(), "IfcWallStandardCase"), nullptr);
    const auto* wall = ifctest::objectAs<qel::ifc::def::schema::Entity>(schema(), "IfcWallStandardCase");
    EXPECT_NE(wall->pSupertype, nullptr);
}

// The verdict and the records are separate results: an unknown class or an illegal value adds a
// record and still returns true. Entity names match in any letter case, values of the enumeration
// only exactly, so "ifcwall" passes and "IfcWall/solidwall" does not.
TEST(SetCheck, ApplicableClasses) {
    struct Case {
        const char* className;
        std::string errors;
        bool verdict;
    };
    // The subject is the part before the first slash for undefined classes and illegal values, but
    // the whole text for the two attribute messages, as in "IfcRoot/X". IfcDoorKind leads to
    // IfcWallTypeEnum, so NOTDEFINED is legal on IfcDoor and DOOR is not. IfcSlabKind ends at a
    // string type, so any value passes. "IfcWall/" has an empty value and counts as no value. In
    // "IfcWall/IfcDoor" the first part is already an entity, so IfcDoor is taken as a value and is
    // illegal.
    const Case cases[] = {
        {"IfcWall", "", true},
        {"ifcwall", "", true},
        {"IfcWall/SOLIDWALL", "", true},
        {"IfcWallStandardCase/STANDARD", "", true},
        {"IfcDoor/NOTDEFINED", "", true},
        {"IfcSlab/ANYTHING", "", true},
        {"IfcRoot", "", true},
        {"IfcWall/solidwall", std::string("IfcWall") + kIllegal, true},
        {"IfcWall/SOLIDWALL/X", std::string("IfcWall") + kIllegal, true},
        {"IfcWall/", "", true},
        {"IfcWallStandardCase/PARAPET", std::string("IfcWallStandardCase") + kIllegal, true},
        {"IfcDoor/DOOR", std::string("IfcDoor") + kIllegal, true},
        {"IfcRoot/X", std::string("IfcRoot/X") + kNoAttribute, true},
        {"IfcWall /SOLIDWALL", std::string("IfcWall ") + kNotDefined, true},
        {"IfcWal", std::string("IfcWal") + kNotDefined, true},
        {"IfcLabel", std::string("IfcLabel") + kNotDefined, true},
        {"IfcSomething", std::string("IfcSomething") + kNotDefined, true},
        {"IfcWallTypeEnum/SOLIDWALL", std::string("IfcWallTypeEnum") + kNotDefined, true},
        {"/SOLIDWALL", kNotDefined, true},
        {"IfcBeam/X", std::string("IfcBeam/X") + kNoDefinedType, false},
        {"IfcPile/SOLIDWALL", std::string("IfcPile/SOLIDWALL") + kNoDefinedType, false},
        {"IfcBeam", "", true},
        // IFC2X3's files write SCHEMA/Class; only a class after the slash makes it that form.
        {"CHECK_KERNEL/IfcWall", "", true},
        {"IfcLabel/ifcwall", "", true},
        {"CHECK_KERNEL/IfcWall\n  ", "", true},
        {"CHECK_KERNEL/IfcWal", std::string("CHECK_KERNEL") + kNotDefined, true},
        {"IfcWall/IfcDoor", std::string("IfcWall") + kIllegal, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        TestSet set("Pset_Test");
        set.applicableClasses.emplace_back(c.className);
        XmlSetErrors errors;
        EXPECT_EQ(set.checkForErrors(schema(), errors), c.verdict);
        EXPECT_EQ(errorText(errors), c.errors);
        // A fresh collector has an empty setName, so the empty expectation shows that a check
        // without records did not write the name.
        EXPECT_EQ(errors.setName, c.errors.empty() ? "" : "Pset_Test");
        for (const XmlSetError& error : errors.errors)
            EXPECT_EQ(error.severity, XmlSetError::Error);
    }
}

// One refusing class must turn the whole verdict false wherever it stands, and must not end the
// walk. In the first order IfcBeam/X refuses at once, yet the three classes after it still get
// their records.
TEST(SetCheck, RefusalDoesNotDependOnTheOrderOfClasses) {
    const std::vector<std::vector<const char*>> orders = {
        {"IfcBeam/X", "IfcWal", "IfcWall/solidwall", "IfcRoot/X"},
        {"IfcWal", "IfcWall/solidwall", "IfcRoot/X", "IfcBeam/X"},
        {"IfcWall/solidwall", "IfcBeam/X", "IfcRoot/X"},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.front());
        TestSet set("Pset_Order");
        for (const char* className : order)
            set.applicableClasses.emplace_back(className);
        XmlSetErrors errors;
        EXPECT_FALSE(set.checkForErrors(schema(), errors));
        // Each class here yields exactly one record. The loop below compares only six characters,
        // because a subject may lack the part after the slash: "IfcWall/solidwall" and its subject
        // "IfcWall" both shorten to "IfcWal".
        EXPECT_EQ(errors.errors.size(), order.size());
        // Records follow the order of the classes.
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(errors.errors[i].subject.substr(0, 6), std::string(order[i]).substr(0, 6));
    }
}

// The check writes the set's name into the collector only if that holds records when the check is
// done. Otherwise a name the host put there stays.
TEST(SetCheck, SetNameOnlyWhenRecordsExist) {
    TestSet empty("Pset_Empty");
    XmlSetErrors clean;
    clean.setName = "host name";
    EXPECT_TRUE(empty.checkForErrors(schema(), clean));
    EXPECT_EQ(clean.setName, "host name");
    EXPECT_TRUE(clean.errors.empty());

    // Records from reading count too, even when the check adds none.
    qel::xml::Document document;
    // The unknown templatetype gives one record while the set is read. IfcWall is in the schema,
    // so the check itself has nothing to report.
    ASSERT_TRUE(document.loadString(R"(<PropertySetDef templatetype="wrong"><Name>Pset_Read</Name>
        <ApplicableClasses><ClassName>IfcWall</ClassName></ApplicableClasses></PropertySetDef>)"));
    XmlSetErrors errors;
    const TestSet read(*document.documentElement(), errors);
    ASSERT_EQ(errors.errors.size(), 1u);
    // The same collector is passed on from reading, so the check finds a record it did not make
    // and has to name the set for it.
    EXPECT_TRUE(read.checkForErrors(schema(), errors));
    EXPECT_EQ(errors.setName, "Pset_Read");
    EXPECT_EQ(errors.errors.size(), 1u);
}

// Faults in a definition are data to be recorded, not broken assumptions of the program, so none
// of them may raise an assertion. The five classes cover the four messages and one legal value.
// The capture has to exist before the check runs.
TEST(SetCheck, NoSoftAssertions) {
    qel::assert::ScopedAssertCapture capture;
    TestSet set("Pset_Quiet");
    for (const char* className : {"IfcWal", "IfcBeam/X", "IfcWall/x", "IfcRoot/X", "IfcWall/SOLIDWALL"})
        set.applicableClasses.emplace_back(className);
    XmlSetErrors errors;
    set.checkForErrors(schema(), errors);
    EXPECT_EQ(capture.size(), 0u);
}

TEST(SetCheck, AgainstThePublishedSchemas) {
    IFC_REQUIRE_CORPUS();
    struct Case {
        const char* release;
        const char* className;
        std::string errors;
    };
    // IFC2X3 has no PredefinedType on IfcWall, only on IfcWallType, whose enumeration lacks SOLIDWALL.
    const Case cases[] = {
        {"IFC4", "IfcWall/SOLIDWALL", ""},
        {"IFC4", "IfcWallStandardCase/SOLIDWALL", ""},
        {"IFC4", "ifcwall/SOLIDWALL", ""},
        {"IFC4", "IfcWall/solidwall", std::string("IfcWall") + kIllegal},
        {"IFC4", "IfcWall/WAVEWALL", std::string("IfcWall") + kIllegal},
        {"IFC4", "IfcWall ", std::string("IfcWall ") + kNotDefined},
        {"IFC4", "IfcProject/X", std::string("IfcProject/X") + kNoAttribute},
        {"IFC4", "IfcWallTypeEnum", std::string("IfcWallTypeEnum") + kNotDefined},
        {"IFC2X3", "IfcWall/SOLIDWALL", std::string("IfcWall/SOLIDWALL") + kNoAttribute},
        {"IFC2X3", "IfcWallType/SOLIDWALL", std::string("IfcWallType") + kIllegal},
        {"IFC2X3", "IfcWallType/STANDARD", ""},
        {"IFC2X3", "IFCSHAREDBLDGELEMENTS/IfcBeam", ""},
        {"IFC2X3", "IFCKERNEL/IfcProduct", ""},
        {"IFC4X3_ADD1", "IfcWall/WAVEWALL", ""},
        {"IFC4X3_ADD1", "IfcWallStandardCase/SOLIDWALL", ""},
    };
    // Keyed by release, so the fifteen cases parse only three files.
    std::map<std::string, std::unique_ptr<qel::ifc::def::schema::Schema>> schemas;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.release) + " " + c.className);
        // For a release not seen yet, operator[] inserts a null pointer. The reference points at
        // that slot, so the assignment below fills the map itself.
        auto& loaded = schemas[c.release];
        if (!loaded) {
            std::ifstream stream(ifctest::dataDir() / "express" / (std::string(c.release) + ".exp"),
                                 std::ios::binary);
            loaded = ifctest::loadSchema(stream);
            ASSERT_NE(loaded, nullptr);
        }
        TestSet set("Pset_Real");
        set.applicableClasses.emplace_back(c.className);
        XmlSetErrors errors;
        // True for all cases, since none of them meets a PredefinedType without a named type.
        // Wrong values and unknown classes show only in the records.
        EXPECT_TRUE(set.checkForErrors(*loaded, errors));
        EXPECT_EQ(errorText(errors), c.errors);
    }
}

} // namespace
