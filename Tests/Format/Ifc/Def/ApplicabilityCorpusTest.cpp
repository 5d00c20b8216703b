// The applicability query on the published schemas and definition files, against an answer worked out
// here from the text of the files: their root element, name, templatetype and ClassName entries.
#include "Format/Ifc/Def/IfcApplicability.h"

#include "Format/Ifc/Def/IfcSchemaContextAndPropertySetDefinitions.h"
#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Platform/QelAssertCapture.h"

#include <gtest/gtest.h>

#include "CorpusDefinitionsSupport.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def;

// Changes only the ASCII letters a to z and leaves every other byte as it is, whatever the locale.
// Class names, set names and predefined types are folded with it on both sides of a comparison, so
// differences in letter case don't count.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Blank or empty text gives an empty string. Once a first non-blank is found, the search from the
// end must succeed too, so the length needs no second check: " IfcWall " has first 1 and last 7,
// giving 7 characters.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Null both for a name the schema lacks and for one that names something other than an entity,
// since the cast fails there.
const schema::Entity* entityNamed(const schema::Schema& schema, const std::string& name) {
    return dynamic_cast<const schema::Entity*>(schema.pObjectFromName(name));
}

// One ClassName entry as the class (upper case) it names and the predefined type it asks for.
struct Entry {
    std::string classUpper;
    // Empty when the entry holds for the class whatever the predefined type. Kept as written in
    // the file; answer() folds the case when comparing.
    std::string predefinedType;
};

struct ScannedSet {
    std::string name;
    bool quantities = false;
    std::string templateType;
    std::vector<Entry> entries;
};

// Every text between `open` and the next `close`, in order.
std::vector<std::string> between(const std::string& text, const std::string& open, const std::string& close) {
    std::vector<std::string> out;
    // The search goes on from the closing marker, so each round moves forward. An opening marker
    // with no closing one ends the scan and its text is dropped.
    for (auto at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        at += open.size();
        const auto end = text.find(close, at);
        if (end == std::string::npos)
            break;
        out.push_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}

// A ClassName is "Class" or "Class/TYPE"; IFC2X3's "MODULE/Class" names the class after the slash.
std::vector<ScannedSet> scanSets(const schema::Schema& schema, const std::filesystem::path& folder) {
    std::vector<ScannedSet> sets;
    std::set<std::string> seen;
    for (const auto& file : ifctest::filesUnder(folder, ".xml")) {
        const std::string text = ifctest::readFile(file);
        ScannedSet set;
        const auto names = between(text, "<Name>", "</Name>");
        const auto templateTypes = between(text, "templatetype=\"", "\"");
        // The first match in the file counts as the set's name, and later <Name> elements are
        // ignored.
        set.name = names.empty() ? "" : names.front();
        set.templateType = templateTypes.empty() ? "" : templateTypes.front();
        set.quantities = text.find("<QtoSetDef") != std::string::npos;
        for (const std::string& written : between(text, "<ClassName>", "</ClassName>")) {
            const std::string entry = trimmed(written);
            const auto slash = entry.find('/');
            // Without a slash, `slash` is npos and the whole entry lands in `before`.
            const std::string before = entry.substr(0, slash);
            const std::string after = slash == std::string::npos ? "" : trimmed(entry.substr(slash + 1));
            // The schema decides which form an entry has. "IfcActuator/ELECTRICACTUATOR" starts
            // with an entity, so the rest is its predefined type. When only the part after the
            // slash is an entity, that part is the class and no type is asked for. An entry naming
            // no entity either way is dropped, though its set is still kept.
            if (entityNamed(schema, before))
                set.entries.push_back({upper(before), after});
            else if (!after.empty() && entityNamed(schema, after))
                set.entries.push_back({upper(after), ""});
        }
        // Names are compared without regard to case and the first file wins; a later set of the
        // same name is left out with all its entries.
        if (seen.insert(upper(set.name)).second)
            sets.push_back(std::move(set));
    }
    return sets;
}

// The walk starts at the entity itself, so IfcTypeObject counts as a type object too.
bool isTypeObject(const schema::Entity& entity) {
    for (const schema::Entity* e = &entity; e; e = e->pSupertype)
        if (e->name == "IfcTypeObject")
            return true;
    return false;
}

// Finds the occurrence class by cutting the suffix from the type's name: "IfcWallType" gives
// "IfcWall", "IfcDoorStyle" gives "IfcDoor". Null when no entity has the shortened name.
const schema::Entity* occurrenceOf(const schema::Schema& schema, const schema::Entity& type) {
    for (const std::string suffix : {"Type", "Style"}) {
        if (type.name.size() <= suffix.size() || !type.name.ends_with(suffix))
            continue;
        const auto* occurrence = entityNamed(schema, type.name.substr(0, type.name.size() - suffix.size()));
        // A shortened name that is itself a type object is no occurrence, so the next suffix is
        // tried.
        if (occurrence && !isTypeObject(*occurrence))
            return occurrence;
    }
    return nullptr;
}

// The two lists only exclude: a template type in neither of them, an empty one included, lets the
// set through for occurrences and types alike.
bool allowed(const std::string& templateType, bool typeObject) {
    static const std::set<std::string> occurrencesOnly = {"PSET_OCCURRENCEDRIVEN", "QTO_OCCURRENCEDRIVEN",
                                                          "PSET_PERFORMANCEDRIVEN"};
    static const std::set<std::string> typesOnly = {"PSET_TYPEDRIVENONLY", "QTO_TYPEDRIVENONLY"};
    return typeObject ? !occurrencesOnly.contains(templateType) : !typesOnly.contains(templateType);
}

// The enumeration items of the entity's PredefinedType, found through the supertypes.
std::vector<std::string> enumerationItems(const schema::Entity& entity) {
    // The declaration nearest to the entity decides. The walk stops there even when the attribute
    // is not an enumeration, and the result is then empty.
    for (const schema::Entity* e = &entity; e; e = e->pSupertype)
        for (const auto& attribute : e->attributes)
            if (attribute.nameUpper == "PREDEFINEDTYPE") {
                const auto* type = attribute.typeChain.empty()
                                       ? nullptr
                                       : dynamic_cast<const schema::Type*>(attribute.typeChain.front());
                const auto* enumeration =
                    type ? dynamic_cast<const schema::DataTypeEnum*>(type->pDataType) : nullptr;
                return enumeration ? enumeration->items : std::vector<std::string>{};
            }
    return {};
}

// set name -> level name
using Answer = std::map<std::string, std::string>;

// The independent side of the comparison: it indexes the scanned entries by class once, then
// answers each question by walking the supertypes of the entity asked about.
class Expectation {
public:
    Expectation(const schema::Schema& schema, std::vector<ScannedSet> sets)
        : schema_(schema), sets_(std::move(sets)) {
        // The index keeps pointers into the entries of sets_, so sets_ must not change after this
        // loop.
        for (std::size_t i = 0; i < sets_.size(); ++i)
            for (const Entry& entry : sets_[i].entries)
                byClass_[entry.classUpper].push_back({i, &entry});
    }

    Answer answer(const schema::Entity& entity, const std::string& predefinedType) const {
        const bool typeObject = isTypeObject(entity);
        std::vector<const schema::Entity*> levels;
        // Inserting at the front turns the walk up the supertypes into a list from the root down
        // to the entity itself.
        auto chainOf = [](const schema::Entity& e) {
            std::vector<const schema::Entity*> chain;
            for (const schema::Entity* s = &e; s; s = s->pSupertype)
                chain.insert(chain.begin(), s);
            return chain;
        };
        // A type object also takes what is listed for its occurrence class. That chain goes first,
        // so the type's own levels come later and take precedence.
        if (const schema::Entity* occurrence = typeObject ? occurrenceOf(schema_, entity) : nullptr)
            levels = chainOf(*occurrence);
        // Supertypes shared by both chains keep their earlier place and are not visited twice.
        for (const schema::Entity* level : chainOf(entity))
            if (std::find(levels.begin(), levels.end(), level) == levels.end())
                levels.push_back(level);
        Answer out;
        for (const schema::Entity* level : levels) {
            const auto found = byClass_.find(upper(level->name));
            if (found == byClass_.end())
                continue;
            for (const auto& [index, entry] : found->second) {
                const ScannedSet& set = sets_[index];
                // An entry without a type matches every question. One with a type needs that same
                // type, so asking with an empty type never reaches it.
                const bool typeMatches =
                    entry->predefinedType.empty() || upper(entry->predefinedType) == upper(predefinedType);
                // What counts here is whether the entity asked about is a type object, not the
                // level where the entry was found.
                if (typeMatches && allowed(set.templateType, typeObject))
                    out[set.name] = level->name;
            }
        }
        return out;
    }

    bool hasRestrictedEntries() const {
        return std::any_of(sets_.begin(), sets_.end(), [](const ScannedSet& set) {
            return std::any_of(set.entries.begin(), set.entries.end(),
                               [](const Entry& entry) { return !entry.predefinedType.empty(); });
        });
    }

private:
    const schema::Schema& schema_;
    std::vector<ScannedSet> sets_;
    // Upper-case class name to the index of the set and the entry that names the class.
    std::map<std::string, std::vector<std::pair<std::size_t, const Entry*>>> byClass_;
};

// A question whose answer is known from reading the files by eye.
struct Fact {
    const char* entity;
    // Empty asks about the entity without a predefined type.
    const char* predefinedType;
    const char* set;
    bool applies;
};

struct Release {
    std::string name;
    std::string schemaFile;
    // Kept apart from the name because they can differ: IFC4X3_ADD2 is checked against the
    // IFC4X3_ADD1 folder.
    std::string psdFolder;
    std::vector<Fact> facts;
};

class ApplicabilityCorpus : public ::testing::TestWithParam<Release> {
protected:
    // The registry is shared by all tests in the process, so it is emptied here, even after a
    // failed assertion, to keep one release's definitions out of the next.
    void TearDown() override { SchemaContextAndPropertySetDefinitions::instance().clear(); }
};

TEST_P(ApplicabilityCorpus, EveryEntityAndPredefinedTypeAsTheFilesSay) {
    IFC_REQUIRE_CORPUS();
    qel::assert::ScopedAssertCapture quiet;
    const auto schema = ifctest::corpusSchema(GetParam().schemaFile);
    ASSERT_NE(schema, nullptr);
    const auto folder = ifctest::dataDir() / "psd" / GetParam().psdFolder;
    auto collected = ifctest::collectSets(*schema, folder);
    // The scan reads every definition file in the folder, so a refused file would make the two
    // sides differ for a reason unrelated to the query.
    ASSERT_TRUE(collected.refused.empty());
    auto& registry = SchemaContextAndPropertySetDefinitions::instance();
    registry.clear();
    registry.addPropertySets({schema->schemaName, true}, std::move(collected.definitions));
    const Expectation expectation(*schema, scanSets(*schema, folder));

    std::map<std::string, std::set<std::string>> reverse; // set -> "Entity" or "Entity/TYPE"
    std::size_t questions = 0;
    std::size_t restricted = 0;
    for (const auto& [key, object] : schema->objects) {
        const auto* entity = dynamic_cast<const schema::Entity*>(object.get());
        if (!entity)
            continue;
        // The empty type must come first: its answer fills `unrestricted`, which the typed
        // questions below rely on.
        std::vector<std::string> types{""};
        for (const std::string& item : enumerationItems(*entity))
            types.push_back(item);
        Answer unrestricted;
        for (const std::string& type : types) {
            SCOPED_TRACE(entity->name + "/" + type);
            const auto found = schema->getApplicableSets(*entity, type);
            ASSERT_TRUE(found) << found.message;
            Answer actual;
            for (const ApplicableSet& answer : found.sets) {
                // A failed insertion means the query returned the same set twice for one question.
                EXPECT_TRUE(actual.emplace(answer.set->name, answer.level->name).second) << answer.set->name;
                EXPECT_EQ(answer.classEntry.empty(), answer.entry == nullptr);
            }
            const Answer expected = expectation.answer(*entity, type);
            EXPECT_EQ(actual, expected);
            ++questions;
            if (type.empty())
                unrestricted = expected;
            for (const auto& [set, level] : expected) {
                // Abstract entities are checked in the forward direction above but are not
                // expected among the applicable entities of a set.
                if (entity->abstract)
                    continue;
                if (type.empty())
                    reverse[upper(set)].insert(entity->name);
                else if (!unrestricted.contains(set) &&
                         reverse[upper(set)].insert(entity->name + "/" + upper(type)).second)
                    ++restricted;
            }
        }
    }
    // Guards against a pass with hardly anything compared, as when the schema yields few entities.
    EXPECT_GT(questions, 1000u);
    // Holds both ways: restricted entries in the files must show up as typed answers, and without
    // such entries there may be none.
    EXPECT_EQ(restricted > 0, expectation.hasRestrictedEntries());

    for (const Fact& fact : GetParam().facts) {
        SCOPED_TRACE(std::string(fact.entity) + "/" + fact.predefinedType + " " + fact.set);
        const auto* entity = entityNamed(*schema, fact.entity);
        ASSERT_NE(entity, nullptr);
        const auto found = schema->getApplicableSets(*entity, fact.predefinedType);
        const bool present = std::any_of(found.sets.begin(), found.sets.end(),
                                         [&](const ApplicableSet& a) { return a.set->name == fact.set; });
        EXPECT_EQ(present, fact.applies);
    }

    // The reverse question, from set to entities, must agree with what the forward answers
    // gathered.
    for (const xml::SetDef* set : schema->getStandardDefinitions()->getXmlSets()) {
        SCOPED_TRACE(set->name);
        const auto found = schema->getApplicableEntities(set->name);
        ASSERT_EQ(found.set, set);
        std::set<std::string> actual;
        for (const ApplicableEntity& target : found.entities)
            actual.insert(target.entity->name +
                          (target.predefinedType.empty() ? "" : "/" + upper(target.predefinedType)));
        // A set that applied to nothing has no key yet; the lookup then makes an empty one, so the
        // query must return no entities.
        EXPECT_EQ(actual, reverse[upper(set->name)]);
    }
}

// The release name becomes part of the test name, so it may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Releases, ApplicabilityCorpus,
    ::testing::Values(Release{"IFC2X3",
                              "IFC2X3.exp",
                              "IFC2X3",
                              {{"IfcBeam", "", "Pset_ConcreteElementGeneral", true},
                               {"IfcWall", "", "Pset_Warranty", true},
                               {"IfcWallType", "", "Pset_WallCommon", true}}},
                      Release{
                          "IFC4",
                          "IFC4.exp",
                          "IFC4",
                          {{"IfcWall", "", "Pset_WallCommon", true},
                           {"IfcWallType", "", "Pset_WallCommon", true},
                           {"IfcAirTerminal", "", "Pset_AirTerminalOccurrence", true},
                           {"IfcAirTerminalType", "", "Pset_AirTerminalOccurrence", false},
                           {"IfcActuator", "", "Pset_ActuatorTypeElectricActuator", false},
                           {"IfcActuator", "ELECTRICACTUATOR", "Pset_ActuatorTypeElectricActuator", true},
                           {"IfcActuatorType", "ELECTRICACTUATOR", "Pset_ActuatorTypeElectricActuator", true},
                           {"IfcActuatorType", "ELECTRICACTUATOR", "Pset_ActuatorTypeCommon", true},
                           {"IfcFan", "", "Pset_FanCentrifugal", false}}},
                      Release{"IFC4X3_ADD2", "IFC4X3_ADD2.exp", "IFC4X3_ADD1", {}}),
    [](const auto& param) { return param.param.name; });

} // namespace
