/*
 * Feeds small schema texts to the loader and checks which blocks it finds, under which names it
 * indexes them and which lines it keeps. Most tests go through ifctest::loadSchema, while the
 * helpers for word search, name lists and stream stepping are also called directly, and functions
 * and rules are built straight from their constructors. Tables of cases fix the exact behaviour at
 * odd input such as missing semicolons, lists spread over lines or an absent END_SCHEMA. The last
 * group cuts, fails or scrambles the text and accepts a schema or a qel::exception, but no other
 * outcome.
 */
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaFunction.h"
#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"
#include "Format/Ifc/Def/Schema/IfcSchemaRule.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Format/Ifc/Def/Schema/WordFind.h"
#include "Platform/QelAssertCapture.h"
#include "Platform/QelException.h"
#include "Platform/QelText.h"
#include "Support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using namespace qel::ifc::def::schema;

namespace {

using Names = std::vector<std::string>;

// Holds one or more objects of each kind, with lists that open on a later line than their keyword.
// Several tests compare names, tabs and line contents taken from here, and the cut tests walk
// through it byte by byte, so an edit changes what they expect and how long they run.
constexpr const char* kSmallSchema = R"(SCHEMA IFCTEST;
TYPE IfcLabel = STRING;
END_TYPE;
TYPE IfcKind = ENUMERATION OF
	(A
	,B);
END_TYPE;
ENTITY IfcRoot
 ABSTRACT SUPERTYPE OF (ONEOF
	(IfcWall));
	Name : OPTIONAL IfcLabel;
 UNIQUE
	UR1 : Name;
END_ENTITY;
ENTITY IfcWall
 SUBTYPE OF (IfcRoot);
	Kind : IfcKind;
 DERIVE
	SELF\IfcRoot.Name : IfcLabel := 'x';
 WHERE
	WR1 : EXISTS(Kind);
END_ENTITY;
FUNCTION IfcDummy
	(A : INTEGER) : INTEGER;
	RETURN (A);
END_FUNCTION;
RULE IfcOneWall FOR
	(IfcWall);
WHERE
	WR1 : SIZEOF(IfcWall) = 1;
END_RULE;
END_SCHEMA;
)";

// Flattens the name index into one string of key, colon, objectType number and a trailing blank.
// The kinds show up as 1 for a type, 2 for an entity, 3 for a function and 4 for a rule. Expected
// strings list the keys in ascending order because that is the order in which the index is walked.
std::string upperNames(const Schema& schema) {
    std::string all;
    for (const auto& [key, object] : schema.objectsByName)
        all += key + ":" + std::to_string(object->objectType) + " ";
    return all;
}

} // namespace

TEST(SchemaFrame, SchemaNameFromHeadLine) {
    struct Case {
        const char* text;
        const char* name;
    };
    // The name begins after the blanks that follow the keyword and runs to the semicolon or the
    // end of the line. So "IFC2X3 ;" keeps its blank in the name, a missing semicolon is accepted,
    // and a bare keyword still gives a schema, with an empty name.
    const Case cases[] = {
        {"SCHEMA IFC4;\nEND_SCHEMA;\n", "IFC4"},
        {"SCHEMA IFC2X3 ;\nEND_SCHEMA;\n", "IFC2X3 "},
        {"SCHEMA    IFC4X3_ADD2;", "IFC4X3_ADD2"},
        {"SCHEMA NoSemicolon\n", "NoSemicolon"},
        {"SCHEMA", ""},
        {"  SCHEMA X;\n", "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto schema = ifctest::loadSchema(c.text);
        ASSERT_TRUE(schema);
        EXPECT_EQ(schema->schemaName, c.name);
        EXPECT_TRUE(schema->objects.empty());
    }
}

TEST(SchemaFrame, ReadsEveryKindOfBlockAndIndexesItByUpperName) {
    // Must be alive before the load, since the count checked below covers what is reported while
    // the names are being resolved.
    qel::assert::ScopedAssertCapture capture;
    const auto schema = ifctest::loadSchema(kSmallSchema);
    ASSERT_TRUE(schema);
    EXPECT_EQ(schema->schemaName, "IFCTEST");
    EXPECT_EQ(upperNames(*schema), "IFCDUMMY:3 IFCKIND:1 IFCLABEL:1 IFCONEWALL:4 IFCROOT:2 IFCWALL:2 ");
    EXPECT_EQ(capture.size(), 0u);

    // Lookup ignores case, but the object keeps the spelling of its declaration.
    for (const char* name : {"ifcwall", "IFCWALL", "IfcWall", "iFcWaLl"}) {
        SCOPED_TRACE(name);
        const ObjectBase* found = schema->pObjectFromName(name);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->name, "IfcWall");
        EXPECT_TRUE(dynamic_cast<const Entity*>(found));
    }
    // Built-in type names and attribute names are not objects of the schema, and a name one letter
    // short or long must not match either.
    for (const char* name : {"REAL", "STRING", "", "IfcWal", "IfcWallX", "Name"})
        EXPECT_EQ(schema->pObjectFromName(name), nullptr) << name;

    const auto* function = ifctest::objectAs<Function>(*schema, "IfcDummy");
    ASSERT_TRUE(function);
    // The head line and the closing END_ line are left out, and the leading tabs are kept.
    EXPECT_EQ(function->lines, (Names{"\t(A : INTEGER) : INTEGER;", "\tRETURN (A);"}));
    const auto* rule = ifctest::objectAs<Rule>(*schema, "IfcOneWall");
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->lines, (Names{"\t(IfcWall);", "WHERE", "\tWR1 : SIZEOF(IfcWall) = 1;"}));
}

TEST(SchemaFrame, ObjectsAreOrderedByHashLengthAndBytes) {
    const auto schema = ifctest::loadSchema(kSmallSchema);
    ASSERT_TRUE(schema);
    // Starting at 1 lets each entry be compared with the one before it. Equal neighbours are
    // allowed because two different names may share a hash.
    for (std::size_t i = 1; i < schema->objects.size(); ++i) {
        const auto& a = schema->objects[i - 1];
        const auto& b = schema->objects[i];
        EXPECT_LE(a.second->nameUpperHash, b.second->nameUpperHash);
        EXPECT_EQ(a.first, a.second->nameUpper);
    }
    // The stored hash is taken over the upper-case name, so a search has to upper-case its
    // argument before hashing it.
    EXPECT_EQ(schema->objects.front().second->nameUpperHash, qel::nameHash(schema->objects.front().first));
}

TEST(SchemaFrame, KeywordsAreSubstringsTestedInFixedOrder) {
    struct Case {
        const char* body;
        const char* index;
    };
    const Case cases[] = {
        // "TYPE" is tested before "ENTITY", also inside a longer word.
        {"ENTITY IfcFooTYPE X;\nEND_TYPE;\n", "X:1 "},
        // A comment line holding a keyword starts a block.
        {"(* ENTITY IfcNote *)\nEND_ENTITY;\n", "IFCNOTE:2 "},
        {"ENTITY IfcA;\nEND_ENTITY;\nEND_SCHEMA;\nENTITY IfcB;\nEND_ENTITY;\n", "IFCA:2 "},
        // Without END_SCHEMA the schema ends with the stream.
        {"ENTITY IfcA;\nEND_ENTITY;\nENTITY IfcB;\nEND_ENTITY;", "IFCA:2 IFCB:2 "},
        {"irrelevant line\n\nRULE R1 FOR\nEND_RULE;\n", "R1:4 "},
        // Two declarations of one name: both are kept, the first is indexed.
        {"ENTITY IfcA;\nEND_ENTITY;\nTYPE IFCA = REAL;\nEND_TYPE;\n", "IFCA:2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        qel::assert::ScopedAssertCapture capture;
        // Only the head line is added here. END_SCHEMA is present just where a case writes it,
        // which is how the third case shows that IfcB after it is not read.
        const auto schema = ifctest::loadSchema(std::string("SCHEMA S;\n") + c.body);
        ASSERT_TRUE(schema);
        EXPECT_EQ(upperNames(*schema), c.index);
    }
    // Loads the last case again because the index string shows one key per name. The object list
    // has to hold both declarations, the entity and the type.
    const auto twice =
        ifctest::loadSchema("SCHEMA S;\nENTITY IfcA;\nEND_ENTITY;\nTYPE IFCA = REAL;\nEND_TYPE;\n");
    EXPECT_EQ(twice->objects.size(), 2u);
}

// Words are looked for by a byte other than their first: every place find would give must still be
// the one given, the first of several, at either end of the line, after the start asked for, and
// nothing for a line shorter than the word.
TEST(SchemaFrame, WordsFoundByAnchorWhereFindFindsThem) {
    // The anchor is the index within the word of the byte that is searched for, such as 13 for the
    // bracket in "SUPERTYPE OF (ONEOF" or 3 for the underscore in "END_".
    struct Case {
        std::string_view line;
        std::string_view word;
        std::size_t anchor;
        std::size_t from;
    };
    // In "a : b : c" the word starts at 1 and 5. A search from 2 begins on the first colon, yet
    // that match starts before 2, so the answer must be 5. In "__END" the anchor byte sits at 0
    // and 1, where a word starting three bytes earlier would lie before the line. The underscore
    // of IFC4X3_ADD2 is a hit on the anchor byte alone, after which the search must go on.
    const Case cases[] = {
        {"\tName : OPTIONAL IfcLabel;", " : ", 1, 0},
        {"a : b : c", " : ", 1, 0},
        {"a : b : c", " : ", 1, 2},
        {"a : b : c", " : ", 1, 6},
        {"a :: b", " : ", 1, 0},
        {" : ", " : ", 1, 0},
        {" : ", " : ", 1, 1},
        {" : ", " : ", 1, 4},
        {"ENTITY IfcWall SUPERTYPE OF (ONEOF", "SUPERTYPE OF (ONEOF", 13, 0},
        {"SUPERTYPE OF (IfcA", "SUPERTYPE OF (ONEOF", 13, 0},
        {" SUBTYPE OF (IfcBuiltElement);", "SUBTYPE OF ", 4, 0},
        {"END_", "END_", 3, 0},
        {"  ('IFC4X3_ADD2.IFCWALL' IN TYPEOF(SELF)) END_ENTITY;", "END_ENTITY", 3, 0},
        {"_END_TYPE", "END_TYPE", 3, 0},
        {"A_B__END_", "END_", 3, 0},
        {"END_TYPEEND_ENTITY", "END_ENTITY", 3, 0},
        {"END_TYPE;", "END_ENTITY", 3, 0},
        {"END_ENTIT", "END_ENTITY", 3, 0},
        {"EN_D_", "END_", 3, 0},
        {"__END", "END_", 3, 0},
        {"", "END_", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " / " + std::string(c.word) + " from " + std::to_string(c.from));
        // The standard find serves as the reference, including npos for a start beyond the end of
        // the line.
        EXPECT_EQ(findByAnchor(c.line, c.word, c.anchor, c.from), c.line.find(c.word, c.from));
        // holdsEndKeyword takes no start position, so it can be compared only in the cases that
        // search from 0.
        if (c.word.starts_with("END_") && c.from == 0) {
            EXPECT_EQ(holdsEndKeyword(c.line, c.word), c.line.find(c.word) != std::string_view::npos);
        }
    }
}

TEST(SchemaFrame, CrlfGivesTheSameModelAsLf) {
    std::string crlf;
    for (const char c : std::string(kSmallSchema)) {
        // Puts a carriage return before each line feed. One left on a line would show up below at
        // the end of the derived expression, in the enumeration items or in the function lines.
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    const auto lf = ifctest::loadSchema(kSmallSchema);
    const auto dos = ifctest::loadSchema(crlf);
    ASSERT_TRUE(lf && dos);
    EXPECT_EQ(dos->schemaName, lf->schemaName);
    EXPECT_EQ(upperNames(*dos), upperNames(*lf));
    const auto* wall = ifctest::objectAs<Entity>(*dos, "IfcWall");
    ASSERT_TRUE(wall && wall->pDerive);
    EXPECT_EQ(wall->pDerive->values.at(0).expressionText, "IfcLabel := 'x';");
    // The part before the colon, SELF\IfcRoot.Name, has to be linked to an attribute as well, and
    // not just cut off the expression.
    EXPECT_TRUE(wall->pDerive->values.at(0).attribute);
    const auto* kind = ifctest::objectAs<Type>(*dos, "IfcKind");
    ASSERT_TRUE(kind);
    Names items;
    ASSERT_TRUE(kind->pDataType && kind->pDataType->boNamesGet(items));
    EXPECT_EQ(items, (Names{"A", "B"}));
    EXPECT_EQ(ifctest::objectAs<Function>(*dos, "IfcDummy")->lines,
              ifctest::objectAs<Function>(*lf, "IfcDummy")->lines);
}

TEST(SchemaFrame, GetNamesInListReadsAcrossLines) {
    struct Case {
        const char* first;
        const char* rest;
        Names names;
        const char* lastLine;
        // Position goes in as the place to start and comes out as the index of the closing bracket
        // in helper.line, the last line read.
        std::uint64_t position;
    };
    // Commas, blanks and tabs all separate names, and the opening bracket may come on a later
    // line, as after "ONEOF". The list ends at the first closing bracket: in "\t,C));" that is
    // index 3, and the second bracket is left for the caller. Empty lines add no names.
    const Case cases[] = {
        {"X (IfcA,", "  IfcB)\n", {"IfcA", "IfcB"}, "  IfcB)", 6},
        {"()", "", {}, "()", 1},
        {"ONEOF", "\t(A\n\t,B\n\t,C));\n", {"A", "B", "C"}, "\t,C));", 3},
        {"( A\tB ,C )", "", {"A", "B", "C"}, "( A\tB ,C )", 9},
        {"(A", "\n\n)\n", {"A"}, ")", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        ReadLineHelper helper;
        helper.line = c.first;
        std::istringstream stream(c.rest);
        std::uint64_t position = 0;
        EXPECT_EQ(helper.getNamesInList(position, stream), c.names);
        EXPECT_EQ(helper.line, c.lastLine);
        EXPECT_EQ(position, c.position);
    }
}

TEST(SchemaFrame, GetNamesInListThrowsWhenTheListNeverCloses) {
    for (const char* rest : {"", "  IfcB\n", "no paren here\n"}) {
        SCOPED_TRACE(rest);
        ReadLineHelper helper;
        // With no further text the list is open but unfinished. In the other two cases no bracket
        // ever opens, and the search for one runs to the end of the stream.
        helper.line = std::string(rest).empty() ? "(IfcA" : "X";
        std::istringstream stream(rest);
        std::uint64_t position = 0;
        EXPECT_THROW(helper.getNamesInList(position, stream), qel::exception);
    }
}

TEST(SchemaFrame, CommaSeparatedList) {
    struct Case {
        const char* text;
        std::uint64_t start;
        Names names;
    };
    // An item before a comma keeps its trailing blank, as "A " shows, while the last item stops at
    // a blank or semicolon, so "Last word" gives "Last". A comma at the very end adds no empty
    // item. A start at or beyond the end gives a list with one empty name, not an empty list, so
    // callers cannot use empty() to detect it.
    const Case cases[] = {
        {"A, B;", 0, {"A", "B"}},
        {"A ,B", 0, {"A ", "B"}},
        {"A, B", 4, {""}},
        {"UR1 : GlobalId;", 6, {"GlobalId"}},
        {"Name, Parent;", 0, {"Name", "Parent"}},
        {"Last word", 0, {"Last"}},
        {"A,", 0, {"A"}},
        {"A, B;", 99, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sListFromStringCommaSep(c.text, c.start), c.names);
    }
}

TEST(SchemaFrame, StepStreamReadSkipsCommentBlocks) {
    struct Case {
        const char* text;
        const char* name; // null: the callable is never called
        int calls;
    };
    // Lines inside a comment that spans lines are skipped, but a comment opened and closed on one
    // line is still searched for the keyword, which is why X is found. An unclosed comment
    // swallows the rest of the text. With two schemas the callable runs twice and the result is
    // the last one, B.
    const Case cases[] = {
        {"(* header\n SCHEMA IN_COMMENT;\n*)\nSCHEMA REAL_ONE;\nEND_SCHEMA;\n", "REAL_ONE", 1},
        {"(* one line SCHEMA X; *)\n", "X", 1},
        {"no schema here\n(* *)\n", nullptr, 0},
        {"", nullptr, 0},
        {"SCHEMA A;\nEND_SCHEMA;\nSCHEMA B;\nEND_SCHEMA;\n", "B", 2},
        {"(*\nSCHEMA Never;\n", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream stream(c.text);
        int calls = 0;
        std::unique_ptr<Schema> schema(
            pStepStreamRead(stream, [&](std::istream& in, const std::string& line, std::uint64_t at) {
                ++calls;
                // The constructor reads its block from the same stream, so the stepping goes on
                // behind it. The returned pointer ends up owned by the unique_ptr above.
                return new Schema(in, line, at);
            }));
        EXPECT_EQ(calls, c.calls);
        if (c.name) {
            ASSERT_TRUE(schema);
            EXPECT_EQ(schema->schemaName, c.name);
        } else {
            EXPECT_FALSE(schema);
        }
    }
}

TEST(SchemaFrame, FailingStreamThrowsAtEveryCutAndNeverHangs) {
    const std::string text = kSmallSchema;
    // A failing read must be told apart from the plain end of the text: at many of these same cuts
    // the truncated text in the next test loads, while here each one has to throw. The full length
    // is left out.
    for (std::size_t cut = 0; cut < text.size(); ++cut) {
        SCOPED_TRACE(cut);
        qel::assert::ScopedAssertCapture capture;
        ifctest::FailingBuffer buffer(text, cut);
        std::istream stream(&buffer);
        EXPECT_THROW(ifctest::loadSchema(stream), qel::exception);
    }
}

TEST(SchemaFrame, TruncatedTextLoadsOrThrowsAtEveryCut) {
    // A cut inside an item list ends in an exception (the list never closes); every other cut
    // gives a schema with the blocks read so far.
    const std::string text = kSmallSchema;
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        qel::assert::ScopedAssertCapture capture;
        // Declared outside the try block so that the checks after it can use it.
        std::unique_ptr<Schema> schema;
        try {
            schema = ifctest::loadSchema(text.substr(0, cut));
        } catch (const qel::exception&) {
            // Only qel::exception is an accepted outcome; any other type leaves the loop and fails
            // the test.
            continue;
        }
        if (!schema)
            continue;
        // The sorted list and the name index must agree on the same object even when the last
        // block was cut short. This holds as an identity because no name occurs twice in the text.
        for (const auto& entry : schema->objects)
            EXPECT_EQ(schema->pObjectFromName(entry.first), schema->objectsByName.at(entry.first));
    }
}

TEST(SchemaFrame, RandomBytesNeverCrash) {
    // The fixed seed and plain remainders give the same texts on each platform, since the standard
    // fixes the output of mt19937 but not that of its distributions.
    std::mt19937 random(20261218);
    const std::string alphabet =
        "SCHEMA TYPE ENTITY FUNCTION RULE END_ SUPERTYPE OF (ONEOF SUBTYPE OF ( ) ; : , = "
        "INVERSE FOR DERIVE UNIQUE WHERE LIST [1:?] SET ARRAY SELECT ENUMERATION STRING(\n\r\t";
    for (int round = 0; round < 300; ++round) {
        std::string text = "SCHEMA R;\n";
        const int pieces = 20 + static_cast<int>(random() % 200);
        for (int i = 0; i < pieces; ++i) {
            // About one piece in three is a single arbitrary byte, including zero and line breaks.
            // The others are slices of 1 to 12 characters from any place in the alphabet, so
            // keywords appear whole, cut and joined. A slice reaching past the end is simply
            // shorter.
            if (random() % 3 == 0) {
                text += static_cast<char>(random() % 256);
            } else {
                const std::size_t at = random() % alphabet.size();
                text += alphabet.substr(at, 1 + random() % 12);
            }
        }
        SCOPED_TRACE(text);
        qel::assert::ScopedAssertCapture capture;
        try {
            const auto schema = ifctest::loadSchema(text);
            if (schema) {
                // Random text may declare a name twice, so this asks only that the lookup finds
                // something, not that it finds this very entry.
                for (const auto& entry : schema->objects)
                    EXPECT_TRUE(schema->pObjectFromName(entry.second->name));
            }
        } catch (const qel::exception&) {
        }
    }
}

TEST(SchemaFrame, FunctionAndRuleBodies) {
    struct Case {
        const char* name;
        bool isRule;
        const char* head;
        const char* body;
        const char* objectName;
        Names lines;
        const char* lastLine;
    };
    // An empty line is dropped, but one made of two blanks is kept. Only the keyword of the
    // block's own kind ends it, so END_IF and END_LOCAL stay in the body. That keyword counts
    // anywhere in a line, even in a remark, and the line holding it is not stored but remains in
    // helper.line.
    const Case cases[] = {
        {"empty line skipped, closing line kept",
         false,
         "FUNCTION IfcDotProduct",
         "\t(Arg1, Arg2 : IfcDirection)\n\t: REAL;\n\n\tLOCAL\n\tEND_LOCAL;\n\tRETURN "
         "(0.);\nEND_FUNCTION;\nnext\n",
         "IfcDotProduct",
         {"\t(Arg1, Arg2 : IfcDirection)", "\t: REAL;", "\tLOCAL", "\tEND_LOCAL;", "\tRETURN (0.);"},
         "END_FUNCTION;"},
        {"other END_ words do not end a function",
         false,
         "FUNCTION F : BOOLEAN;",
         "IF X THEN\nEND_IF;\nREPEAT i := 1 TO 2;\nEND_REPEAT;\n  \nEND_FUNCTION;\n",
         "F",
         {"IF X THEN", "END_IF;", "REPEAT i := 1 TO 2;", "END_REPEAT;", "  "},
         "END_FUNCTION;"},
        {"end of stream keeps every line", false, "FUNCTION G", "a\nb", "G", {"a", "b"}, "b"},
        {"FOR list stays in the lines",
         true,
         "RULE IfcSingleProjectInstance FOR",
         "\t(IfcProject);\nWHERE\n\tWR1 : SIZEOF(IfcProject) <= 1;\nEND_RULE;\n",
         "IfcSingleProjectInstance",
         {"\t(IfcProject);", "WHERE", "\tWR1 : SIZEOF(IfcProject) <= 1;"},
         "END_RULE;"},
        {"END_RULE inside a remark ends a rule",
         true,
         "RULE R FOR",
         "(* no END_RULE here *)\nX;\nEND_RULE;\n",
         "R",
         {},
         "(* no END_RULE here *)"},
    };
    // The constructors need a schema to refer to; its contents play no part in the cases.
    const auto schema = ifctest::loadSchema("SCHEMA EMPTY;\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadLineHelper helper;
        // The constructor expects the head line already read into the helper, with the position of
        // the keyword passed beside it, and the stream standing on the line after it.
        helper.line = c.head;
        std::istringstream stream(c.body);
        std::unique_ptr<ObjectBase> object;
        if (c.isRule)
            object = std::make_unique<Rule>(*schema, helper, helper.line.find("RULE"), stream);
        else
            object = std::make_unique<Function>(*schema, helper, helper.line.find("FUNCTION"), stream);
        EXPECT_EQ(object->name, c.objectName);
        EXPECT_EQ(object->objectType, c.isRule ? ObjectBase::eRule : ObjectBase::eFunction);
        // The casts follow the same flag that chose the constructor above, and the reference
        // points into the object, which lives to the end of the loop body.
        const Names& lines =
            c.isRule ? static_cast<Rule&>(*object).lines : static_cast<Function&>(*object).lines;
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(helper.line, c.lastLine);
    }
}
