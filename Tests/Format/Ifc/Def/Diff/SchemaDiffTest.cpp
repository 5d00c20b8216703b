/*
 * Tests two layers: the equality of EXPRESS expression trees, and the schema comparison that
 * reports added, removed and changed types and entities. The equality tests parse pairs of rules
 * and compare their trees. The schema tests compare two small schemas with an exact list of
 * expected changes, then whole IFC releases. For the releases, declaredIn() reads declarations and
 * rules with plain text patterns, so the expected values do not depend on the parser under test.
 */
#include "Format/Ifc/Def/Diff/SchemaDiff.h"
#include "Format/Ifc/Def/Diff/ExpressionEquality.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Support/Corpus.h"
#include "Support/DiffTestSupport.h"
#include "Support/ExpressTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def;
using diff::ChangeKind;
using diff::ExpressionEquality;
using diff::SchemaDiff;
using ifctest::changeLines;
using Lines = std::vector<std::string>;

struct EqualityCase {
    const char* a;
    const char* b;
    bool equal;
};

// Spacing, redundant parentheses and the letter case of names do not count, since they leave the
// tree as it is. Nothing is rewritten by meaning, though: "a < b" and "b > a" differ, and so do 1
// and 1.0 or a renamed QUERY variable. String literals are compared with their case. In "[1, 2 :
// 3]" the 2 is repeated three times, so it is not the same as "[1, 3 : 2]".
TEST(ExpressionEquality, ComparesTreesNotSpellings) {
    const EqualityCase cases[] = {
        {"a + b * c", "a+(b*c)", true},
        {"(a + b) * c", "a + b * c", false},
        {"(A) OR (B)", "a OR b", true},
        {"SIZEOF(Items) > 0", "sizeof ( ITEMS ) > 0", true},
        {"'abc' IN TYPEOF(SELF)", "'ABC' IN TYPEOF(SELF)", false},
        {"a < b", "a <= b", false},
        {"a < b", "b > a", false},
        {"{0 < x <= 1}", "{0 <= x <= 1}", false},
        {"x[1]", "x[2]", false},
        {"x[1:2]", "x[1]", false},
        {"SELF\\IfcRoot.Name", "SELF.Name", false},
        {"SELF\\IfcRoot.Name", "self\\IFCROOT.name", true},
        {"SELF\\IfcRoot.Name", "SELF\\IfcObject.Name", false},
        {"SELF\\IfcRoot", "SELF\\IfcObject", false},
        {"IfcA() || IfcB()", "IfcA()||IfcB()", true},
        {"a || b", "a OR b", false},
        {"QUERY(t <* s | t > 1)", "QUERY ( t<*s|t>1 )", true},
        {"QUERY(t <* s | t > 1)", "QUERY(u <* s | t > 1)", false},
        {"x = 1", "x = 1.0", false},
        {"x = 1", "x = 1.", false},
        {"IfcWallTypeEnum.STANDARD", "IfcWallTypeEnum.USERDEFINED", false},
        {"f(a, b)", "f(a)", false},
        {"f(a, b)", "g(a, b)", false},
        {"NOT a", "-a", false},
        {"[1, 2 : 3]", "[1, 2 : 3]", true},
        {"[1, 2 : 3]", "[1, 3 : 2]", false},
        {"a XOR b", "a OR b", false},
        {"?", "SELF", false},
        {"TRUE", "UNKNOWN", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        // The parser takes whole labelled rules, so each expression is wrapped as WR1. The checks
        // on the rule count stop the test before it reads a rule that failed to parse.
        const auto a = ifctest::parseClause(std::string("WR1 : ") + c.a + ";");
        const auto b = ifctest::parseClause(std::string("WR1 : ") + c.b + ";");
        ASSERT_EQ(a.rules.size(), 1u) << a.error;
        ASSERT_EQ(b.rules.size(), 1u) << b.error;
        EXPECT_EQ(ExpressionEquality::equal(a.rules[0].expression.get(), b.rules[0].expression.get()),
                  c.equal);
        // The swapped call checks that the relation is symmetric, for example for "x[1:2]" against
        // "x[1]", where one side has a part the other lacks.
        EXPECT_EQ(ExpressionEquality::equal(b.rules[0].expression.get(), a.rules[0].expression.get()),
                  c.equal);
    }
    const auto one = ifctest::parseClause("WR1 : a;");
    // Two absent expressions are equal, and an absent one differs from any present one.
    EXPECT_TRUE(ExpressionEquality::equal(nullptr, nullptr));
    EXPECT_FALSE(ExpressionEquality::equal(one.rules[0].expression.get(), nullptr));
}

TEST(ExpressionEquality, TypeNamesOfEachOwnSchemaAreTheSameAcrossSchemas) {
    const auto a = ifctest::parseClause("WR1 : 'OLD.IFCWALL' IN TYPEOF(SELF);");
    const auto b = ifctest::parseClause("WR1 : 'NEW2.IfcWall' IN TYPEOF(SELF);");
    const auto c = ifctest::parseClause("WR1 : 'NEW2.IFCSLAB' IN TYPEOF(SELF);");
    const auto* wallOld = a.rules.at(0).expression.get();
    const auto* wallNew = b.rules.at(0).expression.get();
    // Each side is given its own schema name, so 'OLD.IFCWALL' and 'NEW2.IfcWall' both stand for
    // the wall of their schema, and the type name is then compared in any letter case.
    EXPECT_TRUE(ExpressionEquality::equal(wallOld, wallNew, "OLD", "NEW2"));
    EXPECT_FALSE(ExpressionEquality::equal(wallOld, wallNew)) << "without schema names literals are exact";
    // The old literal does not begin with "OTHER.", so its prefix is not that of its own schema
    // and the literals stay different.
    EXPECT_FALSE(ExpressionEquality::equal(wallOld, wallNew, "OTHER", "NEW2"));
    EXPECT_FALSE(ExpressionEquality::equal(wallOld, c.rules.at(0).expression.get(), "OLD", "NEW2"));
}

// The old side of the pair. IfcBase has no supertype here and later moves between IfcRoot and
// IfcThing. IfcTarget is an entity here and a defined type in the new text, which changes what Ref
// points to although its line stays the same. Each schema names itself inside WR3, so that rule
// tests the handling of the schema prefix.
constexpr const char* kOld = R"(SCHEMA OLDS;
TYPE IfcLabel = STRING;
END_TYPE;
TYPE IfcCount = NUMBER;
END_TYPE;
TYPE IfcColour = ENUMERATION OF
	(RED
	,GREEN);
END_TYPE;
TYPE IfcPick = SELECT
	(IfcLabel
	,IfcCount);
END_TYPE;
TYPE IfcPoints = LIST [1:?] OF IfcCount;
END_TYPE;
TYPE IfcPositive = IfcCount;
 WHERE
	WR1 : SELF > 0;
END_TYPE;
TYPE IfcGone = STRING;
END_TYPE;
ENTITY IfcRoot
 ABSTRACT SUPERTYPE OF (ONEOF
	(IfcThing));
	Name : IfcLabel;
END_ENTITY;
ENTITY IfcBase;
END_ENTITY;
ENTITY IfcThing
 SUBTYPE OF (IfcRoot);
	Width : IfcCount;
	Height : OPTIONAL IfcCount;
	Colour : IfcColour;
	Label : IfcLabel;
	Dropped : IfcLabel;
	Ref : IfcTarget;
 DERIVE
	Area : IfcCount := Width * Height;
	Perimeter : IfcCount := 2 * (Width + Height);
 INVERSE
	Users : SET [0:?] OF IfcRoot FOR Name;
 UNIQUE
	UR1 : Width;
 WHERE
	WR1 : Width > 0;
	WR2 : (Width < 10) AND (Height < 10);
	WR3 : 'OLDS.IFCTHING' IN TYPEOF(SELF);
	WR4 : Width <> Height;
	WR9 : EXISTS(Label);
END_ENTITY;
ENTITY IfcTarget;
END_ENTITY;
ENTITY IfcCase;
END_ENTITY;
END_SCHEMA;
)";

// Every kind of change once, and next to each some text that differs only in spacing, parentheses,
// letter case of a keyword or the schema's own name, which must not count.
constexpr const char* kNew = R"(SCHEMA NEWS;
TYPE IfcLabel = STRING;
END_TYPE;
TYPE IfcCount = INTEGER;
END_TYPE;
TYPE IfcColour = ENUMERATION OF
	(RED
	,BLUE);
END_TYPE;
TYPE IfcPick = SELECT
	(IfcLabel
	,IfcThing);
END_TYPE;
TYPE IfcPoints = LIST [2:?] OF IfcCount;
END_TYPE;
TYPE IfcPositive = IfcCount;
 WHERE
	WR1 : SELF >= 0;
END_TYPE;
TYPE IfcNew = REAL;
END_TYPE;
TYPE IfcTarget = STRING;
END_TYPE;
ENTITY IfcRoot
 SUPERTYPE OF (ONEOF
	(IfcBase));
	Name : IfcLabel;
END_ENTITY;
ENTITY IfcBase
 SUPERTYPE OF (ONEOF
	(IfcThing))
 SUBTYPE OF (IfcRoot);
END_ENTITY;
ENTITY IfcThing
 SUBTYPE OF (IfcBase);
	Height : IfcCount;
	Width :  IfcCount;
	Colour : IfcColour;
	label : LIST [1:?] OF IfcLabel;
	Ref : IfcTarget;
	Added : OPTIONAL IfcLabel;
 DERIVE
	Area : IfcCount := Width*Height;
	Perimeter : IfcCount := Width + Height;
 INVERSE
	Users : SET [1:?] OF IfcRoot FOR Name;
 UNIQUE
	UR1 : Width, Height;
 WHERE
	WR1 : Width>0;
	WR2 : ((Width < 10)) AND (Height<10);
	WR3 : 'NEWS.IfcThing' IN TYPEOF(SELF);
	WR4 : Width <> Width;
	WR5 : EXISTS(Height);
END_ENTITY;
ENTITY IFCCASE;
END_ENTITY;
ENTITY IfcFresh;
END_ENTITY;
END_SCHEMA;
)";

TEST(SchemaDiff, ReportsEachKindOfChangeAndNothingForSpellings) {
    const auto before = ifctest::schemaFromExpress(kOld);
    const auto after = ifctest::schemaFromExpress(kNew);
    const auto diff = SchemaDiff::compare(*before, *after);

    EXPECT_EQ(diff.oldName, "OLDS");
    EXPECT_EQ(diff.newName, "NEWS");
    EXPECT_EQ(diff.types.added, (Lines{"IfcNew", "IfcTarget"}));
    EXPECT_EQ(diff.types.removed, (Lines{"IfcGone"}));
    // Items are listed by name without regard to letter case, not in the order of declaration:
    // IfcColour comes before IfcCount although it is declared after it.
    EXPECT_EQ(changeLines(diff.types), (Lines{
                                           "IfcColour | enumeration item removed |  | GREEN | ",
                                           "IfcColour | enumeration item added |  |  | BLUE",
                                           "IfcCount | underlying type |  | NUMBER | INTEGER",
                                           "IfcPick | select item removed |  | IfcCount | ",
                                           "IfcPick | select item added |  |  | IfcThing",
                                           "IfcPoints | bounds |  | [1:?] | [2:?]",
                                           "IfcPositive | where rule changed | WR1 | SELF > 0 | SELF >= 0",
                                       }));

    // IfcTarget became a defined type: it left the entities, and Ref's unchanged text now names it.
    EXPECT_EQ(diff.entities.added, (Lines{"IfcFresh"}));
    EXPECT_EQ(diff.entities.removed, (Lines{"IfcTarget"}));
    // The changed SUPERTYPE OF lists of IfcRoot and IfcBase give no lines; the move of IfcThing
    // appears as its own supertype change. The attribute order line names only the attributes
    // found on both sides, so Dropped and Added are left out, and it is there because Width and
    // Height changed places. One attribute can give several lines, as label does for its spelling
    // and its type. Area, WR1, WR2 and WR3 are missing because they differ in spelling alone.
    EXPECT_EQ(
        changeLines(diff.entities),
        (Lines{
            "IfcBase | supertype |  |  | IfcRoot",
            "IFCCASE | name |  | IfcCase | IFCCASE",
            "IfcRoot | abstract |  | true | false",
            "IfcThing | supertype |  | IfcRoot | IfcBase",
            "IfcThing | attribute removed | Dropped | IfcLabel | ",
            "IfcThing | attribute optional | Height | true | false",
            "IfcThing | name | label | Label | label",
            "IfcThing | attribute type | label | IfcLabel | LIST [1:?] OF IfcLabel",
            "IfcThing | attribute target | Ref | IfcTarget (entity) | IfcTarget (type)",
            "IfcThing | attribute added | Added |  | OPTIONAL IfcLabel",
            "IfcThing | attribute order |  | Width, Height, Colour, Label, Ref | Height, Width, "
            "Colour, label, Ref",
            "IfcThing | inverse changed | Users | SET [0:?] OF IfcRoot FOR Name | SET [1:?] OF IfcRoot "
            "FOR Name",
            "IfcThing | derived attribute changed | Perimeter | IfcCount := 2 * (Width + Height) | IfcCount "
            ":= Width + Height",
            "IfcThing | unique rule changed | UR1 | Width | Width, Height",
            "IfcThing | where rule removed | WR9 | EXISTS(Label) | ",
            "IfcThing | where rule changed | WR4 | Width <> Height | Width <> Width",
            "IfcThing | where rule added | WR5 |  | EXISTS(Height)",
        }));
    const auto thing = std::find_if(diff.entities.changed.begin(), diff.entities.changed.end(),
                                    [](const auto& item) { return item.name == "IfcThing"; });
    ASSERT_NE(thing, diff.entities.changed.end());
    const auto changed = std::find_if(thing->changes.begin(), thing->changes.end(),
                                      [](const auto& c) { return c.kind == ChangeKind::eWhereChanged; });
    ASSERT_NE(changed, thing->changes.end());
    // A changed rule carries both expression trees in addition to the two texts.
    EXPECT_NE(changed->oldExpression, nullptr);
    EXPECT_NE(changed->newExpression, nullptr);
}

TEST(SchemaDiff, SchemaAgainstItselfGivesNothing) {
    const auto a = ifctest::schemaFromExpress(kNew);
    const auto b = ifctest::schemaFromExpress(kNew);
    EXPECT_TRUE(SchemaDiff::compare(*a, *a).empty());
    // b is parsed separately, so its nodes lie at other addresses. The result is empty only if the
    // comparison goes by content and not by pointer.
    EXPECT_TRUE(SchemaDiff::compare(*a, *b).empty());
}

std::unique_ptr<qel::ifc::def::schema::Schema> corpusSchema(const std::string& file,
                                                            bool dropCarriageReturns) {
    std::string text = ifctest::readFile(ifctest::dataDir() / "express" / file);
    // Removes every '\r', which turns a CRLF text into its LF twin with no other difference.
    if (dropCarriageReturns)
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return ifctest::schemaFromExpress(text);
}

// Rules and types that run over several lines hold line ends inside their text, and these must not
// count as changes.
TEST(SchemaDiffCorpus, CrlfFileAgainstItsLfTwinGivesNothing) {
    IFC_REQUIRE_CORPUS();
    const auto crlf = corpusSchema("IFC4.exp", false);
    const auto lf = corpusSchema("IFC4.exp", true);
    ASSERT_TRUE(crlf && lf);
    const auto diff = SchemaDiff::compare(*crlf, *lf);
    EXPECT_TRUE(diff.empty()) << changeLines(diff.entities).size() << " entity changes";
}

/// Declarations and WHERE rules read from the text with patterns, apart from the reader.
struct Declared {
    std::set<std::string> types;    // upper-case
    std::set<std::string> entities; // upper-case
    /// (entity, label) upper-case -> the rule's text without the schema's own name in type strings.
    std::map<std::pair<std::string, std::string>, std::string> rules;
};

// The cast to unsigned char keeps toupper defined for characters outside ASCII where char is
// signed.
std::string upper(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A name ends at a blank, ';' or '=': "ENTITY IfcWall;" read from 7 gives "IfcWall". Without any
// of these the rest of the line is taken.
std::string wordAt(const std::string& line, std::size_t from) {
    const auto end = line.find_first_of(" ;=", from);
    return line.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

std::string trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\n");
    const auto end = text.find_last_not_of(" \t\n");
    // For blank text begin is npos, and substr would throw, so this case returns an empty string
    // first.
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

// Heads at the start of a line, and the rules of each entity's WHERE clause up to their first ";".
Declared declaredIn(const std::string& file, const std::string& schemaName) {
    std::string text = ifctest::readFile(ifctest::dataDir() / "express" / file);
    // Must come before the loop: trimmed() does not remove '\r', so a line "WHERE\r" would not be
    // recognized.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    Declared declared;
    std::istringstream in(text);
    std::string line, entity, label, rule;
    // The loop is a small state machine. `entity` is set between an ENTITY head and END_ENTITY,
    // inWhere from the WHERE line on, and `label` while a rule is still waiting for its ';'.
    bool inWhere = false;
    while (std::getline(in, line)) {
        if (line.rfind("TYPE ", 0) == 0) {
            declared.types.insert(upper(wordAt(line, 5)));
        } else if (line.rfind("ENTITY ", 0) == 0) {
            entity = upper(wordAt(line, 7));
            declared.entities.insert(entity);
            inWhere = false;
        } else if (line.rfind("END_ENTITY", 0) == 0) {
            // With no current entity the WHERE test below fails, so the rules of defined types are
            // not collected.
            entity.clear();
            inWhere = false;
        } else if (!entity.empty() && trimmed(line) == "WHERE") {
            inWhere = true;
        } else if (inWhere) {
            if (label.empty()) {
                // A blank line between rules has no colon: npos + 1 wraps to 0, the rule becomes
                // the blank line and the label stays empty, so the next line starts a rule as
                // usual.
                const auto colon = line.find(':');
                label = upper(trimmed(line.substr(0, colon)));
                rule = line.substr(colon + 1);
            } else {
                // The line break is kept, so rules wrapped at different places differ as texts and
                // are equal only once blanks are removed.
                rule += "\n" + line;
            }
            if (const auto end = rule.find(';'); end != std::string::npos) {
                rule = trimmed(rule.substr(0, end));
                // 'IFC4.IFCWALL' and 'IFC4X3_ADD2.IFCWALL' both become '.IFCWALL'. The dot in the
                // pattern keeps "IFC4" from matching the start of the longer name, and after each
                // erase the search goes on from the same quote, where the pattern no longer fits.
                for (auto at = rule.find("'" + schemaName + "."); at != std::string::npos;
                     at = rule.find("'" + schemaName + ".", at))
                    rule.erase(at + 1, schemaName.size());
                declared.rules.emplace(std::make_pair(entity, label), rule);
                // An empty label is the sign that the next line begins a new rule.
                label.clear();
            }
        }
    }
    return declared;
}

std::set<std::string> upperSet(const Lines& names) {
    std::set<std::string> out;
    for (const auto& name : names)
        out.insert(upper(name));
    return out;
}

std::set<std::string> minus(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::set<std::string> out;
    // Relies on the sorted order of std::set, and on both sides being in upper case already.
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

// The lambda takes unsigned char because isspace is undefined for negative values. Line breaks and
// tabs are removed as well as spaces.
std::string withoutBlanks(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); }),
               text.end());
    return text;
}

TEST(SchemaDiffCorpus, Ifc4AgainstIfc4x3Add2) {
    IFC_REQUIRE_CORPUS();
    const auto before = corpusSchema("IFC4.exp", false);
    const auto after = corpusSchema("IFC4X3_ADD2.exp", false);
    ASSERT_TRUE(before && after);
    const auto diff = SchemaDiff::compare(*before, *after);
    const auto old = declaredIn("IFC4.exp", "IFC4");
    const auto now = declaredIn("IFC4X3_ADD2.exp", "IFC4X3_ADD2");

    // Names are compared in upper case, because a name that changed only its letter case is
    // reported as changed and not as added or removed.
    EXPECT_EQ(upperSet(diff.types.added), minus(now.types, old.types));
    EXPECT_EQ(upperSet(diff.types.removed), minus(old.types, now.types));
    EXPECT_EQ(upperSet(diff.entities.added), minus(now.entities, old.entities));
    EXPECT_EQ(upperSet(diff.entities.removed), minus(old.entities, now.entities));
    EXPECT_FALSE(diff.entities.added.empty());
    EXPECT_FALSE(diff.entities.removed.empty());

    // Keyed in upper case to fit the keys of the scanned rules. The pointers refer to items inside
    // diff, which must stay alive and unmodified while the map is used.
    std::map<std::string, const diff::ChangedItem*> changed;
    for (const auto& item : diff.entities.changed)
        changed.emplace(upper(item.name), &item);
    ASSERT_TRUE(changed.count("IFCWALL"));
    const auto& wall = changed.at("IFCWALL")->changes;
    ASSERT_FALSE(wall.empty());
    // The supertype change is expected at the front of the list, ahead of changes to attributes
    // and rules.
    EXPECT_EQ(wall[0].kind, ChangeKind::eSupertype);
    EXPECT_EQ(wall[0].oldValue, "IfcBuildingElement");
    EXPECT_EQ(wall[0].newValue, "IfcBuiltElement");

    // Rules whose texts differ only in spacing (there are many between these releases) are unchanged.
    std::size_t spacingOnly = 0;
    for (const auto& [key, text] : old.rules) {
        const auto other = now.rules.find(key);
        // Keeps rules present in both releases whose texts differ but become the same without
        // blanks. "Width > 0" and "Width>0" would be such a pair.
        if (other == now.rules.end() || other->second == text ||
            withoutBlanks(other->second) != withoutBlanks(text))
            continue;
        ++spacingOnly;
        SCOPED_TRACE(key.first + "." + key.second);
        const auto item = changed.find(key.first);
        // An entity without any change cannot have a changed rule, so the pair counts as checked.
        if (item == changed.end())
            continue;
        for (const auto& change : item->second->changes) {
            // Other changes under the same label are left alone; the check is that the rule is not
            // reported as changed.
            EXPECT_FALSE(change.kind == ChangeKind::eWhereChanged && upper(change.subject) == key.second);
        }
    }
    // Requires enough such pairs, or the loop above could pass without having tested a single
    // rule.
    EXPECT_GT(spacingOnly, 10u);
}

} // namespace
