/*
 * Feeds small, handwritten ENTITY blocks to the schema reader and checks what the resulting Entity
 * holds. readEntity() wraps a block into a schema and looks the entity up, and attributesText()
 * flattens its attributes into one string that a table of cases can compare. The first tests cover
 * the head, the attributes and the clauses; the next ones follow derived attributes to the
 * attributes they redeclare and check how their lines are joined. The last ones deal with input
 * that ends early, fails in the middle of a block or is very long.
 */
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Platform/QelAssertCapture.h"
#include "Platform/QelException.h"
#include "Support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qel::ifc::def::schema;

namespace {

using Names = std::vector<std::string>;

// One entity block read inside a schema that declares nothing else.
struct Read {
    // Owns the entity below, so the two are kept and returned together. Moving a Read leaves the
    // entity where it is, and the pointer stays valid.
    std::unique_ptr<Schema> schema;
    const Entity* entity = nullptr;
};

// An empty end leaves out END_SCHEMA, so that a block without END_ENTITY runs straight into the
// end of the stream.
Read readEntity(const std::string& block, std::string_view name = "IfcX", const char* end = "END_SCHEMA;\n") {
    Read read;
    read.schema = ifctest::loadSchema("SCHEMA S;\n" + block + end);
    if (read.schema)
        read.entity = ifctest::objectAs<Entity>(*read.schema, name);
    return read;
}

// Writes explicit attributes first and inverse ones after them, each closed by a bar, with a
// question mark for OPTIONAL: "Name : OPTIONAL IfcLabel;" becomes "Name?=IfcLabel|". A missing,
// extra or reordered attribute therefore changes the string.
std::string attributesText(const Entity& entity) {
    std::string text;
    for (const Attribute& attribute : entity.attributes)
        text += attribute.name + (attribute.optional ? "?" : "") + "=" + attribute.typeText + "|";
    for (const AttributeInverse& inverse : entity.inverseAttributes)
        text += "inv " + inverse.name + "=" + inverse.typeText + " FOR " + inverse.forName + "|";
    return text;
}

} // namespace

TEST(SchemaEntity, ReaderStates) {
    struct Case {
        const char* name;
        const char* entity;
        const char* block;
        bool abstract;
        Names subtypes;
        const char* supertype;
        // The expected result of attributesText(); empty when the block must yield neither
        // explicit nor inverse attributes.
        const char* attributes;
    };
    // The cases fix how tolerant the reader is. ABSTRACT counts on the line that ends the head,
    // even after its semicolon, but not on a later line. END_ENTITY closes the block at the start
    // of a line, not behind an attribute. An inverse line without FOR is dropped, an attribute
    // without a semicolon is kept, and lines after DERIVE, UNIQUE or WHERE no longer become
    // attributes.
    const Case cases[] = {
        {"empty", "IfcEmpty", "ENTITY IfcEmpty;\nEND_ENTITY;\n", false, {}, "", ""},
        {"root",
         "IfcRoot",
         R"(ENTITY IfcRoot
 ABSTRACT SUPERTYPE OF (ONEOF
	(IfcObjectDefinition
	,IfcPropertyDefinition
	,IfcRelationship));
	GlobalId : IfcGloballyUniqueId;
	Name : OPTIONAL IfcLabel;
END_ENTITY;
)",
         true,
         {"IfcObjectDefinition", "IfcPropertyDefinition", "IfcRelationship"},
         "",
         "GlobalId=IfcGloballyUniqueId|Name?=IfcLabel|"},
        {"abstract only on the first line",
         "IfcX",
         "ENTITY IfcX\n SUBTYPE OF (IfcRoot);\n ABSTRACT\nEND_ENTITY;\n",
         false,
         {},
         "IfcRoot",
         ""},
        {"one-line clauses",
         "IfcX",
         "ENTITY IfcX\n ABSTRACT SUPERTYPE OF (ONEOF(IfcA, IfcB))\n SUBTYPE OF (IfcRoot);\nEND_ENTITY;\n",
         true,
         {"IfcA", "IfcB"},
         "IfcRoot",
         ""},
        {"both clauses on one line",
         "IfcX",
         "ENTITY IfcX\n SUPERTYPE OF (ONEOF(IfcA)) SUBTYPE OF (IfcRoot);\n\tA : REAL;\nEND_ENTITY;\n",
         false,
         {"IfcA"},
         "IfcRoot",
         "A=REAL|"},
        // The clause keywords are looked for in the whole line, also before the end of ABSTRACT.
        {"clauses before ABSTRACT",
         "IfcX",
         "ENTITY IfcX\n SUPERTYPE OF (ONEOF(IfcA)) SUBTYPE OF (IfcRoot); ABSTRACT\nEND_ENTITY;\n",
         true,
         {"IfcA"},
         "IfcRoot",
         ""},
        {"supertype without ONEOF is not read",
         "IfcX",
         "ENTITY IfcX\n SUPERTYPE OF (IfcA)\n SUBTYPE OF (IfcRoot);\nEND_ENTITY;\n",
         false,
         {},
         "IfcRoot",
         ""},
        {"several supertypes stay one text",
         "IfcX",
         "ENTITY IfcX\n SUBTYPE OF (IfcA, IfcB);\nEND_ENTITY;\n",
         false,
         {},
         "IfcA, IfcB",
         ""},
        {"subtype list on the next line",
         "IfcX",
         "ENTITY IfcX\n SUBTYPE OF \n (IfcRoot);\nEND_ENTITY;\n",
         false,
         {},
         "IfcRoot",
         ""},
        {"UNIQUE in an attribute type",
         "IfcX",
         "ENTITY IfcX;\n\tPoints : LIST [3:?] OF UNIQUE IfcCartesianPoint;\n\tNext : REAL;\nEND_ENTITY;\n",
         false,
         {},
         "",
         "Points=LIST [3:?] OF UNIQUE IfcCartesianPoint|Next=REAL|"},
        {"END_ENTITY on an attribute line does not end",
         "IfcX",
         "ENTITY IfcX;\n\tA : REAL; END_ENTITY;\n\tB : REAL;\nEND_ENTITY;\n",
         false,
         {},
         "",
         "A=REAL|B=REAL|"},
        {"name trimmed, OPTIONAL anywhere",
         "IfcX",
         "ENTITY IfcX;\n\t  Spaced   : OPTIONAL\tIfcLabel;\n\tNoSemicolon : REAL\nEND_ENTITY;\n",
         false,
         {},
         "",
         "Spaced?=IfcLabel|NoSemicolon=REAL|"},
        {"inverse section",
         "IfcObject",
         R"(ENTITY IfcObject;
	Kind : REAL;
 INVERSE
	IsDefinedBy : SET [0:?] OF IfcRelDefinesByProperties FOR RelatedObjects;
	NoForHere : SET OF IfcX;
	Declares : SET [0:1] OF IfcRelAggregates FOR RelatingObject;
 WHERE
	Late : SET OF IfcY FOR Z;
END_ENTITY;
)",
         false,
         {},
         "",
         "Kind=REAL|inv IsDefinedBy=SET [0:?] OF IfcRelDefinesByProperties FOR RelatedObjects|"
         "inv Declares=SET [0:1] OF IfcRelAggregates FOR RelatingObject|"},
        {"no attributes after DERIVE",
         "IfcX",
         "ENTITY IfcX;\n DERIVE\n\tD : REAL := 1.;\n\tLate : REAL;\nEND_ENTITY;\n",
         false,
         {},
         "",
         ""},
        {"no attributes after UNIQUE",
         "IfcX",
         "ENTITY IfcX;\n UNIQUE\n\tUR1 : A;\n\tLate : REAL;\nEND_ENTITY;\n",
         false,
         {},
         "",
         ""},
        {"no block end: the stream ends it",
         "IfcX",
         "ENTITY IfcX;\n\tA : REAL;\n\n",
         false,
         {},
         "",
         "A=REAL|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that reports of one load do not mix with those of the next.
        // What it holds is not checked in this test.
        qel::assert::ScopedAssertCapture capture;
        const Read read = readEntity(c.block, c.entity);
        ASSERT_TRUE(read.entity);
        EXPECT_EQ(read.entity->objectType, ObjectBase::eEntity);
        EXPECT_EQ(read.entity->abstract, c.abstract);
        EXPECT_EQ(read.entity->subtypeNames, c.subtypes);
        EXPECT_EQ(read.entity->supertypeName, c.supertype);
        EXPECT_EQ(attributesText(*read.entity), c.attributes);
        // The back pointer must lead to the entity as the schema stores it, not to an object used
        // while reading.
        for (const Attribute& attribute : read.entity->attributes)
            EXPECT_EQ(attribute.pEntity, read.entity);
    }
}

TEST(SchemaEntity, UniqueDeriveAndWhereClauses) {
    qel::assert::ScopedAssertCapture capture;
    // IfcSiUnit stands before its supertype IfcNamedUnit, so the link checked below can only be
    // made once both entities have been read.
    const Read read = readEntity(R"(ENTITY IfcSiUnit
 SUBTYPE OF (IfcNamedUnit);
	Name : IfcLabel;
 DERIVE
	Dim : IfcDimensionalExponents := IfcDimensionsForSiUnit (SELF.Name);
	SELF\IfcNamedUnit.Dimensions : IfcDimensionalExponents :=
		IfcDimensionsForSiUnit
		(SELF.Name);
 UNIQUE
	UR1 : GlobalId;
	UR2 : Name, Parent;
 WHERE
	WR1 : EXISTS(Name);
END_ENTITY;
ENTITY IfcNamedUnit;
	Dimensions : REAL;
END_ENTITY;
)",
                                 "IfcSiUnit");
    ASSERT_TRUE(read.entity);
    ASSERT_TRUE(read.entity->pDerive);
    const auto& values = read.entity->pDerive->values;
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].name, "Dim");
    // The text is everything after " : ", so it includes the type in front of ":=" and the closing
    // semicolon.
    EXPECT_EQ(values[0].expressionText, "IfcDimensionalExponents := IfcDimensionsForSiUnit (SELF.Name);");
    EXPECT_EQ(values[0].attribute, nullptr);
    EXPECT_EQ(values[1].name, "SELF\\IfcNamedUnit.Dimensions");
    // Written over three lines in the block; the line ends and tabs between them have become
    // single blanks.
    EXPECT_EQ(values[1].expressionText, "IfcDimensionalExponents := IfcDimensionsForSiUnit (SELF.Name);");
    const auto* named = ifctest::objectAs<Entity>(*read.schema, "IfcNamedUnit");
    ASSERT_TRUE(named);
    // The link is the address of the element in the supertype's attribute list, so that list must
    // not be reallocated once links are made.
    EXPECT_EQ(values[1].attribute, &named->attributes.at(0));

    ASSERT_TRUE(read.entity->pUnique);
    const auto& rules = read.entity->pUnique->rules;
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].label, "UR1");
    EXPECT_EQ(rules[0].attributes, Names{"GlobalId"});
    EXPECT_EQ(rules[1].label, "UR2");
    EXPECT_EQ(rules[1].attributes, (Names{"Name", "Parent"}));

    ASSERT_TRUE(read.entity->pWhere);
    // A WHERE line is kept as written, with its leading tab, unlike the trimmed names and labels
    // above.
    EXPECT_EQ(read.entity->pWhere->lines, Names{"\tWR1 : EXISTS(Name);"});
    // Dim and the redeclared Dimensions live in pDerive and do not appear among the explicit
    // attributes.
    EXPECT_EQ(attributesText(*read.entity), "Name=IfcLabel|");
    // The block names types and attributes that this schema does not declare, such as IfcLabel and
    // Parent, and loading still reports nothing.
    EXPECT_EQ(capture.size(), 0u);
}

TEST(SchemaEntity, DeriveRedeclarationsLinkOrReport) {
    struct Case {
        const char* name;
        const char* derive;
        const char* linkedTo; // entity declaring the attribute; null: no link
        std::size_t reports;
    };
    // What counts is the name after the dot, searched from the entity itself up through its
    // supertypes. The entity named before the dot does not steer the search: "SELF\IfcMid.Own"
    // finds the attribute of IfcLeaf, and ".Dimensions" finds that of IfcTop. Case matters here,
    // so "dimensions" is not found. A name without a dot is a new attribute and is neither linked
    // nor reported.
    const Case cases[] = {
        {"plain name", "\tDim : REAL := 1.;", nullptr, 0},
        {"inherited two levels up", "\tSELF\\IfcTop.Dimensions : REAL := 1.;", "IfcTop", 0},
        {"own attribute", "\tSELF\\IfcMid.Own : REAL := 1.;", "IfcLeaf", 0},
        {"missing", "\tSELF\\IfcTop.Nowhere : REAL := 1.;", nullptr, 1},
        {"case counts", "\tSELF\\IfcTop.dimensions : REAL := 1.;", nullptr, 1},
        {"dot without supertype part", "\t.Dimensions : REAL := 1.;", "IfcTop", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qel::assert::ScopedAssertCapture capture;
        // Builds a chain of three, IfcLeaf below IfcMid below IfcTop, with the line of the case as
        // the only derived entry of IfcLeaf. There is no END_SCHEMA; the stream ends after the
        // last block.
        const auto schema = ifctest::loadSchema(
            std::string("SCHEMA S;\nENTITY IfcTop;\n\tDimensions : REAL;\nEND_ENTITY;\n"
                        "ENTITY IfcMid\n SUBTYPE OF (IfcTop);\nEND_ENTITY;\n"
                        "ENTITY IfcLeaf\n SUBTYPE OF (IfcMid);\n\tOwn : REAL;\n DERIVE\n") +
            c.derive + "\nEND_ENTITY;\n");
        const auto* leaf = ifctest::objectAs<Entity>(*schema, "IfcLeaf");
        ASSERT_TRUE(leaf && leaf->pDerive);
        const Attribute* linked = leaf->pDerive->values.at(0).attribute;
        if (c.linkedTo) {
            ASSERT_TRUE(linked);
            EXPECT_EQ(linked->pEntity->name, c.linkedTo);
        } else {
            EXPECT_EQ(linked, nullptr);
        }
        // Has to be fatal, because the first record is read right after it.
        ASSERT_EQ(capture.size(), c.reports);
        if (c.reports) {
            EXPECT_EQ(capture.records()[0].message, "Attribute not found");
            EXPECT_EQ(capture.records()[0].function, "qel::ifc::def::schema::DeriveValue::update");
        }
    }
}

// Lines of a derived attribute join with one blank and lose their remarks, so that a remark cannot
// swallow the text after it; a "--" inside a string literal is text.
TEST(SchemaEntity, DeriveLinesJoinWithOneBlankAndDropRemarks) {
    const Read read = readEntity(R"(ENTITY IfcX;
 DERIVE
	A : T := f( -- first; not the end
	    -- Axis1
	    g() || h(),
	    '--x') ; -- done
	B : REAL := 1.; -- kept apart
END_ENTITY;
)");
    ASSERT_TRUE(read.entity && read.entity->pDerive);
    const auto& values = read.entity->pDerive->values;
    ASSERT_EQ(values.size(), 2u);
    // The semicolon in the first remark does not end the entry, since the remark is removed before
    // the end is looked for. The line holding just a remark adds nothing, not even a second blank,
    // and the "--x" in quotes stays.
    EXPECT_EQ(values[0].expressionText, "T := f( g() || h(), '--x') ;");
    EXPECT_EQ(values[1].expressionText, "REAL := 1.;");
}

TEST(SchemaEntity, DeriveEntryWithoutSemicolonEndsWithTheStream) {
    // Neither END_ENTITY nor END_SCHEMA follows, so the end of the stream has to close the entry,
    // the clause and the block. The unfinished entry is kept, not dropped.
    const Read read = readEntity("ENTITY IfcX;\n DERIVE\n\tD : REAL :=\n\t1.\n", "IfcX", "");
    ASSERT_TRUE(read.entity && read.entity->pDerive);
    ASSERT_EQ(read.entity->pDerive->values.size(), 1u);
    EXPECT_EQ(read.entity->pDerive->values[0].expressionText, "REAL := 1.");
}

TEST(SchemaEntity, FailedStreamInsideTheBlockThrows) {
    const std::string text =
        "SCHEMA S;\nENTITY IfcX\n SUPERTYPE OF (ONEOF\n\t(IfcA\n\t,IfcB));\n\tA : REAL;\n DERIVE\n"
        "\tD : REAL :=\n\t1.;\n WHERE\n\tWR1 : A > 0;\nEND_ENTITY;\nEND_SCHEMA;\n";
    // The places lie in the subtype list, an explicit attribute, the first and second line of a
    // derived entry, a WHERE rule and the closing line, so each part of the reader meets the
    // failure once.
    for (const char* at : {"IfcA", "IfcB", "A : REAL", "D : REAL", "1.;", "WR1", "END_ENTITY"}) {
        SCOPED_TRACE(at);
        // The offset of 2 puts the failure inside the word, so the reader is in the middle of a
        // line when it happens. Buffer and stream are new for each place.
        ifctest::FailingBuffer buffer(text, text.find(at) + 2);
        std::istream stream(&buffer);
        EXPECT_THROW(ifctest::loadSchema(stream), qel::exception);
    }
}

// Copying or searching the whole text again for each added line would make the work grow with the
// square of the 100000 lines. The test sets no time limit; such a reader would show by its running
// time.
TEST(SchemaEntity, LongDeriveEntryWithoutSemicolonStaysLinear) {
    std::string block = "ENTITY IfcX;\n DERIVE\n\tD : REAL :=\n";
    for (int i = 0; i < 100000; ++i)
        block += "\t1 +\n";
    const Read read = readEntity(block, "IfcX", "");
    ASSERT_TRUE(read.entity && read.entity->pDerive);
    ASSERT_EQ(read.entity->pDerive->values.size(), 1u);
    // "REAL :=" has 7 characters, and each line "1 +" adds 3 and the blank before it, so the text
    // is 7 + 100000 * 4 = 400007 characters long. No blank follows the last line.
    EXPECT_EQ(read.entity->pDerive->values[0].expressionText.size(),
              std::string("REAL :=").size() + 100000 * 4);
}
