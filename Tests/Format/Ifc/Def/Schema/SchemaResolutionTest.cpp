/*
 * Checks the links made after a schema is read, when names become pointers between entities,
 * types, attributes and selects. The Kernel fixture loads one shared text for each of its tests
 * and keeps the reports raised during that load, so the tests look at one model from different
 * sides. The free-standing tests build their own texts, to close rings in the entity and select
 * graphs and to run the entity counter past its range. Names that fail to resolve are reported and
 * leave a null link or an empty chain, and the load still succeeds.
 */
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Platform/QelAssertCapture.h"
#include "Platform/QelText.h"
#include "Support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace qel::ifc::def::schema;

namespace {

using Names = std::vector<std::string>;

// IfcNowhere is declared nowhere on purpose, and relatedobjects differs from its attribute only in
// case. IfcOrphan names a supertype that does not list it, IfcWall declares the inherited Name
// again, and IfcElement and IfcSpace each have a Tag. Adding an entity shifts the numbers expected
// further down.
constexpr const char* kKernel = R"(SCHEMA KERNEL;
TYPE IfcLabel = STRING;
END_TYPE;
TYPE IfcLengthMeasure = REAL;
END_TYPE;
TYPE IfcElementSelect = SELECT
	(IfcElement
	,IfcSpace);
END_TYPE;
TYPE IfcWallSelect = SELECT
	(IfcWall);
END_TYPE;
TYPE IfcNestedSelect = SELECT
	(IfcWallSelect
	,IfcLabel);
END_TYPE;
TYPE IfcBadSelect = SELECT
	(IfcNowhere);
END_TYPE;
ENTITY IfcRoot
 ABSTRACT SUPERTYPE OF (ONEOF
	(IfcObject
	,IfcRelDefines));
	GlobalId : IfcLabel;
	Name : OPTIONAL IfcLabel;
END_ENTITY;
ENTITY IfcObject
 SUPERTYPE OF (ONEOF
	(IfcElement
	,IfcSpace))
 SUBTYPE OF (IfcRoot);
 INVERSE
	IsDefinedBy : SET [0:?] OF IfcRelDefines FOR RelatedObjects;
END_ENTITY;
ENTITY IfcElement
 SUPERTYPE OF (ONEOF
	(IfcWall))
 SUBTYPE OF (IfcObject);
	Tag : OPTIONAL IfcLabel;
	Points : LIST [1:?] OF LIST [3:3] OF IfcLengthMeasure;
	Nested : SET [1:?] OF LIST [2:2] OF IfcLengthMeasure;
	Plain : REAL;
	Unknown : IfcNowhere;
END_ENTITY;
ENTITY IfcWall
 SUBTYPE OF (IfcElement);
	Name : IfcLabel;
END_ENTITY;
ENTITY IfcSpace
 SUBTYPE OF (IfcObject);
	Tag : REAL;
END_ENTITY;
ENTITY IfcRelDefines
 SUBTYPE OF (IfcRoot);
	RelatedObjects : SET [1:?] OF IfcObject;
END_ENTITY;
ENTITY IfcOrphan
 SUBTYPE OF (IfcRoot);
 INVERSE
	Broken : SET OF IfcNowhere FOR Anything;
	WrongFor : SET OF IfcRelDefines FOR relatedobjects;
END_ENTITY;
ENTITY IfcLoose;
END_ENTITY;
END_SCHEMA;
)";

class Kernel : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use schema
    // without checking it.
    void SetUp() override {
        schema = ifctest::loadSchema(kKernel);
        ASSERT_TRUE(schema);
        for (const auto& record : capture.records())
            reports.push_back(record.message + " @ " + record.function);
    }
    // Returns a reference, so the name must be that of an entity in the text above.
    const Entity& entity(std::string_view name) const {
        const Entity* found = ifctest::objectAs<Entity>(*schema, name);
        EXPECT_TRUE(found) << name;
        return *found;
    }
    // A select is held as the data type of a named type, hence the two steps from Type to
    // pDataType.
    const DataTypeSelect& select(std::string_view name) const {
        const auto* type = ifctest::objectAs<Type>(*schema, name);
        const auto* found = type ? dynamic_cast<const DataTypeSelect*>(type->pDataType) : nullptr;
        EXPECT_TRUE(found) << name;
        return *found;
    }

    // As a member it exists before SetUp runs and so sees the load. It is declared before schema,
    // so it also outlives it.
    qel::assert::ScopedAssertCapture capture;
    std::unique_ptr<Schema> schema;
    std::vector<std::string> reports;
};

// Writes the chain from the outside in, with "@" before links that are named objects and nothing
// before plain data types. A list of lists of a measure reads "LIST LIST @IfcLengthMeasure ", and
// an unresolved type gives an empty string.
std::string chainText(const AttributeBase& attribute) {
    std::string text;
    for (const ObjectBase* link : attribute.typeChain)
        text += (link->objectType == ObjectBase::eDataType ? "" : "@") + link->name + " ";
    return text;
}

} // namespace

TEST_F(Kernel, ReportsExactlyTheNamesThatDoNotResolve) {
    // IfcOrphan.Broken: its set names nothing, so there is no target; IfcOrphan.WrongFor: FOR names
    // are matched in their written case.
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "Object not found @ qel::ifc::def::schema::DataTypeSelect::vUpdate",
                           "Type not found @ qel::ifc::def::schema::DataTypeListBase<11>::vUpdate",
                           "Entity not found @ qel::ifc::def::schema::AttributeInverse::vUpdate",
                           "Entity not found @ qel::ifc::def::schema::AttributeInverse::vUpdate",
                       }));
}

TEST_F(Kernel, SupertypesAndSubtypesLink) {
    EXPECT_EQ(entity("IfcWall").pSupertype, &entity("IfcElement"));
    EXPECT_EQ(entity("IfcRoot").pSupertype, nullptr);
    // The subtypes keep the order of the ONEOF list, which the numbering then follows.
    EXPECT_EQ(entity("IfcObject").subtypes, (std::vector<Entity*>{const_cast<Entity*>(&entity("IfcElement")),
                                                                  const_cast<Entity*>(&entity("IfcSpace"))}));
    // IfcOrphan names IfcRoot as supertype, but IfcRoot's ONEOF list does not name it.
    EXPECT_EQ(entity("IfcOrphan").pSupertype, &entity("IfcRoot"));
    // The two directions are filled from separate clauses: pSupertype from SUBTYPE OF, subtypes
    // from the ONEOF list. IfcOrphan therefore has the first link without being counted here.
    EXPECT_EQ(entity("IfcRoot").subtypes.size(), 2u);
}

TEST_F(Kernel, TypeChainsOfAttributes) {
    struct Case {
        const char* entity;
        const char* attribute;
        const char* chain;
    };
    // Nested is a SET of LIST, yet its chain leaves out the inner LIST, while the LIST of LIST in
    // Points keeps both levels.
    const Case cases[] = {
        {"IfcRoot", "GlobalId", "@IfcLabel "},
        {"IfcElement", "Points", "LIST LIST @IfcLengthMeasure "},
        {"IfcElement", "Nested", "SET @IfcLengthMeasure "},
        {"IfcElement", "Plain", "REAL "},
        {"IfcElement", "Unknown", ""},
        {"IfcRelDefines", "RelatedObjects", "SET @IfcObject "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        const Attribute* attribute = schema->pAttributeGet(c.entity, c.attribute);
        ASSERT_TRUE(attribute);
        EXPECT_EQ(chainText(*attribute), c.chain);
    }
    const Attribute* plain = schema->pAttributeGet("IfcElement", "Plain");
    // Plain types are not created per attribute: the chain points at the one object that the
    // schema owns for REAL.
    EXPECT_EQ(plain->typeChain.front(), schema->builtinTypes.at(0).get());
}

TEST_F(Kernel, AttributeLookups) {
    // The second argument of the lookups says whether to climb to the supertypes when the entity
    // itself has no match.
    const Entity& wall = entity("IfcWall");
    const Entity& element = entity("IfcElement");
    EXPECT_EQ(wall.pAttributeFromNameUpper("NAME", true), &wall.attributes[0])
        << "the nearest declaration wins";
    // IfcElement has no Name of its own, so the search climbs through IfcObject to IfcRoot, where
    // Name is the second attribute.
    EXPECT_EQ(element.pAttributeFromNameUpper("NAME", true), &entity("IfcRoot").attributes[1]);
    EXPECT_EQ(element.pAttributeFromNameUpper("NAME", false), nullptr);
    EXPECT_EQ(wall.pAttributeFromNameUpper("TAG", true), &element.attributes[0]);
    EXPECT_EQ(wall.pAttributeFromNameUpper("Tag", true), nullptr) << "expects upper case";
    EXPECT_EQ(wall.pAttributeFromName(AttributeName(element.attributes[0]), true), &element.attributes[0]);
    // This lookup compares the written case: "tag" hashes and compares differently from "Tag". The
    // inverse lookup below, given "isdefinedby", ignores case.
    EXPECT_EQ(wall.pAttributeFromName(AttributeName("tag", qel::nameHash("tag")), true), nullptr);
    EXPECT_EQ(wall.pAttributeFromName(AttributeName("GlobalId", qel::nameHash("GlobalId")), false), nullptr);

    EXPECT_EQ(wall.pAttributeInverseFromName("isdefinedby", true), &entity("IfcObject").inverseAttributes[0]);
    EXPECT_EQ(wall.pAttributeInverseFromName("isdefinedby", false), nullptr);
    EXPECT_EQ(wall.pAttributeInverseFromNameUpper("ISDEFINEDBY", true),
              &entity("IfcObject").inverseAttributes[0]);

    // Both names are matched without regard to case, but only the entity's own attributes are
    // searched.
    EXPECT_EQ(schema->pAttributeGet("ifcwall", "name"), &wall.attributes[0]);
    EXPECT_EQ(schema->pAttributeGet("IfcWall", "GlobalId"), nullptr) << "inherited attributes are not found";
    EXPECT_EQ(schema->pAttributeGet("IfcNothing", "Name"), nullptr);
    // Collects declarations across the whole schema, so IfcWall, which merely inherits Tag, adds
    // no third entry. The owners go into a set because their order is not part of the check.
    const auto tags = schema->attributesGet("TAG");
    ASSERT_EQ(tags.size(), 2u);
    std::set<std::string> owners{tags[0].get().pEntity->name, tags[1].get().pEntity->name};
    EXPECT_EQ(owners, (std::set<std::string>{"IfcElement", "IfcSpace"}));
    EXPECT_TRUE(schema->attributesGet("none").empty());
}

TEST_F(Kernel, CommonBase) {
    const Entity& root = entity("IfcRoot");
    // The chains are IfcWall, IfcElement, IfcObject, IfcRoot and IfcSpace, IfcObject, IfcRoot; the
    // first entity they share is IfcObject.
    EXPECT_EQ(Entity::pCommonBaseGet(entity("IfcWall"), entity("IfcSpace")), &entity("IfcObject"));
    // An entity counts as its own base, so a pair of ancestor and descendant gives the ancestor,
    // whichever comes first.
    EXPECT_EQ(Entity::pCommonBaseGet(entity("IfcWall"), entity("IfcElement")), &entity("IfcElement"));
    EXPECT_EQ(Entity::pCommonBaseGet(entity("IfcElement"), entity("IfcWall")), &entity("IfcElement"));
    EXPECT_EQ(Entity::pCommonBaseGet(entity("IfcWall"), entity("IfcWall")), &entity("IfcWall"));
    EXPECT_EQ(Entity::pCommonBaseGet(entity("IfcRelDefines"), entity("IfcWall")), &root);
    // IfcLoose has no supertype and is not above IfcWall, so the result is null, which callers
    // must expect.
    EXPECT_EQ(Entity::pCommonBaseGet(entity("IfcLoose"), entity("IfcWall")), nullptr);
}

TEST_F(Kernel, InverseAttributesLinkAndMark) {
    const AttributeInverse& isDefinedBy = entity("IfcObject").inverseAttributes[0];
    const Attribute& related = entity("IfcRelDefines").attributes[0];
    // The link runs both ways: the inverse attribute points at the attribute named after FOR, and
    // that one lists the inverse attributes that refer to it.
    EXPECT_EQ(isDefinedBy.pInverted, &related);
    EXPECT_EQ(related.inverses, (std::vector<const AttributeInverse*>{&isDefinedBy}));
    EXPECT_EQ(chainText(isDefinedBy), "SET @IfcRelDefines ");
    for (const AttributeInverse& broken : entity("IfcOrphan").inverseAttributes)
        EXPECT_EQ(broken.pInverted, nullptr) << broken.name;
    // Marked: the declaring entity and what its subtype lists reach; IfcRelDefines has none.
    std::set<std::string> marked;
    for (const auto& entry : schema->objects)
        if (const auto* e = dynamic_cast<const Entity*>(entry.second.get()); e && e->referencedByInverse)
            marked.insert(e->name);
    EXPECT_EQ(marked, std::set<std::string>{"IfcRelDefines"});
}

TEST_F(Kernel, NumberingMatchesTheSubtypeLists) {
    // IFCLOOSE sorts before IFCROOT and takes number 1, although it is declared last in the text.
    EXPECT_EQ(entity("IfcLoose").firstNumber, 1);
    EXPECT_EQ(entity("IfcLoose").lastNumber, 1);
    // IfcOrphan has a supertype that does not list it: never numbered.
    EXPECT_EQ(entity("IfcOrphan").firstNumber, 0);
    EXPECT_EQ(entity("IfcOrphan").lastNumber, 0);
    const Entity& root = entity("IfcRoot");
    // IfcRoot and the five entities reached through its lists take six numbers in a row, 2 to 7.
    // The last number of an entity is the highest one given beneath it.
    EXPECT_EQ(root.firstNumber, 2);
    EXPECT_EQ(root.lastNumber, 7);
    const Entity& wall = entity("IfcWall");
    for (const char* name : {"IfcRoot", "IfcObject", "IfcElement", "IfcWall"}) {
        const Entity& up = entity(name);
        // This is the test the numbers exist for: an entity belongs to another when its first
        // number lies within the other's range, with no walk along the supertypes.
        EXPECT_TRUE(up.firstNumber <= wall.firstNumber && wall.firstNumber <= up.lastNumber) << name;
    }
    const Entity& space = entity("IfcSpace");
    // IfcSpace is a sibling of IfcElement, so its number must fall outside that range. This needs
    // a subtree to be numbered completely before the next one starts.
    EXPECT_FALSE(entity("IfcElement").firstNumber <= space.firstNumber &&
                 space.firstNumber <= entity("IfcElement").lastNumber);
}

TEST_F(Kernel, SelectsResolveAndTestCompatibility) {
    EXPECT_TRUE(select("IfcElementSelect").entitiesOnly);
    // IfcLabel in the list is a plain type, which is enough to clear the flag. IfcBadSelect keeps
    // it set because its one name is dropped and no item remains to clear it.
    EXPECT_FALSE(select("IfcNestedSelect").entitiesOnly);
    EXPECT_TRUE(select("IfcBadSelect").entitiesOnly);
    EXPECT_TRUE(select("IfcBadSelect").items.empty());

    struct Case {
        const char* select;
        const char* object;
        bool compatible;
    };
    // Subtypes of a listed entity are accepted, but not its supertypes, so IfcObject fails against
    // IfcElementSelect. Nested selects are searched too: IfcNestedSelect reaches IfcWall through
    // IfcWallSelect, but not the wider IfcElement. A select does not accept itself.
    const Case cases[] = {
        {"IfcElementSelect", "IfcWall", true},    {"IfcElementSelect", "IfcElement", true},
        {"IfcElementSelect", "IfcSpace", true},   {"IfcElementSelect", "IfcObject", false},
        {"IfcNestedSelect", "IfcWall", true},     {"IfcNestedSelect", "IfcLabel", true},
        {"IfcNestedSelect", "IfcElement", false}, {"IfcWallSelect", "IfcWallSelect", false},
        {"IfcBadSelect", "IfcWall", false},       {"IfcNestedSelect", "IfcLengthMeasure", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.select) + " " + c.object);
        EXPECT_EQ(select(c.select).isCompatible(*schema->pObjectFromName(c.object)), c.compatible);
    }
}

TEST(SchemaResolution, RingsInTheEntityGraphAreBrokenOnce) {
    struct Case {
        const char* name;
        const char* entities;
        std::vector<std::string> reports;
    };
    const std::string supertypeCycle = "Supertype cycle @ qel::ifc::def::schema::Entity::vUpdate";
    const std::string subtypeCycle = "Subtype cycle @ qel::ifc::def::schema::Schema::Schema";
    // A ring is reported once per kind of link, so the ring of three, closed by both supertypes
    // and lists, gives two reports. In the last case IfcC is reached from IfcA directly and
    // through IfcB; meeting an entity twice on different paths must not be taken for a ring.
    const Case cases[] = {
        {"supertypes name each other",
         "ENTITY IfcA\n SUBTYPE OF (IfcB);\n\tX : REAL;\nEND_ENTITY;\nENTITY IfcB\n SUBTYPE OF "
         "(IfcA);\nEND_ENTITY;\n",
         {supertypeCycle}},
        {"own supertype", "ENTITY IfcA\n SUBTYPE OF (IfcA);\nEND_ENTITY;\n", {supertypeCycle}},
        {"ring of three with lists",
         "ENTITY IfcA\n SUPERTYPE OF (ONEOF(IfcB))\n SUBTYPE OF (IfcC);\nEND_ENTITY;\n"
         "ENTITY IfcB\n SUPERTYPE OF (ONEOF(IfcC))\n SUBTYPE OF (IfcA);\nEND_ENTITY;\n"
         "ENTITY IfcC\n SUPERTYPE OF (ONEOF(IfcA))\n SUBTYPE OF (IfcB);\nEND_ENTITY;\n",
         {supertypeCycle, subtypeCycle}},
        {"lists name each other",
         "ENTITY IfcA\n SUPERTYPE OF (ONEOF(IfcB));\nEND_ENTITY;\nENTITY IfcB\n SUPERTYPE OF "
         "(ONEOF(IfcA));\nEND_ENTITY;\n",
         {subtypeCycle}},
        {"own list", "ENTITY IfcA\n SUPERTYPE OF (ONEOF(IfcA));\nEND_ENTITY;\n", {subtypeCycle}},
        {"shared subtype is no ring",
         "ENTITY IfcA\n SUPERTYPE OF (ONEOF(IfcB, IfcC));\nEND_ENTITY;\nENTITY IfcB\n SUPERTYPE OF "
         "(ONEOF(IfcC));\nEND_ENTITY;\n"
         "ENTITY IfcC;\nEND_ENTITY;\n",
         {}},
    };
    // The selects form a ring of their own: IfcS1 holds IfcT2, which stands for IfcS2, which holds
    // IfcT1, which stands for IfcS1 again. IfcA hangs on it as the one entity, and IfcInv stays
    // outside.
    const char* selects = "TYPE IfcS1 = SELECT (IfcT2, IfcA);\nEND_TYPE;\nTYPE IfcT1 = IfcS1;\nEND_TYPE;\n"
                          "TYPE IfcS2 = SELECT (IfcT1);\nEND_TYPE;\nTYPE IfcT2 = IfcS2;\nEND_TYPE;\n"
                          "ENTITY IfcInv;\n INVERSE\n\tBack : SET OF IfcA FOR X;\nEND_ENTITY;\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qel::assert::ScopedAssertCapture capture;
        const auto schema = ifctest::loadSchema(std::string("SCHEMA S;\n") + selects + c.entities);
        ASSERT_TRUE(schema);
        // Which link of a ring is left out depends on the order of resolution; the report names it.
        std::vector<std::string> reports;
        for (const auto& record : capture.records()) {
            const std::size_t colon = record.message.find(": ");
            // Other reports are expected and passed over; for instance, the FOR X of IfcInv finds
            // an attribute only in the first case.
            if (record.message.find("cycle") == std::string::npos || colon == std::string::npos)
                continue;
            reports.push_back(record.message.substr(0, colon) + " @ " + record.function);
            // Takes the word after the colon. In a message starting "Supertype cycle: IfcA " the
            // colon is at 15 and the next blank at 21, so four characters are taken from 17.
            // Without a blank the count becomes huge and substr stops at the end of the message.
            const std::string named =
                record.message.substr(colon + 2, record.message.find(' ', colon + 2) - colon - 2);
            EXPECT_TRUE(ifctest::objectAs<Entity>(*schema, named)) << record.message;
        }
        EXPECT_EQ(reports, c.reports);

        std::vector<const Entity*> entities;
        for (const auto& entry : schema->objects)
            if (const auto* e = dynamic_cast<const Entity*>(entry.second.get()))
                entities.push_back(e);
        const auto* s1 =
            dynamic_cast<const DataTypeSelect*>(ifctest::objectAs<Type>(*schema, "IfcS1")->pDataType);
        ASSERT_TRUE(s1);
        for (const Entity* a : entities) {
            std::size_t steps = 0;
            // No case has more than four entities, so ten steps can be reached only by going round
            // a ring. The limit turns an endless loop into a failure.
            for (const Entity* up = a; up; up = up->pSupertype)
                ASSERT_LT(++steps, 10u);
            for (const Entity* b : entities) {
                // The results here and in the calls below are not compared. What matters is that
                // each search returns, from each entity and for each pair.
                Entity::pCommonBaseGet(*a, *b);
            }
            a->pAttributeFromNameUpper("NOTHING", true);
            a->pAttributeInverseFromName("nothing", true);
            s1->isCompatible(*a);
        }
        // A negative answer requires going through all the items, so it comes back only if the
        // ring of selects is also cut off.
        EXPECT_FALSE(s1->isCompatible(*schema->pObjectFromName("IfcInv")));
    }
}

TEST(SchemaResolution, NumberCounterIsSixteenBitsWide) {
    std::string text = "SCHEMA WIDE;\n";
    // One record takes 27 characters plus the terminator, so 32 bytes are enough for five digits.
    char name[32];
    for (int i = 0; i <= 65536; ++i) {
        // Five digits with leading zeros make the order by name the same as the order by number,
        // so E00000 is numbered first.
        std::snprintf(name, sizeof name, "ENTITY E%05d;\nEND_ENTITY;\n", i);
        text += name;
    }
    const auto schema = ifctest::loadSchema(text);
    ASSERT_TRUE(schema);
    EXPECT_EQ(ifctest::objectAs<Entity>(*schema, "E00000")->firstNumber, 1);
    EXPECT_EQ(ifctest::objectAs<Entity>(*schema, "E65534")->firstNumber, 65535);
    // Numbers start at 1, so E65534 takes 65535, the largest 16-bit value. The next step wraps to
    // 0, the value an entity without a number also has, and E65536 then shares number 1 with
    // E00000.
    EXPECT_EQ(ifctest::objectAs<Entity>(*schema, "E65535")->firstNumber, 0);
    EXPECT_EQ(ifctest::objectAs<Entity>(*schema, "E65536")->lastNumber, 1);
}
