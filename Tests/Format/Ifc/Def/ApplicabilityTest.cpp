/*
 * Checks, against a small EXPRESS schema held as text, which property and quantity sets apply to
 * an entity and, in reverse, which entities a set applies to. The fixture turns short XML texts
 * into sets and moves them into a shared registry; the queries on the schema object then answer
 * from that registry. Because the registry is shared, it is cleared before and after a test. Most
 * answers are flattened to strings, so that a comparison covers content and order together.
 */
#include "Format/Ifc/Def/IfcApplicability.h"

#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/IfcSchemaContextAndPropertySetDefinitions.h"
#include "Format/Ifc/Def/IfcSchemaPropertySetDefinitions.h"
#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"

#include <gtest/gtest.h>

#include "DefinitionTestSupport.h"
#include "LoaderTestSupport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def;

// Occurrences and type objects side by side: IfcWallType stands for IfcWall by its name, IfcDoorStyle
// for IfcDoor; IfcElementType is abstract.
constexpr const char* kSchema = R"(SCHEMA MINI;
TYPE IfcLabel = STRING;
END_TYPE;
TYPE IfcWallTypeEnum = ENUMERATION OF (SOLIDWALL, PARTITIONING, USERDEFINED);
END_TYPE;
ENTITY IfcRoot
 ABSTRACT SUPERTYPE OF (ONEOF (IfcObjectDefinition));
  Name : OPTIONAL IfcLabel;
END_ENTITY;
ENTITY IfcObjectDefinition
 ABSTRACT SUPERTYPE OF (ONEOF (IfcObject, IfcTypeObject))
 SUBTYPE OF (IfcRoot);
END_ENTITY;
ENTITY IfcObject
 ABSTRACT SUPERTYPE OF (ONEOF (IfcElement))
 SUBTYPE OF (IfcObjectDefinition);
END_ENTITY;
ENTITY IfcElement
 ABSTRACT SUPERTYPE OF (ONEOF (IfcWall, IfcDoor))
 SUBTYPE OF (IfcObject);
END_ENTITY;
ENTITY IfcWall
 SUPERTYPE OF (ONEOF (IfcWallStandardCase))
 SUBTYPE OF (IfcElement);
  PredefinedType : OPTIONAL IfcWallTypeEnum;
END_ENTITY;
ENTITY IfcWallStandardCase
 SUBTYPE OF (IfcWall);
END_ENTITY;
ENTITY IfcDoor
 SUBTYPE OF (IfcElement);
END_ENTITY;
ENTITY IfcTypeObject
 SUPERTYPE OF (ONEOF (IfcElementType, IfcDoorStyle))
 SUBTYPE OF (IfcObjectDefinition);
END_ENTITY;
ENTITY IfcElementType
 ABSTRACT SUPERTYPE OF (ONEOF (IfcWallType))
 SUBTYPE OF (IfcTypeObject);
END_ENTITY;
ENTITY IfcWallType
 SUBTYPE OF (IfcElementType);
  PredefinedType : IfcWallTypeEnum;
END_ENTITY;
ENTITY IfcDoorStyle
 SUBTYPE OF (IfcTypeObject);
END_ENTITY;
END_SCHEMA;
)";

// Builds the XML of one set. An empty templateType leaves the attribute out altogether instead of
// writing it empty, and an empty class list still writes the ApplicableClasses container. The
// texts go in unescaped, so they must not contain XML special characters.
std::string setXml(const std::string& root, const std::string& name, const std::string& templateType,
                   std::initializer_list<const char*> classes) {
    std::string out = "<" + root;
    if (!templateType.empty())
        out += " templatetype=\"" + templateType + "\"";
    out += "><Name>" + name + "</Name><ApplicableClasses>";
    for (const char* c : classes)
        out += std::string("<ClassName>") + c + "</ClassName>";
    return out + "</ApplicableClasses></" + root + ">";
}

// Parses the schema anew for a test and registers twelve sets that differ in template type, class
// level, predefined type suffix, text before the slash and letter case. A test that needs other
// sets adds a collection or clears the registry first.
class Applicability : public ::testing::Test {
protected:
    void SetUp() override {
        schema.reset(ifctest::schemaFromText(kSchema));
        ASSERT_NE(schema, nullptr);
        // Sets left from elsewhere would mix into the answers, or hide a set of the same name.
        registry().clear();
        SchemaPropertySetDefinitions defs;
        // The order here is not the order of the answers: Pset_ElementCommon is added before
        // Pset_Both, yet for a door Pset_Both is listed first, because sets on one level are
        // sorted by name.
        const std::vector<std::string> sets = {
            setXml("PropertySetDef", "Pset_WallCommon", "PSET_TYPEDRIVENOVERRIDE", {"IfcWall"}),
            setXml("PropertySetDef", "Pset_WallSolid", "PSET_TYPEDRIVENOVERRIDE", {"IfcWall/SOLIDWALL"}),
            setXml("PropertySetDef", "Pset_WallOccurrence", "PSET_OCCURRENCEDRIVEN", {"IfcWall"}),
            setXml("PropertySetDef", "Pset_WallTypeOnly", "PSET_TYPEDRIVENONLY", {"IfcWall"}),
            setXml("PropertySetDef", "Pset_WallPHistory", "PSET_PERFORMANCEDRIVEN", {"IfcWall"}),
            setXml("PropertySetDef", "Pset_ElementCommon", "", {"IfcElement"}),
            setXml("PropertySetDef", "Pset_Both", "", {"IfcElement", "IfcWall"}),
            setXml("PropertySetDef", "Pset_TypeOwn", "", {"IfcWallType"}),
            setXml("PropertySetDef", "Pset_Legacy", "", {"MINIKERNEL/IfcDoor"}),
            setXml("PropertySetDef", "Pset_LowerCase", "", {"ifcdoor"}),
            setXml("PropertySetDef", "Pset_Free", "", {}),
            setXml("QtoSetDef", "Qto_WallBase", "QTO_TYPEDRIVENOVERRIDE", {"IfcWall"}),
        };
        for (const std::string& text : sets) {
            xml::XmlSetErrors errors;
            auto set = ifctest::setFromXml(text, errors);
            ASSERT_TRUE(set) << text;
            // The set is moved away here, so the failure messages identify it by its XML text.
            ASSERT_TRUE(defs.xmlSetAdd(*schema, std::move(set), errors)) << text;
            // The streamed part is evaluated just when the assertion fails, so front() is not
            // reached on an empty list.
            ASSERT_TRUE(errors.errors.empty()) << text << ": " << errors.errors.front().message;
        }
        registry().addPropertySets({"MINI", true}, std::move(defs));
    }
    // Runs even when an assertion in SetUp failed, so a half-finished setup leaves no sets behind
    // for the next test.
    void TearDown() override { registry().clear(); }

    static SchemaContextAndPropertySetDefinitions& registry() {
        return SchemaContextAndPropertySetDefinitions::instance();
    }
    // The name must be that of an entity declared in kSchema: the result is dereferenced and cast
    // without a check. Repeated calls give the same object, which lets tests compare addresses.
    const schema::Entity& entity(std::string_view name) const {
        return static_cast<const schema::Entity&>(*schema->pObjectFromName(name));
    }
    // "Level:Set" per answer, in answer order.
    std::vector<std::string> answers(std::string_view name, std::string_view type = {},
                                     const ApplicableSetsOptions& options = {}) const {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. A query
        // that ends in an error is reported here, so the error cases call getApplicableSets
        // directly.
        const ApplicableSets found = schema->getApplicableSets(entity(name), type, options);
        EXPECT_TRUE(found) << found.message;
        std::vector<std::string> out;
        for (const ApplicableSet& a : found.sets)
            out.push_back(a.level->name + ":" + a.set->name);
        return out;
    }
    // Flattens the reverse answer to "Entity" or "Entity/PREDEFINEDTYPE". An unknown set name
    // counts as a failure here, while a known set without entities gives an empty list.
    std::vector<std::string> appliesTo(std::string_view setName) const {
        const ApplicableEntities found = schema->getApplicableEntities(setName);
        EXPECT_NE(found.set, nullptr);
        std::vector<std::string> out;
        for (const ApplicableEntity& a : found.entities)
            out.push_back(a.entity->name + (a.predefinedType.empty() ? "" : "/" + a.predefinedType));
        return out;
    }

    // Owns the entities that the tests refer to by reference and by address, so those stay valid
    // until the fixture goes.
    std::unique_ptr<SchemaPset> schema;
};

using Names = std::vector<std::string>;

TEST_F(Applicability, OccurrencesTypesAndPredefinedTypes) {
    // Levels run from the root down, and sets within a level by name. Pset_Both names both
    // IfcElement and IfcWall but appears once, at the deeper level. Pset_WallTypeOnly is absent
    // because a wall is an occurrence.
    const Names wall = {"IfcElement:Pset_ElementCommon", "IfcWall:Pset_Both",
                        "IfcWall:Pset_WallCommon",       "IfcWall:Pset_WallOccurrence",
                        "IfcWall:Pset_WallPHistory",     "IfcWall:Qto_WallBase"};
    // A type object is matched through its occurrence class IfcWall as well as by its own name.
    // The occurrence-driven and performance-driven sets drop out, the type-only set comes in, and
    // the sets on IfcWallType itself follow last.
    const Names wallType = {"IfcElement:Pset_ElementCommon", "IfcWall:Pset_Both",
                            "IfcWall:Pset_WallCommon",       "IfcWall:Pset_WallTypeOnly",
                            "IfcWall:Qto_WallBase",          "IfcWallType:Pset_TypeOwn"};
    // "MINIKERNEL/IfcDoor" counts as IfcDoor although the class stands after the slash, and
    // "ifcdoor" matches regardless of case.
    const Names door = {"IfcElement:Pset_Both", "IfcElement:Pset_ElementCommon", "IfcDoor:Pset_Legacy",
                        "IfcDoor:Pset_LowerCase"};
    struct Case {
        const char* entity;
        const char* type;
        Names expected;
    };
    // Takes the list by value, so the base list stays as it is. The position has to fit the name
    // order: index 5 in wall puts Pset_WallSolid between Pset_WallPHistory and Qto_WallBase, index
    // 3 in wallType puts it before Pset_WallTypeOnly.
    auto with = [](Names names, std::size_t at, const std::string& extra) {
        names.insert(names.begin() + static_cast<std::ptrdiff_t>(at), extra);
        return names;
    };
    // A set bound to SOLIDWALL is left out unless that type is asked for, in either letter case.
    // PARTITIONING is valid but no set names it, so the plain list comes back. IfcTypeObject has
    // no occurrence class and gets nothing.
    const Case cases[] = {
        {"IfcWall", "", wall},
        {"IfcWallStandardCase", "", wall},
        {"IfcWall", "SOLIDWALL", with(wall, 5, "IfcWall:Pset_WallSolid")},
        {"IfcWall", "solidwall", with(wall, 5, "IfcWall:Pset_WallSolid")},
        {"IfcWall", "PARTITIONING", wall},
        {"IfcWallType", "", wallType},
        {"IfcWallType", "SOLIDWALL", with(wallType, 3, "IfcWall:Pset_WallSolid")},
        {"IfcDoor", "", door},
        {"IfcDoorStyle", "", door},
        {"IfcElementType", "", {"IfcElement:Pset_Both", "IfcElement:Pset_ElementCommon"}},
        {"IfcTypeObject", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entity) + "/" + c.type);
        EXPECT_EQ(answers(c.entity, c.type), c.expected);
    }
}

TEST_F(Applicability, AnswersSayWhyTheyMatched) {
    const auto found = schema->getApplicableSets(entity("IfcWallStandardCase"), "SOLIDWALL");
    ASSERT_TRUE(found);
    // Both pointers go into found.sets, so found has to stay alive and unchanged while they are
    // used.
    const ApplicableSet* solid = nullptr;
    const ApplicableSet* history = nullptr;
    for (const ApplicableSet& a : found.sets) {
        solid = a.set->name == "Pset_WallSolid" ? &a : solid;
        history = a.set->name == "Pset_WallPHistory" ? &a : history;
    }
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->classEntry, "IfcWall/SOLIDWALL");
    EXPECT_EQ(solid->predefinedType, "SOLIDWALL");
    EXPECT_EQ(solid->templateType, xml::TemplateType::PSET_TYPEDRIVENOVERRIDE);
    // The entry is the class item inside the set itself, not a copy, hence the comparison by
    // address.
    EXPECT_EQ(solid->entry, &solid->set->applicableClasses.front());
    EXPECT_FALSE(solid->performanceDriven);
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->performanceDriven);

    const auto legacy = schema->getApplicableSets(entity("IfcDoor"));
    // Two sets on IfcElement come first, so index 2 is Pset_Legacy. The size is asserted because
    // the lines below index the list.
    ASSERT_EQ(legacy.sets.size(), 4u);
    EXPECT_EQ(legacy.sets[2].classEntry, "MINIKERNEL/IfcDoor");
    // The text before the slash is kept in classEntry but is not taken for a predefined type.
    EXPECT_EQ(legacy.sets[2].predefinedType, "");
    EXPECT_EQ(legacy.sets[2].level, &entity("IfcDoor"));
}

TEST_F(Applicability, OptionsFilterKindsPerformanceAndUnbound) {
    ApplicableSetsOptions psets;
    psets.kinds = SetKinds::PropertySets;
    // Of the six sets for a wall, this drops Pset_WallPHistory and the kind filter drops
    // Qto_WallBase, which leaves four.
    psets.withPerformanceDriven = false;
    EXPECT_EQ(answers("IfcWall", {}, psets),
              (Names{"IfcElement:Pset_ElementCommon", "IfcWall:Pset_Both", "IfcWall:Pset_WallCommon",
                     "IfcWall:Pset_WallOccurrence"}));
    ApplicableSetsOptions qtos;
    qtos.kinds = SetKinds::QuantitySets;
    EXPECT_EQ(answers("IfcWallType", "SOLIDWALL", qtos), (Names{"IfcWall:Qto_WallBase"}));
    ApplicableSetsOptions unbound;
    unbound.withUnbound = true;
    // A set without classes is reported on request at the root entity, and so comes ahead of the
    // sets on deeper levels.
    EXPECT_EQ(answers("IfcDoorStyle", {}, unbound).front(), "IfcRoot:Pset_Free");
}

TEST_F(Applicability, APredefinedTypeTheEntityLacksIsAnError) {
    // The attribute exists but lacks this item, so the answer lists the valid items in the order
    // the schema declares them.
    const auto unknown = schema->getApplicableSets(entity("IfcWall"), "BRICK");
    EXPECT_EQ(unknown.status, ApplicableSets::Status::UnknownPredefinedType);
    EXPECT_EQ(unknown.message, "'BRICK' is not a predefined type of IfcWall; valid: SOLIDWALL, PARTITIONING, "
                               "USERDEFINED");
    EXPECT_EQ(unknown.validItems, (Names{"SOLIDWALL", "PARTITIONING", "USERDEFINED"}));
    EXPECT_TRUE(unknown.sets.empty());

    // Here the entity has no such attribute at all, which is a status of its own.
    const auto none = schema->getApplicableSets(entity("IfcDoor"), "SOLIDWALL");
    EXPECT_EQ(none.status, ApplicableSets::Status::NoPredefinedType);
    EXPECT_NE(none.message.find("IfcDoor has no PredefinedType attribute"), std::string::npos);
    EXPECT_TRUE(none.sets.empty());

    // The attribute is inherited from IfcWall. An entity without it gives null, not an empty list.
    ASSERT_NE(pPredefinedTypeItems(entity("IfcWallStandardCase")), nullptr);
    EXPECT_EQ(*pPredefinedTypeItems(entity("IfcWallStandardCase")), unknown.validItems);
    EXPECT_EQ(pPredefinedTypeItems(entity("IfcDoor")), nullptr);
}

TEST_F(Applicability, AnEarlierCollectionHidesASetOfTheSameName) {
    SchemaPropertySetDefinitions host;
    xml::XmlSetErrors errors;
    ASSERT_TRUE(host.xmlSetAdd(
        *schema, ifctest::setFromXml(setXml("PropertySetDef", "PSET_WALLCOMMON", "", {"IfcDoor"}), errors),
        errors));
    // This collection is added second, yet its set replaces the fixture's one, and the names match
    // although their case differs.
    registry().addPropertySets({"Host", false}, std::move(host));
    const auto wall = answers("IfcWall");
    // The hidden set does not come back for walls, even though the set that hides it applies to
    // doors alone.
    EXPECT_EQ(std::count(wall.begin(), wall.end(), "IfcWall:Pset_WallCommon"), 0);
    // Answers are grouped by collection before level: this IfcDoor entry stands ahead of the other
    // collection's IfcElement entries.
    EXPECT_EQ(answers("IfcDoor").front(), "IfcDoor:PSET_WALLCOMMON");
    EXPECT_EQ(appliesTo("Pset_WallCommon"), (Names{"IfcDoor", "IfcDoorStyle"}));
}

TEST_F(Applicability, ReverseQueryListsConcreteOccurrencesAndTypes) {
    struct Case {
        const char* set;
        Names expected;
    };
    // Abstract classes such as IfcElement and IfcElementType are left out, and the entities come
    // in name order. A predefined type is carried over to subtypes and type objects alike. The set
    // name is found regardless of case.
    const Case cases[] = {
        {"Pset_WallSolid", {"IfcWall/SOLIDWALL", "IfcWallStandardCase/SOLIDWALL", "IfcWallType/SOLIDWALL"}},
        {"Pset_WallOccurrence", {"IfcWall", "IfcWallStandardCase"}},
        {"pset_walltypeonly", {"IfcWallType"}},
        {"Pset_Legacy", {"IfcDoor", "IfcDoorStyle"}},
        {"Pset_ElementCommon", {"IfcDoor", "IfcDoorStyle", "IfcWall", "IfcWallStandardCase", "IfcWallType"}},
        {"Pset_TypeOwn", {"IfcWallType"}},
        {"Pset_Free", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(appliesTo(c.set), c.expected);
    }
    // A null set tells an unknown name from a known set that applies to nothing, such as
    // Pset_Free.
    EXPECT_EQ(schema->getApplicableEntities("Pset_Missing").set, nullptr);
}

TEST_F(Applicability, TypeObjectsAndTheirOccurrenceClasses) {
    // The partner is found by name, for both the Type and the Style ending. An entity without a
    // partner, or one that is itself an occurrence, gives null.
    EXPECT_EQ(pOccurrenceClass(*schema, entity("IfcWallType")), &entity("IfcWall"));
    EXPECT_EQ(pOccurrenceClass(*schema, entity("IfcDoorStyle")), &entity("IfcDoor"));
    EXPECT_EQ(pOccurrenceClass(*schema, entity("IfcTypeObject")), nullptr);
    EXPECT_EQ(pOccurrenceClass(*schema, entity("IfcWall")), nullptr);
    EXPECT_TRUE(boTypeObject(entity("IfcWallType")));
    EXPECT_FALSE(boTypeObject(entity("IfcWallStandardCase")));
}

// More answers than a query keeps on the stack while it collects them: the lists go on to the heap and
// the answer keeps its order (root level first, then by key).
TEST_F(Applicability, ManyMatchingSetsOverflowTheQueryScratch) {
    registry().clear();
    SchemaPropertySetDefinitions defs;
    Names elementSets;
    Names wallSets;
    for (int i = 0; i < 150; ++i) {
        // Counting from 1000 keeps the numbers at four digits, so the name order equals the order
        // of creation; "10" would sort before "2".
        const std::string name = "Pset_Many" + std::to_string(1000 + i);
        // Even numbers go to IfcWall and odd ones to IfcElement, 75 each. They are registered
        // alternately, so the query has to regroup them by level.
        const bool onWall = i % 2 == 0;
        xml::XmlSetErrors errors;
        auto set = ifctest::setFromXml(
            setXml("PropertySetDef", name, "", {onWall ? "IfcWall" : "ifcelement"}), errors);
        ASSERT_TRUE(defs.xmlSetAdd(*schema, std::move(set), errors)) << name;
        (onWall ? wallSets : elementSets).push_back((onWall ? "IfcWall:" : "IfcElement:") + name);
    }
    registry().addPropertySets({"MINI", true}, std::move(defs));
    Names expected = elementSets;
    expected.insert(expected.end(), wallSets.begin(), wallSets.end());
    EXPECT_EQ(answers("IfcWallStandardCase"), expected);
    // Sets without a template type hold for type objects too, so the count is the same.
    EXPECT_EQ(answers("IfcWallType").size(), expected.size());
}

} // namespace
