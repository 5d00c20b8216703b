/*
 * Compares the object model that the reader builds from whole published IFC schema files with a
 * second, much simpler reading of the same text. load() reads a file once per name, scans it into
 * FileFacts, loads it as a Schema while assertion reports are captured, and keeps the result for
 * the run. The fixture picks that result up in SetUp, and each parameterised test asks the model a
 * question whose answer it works out from the scanned lines. The scan leans on the layout of these
 * files, with heads and clause keywords at the start of a line and " : " after a declared name. A
 * last test cuts one file short, or lets its stream fail, at many places.
 */
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaFunction.h"
#include "Format/Ifc/Def/Schema/IfcSchemaRule.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Platform/QelAssertCapture.h"
#include "Platform/QelException.h"
#include "Platform/QelText.h"
#include "Support/Corpus.h"
#include "Support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace qel::ifc::def::schema;

namespace {

using Names = std::vector<std::string>;

// Carriage returns count as blanks because getline stops at the line feed and leaves them on lines
// of a file with CRLF endings. Left in place, they would break exact comparisons such as line ==
// "WHERE" in clauseLines().
std::string trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::string lower(std::string text) {
    // tolower is undefined for negative values, so each char passes through unsigned char first.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Splits at commas and trims each piece. An empty piece between two commas is kept, while a blank
// rest after the last comma is dropped: "A, B" gives {"A", "B"}, "A,,B" gives {"A", "", "B"}, and
// a blank text gives an empty list.
Names splitList(std::string_view text) {
    Names names;
    std::string current;
    for (const char c : text) {
        if (c == ',') {
            names.push_back(trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!trim(current).empty())
        names.push_back(trim(current));
    return names;
}

// What the file says, read with a plain scan of declaration heads at the start of lines, independent
// of the reader under test.
struct FileFacts {
    std::string schemaName;
    // The array index is the kind number used throughout these tests (0 to 3, in the order named
    // here). Each list starts with the head line and holds trimmed lines up to, but without, the
    // END_ line.
    std::map<std::string, std::vector<std::string>> blocks[4]; // TYPE, ENTITY, FUNCTION, RULE: name -> lines
    // Entity name to the text in the parentheses of its SUBTYPE OF line. An entity without such a
    // line has no entry, which is how a walk up the chain knows it has reached the top.
    std::map<std::string, std::string> supertypeOf;

    explicit FileFacts(const std::string& text) {
        static const char* heads[] = {"TYPE ", "ENTITY ", "FUNCTION ", "RULE "};
        static const char* ends[] = {"END_TYPE", "END_ENTITY", "END_FUNCTION", "END_RULE"};
        std::istringstream stream(text);
        std::string raw;
        // Null between blocks. Inside a block it points at the list being filled, which stays at
        // its address because std::map does not move its elements.
        std::vector<std::string>* open = nullptr;
        int openKind = -1;
        std::string openName;
        while (std::getline(stream, raw)) {
            const std::string line = trim(raw);
            // An open block takes every line until its own END_ line, so a FUNCTION written inside
            // a RULE is stored as text of that rule and not counted as a declaration.
            if (open) {
                if (line.rfind(ends[openKind], 0) == 0) {
                    open = nullptr;
                    continue;
                }
                open->push_back(line);
                // The prefix "SUBTYPE OF (" is 12 characters long. In "SUBTYPE OF (IfcRoot);" the
                // closing parenthesis is at 19, so 7 characters from 12 on give "IfcRoot".
                if (openKind == 1 && line.rfind("SUBTYPE OF (", 0) == 0)
                    supertypeOf[openName] = line.substr(12, line.find(')') - 12);
                continue;
            }
            if (line.rfind("SCHEMA ", 0) == 0)
                schemaName = line.substr(7, line.find(';') - 7);
            for (int kind = 0; kind < 4; ++kind) {
                if (line.rfind(heads[kind], 0) != 0)
                    continue;
                const std::size_t begin = std::string(heads[kind]).size();
                // The name ends at the first blank, semicolon, equals sign or parenthesis, so
                // "ENTITY IfcRoot;" and "TYPE IfcLabel = STRING;" both give the bare name. A head
                // with the name alone runs to the end of the line.
                const std::size_t end = line.find_first_of(" ;=(", begin);
                openName = line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
                openKind = kind;
                open = &blocks[kind][openName];
                // The head is stored too, because a type can be complete on that line: typeItems()
                // and the bounds check of the angle measure read it from there.
                open->push_back(line);
                break;
            }
        }
    }

    const std::vector<std::string>& block(int kind, const std::string& name) const {
        return blocks[kind].at(name);
    }

    // The parenthesised item list of a TYPE, joined over its lines.
    Names typeItems(const std::string& name) const {
        std::string joined;
        for (const std::string& line : block(0, name))
            joined += line;
        // Takes the text from the first opening to the first closing parenthesis, so parentheses
        // in a WHERE rule further down do not matter. "TYPE T = SELECT (A,B);" gives {"A", "B"}.
        const std::size_t open = joined.find('(');
        return splitList(joined.substr(open + 1, joined.find(')') - open - 1));
    }

    // Lines with " : " of one clause of an entity ("" for the explicit attributes).
    Names clauseLines(const std::string& entity, const std::string& clause) const {
        Names lines;
        // The explicit attributes have no keyword before them, so for an empty clause collecting
        // starts at once. The head line is passed over because it has no " : ".
        bool inside = clause.empty();
        for (const std::string& line : block(1, entity)) {
            const bool keyword = line == "INVERSE" || line == "UNIQUE" || line == "DERIVE" || line == "WHERE";
            if (keyword) {
                // Once the wanted clause has given lines, the next keyword ends the search. For
                // the explicit attributes, the first keyword of whatever kind does so below.
                if (inside && !lines.empty() && !clause.empty())
                    break;
                inside = line == clause;
                if (clause.empty())
                    break;
                continue;
            }
            // An entry that runs over several lines has " : " on its first line, so continuation
            // lines without it are left out and the list has one line per entry. The " := " of a
            // derived value does not match.
            if (inside && line.find(" : ") != std::string::npos)
                lines.push_back(line);
        }
        return lines;
    }
};

struct Loaded {
    std::string text;
    std::unique_ptr<FileFacts> facts;
    std::unique_ptr<Schema> schema;
    // Taken out of the capture, which ends with the load, so that a later test can still look at
    // them.
    std::vector<qel::assert::AssertRecord> reports;
};

// The tests share one read per file, since reading a whole schema for each test would repeat the
// same work. The references handed out stay valid because the cache is static and holds each
// result by pointer.
const Loaded& load(const std::string& stem) {
    static std::map<std::string, std::unique_ptr<Loaded>> cache;
    auto& slot = cache[stem];
    if (!slot) {
        slot = std::make_unique<Loaded>();
        slot->text = ifctest::readFile(ifctest::dataDir() / "express" / (stem + ".exp"));
        slot->facts = std::make_unique<FileFacts>(slot->text);
        // Must be in place before loadSchema() runs, or the reports raised during the load would
        // not be among the records.
        qel::assert::ScopedAssertCapture capture;
        slot->schema = ifctest::loadSchema(slot->text);
        slot->reports = capture.records();
    }
    return *slot;
}

class SchemaCorpus : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Comes before load(), which reads the file from the data directory.
        IFC_REQUIRE_CORPUS();
        loaded = &load(GetParam());
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use
        // schema() without testing for null.
        ASSERT_TRUE(loaded->schema) << "no SCHEMA line found";
    }
    const Schema& schema() const { return *loaded->schema; }
    const FileFacts& facts() const { return *loaded->facts; }
    const Entity& entity(std::string_view name) const {
        const auto* found = ifctest::objectAs<Entity>(schema(), name);
        EXPECT_TRUE(found) << name;
        return *found;
    }

    // Not owned: it points into the cache of load().
    const Loaded* loaded = nullptr;
};

} // namespace

TEST_P(SchemaCorpus, NameAndEveryDeclarationIsFound) {
    EXPECT_EQ(schema().schemaName, GetParam());
    EXPECT_EQ(schema().schemaName, facts().schemaName);

    const ObjectBase::Type kinds[] = {ObjectBase::eType, ObjectBase::eEntity, ObjectBase::eFunction,
                                      ObjectBase::eRule};
    std::size_t declared[4] = {};
    // Counts the objects of each kind by adding the comparison as 0 or 1. The counts reveal
    // objects the file does not declare, and the lookups further down reveal declarations the
    // reader missed.
    for (const auto& entry : schema().objects)
        for (int kind = 0; kind < 4; ++kind)
            declared[kind] += entry.second->objectType == kinds[kind];
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(declared[kind], facts().blocks[kind].size());
        for (const auto& [name, lines] : facts().blocks[kind]) {
            // Lookup by name ignores case, so the spelling of the file and its upper and lower
            // case forms must all find the object. The name stored in it keeps the spelling of the
            // file.
            for (const std::string& spelling : {name, qel::toUpper(name), lower(name)}) {
                const ObjectBase* found = schema().pObjectFromName(spelling);
                ASSERT_TRUE(found) << spelling;
                EXPECT_EQ(found->name, name);
                EXPECT_EQ(found->objectType, kinds[kind]) << name;
            }
        }
    }
    EXPECT_EQ(schema().objectsByName.size(), schema().objects.size()) << "no name is declared twice";
}

TEST_P(SchemaCorpus, SoftAssertionsWhileLoading) {
    // Every name of the published files resolves and every redeclared attribute is found, so loading
    // raises nothing.
    std::string listed;
    // The reports are joined into one text so that a failure shows each message and its function,
    // not just a number.
    for (const auto& record : loaded->reports)
        listed += record.message + " @ " + record.function + "\n";
    EXPECT_EQ(listed, "");
}

TEST_P(SchemaCorpus, WallChainUpToRoot) {
    Names expected;
    // Follows the SUBTYPE OF texts of the file until a name has none. The model's own chain
    // through pSupertype must then list the same names in the same order.
    for (std::string at = "IfcWall"; !at.empty();) {
        expected.push_back(at);
        const auto up = facts().supertypeOf.find(at);
        at = up == facts().supertypeOf.end() ? "" : up->second;
    }
    Names chain;
    for (const Entity* at = &entity("IfcWall"); at; at = at->pSupertype)
        chain.push_back(at->name);
    EXPECT_EQ(chain, expected);
    // Guards against both chains stopping early at the same place, which the comparison above
    // would accept.
    EXPECT_EQ(chain.back(), "IfcRoot");
}

TEST_P(SchemaCorpus, RootAttributesAndTheirTypes) {
    const Entity& root = entity("IfcRoot");
    // The lines come in file order, so index i stands for the same attribute in both lists. The
    // size check before the loop keeps that index in range.
    const Names lines = facts().clauseLines("IfcRoot", "");
    ASSERT_EQ(root.attributes.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        SCOPED_TRACE(line);
        const Attribute& attribute = root.attributes[i];
        EXPECT_EQ(attribute.name, trim(line.substr(0, line.find(" : "))));
        // Skips the three characters of " : " and cuts at the semicolon: "Name : OPTIONAL
        // IfcLabel;" leaves "OPTIONAL IfcLabel". With the 9 characters of "OPTIONAL " removed as
        // well, "IfcLabel" is what typeText must hold.
        std::string type = line.substr(line.find(" : ") + 3);
        type = type.substr(0, type.find(';'));
        EXPECT_EQ(attribute.optional, type.rfind("OPTIONAL ", 0) == 0);
        if (attribute.optional)
            type = type.substr(9);
        EXPECT_EQ(attribute.typeText, type);
        ASSERT_EQ(attribute.typeChain.size(), 1u);
        // Compared by address: the chain must refer to the very object that a lookup by name
        // returns.
        EXPECT_EQ(attribute.typeChain[0], schema().pObjectFromName(type));
        EXPECT_EQ(attribute.pEntity, &root);
    }
    const auto* globalId = dynamic_cast<const Type*>(root.attributes.at(0).typeChain.at(0));
    ASSERT_TRUE(globalId);
    const auto* text = dynamic_cast<const DataTypeString*>(globalId->pDataType);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->width, 22u);
    EXPECT_TRUE(text->fixed);
}

TEST_P(SchemaCorpus, EnumerationSelectAndAggregate) {
    // An enumeration and a select both hand out their item names through boNamesGet(), in the
    // order in which the file lists them.
    for (const char* name : {"IfcWallTypeEnum", "IfcActorSelect"}) {
        SCOPED_TRACE(name);
        const auto* type = ifctest::objectAs<Type>(schema(), name);
        ASSERT_TRUE(type && type->pDataType);
        Names items;
        ASSERT_TRUE(type->pDataType->boNamesGet(items));
        EXPECT_EQ(items, facts().typeItems(name));
    }
    const auto* actor =
        dynamic_cast<const DataTypeSelect*>(ifctest::objectAs<Type>(schema(), "IfcActorSelect")->pDataType);
    ASSERT_TRUE(actor);
    // Each item name must have been resolved to an object, or the two lists would differ in
    // length.
    EXPECT_EQ(actor->items.size(), actor->itemNames.size());
    EXPECT_TRUE(actor->entitiesOnly);
    EXPECT_TRUE(actor->isCompatible(entity("IfcPerson")));

    const auto* angle = ifctest::objectAs<Type>(schema(), "IfcCompoundPlaneAngleMeasure");
    ASSERT_TRUE(angle);
    // The expected bounds are cut out of the head line itself. From "LIST [3:4] OF INTEGER" the
    // text between bracket and colon gives "3" and the text between colon and bracket gives "4".
    const std::string head = facts().block(0, "IfcCompoundPlaneAngleMeasure").front();
    const std::size_t open = head.find('[');
    const std::size_t colon = head.find(':', open);
    const auto* list = dynamic_cast<const DataTypeList*>(angle->pDataType);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->lowerBound.state, AggregateBound::eNumber);
    EXPECT_EQ(std::to_string(list->lowerBound.count), head.substr(open + 1, colon - open - 1));
    EXPECT_EQ(std::to_string(list->upperBound.count), head.substr(colon + 1, head.find(']') - colon - 1));
    // The element type is the schema's own built-in object, compared by address, not an equal one
    // made for this list.
    EXPECT_EQ(list->pElement, schema().builtinTypes.at(2).get());
}

TEST_P(SchemaCorpus, IsDefinedByInvertsTheAttributeItNames) {
    const Entity& object = entity("IfcObject");
    const AttributeInverse* inverse = object.pAttributeInverseFromName("IsDefinedBy", false);
    ASSERT_TRUE(inverse);
    std::string line;
    for (const std::string& candidate : facts().clauseLines("IfcObject", "INVERSE"))
        if (candidate.rfind("IsDefinedBy ", 0) == 0)
            line = candidate;
    ASSERT_FALSE(line.empty());
    // The offsets 5 and 4 are the lengths of " FOR " and " OF ". From "IsDefinedBy : SET [0:?] OF
    // IfcRelDefinesByProperties FOR RelatedObjects;" come the attribute "RelatedObjects" and, on
    // the next line, the entity "IfcRelDefinesByProperties".
    const std::string forName = line.substr(line.find(" FOR ") + 5, line.find(';') - line.find(" FOR ") - 5);
    const std::string ofWhat = line.substr(line.find(" OF ") + 4, line.find(" FOR ") - line.find(" OF ") - 4);
    EXPECT_EQ(inverse->forName, forName);
    ASSERT_TRUE(inverse->pInverted);
    EXPECT_EQ(inverse->pInverted->name, forName);
    // The inverted attribute is declared by the entity the set holds, or by one of its supertypes.
    bool onChain = false;
    for (const Entity* at = &entity(ofWhat); at; at = at->pSupertype)
        onChain = onChain || at == inverse->pInverted->pEntity;
    EXPECT_TRUE(onChain);
    // The link goes both ways: the inverted attribute lists this inverse, and the entity declaring
    // that attribute is marked as referenced.
    const auto& inverses = inverse->pInverted->inverses;
    EXPECT_NE(std::find(inverses.begin(), inverses.end(), inverse), inverses.end());
    EXPECT_TRUE(inverse->pInverted->pEntity->referencedByInverse);
}

TEST_P(SchemaCorpus, NumberTestAgreesWithSubtypeLists) {
    std::vector<const Entity*> numbered;
    // Entities whose firstNumber is 0 are left out; the range test below is checked among the
    // numbered ones.
    for (const auto& [key, object] : schema().objectsByName)
        if (const auto* e = dynamic_cast<const Entity*>(object); e && e->firstNumber != 0)
            numbered.push_back(e);
    ASSERT_GT(numbered.size(), 100u);
    for (const Entity* top : numbered) {
        // Collects top and everything below it. The list grows while the loop walks it by index,
        // so subtypes of subtypes are reached too; sorting by address afterwards allows the binary
        // search.
        std::vector<const Entity*> reached{top};
        for (std::size_t i = 0; i < reached.size(); ++i)
            for (const Entity* sub : reached[i]->subtypes)
                reached.push_back(sub);
        std::sort(reached.begin(), reached.end());
        for (const Entity* x : numbered) {
            // An entity belongs under top exactly when its first number lies in top's range, ends
            // included. With a range of 5 to 9, an entity numbered 7 is top or below it and one
            // numbered 10 is not. All pairs are compared, so overlaps between unrelated branches
            // show up as well.
            const bool byNumber = top->firstNumber <= x->firstNumber && x->firstNumber <= top->lastNumber;
            const bool byList = std::binary_search(reached.begin(), reached.end(), x);
            ASSERT_EQ(byNumber, byList) << top->name << " / " << x->name;
        }
    }
}

TEST_P(SchemaCorpus, DeriveRedeclarationsLink) {
    std::size_t written = 0;
    for (const auto& [name, lines] : facts().blocks[1])
        for (const std::string& line : facts().clauseLines(name, "DERIVE"))
            written += line.rfind("SELF\\", 0) == 0;
    std::size_t redeclarations = 0;
    for (const auto& entry : schema().objects) {
        const auto* e = dynamic_cast<const Entity*>(entry.second.get());
        if (!e || !e->pDerive)
            continue;
        EXPECT_EQ(e->pDerive->values.size(), facts().clauseLines(e->name, "DERIVE").size()) << e->name;
        for (const DeriveValue& value : e->pDerive->values) {
            // A backslash in the name marks the redeclaration of an inherited attribute; other
            // derived values introduce a new name and are not counted here.
            if (value.name.find('\\') == std::string::npos)
                continue;
            ++redeclarations;
            ASSERT_TRUE(value.attribute) << e->name << " " << value.name;
            EXPECT_EQ(value.attribute->name, value.name.substr(value.name.rfind('.') + 1));
            // A lookup that starts at the supertype must end at the same address, so the link
            // leads to the inherited declaration itself.
            EXPECT_EQ(e->pSupertype->pAttributeFromName(AttributeName(*value.attribute), true),
                      value.attribute);
        }
    }
    EXPECT_EQ(redeclarations, written);
    // Without a lower limit, the equality above would also hold if both counts were zero.
    EXPECT_GE(redeclarations, 7u);
}

TEST_P(SchemaCorpus, UniqueRulesAsWritten) {
    ASSERT_TRUE(entity("IfcRoot").pUnique);
    ASSERT_EQ(entity("IfcRoot").pUnique->rules.size(), 1u);
    EXPECT_EQ(entity("IfcRoot").pUnique->rules[0].label, "UR1");
    EXPECT_EQ(entity("IfcRoot").pUnique->rules[0].attributes, Names{"GlobalId"});
    for (const auto& [name, lines] : facts().blocks[1]) {
        SCOPED_TRACE(name);
        const Names expected = facts().clauseLines(name, "UNIQUE");
        const Entity& e = entity(name);
        // A null pUnique counts as no rules. As the sizes must agree before the loop starts,
        // pUnique is not null when an expected line is there to compare.
        ASSERT_EQ(e.pUnique ? e.pUnique->rules.size() : 0u, expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const std::string& line = expected[i];
            EXPECT_EQ(e.pUnique->rules[i].label, line.substr(0, line.find(" : ")));
            const std::size_t from = line.find(" : ") + 3;
            EXPECT_EQ(e.pUnique->rules[i].attributes, splitList(line.substr(from, line.find(';') - from)));
        }
    }
}

// Each value serves as the file name without its extension, as the expected schema name and as the
// test name suffix. GoogleTest accepts letters, digits and underscores in a suffix, so a new value
// has to keep to these.
INSTANTIATE_TEST_SUITE_P(Express, SchemaCorpus,
                         ::testing::Values("IFC2X3", "IFC4", "IFC4X1", "IFC4X2", "IFC4X3_TC1", "IFC4X3_ADD1",
                                           "IFC4X3_ADD2"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param);
                         });

TEST(SchemaCorpusCut, TruncatedAndFailingStreamsFinish) {
    IFC_REQUIRE_CORPUS();
    const std::string text = ifctest::readFile(ifctest::dataDir() / "express" / "IFC4.exp");
    constexpr std::size_t cuts = 24;
    for (std::size_t i = 1; i < cuts; ++i) {
        // Gives 23 cuts at even distances, neither empty nor complete: a text of 2400 characters
        // would be cut at 100, 200 and so on up to 2300.
        const std::size_t cut = text.size() * i / cuts;
        SCOPED_TRACE(cut);
        qel::assert::ScopedAssertCapture capture;
        // A text that simply ends early may still give a schema, which must then have its name and
        // some objects, or the load may throw qel::exception. Another kind of exception fails the
        // test.
        try {
            const auto schema = ifctest::loadSchema(text.substr(0, cut));
            ASSERT_TRUE(schema);
            EXPECT_EQ(schema->schemaName, "IFC4");
            EXPECT_FALSE(schema->objects.empty());
        } catch (const qel::exception&) {
            // Only a cut inside an item list ends this way.
        }
        // At the same place a stream that fails, instead of ending, must make the load throw, so
        // that a read error is not taken for a short file.
        ifctest::FailingBuffer buffer(text, cut);
        std::istream stream(&buffer);
        EXPECT_THROW(ifctest::loadSchema(stream), qel::exception);
    }
}
