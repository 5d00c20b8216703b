/*
 * Checks how EXPRESS type text becomes data type objects, how TYPE blocks are read and linked to
 * each other, and how visitors are dispatched over the result. Some tests hand single texts to
 * DataTypeBase::pTypeCreateOnSchema on a schema without declarations; others load whole schema
 * texts and inspect the linked objects. Many expectations stand in tables whose rows run under
 * SCOPED_TRACE, so a failure names its row. Where reports matter, a ScopedAssertCapture must exist
 * before the load or creation that raises them, and its records are then compared as text.
 */
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaFunction.h"
#include "Format/Ifc/Def/Schema/IfcSchemaObjectVisitor.h"
#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"
#include "Format/Ifc/Def/Schema/IfcSchemaRule.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Platform/QelAssertCapture.h"
#include "Platform/QelException.h"
#include "Support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace qel::ifc::def::schema;

namespace {

using Names = std::vector<std::string>;

// Has no declarations, so a name such as IfcLabel cannot resolve in it and the data types a test
// creates are the only ones it adds.
std::unique_ptr<Schema> emptySchema() {
    return ifctest::loadSchema("SCHEMA EMPTY;\nEND_SCHEMA;\n");
}

// Joins text and reporting function into one string per record, in capture order, so a single
// vector comparison checks wording, origin, count and order together.
std::vector<std::string> messages(const qel::assert::ScopedAssertCapture& capture) {
    std::vector<std::string> all;
    for (const auto& record : capture.records())
        all.push_back(record.message + " @ " + record.function);
    return all;
}

} // namespace

// Creates each text twice on one schema: a bare built-in word must give the same object both
// times, while a parameterised, enumeration, select or aggregate text must give a new object per
// call.
TEST(SchemaDataType, BuiltinWordsAreSharedOthersCreatedAnew) {
    const auto schema = emptySchema();
    struct Case {
        const char* text;
        // The raw number is compared with dataKind and the enumerator with kindGet(), which pins
        // the numeric values as well as the names. The aggregate numbers 9, 10 and 11 return as
        // template arguments of DataTypeListBase further down.
        std::int32_t kind;
        DataKind named;
        bool shared;
    };
    const Case cases[] = {
        {"REAL", 0, DataKind::eReal, true},
        {"BOOLEAN", 1, DataKind::eBoolean, true},
        {"INTEGER", 2, DataKind::eInteger, true},
        {"NUMBER", 3, DataKind::eNumber, true},
        {"STRING", 4, DataKind::eString, true},
        {"LOGICAL", 5, DataKind::eLogical, true},
        {"BINARY", 6, DataKind::eBinary, true},
        {"STRING(255)", 4, DataKind::eString, false},
        {"BINARY(32)", 6, DataKind::eBinary, false},
        {"ENUMERATION", 7, DataKind::eEnumeration, false},
        {"SELECT", 8, DataKind::eSelect, false},
        {"ARRAY [1:2] OF REAL", 9, DataKind::eArray, false},
        {"LIST [1:?] OF REAL", 10, DataKind::eList, false},
        {"SET [0:?] OF REAL", 11, DataKind::eSet, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Taken anew for each row because the schema keeps what earlier rows added; only the
        // growth counts, 0 for a shared type and 2 for two separate creations.
        const std::size_t before = schema->dataTypes.size();
        DataTypeBase* first = DataTypeBase::pTypeCreateOnSchema(*schema, std::string(c.text), false);
        DataTypeBase* second = DataTypeBase::pTypeCreateOnSchema(*schema, std::string(c.text), false);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->dataKind, c.kind);
        EXPECT_EQ(first->kindGet(), c.named);
        EXPECT_EQ(first->objectType, ObjectBase::eDataType);
        EXPECT_EQ(first == second, c.shared);
        EXPECT_EQ(schema->dataTypes.size(), before + (c.shared ? 0 : 2));
    }
    // Matching is by whole word and exact case: "real" is not REAL, and "ENUMERATIONS" does not
    // pass as ENUMERATION with a tail. A word that is no data type gives null, even for a possible
    // defined type name such as IfcLabel.
    for (const char* text : {"", "IfcLabel", "real", "ENUMERATIONS"})
        EXPECT_EQ(DataTypeBase::pTypeCreateOnSchema(*schema, std::string(text), true), nullptr) << text;
    // The creations above must not have added to the seven built-in types.
    EXPECT_EQ(schema->builtinTypes.size(), 7u);
    // Built-in types are held apart from the declared objects, so a lookup by name does not find
    // them.
    EXPECT_EQ(schema->pObjectFromName("REAL"), nullptr);
}

// A width counts only if digits follow the parenthesis directly. Letters, nothing, or a leading
// blank as in "STRING( 42)" give 0, and so does a number too large for 64 bits, which is neither
// clamped nor wrapped.
TEST(SchemaDataType, StringAndBinaryWidth) {
    const auto schema = emptySchema();
    struct Case {
        const char* text;
        std::uint64_t width;
        bool fixed;
    };
    const Case cases[] = {
        {"STRING(255)", 255, false},
        {"STRING(9)", 9, false},
        {"STRING(abc)", 0, false},
        {"STRING(12) FIXED", 12, true},
        {"STRING(22) FIXED;", 22, true},
        {"STRING(1)", 1, false},
        {"STRING()", 0, false},
        {"STRING( 42)", 0, false},
        {"STRING(99999999999999999999999)", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto* type =
            dynamic_cast<const DataTypeString*>(DataTypeBase::pTypeCreateOnSchema(*schema, c.text, false));
        ASSERT_TRUE(type);
        EXPECT_EQ(type->width, c.width);
        EXPECT_EQ(type->fixed, c.fixed);
        // The name ends at the first space: "STRING(22) FIXED;" is named "STRING(22)", and
        // "STRING( 42)" just "STRING(". Without a space, find returns npos and substr keeps the
        // whole text.
        EXPECT_EQ(type->name, std::string(c.text).substr(0, std::string(c.text).find(' ')));
    }
    const auto* binary =
        dynamic_cast<const DataTypeBinary*>(DataTypeBase::pTypeCreateOnSchema(*schema, "BINARY(32)", false));
    ASSERT_TRUE(binary);
    EXPECT_EQ(binary->width, 32u);
}

// Covers the bounds, the element text and the UNIQUE flag of aggregates before their elements are
// resolved. Malformed bounds do not prevent creation: "[:x]" gives no lower bound and the number 0
// above, and a missing "]" leaves both bounds unset while the element "A" is still read.
TEST(SchemaDataType, AggregateBoundsAndElement) {
    const auto schema = emptySchema();
    using S = AggregateBound::State;
    struct Case {
        const char* text;
        S lower;
        std::uint32_t lowerCount;
        S upper;
        std::uint32_t upperCount;
        // Everything after OF, without a closing ";". UNIQUE is taken off only directly after the
        // OF of a LIST: a SET keeps it in the text, and in a nested list it stays with the inner
        // element text, leaving the outer list not unique.
        const char* element;
        bool unique;
        // Nonzero only when both bounds are the same number: [3:3] gives 3, while [1:2] and [1:?]
        // give 0.
        std::uint32_t fixedCount;
    };
    const Case cases[] = {
        {"LIST [1:?] OF IfcCartesianPoint", S::eNumber, 1, S::eUnbounded, 0, "IfcCartesianPoint", false, 0},
        {"ARRAY [3:3] OF IfcLengthMeasure;", S::eNumber, 3, S::eNumber, 3, "IfcLengthMeasure", false, 3},
        {"LIST [1:?] OF UNIQUE IfcProduct", S::eNumber, 1, S::eUnbounded, 0, "IfcProduct", true, 0},
        {"SET [1:?] OF UNIQUE IfcX", S::eNumber, 1, S::eUnbounded, 0, "UNIQUE IfcX", false, 0},
        {"LIST [1:?] OF LIST [2:3] OF UNIQUE IfcLengthMeasure", S::eNumber, 1, S::eUnbounded, 0,
         "LIST [2:3] OF UNIQUE IfcLengthMeasure", false, 0},
        {"LIST OF IfcX", S::eNone, 0, S::eNone, 0, "IfcX", false, 0},
        {"SET [1:2]", S::eNumber, 1, S::eNumber, 2, "", false, 0},
        {"SET [:x] OF A", S::eNone, 0, S::eNumber, 0, "A", false, 0},
        {"SET [\f2:\v3] OF A", S::eNumber, 2, S::eNumber, 3, "A", false,
         0}, // any white space before a number
        {"LIST [1:2 OF A", S::eNone, 0, S::eNone, 0, "A", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DataTypeBase* created = DataTypeBase::pTypeCreateOnSchema(*schema, c.text, false);
        const auto* list = dynamic_cast<const DataTypeListInterface*>(created);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->lowerBoundGet().state, c.lower);
        EXPECT_EQ(list->lowerBoundGet().count, c.lowerCount);
        EXPECT_EQ(list->upperBoundGet().state, c.upper);
        EXPECT_EQ(list->upperBoundGet().count, c.upperCount);
        EXPECT_EQ(list->fixedCountGet(), c.fixedCount);
        // Creation with false as last argument leaves the element unresolved, so only its text is
        // known here.
        EXPECT_EQ(list->pElementGet(), nullptr);
        // The unique column is checked for LIST rows alone; the cast is null for ARRAY and SET.
        if (const auto* asList = dynamic_cast<const DataTypeList*>(created)) {
            EXPECT_EQ(asList->unique, c.unique);
        }
        // elementText is read through the template base, whose argument is the kind number: 10 for
        // LIST here, then 11 for SET and 9 for ARRAY. For each row one of the three casts
        // succeeds.
        if (const auto* aggregate = dynamic_cast<const DataTypeListBase<10>*>(created)) {
            EXPECT_EQ(aggregate->elementText, c.element);
        }
        if (const auto* aggregate = dynamic_cast<const DataTypeListBase<11>*>(created)) {
            EXPECT_EQ(aggregate->elementText, c.element);
        }
        if (const auto* aggregate = dynamic_cast<const DataTypeListBase<9>*>(created)) {
            EXPECT_EQ(aggregate->elementText, c.element);
        }
    }
}

// Bounds print back as "?" when unbounded, as digits when numeric and as empty text when absent,
// so "LIST OF IfcX" leaves just the ":" that the test puts between them. 4294967295, the largest
// 32-bit unsigned value, must survive unchanged.
TEST(SchemaDataType, AggregateBoundText) {
    const auto schema = emptySchema();
    const std::pair<const char*, const char*> cases[] = {{"LIST [1:?] OF IfcX", "1:?"},
                                                         {"ARRAY [0:4294967295] OF IfcX", "0:4294967295"},
                                                         {"SET [:x] OF IfcX", ":0"},
                                                         {"LIST OF IfcX", ":"}};
    for (const auto& [text, bounds] : cases) {
        SCOPED_TRACE(text);
        const auto* list = dynamic_cast<const DataTypeListInterface*>(
            DataTypeBase::pTypeCreateOnSchema(*schema, text, false));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->lowerBoundGet().text() + ":" + list->upperBoundGet().text(), bounds);
    }
}
// With true as last argument the element is resolved at creation, through all nested levels. An
// unknown element is reported, but the aggregate itself is still returned.
TEST(SchemaDataType, ResolvedAggregatesNestAndReportUnknownElements) {
    qel::assert::ScopedAssertCapture capture;
    const auto schema = emptySchema();
    auto* nested = dynamic_cast<DataTypeList*>(
        DataTypeBase::pTypeCreateOnSchema(*schema, "LIST [1:?] OF LIST [3:3] OF REAL", true));
    ASSERT_TRUE(nested);
    const auto* inner = dynamic_cast<const DataTypeList*>(nested->pElement);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->fixedCountGet(), 3u);
    // The innermost type is the shared REAL object, which stands first among the built-in types,
    // and not a copy of it.
    EXPECT_EQ(nested->pInnermostGet(), schema->builtinTypes.at(0).get());
    // Checked before the failing creations, because the capture keeps collecting and the
    // comparison at the end expects only their two reports.
    EXPECT_TRUE(messages(capture).empty());

    auto* unknown = DataTypeBase::pTypeCreateOnSchema(*schema, "SET [1:?] OF IfcMissing", true);
    // Without a resolved element the aggregate is its own innermost type, so callers get a
    // non-null result here too.
    EXPECT_EQ(unknown->pInnermostGet(), unknown);
    auto* unknownArray = DataTypeBase::pTypeCreateOnSchema(*schema, "ARRAY [1:2] OF IfcMissing", true);
    EXPECT_EQ(unknownArray->pInnermostGet(), unknownArray);
    // Reports follow the order of creation, and the template argument in the function name tells
    // SET (11) from ARRAY (9).
    EXPECT_EQ(
        messages(capture),
        (std::vector<std::string>{"Type not found @ qel::ifc::def::schema::DataTypeListBase<11>::vUpdate",
                                  "Type not found @ qel::ifc::def::schema::DataTypeListBase<9>::vUpdate"}));
}

TEST(SchemaDataType, NamesOfEnumerationsAndSelects) {
    const auto schema = emptySchema();
    // The marker value shows whether boNamesGet touched its output: for REAL it returns false and
    // leaves the vector alone, for an enumeration it returns true and replaces the content, here
    // with nothing.
    Names names{"untouched"};
    EXPECT_FALSE(DataTypeBase::pTypeCreateOnSchema(*schema, "REAL", false)->boNamesGet(names));
    EXPECT_EQ(names, Names{"untouched"});
    EXPECT_TRUE(
        DataTypeBase::pTypeCreateOnSchema(*schema, "ENUMERATION OF (A, B)", false)->boNamesGet(names));
    EXPECT_TRUE(names.empty()) << "the text form does not read items";

    // Items keep their order and duplicates, while itemIndex holds one entry per distinct text,
    // sorted: B, A, B gives three items but two index entries, the first being "A". The entries
    // refer to strings, hence the double dereference.
    DataTypeEnum fromNames(Names{"B", "A", "B"});
    EXPECT_TRUE(fromNames.boNamesGet(names));
    EXPECT_EQ(names, (Names{"B", "A", "B"}));
    EXPECT_EQ(fromNames.itemIndex.size(), 2u);
    EXPECT_EQ(**fromNames.itemIndex.begin(), "A");
    // The output is the enumeration's own item vector, so an implementation that cleared the
    // output before copying would lose the items.
    EXPECT_TRUE(fromNames.boNamesGet(fromNames.items));
    EXPECT_EQ(fromNames.items, (Names{"B", "A", "B"}));
}

// Loads one TYPE block per row and checks how its head line is split, which data type results, and
// where the block ends.
TEST(SchemaType, HeadLinesAndBlocks) {
    struct Case {
        const char* block;
        const char* name;
        // The right-hand side up to the ";", whereas word stops at the first space as well:
        // "STRING(22) FIXED" against "STRING(22)". Trailing blanks stay in the text, as "REAL " in
        // the IfcSpaced row shows.
        const char* text;
        const char* word;
        std::int32_t kind; // -1: no data type
        Names items;
        std::vector<std::string> reports = {};
    };
    const Case cases[] = {
        {"TYPE IfcLabel = STRING;\nEND_TYPE;\n", "IfcLabel", "STRING", "STRING", 4, {}},
        {"TYPE IfcId = STRING(22) FIXED;\nEND_TYPE;\n", "IfcId", "STRING(22) FIXED", "STRING(22)", 4, {}},
        {"TYPE IfcAngles = LIST [3:4] OF INTEGER;\nEND_TYPE;\n",
         "IfcAngles",
         "LIST [3:4] OF INTEGER",
         "LIST",
         10,
         {}},
        {"TYPE IfcKind = ENUMERATION OF\n\t(ALPHA\n\t,BETA\n\t,GAMMA);\nEND_TYPE;\n",
         "IfcKind",
         "ENUMERATION OF",
         "ENUMERATION",
         7,
         {"ALPHA", "BETA", "GAMMA"}},
        {"TYPE IfcPick = SELECT\n\t(IfcA\n\t,IfcB);\nEND_TYPE;\n",
         "IfcPick",
         "SELECT",
         "SELECT",
         8,
         {"IfcA", "IfcB"}},
        {"TYPE IfcNothing;\nEND_TYPE;\n", "IfcNothing", "", "", -1, {}},
        {"TYPE IfcSpaced ==  REAL ;\nEND_TYPE;\n", "IfcSpaced", "REAL ", "REAL", 0, {}},
        // A word ended by ";" hands on the position of the ";", not of a later space.
        {"TYPE IfcTight = ENUMERATION;(A) OF (B)\nEND_TYPE;\n",
         "IfcTight",
         "ENUMERATION",
         "ENUMERATION",
         7,
         {"A"}},
        // END_TYPE on the head line (or the line closing a list) does not end the block.
        {"TYPE IfcEarly = REAL; END_TYPE;\nTYPE IfcHidden = REAL;\nEND_TYPE;\n",
         "IfcEarly",
         "REAL",
         "REAL",
         0,
         {}},
        {"TYPE IfcEnum2 = ENUMERATION OF (A); END_TYPE;\nTYPE IfcHidden = REAL;\nEND_TYPE;\n",
         "IfcEnum2",
         "ENUMERATION OF (A)",
         "ENUMERATION",
         7,
         {"A"}},
        // An aggregate word that ends its line leaves an aggregate without bounds or element.
        {"TYPE IfcBare = LIST\nEND_TYPE;\n",
         "IfcBare",
         "LIST",
         "LIST",
         10,
         {},
         {"Type not found @ qel::ifc::def::schema::DataTypeListBase<10>::vUpdate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        qel::assert::ScopedAssertCapture capture;
        // The two entities give the names listed in the SELECT row something to refer to.
        const auto schema = ifctest::loadSchema(std::string("SCHEMA S;\n") + c.block +
                                                "ENTITY IfcA;\nEND_ENTITY;\n"
                                                "ENTITY IfcB;\nEND_ENTITY;\nEND_SCHEMA;\n");
        ASSERT_TRUE(schema);
        // In the rows that declare IfcHidden, its TYPE line still lies inside the preceding block,
        // which ends only at the next END_TYPE, so no such object may appear.
        EXPECT_EQ(schema->pObjectFromName("IfcHidden"), nullptr);
        const auto* type = ifctest::objectAs<Type>(*schema, c.name);
        ASSERT_TRUE(type);
        EXPECT_EQ(type->objectType, ObjectBase::eType);
        EXPECT_EQ(type->underlyingText, c.text);
        EXPECT_EQ(type->underlyingWord, c.word);
        if (c.kind < 0) {
            EXPECT_EQ(type->pUnderlying, nullptr);
            EXPECT_EQ(type->pDataType, nullptr);
            continue;
        }
        ASSERT_TRUE(type->pDataType);
        // With a data type on the right-hand side, both pointers mean the same object; they part
        // only when the right-hand side names another defined type.
        EXPECT_EQ(type->pUnderlying, type->pDataType);
        EXPECT_EQ(type->pDataType->dataKind, c.kind);
        Names items;
        // Only enumerations and selects deliver names; for other kinds the call returns false and
        // the items column is not consulted.
        if (type->pDataType->boNamesGet(items)) {
            EXPECT_EQ(items, c.items);
        }
        EXPECT_EQ(messages(capture), c.reports);
    }
}

// FIXED stands behind the first space and so is missing from the type's word; the data type must
// be built from the full text of the head line to see it.
TEST(SchemaType, FixedStringFromTheHeadLine) {
    // The text stops without END_SCHEMA, and both types must still be loaded and resolved.
    const auto schema =
        ifctest::loadSchema("SCHEMA S;\nTYPE IfcGloballyUniqueId = STRING(22) FIXED;\nEND_TYPE;\n"
                            "TYPE IfcText = STRING(22);\nEND_TYPE;\n");
    const auto* fixed = dynamic_cast<const DataTypeString*>(
        ifctest::objectAs<Type>(*schema, "IfcGloballyUniqueId")->pDataType);
    const auto* free =
        dynamic_cast<const DataTypeString*>(ifctest::objectAs<Type>(*schema, "IfcText")->pDataType);
    ASSERT_TRUE(fixed && free);
    EXPECT_EQ(fixed->width, 22u);
    EXPECT_TRUE(fixed->fixed);
    EXPECT_EQ(free->width, 22u);
    EXPECT_FALSE(free->fixed);
}

// pUnderlying is one step along the chain and pDataType its far end: IfcNonNegative leads to
// IfcPositiveLengthMeasure, then IfcLengthMeasure, then REAL, and all three share one pDataType.
// The first type names one declared after it, so linking cannot depend on declaration order.
TEST(SchemaType, DefinedTypeChainsAndReports) {
    qel::assert::ScopedAssertCapture capture;
    const auto schema = ifctest::loadSchema(R"(SCHEMA S;
TYPE IfcPositiveLengthMeasure = IfcLengthMeasure;
 WHERE
	WR1 : SELF > 0.;
END_TYPE;
TYPE IfcLengthMeasure = REAL;
END_TYPE;
TYPE IfcNonNegative = IfcPositiveLengthMeasure;
END_TYPE;
TYPE IfcBroken = IfcNowhere;
END_TYPE;
TYPE IfcNamesEntity = IfcWall;
END_TYPE;
ENTITY IfcWall;
END_ENTITY;
END_SCHEMA;
)");
    ASSERT_TRUE(schema);
    const auto* length = ifctest::objectAs<Type>(*schema, "IfcLengthMeasure");
    const auto* positive = ifctest::objectAs<Type>(*schema, "IfcPositiveLengthMeasure");
    const auto* nonNegative = ifctest::objectAs<Type>(*schema, "IfcNonNegative");
    ASSERT_TRUE(length && positive && nonNegative);
    EXPECT_EQ(positive->pUnderlying, length);
    EXPECT_EQ(positive->pDataType, length->pDataType);
    EXPECT_EQ(nonNegative->pUnderlying, positive);
    EXPECT_EQ(nonNegative->pDataType, length->pDataType);
    // derivedTypes lists direct successors only; IfcNonNegative appears under
    // IfcPositiveLengthMeasure and not here.
    EXPECT_EQ(length->derivedTypes, (std::vector<Type*>{const_cast<Type*>(positive)}));
    EXPECT_EQ(positive->derivedTypes, (std::vector<Type*>{const_cast<Type*>(nonNegative)}));
    ASSERT_TRUE(positive->pWhere);
    // The rule line is kept verbatim with its tab, and the WHERE line is not part of it.
    EXPECT_EQ(positive->pWhere->lines, (Names{"\tWR1 : SELF > 0.;"}));

    // A defined type names only defined types: an entity on the right-hand side does not resolve.
    EXPECT_EQ(ifctest::objectAs<Type>(*schema, "IfcNamesEntity")->pUnderlying, nullptr);
    EXPECT_EQ(ifctest::objectAs<Type>(*schema, "IfcBroken")->pUnderlying, nullptr);
    // One report each for IfcBroken and IfcNamesEntity. The text carries no type name, so the two
    // are identical.
    EXPECT_EQ(messages(capture),
              (std::vector<std::string>{"Not type found @ qel::ifc::def::schema::Type::vUpdate",
                                        "Not type found @ qel::ifc::def::schema::Type::vUpdate"}));
}

// Each cycle is reported once, however many types it has. In the last row IfcD lies outside the
// cycle but leads into it: it gets no data type either, and no report of its own.
TEST(SchemaType, CyclesOfDefinedTypesAreBrokenOnce) {
    struct Case {
        const char* types;
        std::size_t cycleReports;
    };
    const Case cases[] = {
        {"TYPE IfcA = IfcB;\nEND_TYPE;\nTYPE IfcB = IfcA;\nEND_TYPE;\n", 1},
        {"TYPE IfcA = IfcA;\nEND_TYPE;\n", 1},
        {"TYPE IfcA = IfcB;\nEND_TYPE;\nTYPE IfcB = IfcC;\nEND_TYPE;\nTYPE IfcC = IfcA;\nEND_TYPE;\n"
         "TYPE IfcD = IfcC;\nEND_TYPE;\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types);
        qel::assert::ScopedAssertCapture capture;
        const auto schema = ifctest::loadSchema(std::string("SCHEMA S;\n") + c.types);
        ASSERT_TRUE(schema);
        for (const auto& entry : schema->objects) {
            const auto* type = dynamic_cast<const Type*>(entry.second.get());
            ASSERT_TRUE(type);
            EXPECT_EQ(type->pDataType, nullptr);
            // Every walk down the chain ends.
            std::size_t steps = 0;
            // objectType is tested before the static_cast because pUnderlying may also point to a
            // data type, which is no Type. No row declares more than four types, so ten steps can
            // only mean an unbroken loop.
            for (const ObjectBase* at = type; at && at->objectType == ObjectBase::eType;
                 at = static_cast<const Type*>(at)->pUnderlying)
                ASSERT_LT(++steps, 10u);
        }
        const auto reports = capture.records();
        ASSERT_EQ(reports.size(), c.cycleReports);
        for (const auto& record : reports) {
            EXPECT_EQ(record.function, "qel::ifc::def::schema::Type::vUpdate");
            // rfind with position 0 is a prefix test. The prefix has 12 characters, so substr(12)
            // below is the type name; it must exist, but which member of the cycle is named stays
            // open.
            ASSERT_EQ(record.message.rfind("Type cycle: ", 0), 0u) << record.message;
            EXPECT_TRUE(ifctest::objectAs<Type>(*schema, record.message.substr(12))) << record.message;
        }
    }
}

TEST(SchemaType, StreamFailureInsideAnItemListThrows) {
    const std::string text = "SCHEMA S;\nTYPE IfcKind = ENUMERATION OF\n\t(ALPHA\n\t,BETA);\nEND_TYPE;\n";
    // The three offsets lie before the first item, before a later item, and three characters into
    // END_TYPE, after the list has been closed.
    for (std::size_t cut : {text.find("ALPHA"), text.find("BETA"), text.find("END_TYPE") + 3}) {
        SCOPED_TRACE(cut);
        ifctest::FailingBuffer buffer(text, cut);
        std::istream stream(&buffer);
        EXPECT_THROW(ifctest::loadSchema(stream), qel::exception);
    }
    // An ordinary end of input inside the item list must throw as well, unlike a missing
    // END_SCHEMA after complete blocks.
    EXPECT_THROW(ifctest::loadSchema(text.substr(0, text.find("BETA"))), qel::exception);
}

TEST(SchemaDataType, DeepAggregateNestingIsRefused) {
    // For depth 2 this gives "LIST [1:?] OF LIST [1:?] OF REAL;".
    auto nest = [](std::size_t depth) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i)
            text += "LIST [1:?] OF ";
        return text + "REAL;";
    };
    struct Case {
        std::size_t depth;
        bool resolves;
    };
    // The limit lies between 64, which still resolves, and 66, which does not. With 20000 levels
    // the load must end in the same orderly way as with 66.
    for (const Case c : {Case{3, true}, Case{64, true}, Case{66, false}, Case{20000, false}}) {
        SCOPED_TRACE(c.depth);
        qel::assert::ScopedAssertCapture capture;
        // The same nesting is used in a defined type and in an attribute, so a refused depth is
        // reported twice, once per declaration.
        const auto schema = ifctest::loadSchema(
            "SCHEMA S;\nTYPE IfcReal = REAL;\nEND_TYPE;\nTYPE IfcDeep = " + nest(c.depth) +
            "\nEND_TYPE;\nENTITY IfcE;\n\tA : " + nest(c.depth) + "\nEND_ENTITY;\n");
        ASSERT_TRUE(schema);
        const auto* deep =
            dynamic_cast<const DataTypeList*>(ifctest::objectAs<Type>(*schema, "IfcDeep")->pDataType);
        ASSERT_TRUE(deep);
        // A refused nesting still yields the outer list; only the way to REAL at the bottom is
        // cut.
        EXPECT_EQ(deep->pInnermostGet() == schema->builtinTypes.at(0).get(), c.resolves);
        const Attribute& attribute = ifctest::objectAs<Entity>(*schema, "IfcE")->attributes.at(0);
        EXPECT_EQ(attribute.typeChain.back() == schema->builtinTypes.at(0).get(), c.resolves);
        // The bound holds at depth 20000 too, so the chain does not grow with the levels that were
        // refused.
        EXPECT_LE(attribute.typeChain.size(), 66u);
        const auto reports = messages(capture);
        EXPECT_EQ(reports.size(), c.resolves ? 0u : 2u);
        for (const std::string& report : reports)
            EXPECT_EQ(report,
                      "Aggregates nested too deeply @ qel::ifc::def::schema::DataTypeListBase<10>::vUpdate");
    }
}

namespace {

// Names each object by the operation that received it.
class RecordingVisitor : public ObjectVisitor {
public:
    // Assigned, not appended, so it holds the last operation called and one visitor can serve
    // several accept calls.
    std::string seen;

    void visitType(const Type& o) override { seen = "type " + o.name; }
    void visitEntity(const Entity& o) override { seen = "entity " + o.name; }
    void visitFunction(const Function& o) override { seen = "function " + o.name; }
    void visitRule(const Rule& o) override { seen = "rule " + o.name; }
    // Reached by built-in types without an operation of their own, such as REAL.
    void visitDataType(const DataTypeBase& o) override { seen = "data " + o.name; }
    void visitString(const DataTypeString& o) override { seen = "string " + std::to_string(o.width); }
    void visitBinary(const DataTypeBinary& o) override { seen = "binary " + std::to_string(o.width); }
    // at(0) throws on an empty list, so an enumeration visited here, like a select below, needs at
    // least one item.
    void visitEnumeration(const DataTypeEnum& o) override { seen = "enumeration " + o.items.at(0); }
    void visitSelect(const DataTypeSelect& o) override { seen = "select " + o.itemNames.at(0); }
    void visitArray(const DataTypeArray& o) override { seen = "array " + o.elementText; }
    void visitList(const DataTypeList& o) override { seen = "list " + o.elementText; }
    void visitSet(const DataTypeSet& o) override { seen = "set " + o.elementText; }
};

// Only the catch-all of the data types.
class DataTypeVisitor : public ObjectVisitor {
public:
    std::string seen;

    // The specific operations are not overridden, so a string or aggregate arrives here only if
    // their defaults forward to this one.
    void visitDataType(const DataTypeBase& o) override { seen = o.name; }
};

} // namespace

// Visits each declared object and then, for a TYPE, its data type, comparing the operation reached
// both times. The declarations cover every operation that RecordingVisitor overrides.
TEST(SchemaObjectVisitor, EachObjectReachesTheOperationOfItsClass) {
    const auto schema = ifctest::loadSchema(R"(SCHEMA V;
TYPE TReal = REAL;
END_TYPE;
TYPE TString = STRING(5);
END_TYPE;
TYPE TBinary = BINARY(8);
END_TYPE;
TYPE TEnum = ENUMERATION OF (X);
END_TYPE;
TYPE TSelect = SELECT (TReal);
END_TYPE;
TYPE TArray = ARRAY [1:2] OF REAL;
END_TYPE;
TYPE TList = LIST [1:?] OF INTEGER;
END_TYPE;
TYPE TSet = SET [0:?] OF TReal;
END_TYPE;
ENTITY E;
END_ENTITY;
FUNCTION F : REAL;
END_FUNCTION;
RULE R FOR (E);
END_RULE;
END_SCHEMA;
)");
    ASSERT_TRUE(schema);
    struct Case {
        const char* name;
        const char* declared;
        const char* dataType;
        // The plain name of the data type, without items or element: "ENUMERATION" for TEnum and
        // "ARRAY" for TArray, but "STRING(5)" with its width.
        const char* catchAll;
    };
    const Case cases[] = {
        {"TReal", "type TReal", "data REAL", "REAL"},
        {"TString", "type TString", "string 5", "STRING(5)"},
        {"TBinary", "type TBinary", "binary 8", "BINARY(8)"},
        {"TEnum", "type TEnum", "enumeration X", "ENUMERATION"},
        {"TSelect", "type TSelect", "select TReal", "SELECT"},
        {"TArray", "type TArray", "array REAL", "ARRAY"},
        {"TList", "type TList", "list INTEGER", "LIST"},
        {"TSet", "type TSet", "set TReal", "SET"},
        {"E", "entity E", nullptr, nullptr},
        {"F", "function F", nullptr, nullptr},
        {"R", "rule R", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ObjectBase* object = schema->pObjectFromName(c.name);
        ASSERT_TRUE(object);
        RecordingVisitor visitor;
        object->accept(visitor);
        EXPECT_EQ(visitor.seen, c.declared);
        // Entities, functions and rules have no data type to visit, so their rows end here.
        if (!c.dataType)
            continue;
        const auto* type = dynamic_cast<const Type*>(object);
        ASSERT_TRUE(type && type->pDataType);
        type->pDataType->accept(visitor);
        EXPECT_EQ(visitor.seen, c.dataType);
        DataTypeVisitor catchAll;
        type->pDataType->accept(catchAll);
        EXPECT_EQ(catchAll.seen, c.catchAll);
    }
}
