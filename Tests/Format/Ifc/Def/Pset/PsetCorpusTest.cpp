/*
 * Runs the property set files of three releases through reading, schema checking and export, and
 * holds the outcome against fixed tallies. For each file a PropertySetDef is built from the XML
 * and checked while soft assertions are captured, then exported, read back and exported again.
 * Error records get their reason from reasonOf, assertions get theirs from the function that
 * raised them, and both end up in one Tally that must equal the release's entry in
 * expectedFindings. Scans of the raw text, which do not use the reader, supply second counts for
 * the same findings. A further test compares two sets property by property with such a scan and
 * pins a few values.
 */
#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertyTypeDerived.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Platform/QelAssertCapture.h"

#include "Support/Corpus.h"
#include "Support/PsetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

namespace {

using namespace qel::ifc::def;
using pset::PropertySetDef;
namespace fs = std::filesystem;

// Parses a release's schema on first use and keeps it for the rest of the process. The map owns
// the schemas through pointers, so a returned reference stays valid when another release is added.
// A failed load leaves a null entry behind, so the next call for that release tries again.
const qel::ifc::def::schema::Schema& schemaOf(const std::string& release) {
    static std::map<std::string, std::unique_ptr<qel::ifc::def::schema::Schema>> cache;
    auto& schema = cache[release];
    if (!schema)
        schema = ifctest::pset::schemaFromFile(ifctest::dataDir() / "express" / (release + ".exp"));
    if (!schema)
        throw std::runtime_error("no schema " + release);
    return *schema;
}

/// The property set files of a release (its quantity sets live in a folder of their own).
std::vector<fs::path> psetFiles(const std::string& release) {
    // The iterator does not descend into subfolders, and a folder entry is dropped by the regular
    // file test. Directory order is unspecified, hence the sort, which makes runs visit the files
    // in the same order.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(ifctest::dataDir() / "psd" / release))
        if (entry.is_regular_file() && entry.path().extension() == ".xml")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Goes by the exact dynamic type: an object of a class derived from a listed one gives "?", not
// the tag of its base. Null gives an empty string, which is also what firstGroup returns when the
// text scan finds no kind.
std::string tagOf(const pset::PropertyType* kind) {
    if (kind == nullptr)
        return "";
    // The spelling of type_info names depends on the implementation, but here they serve only as
    // keys within one run.
    static const std::map<std::string, std::string> tags = {
        {typeid(pset::TypePropertySingleValue).name(), "TypePropertySingleValue"},
        {typeid(pset::TypePropertyEnumeratedValue).name(), "TypePropertyEnumeratedValue"},
        {typeid(pset::TypePropertyBoundedValue).name(), "TypePropertyBoundedValue"},
        {typeid(pset::TypePropertyTableValue).name(), "TypePropertyTableValue"},
        {typeid(pset::TypePropertyReferenceValue).name(), "TypePropertyReferenceValue"},
        {typeid(pset::TypePropertyListValue).name(), "TypePropertyListValue"},
        {typeid(pset::TypeComplexProperty).name(), "TypeComplexProperty"},
    };
    const auto found = tags.find(typeid(*kind).name());
    return found == tags.end() ? "?" : found->second;
}

// ---- Comparison of what an export writes ----------------------------------------------------------

std::string aliasesText(const xml::Aliases& aliases) {
    // Entries are joined in their stored order, so the same aliases in another order compare as
    // different.
    std::string text;
    for (const auto& entry : aliases.entries)
        text += entry.locale.getCombined() + "=" + entry.value + ";";
    return text;
}

/// The members of a kind that its export writes, as text; a kind that writes nothing reads back as none.
std::string writtenKind(const pset::PropertyType* kind) {
    std::ostringstream out;
    if (kind == nullptr || dynamic_cast<const pset::TypeComplexProperty*>(kind) != nullptr)
        return "none";
    // The tag keeps kinds apart that share a branch below. A single value takes the reference
    // branch, as the expected text "TypePropertySingleValue:IfcBoolean" further down requires.
    out << tagOf(kind) << ":";
    if (const auto* bounded = dynamic_cast<const pset::TypePropertyBoundedValue*>(kind)) {
        // An empty bound is shown as the data type, so a set with an empty bound equals one whose
        // bound reads back as that type. With data type IfcReal, no lower bound and an upper bound
        // of 10 the text is "TypePropertyBoundedValue:IfcReal[IfcReal,10]".
        out << bounded->dataType << "["
            << (bounded->lowerBound.empty() ? bounded->dataType : bounded->lowerBound) << ","
            << (bounded->upperBound.empty() ? bounded->dataType : bounded->upperBound) << "]";
    } else if (const auto* reference = dynamic_cast<const pset::TypePropertyReferenceValue*>(kind)) {
        out << reference->dataType;
    } else if (const auto* enumerated = dynamic_cast<const pset::TypePropertyEnumeratedValue*>(kind)) {
        out << enumerated->enumName;
        for (const auto& item : enumerated->enumItems)
            out << "|" << item;
    } else if (const auto* table = dynamic_cast<const pset::TypePropertyTableValue*>(kind)) {
        out << table->definingType << "->" << table->definedType;
    } else if (const auto* list = dynamic_cast<const pset::TypePropertyListValue*>(kind)) {
        // The list type is appended only when it differs from the last value's type, so it makes
        // no difference whether a type is held as list type or as last value. Values A, A with
        // list type A give "A,A,", with list type B "A,A,B,", and no values with list type B give
        // "B,".
        std::vector<std::string> types;
        for (const auto& value : list->listValues)
            types.push_back(value.dataType);
        if (!list->listType.empty() && (types.empty() || types.back() != list->listType))
            types.push_back(list->listType);
        for (const auto& type : types)
            out << type << ",";
    }
    return out.str();
}

// Flattens a set into text with one line per property, so that two sets compare with a single
// string comparison and a failure shows the differing line. A nil GUID is written as empty text.
std::string writtenSet(const PropertySetDef& set) {
    std::ostringstream out;
    out << set.name << "\n" << set.definition << "\n" << set.applicableTypeValue << "\n";
    for (const auto& applicable : set.applicableClasses)
        out << applicable.className << "/" << applicable.predefinedType << ";";
    out << "\n" << aliasesText(set.definitionAliases) << "\n";
    for (const auto& property : set.propertyDefs)
        out << (property->ifdguid.isNil() ? "" : property->ifdguid.toString(false)) << "|" << property->name
            << "|" << property->definition << "|" << aliasesText(property->nameAliases) << "|"
            << aliasesText(property->definitionAliases) << "|" << writtenKind(property->type.get()) << "\n";
    return out.str();
}

// ---- Independent scans of the file text -----------------------------------------------------------

struct TextCounts {
    std::size_t paddedTypeNames = 0; // "DataType/@type" and "@reftype" with a leading or trailing blank
    // Leading blanks are left out, because the matching assertion is about names that end with a
    // space.
    std::size_t paddedUnitTypesAtEnd = 0;
    // Counts non-empty bound values, lower and upper separately.
    std::size_t bounds = 0;
    // The part of the bounds that is neither "?" nor made of number characters; the test expects
    // none.
    std::size_t boundsThatAreNames = 0;
};

/// Every value of the attribute that follows `opening` in the text, e.g. `<UnitType type="`.
std::vector<std::string_view> valuesAfter(std::string_view text, std::string_view opening) {
    // The returned views point into the caller's text, which has to outlive them. For the opening
    // `<UnitType type="` the text `<UnitType type="A ">` yields "A " with its blank kept.
    std::vector<std::string_view> values;
    for (auto at = text.find(opening); at != std::string_view::npos; at = text.find(opening, at)) {
        at += opening.size();
        const auto end = text.find('"', at);
        // A value without a closing quote ends the scan and is not reported.
        if (end == std::string_view::npos)
            break;
        values.push_back(text.substr(at, end - at));
    }
    return values;
}

// Looks at the characters only and parses nothing: "?", "0" and "-12.5" pass, while "1e5",
// "IfcReal" and an empty text do not.
bool isNumberOrOpen(std::string_view text) {
    return text == "?" || (!text.empty() && text.find_first_not_of("-.0123456789") == std::string_view::npos);
}

// Counts in the raw text what the checks should report, without help from the reader. Simple
// properties are cut out first, then each attribute is searched by its literal opening, so the
// counts depend on attributes being written exactly that way.
TextCounts scanText(const std::string& bytes) {
    // Simple properties are not read, so what they hold is never checked.
    std::string text;
    // Start of the stretch that has not been copied yet.
    std::size_t from = 0;
    for (auto at = bytes.find("<TypeSimpleProperty>"); at != std::string::npos;
         at = bytes.find("<TypeSimpleProperty>", from)) {
        text.append(bytes, from, at - from);
        const auto end = bytes.find("</TypeSimpleProperty>", at);
        // Copying resumes at the closing tag itself, which therefore stays in the text but matches
        // none of the openings below: "a<TypeSimpleProperty>b</TypeSimpleProperty>c" becomes
        // "a</TypeSimpleProperty>c". Without a closing tag the rest of the file is dropped, and
        // the final append adds nothing.
        from = end == std::string::npos ? bytes.size() : end;
    }
    text.append(bytes, from);

    TextCounts counts;
    // A value blank at both ends still counts once, as the result is a bool added to the total.
    const auto padded = [](std::string_view value) {
        return !value.empty() && (value.front() == ' ' || value.back() == ' ');
    };
    for (const std::string_view opening : {"<DataType type=\"", " reftype=\""})
        for (const std::string_view value : valuesAfter(text, opening))
            counts.paddedTypeNames += padded(value);
    for (const std::string_view value : valuesAfter(text, "<UnitType type=\""))
        counts.paddedUnitTypesAtEnd += value.ends_with(' ');
    // Empty bounds are skipped, so they count neither as bounds nor as names.
    for (const std::string_view opening : {"<LowerBoundValue value=\"", "<UpperBoundValue value=\""})
        for (const std::string_view value : valuesAfter(text, opening))
            if (!value.empty()) {
                ++counts.bounds;
                counts.boundsThatAreNames += !isNumberOrOpen(value);
            }
    return counts;
}

// ---- Why the published files raise what they raise -------------------------------------------------

bool allUpper(const std::string& text) {
    // Accepts ASCII capitals only. "IFCWALL" passes; "IfcWall", a text with a digit or underscore,
    // and an empty text fail.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Null when the name leads to no object or to one that is not an entity, so callers can test for
// both at once.
const qel::ifc::def::schema::Entity* entityOf(const qel::ifc::def::schema::Schema& schema,
                                              const std::string& name) {
    return dynamic_cast<const qel::ifc::def::schema::Entity*>(schema.pObjectFromName(name));
}

/// The defect of the file behind an error record; empty when the record is not explained.
std::string reasonOf(const xml::XmlSetError& error, const PropertySetDef& set,
                     const qel::ifc::def::schema::Schema& schema) {
    // The messages are compared in full, so a changed wording in the checks leaves its records
    // unexplained and the corpus test fails. Each branch confirms the cause against the set or the
    // schema before it names a reason.
    if (error.message == "Applicable class in xml set is not defined in schema (contain spaces?)") {
        // An entry written as MODULE/IfcClass can be held with the module as class name and the
        // class as predefined type. It is recognised by the capitals in the first part and by the
        // second part being an entity of the schema.
        for (const auto& applicable : set.applicableClasses)
            if (applicable.className == error.subject && allUpper(applicable.className) &&
                entityOf(schema, applicable.predefinedType) != nullptr)
                return "schema module written before the class (MODULE/IfcClass)";
        return "";
    }
    if (error.message ==
        "Predefined type set on xml set, but no \"PredefinedType\" attribute found on entity") {
        // The entity name is the part before the slash. A subject without a slash is used whole,
        // since substr then gets npos as its length.
        const auto slash = error.subject.find('/');
        const auto* entity = entityOf(schema, error.subject.substr(0, slash));
        if (entity != nullptr && entity->pAttributeFromNameUpper("PREDEFINEDTYPE", true) == nullptr)
            return "predefined type given for an entity that has none";
        return "";
    }
    if (error.message == "Predefined type set on xml set, but the value is illegal for this enumeration") {
        // In this record the subject is looked up whole as the entity name.
        const auto* entity = entityOf(schema, error.subject);
        const auto* attribute = entity ? entity->pAttributeFromNameUpper("PREDEFINEDTYPE", true) : nullptr;
        // The enumeration is reached through the first element of the attribute's type chain; an
        // empty chain leaves the record unexplained.
        if (attribute == nullptr || attribute->typeChain.empty())
            return "";
        const auto* type = dynamic_cast<const qel::ifc::def::schema::Type*>(attribute->typeChain.front());
        const auto* enumeration =
            type ? dynamic_cast<const qel::ifc::def::schema::DataTypeEnum*>(type->pDataType) : nullptr;
        if (enumeration == nullptr)
            return "";
        // The subject does not tell which value was refused, so the set's entries for this entity
        // are searched for one whose predefined type is missing from the enumeration. The
        // comparison is case sensitive. Several records for one entity all get the same reason.
        for (const auto& applicable : set.applicableClasses)
            if (applicable.className == error.subject && !applicable.predefinedType.empty() &&
                std::find(enumeration->items.begin(), enumeration->items.end(), applicable.predefinedType) ==
                    enumeration->items.end())
                return "predefined type that is no item of the entity's enumeration";
        return "";
    }
    // An unknown message gives no reason, which the corpus test reports as a failure together with
    // subject and message.
    return "";
}

using Tally = std::map<std::tuple<std::string, std::string, std::string>, std::size_t>;

// Findings of one release, keyed by message or function, then reason, then "error" or the
// assertion's message.
struct Expected {
    std::string release;
    Tally tally;
};

// Has to stay above expectedFindings, which is built from it: objects in one source file are
// initialised in the order of their definitions.
const std::string fn = "qel::ifc::def::pset::";
// Compared with the recorded assertion message, so its spelling must match that message letter for
// letter.
const std::string missingName = "Excpeted name to exist in schema";

// What remains on the published files, each with its reason. The first element names an error message
// or the function of a soft assertion.
const std::vector<Expected> expectedFindings = {
    // IFC2X3's 81 entries SCHEMA/Class read as their class and record nothing.
    {"IFC2X3",
     {{{fn + "TypePropertyReferenceValue::checkForErrors", "blank-padded type name", missingName}, 101},
      {{fn + "TypePropertySingleValue::boCheck", "blank-padded unit type", "Name should not end with space"},
       6},
      // Bounds are numbers or "?", and are looked up as names all the same: not a fault of the files.
      {{fn + "TypePropertyBoundedValue::checkForErrors", "numeric bound looked up as a name", missingName},
       108}}},
    {"IFC4",
     {{{"Predefined type set on xml set, but no \"PredefinedType\" attribute found on entity",
        "predefined type given for an entity that has none", "error"},
       9},
      {{"Predefined type set on xml set, but the value is illegal for this enumeration",
        "predefined type that is no item of the entity's enumeration", "error"},
       11}}},
    {"IFC4X3_ADD1", {}},
};

// The parameter is a release name. It selects the schema file, the folder under psd, the entry in
// expectedFindings and the test name suffix, so all of these must use the same spelling.
class PsetCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(PsetCorpus, EveryFileReadsChecksAndRoundTrips) {
    IFC_REQUIRE_CORPUS();
    const std::string release = GetParam();
    const auto& schema = schemaOf(release);
    xml::ExtraExportInfo info;
    info.schema = &schema;

    Tally tally;
    TextCounts text;
    std::size_t sets = 0, refused = 0;
    for (const fs::path& path : psetFiles(release)) {
        SCOPED_TRACE(path.filename().string());
        const std::string bytes = ifctest::readFile(path);
        const ifctest::pset::Xml xml(bytes);
        // A failed ASSERT leaves the whole test, so the remaining files are not visited and the
        // totals below are not compared.
        ASSERT_TRUE(xml.root);
        ASSERT_EQ(xml.root.tagName(), "PropertySetDef");
        ++sets;
        const TextCounts counts = scanText(bytes);
        text.paddedTypeNames += counts.paddedTypeNames;
        text.paddedUnitTypesAtEnd += counts.paddedUnitTypesAtEnd;
        text.bounds += counts.bounds;
        text.boundsThatAreNames += counts.boundsThatAreNames;

        // Has to exist before the set is built, because reading can raise assertions too. It lives
        // for one file only.
        qel::assert::ScopedAssertCapture capture;
        xml::XmlSetErrors errors;
        const PropertySetDef set(xml.root, errors);
        // Both counts are taken between reading and checking. The round trip below reads without
        // checking, so only the reading share is comparable.
        const std::size_t readingErrors = errors.errors.size();
        const std::size_t readingAssertions = capture.size();
        // Records alone do not make a set refused: IFC4 is expected to yield 9 + 11 = 20 error
        // records while no set is refused.
        refused += !set.checkForErrors(schema, errors);
        for (const auto& error : errors.errors) {
            const std::string reason = reasonOf(error, set, schema);
            EXPECT_FALSE(reason.empty()) << error.subject << ": " << error.message;
            ++tally[{error.message, reason, "error"}];
        }
        for (const auto& record : capture.records()) {
            // An assertion from a function not listed here keeps "?", which appears in no expected
            // tally, so the comparison at the end fails.
            std::string reason = "?";
            if (record.function == fn + "TypePropertyReferenceValue::checkForErrors")
                reason = "blank-padded type name";
            else if (record.function == fn + "TypePropertySingleValue::boCheck")
                reason = "blank-padded unit type";
            else if (record.function == fn + "TypePropertyBoundedValue::checkForErrors")
                reason = "numeric bound looked up as a name";
            ++tally[{record.function, reason, record.message}];
        }
        // Must follow the loop over the records and precede the round trip. The size checked at
        // the end then counts what the second reading and both exports raise, so an assertion
        // during export would show up as well.
        capture.clear();

        // Round trip: what is read back from an export is exported the same, holds what was written, and
        // reading it finds what reading the file found, since everything the file held is written back.
        const std::string first = ifctest::pset::exportText(set, &info);
        const ifctest::pset::Xml again(first);
        ASSERT_TRUE(again.root);
        xml::XmlSetErrors againErrors;
        const PropertySetDef readBack(again.root, againErrors);
        EXPECT_EQ(againErrors.errors.size(), readingErrors);
        EXPECT_EQ(ifctest::pset::exportText(readBack, &info), first);
        // Equal export texts would not reveal a member that the export leaves out both times;
        // comparing the members in memory does.
        EXPECT_EQ(writtenSet(readBack), writtenSet(set));
        EXPECT_EQ(capture.size(), readingAssertions);
    }
    // Guards against a missing or nearly empty folder, with which the checks inside the loop would
    // pass without testing much.
    EXPECT_GT(sets, 300u);
    EXPECT_EQ(refused, 0u);

    const auto expected = std::find_if(expectedFindings.begin(), expectedFindings.end(),
                                       [&](const Expected& e) { return e.release == release; });
    // Stops here for a release without an entry, since the next line dereferences the iterator.
    ASSERT_NE(expected, expectedFindings.end());
    // Compares keys and counts as a whole, so a finding that is new, gone or differently frequent
    // fails.
    EXPECT_EQ(tally, expected->tally);

    // The same counts, taken from the text of the files.
    const auto countOf = [&](const std::string& function) {
        // Adds up the entries of one function over all reasons and messages. For a function
        // without findings the sum is 0, so the text scan must find nothing either.
        std::size_t n = 0;
        for (const auto& [key, count] : tally)
            if (std::get<0>(key) == fn + function)
                n += count;
        return n;
    };
    EXPECT_EQ(countOf("TypePropertyReferenceValue::checkForErrors"), text.paddedTypeNames);
    EXPECT_EQ(countOf("TypePropertySingleValue::boCheck"), text.paddedUnitTypesAtEnd);
    EXPECT_EQ(countOf("TypePropertyBoundedValue::checkForErrors"), text.bounds);
    EXPECT_EQ(text.boundsThatAreNames, 0u);
}

// ---- Facts of the files, counted from their text ---------------------------------------------------

struct ScannedProperty {
    // A text stays empty when the scan finds no match for it.
    std::string name, kind, dataType;
    std::vector<std::string> enumItems;
};

// Returns capture group 1 of the first match, so the pattern must have a group. No match gives an
// empty string.
std::string firstGroup(const std::string& text, const std::regex& pattern) {
    std::smatch match;
    return std::regex_search(text, match, pattern) ? match[1].str() : std::string();
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

/// The top-level properties of a set without complex properties, by a plain scan of the text.
std::vector<ScannedProperty> scanProperties(const std::string& text) {
    // The patterns are static because compiling a regex is costly and they serve each property of
    // each file.
    static const std::regex name(R"re(<Name>([^<]*)</Name>)re");
    static const std::regex kind(R"re(<(TypeProperty\w+|TypeComplexProperty|TypeSimpleProperty))re");
    // The alternatives sit in a non-capturing group, which leaves the quoted value as group 1 for
    // both spellings.
    static const std::regex dataType(R"re((?:<DataType type|reftype)="([^"]*)")re");
    static const std::regex item(R"re(<EnumItem>([^<]*)</EnumItem>)re");
    std::vector<ScannedProperty> properties;
    std::size_t at = 0;
    while ((at = text.find("<PropertyDef", at)) != std::string::npos) {
        // "<PropertyDef" has 12 characters, so this is the one after it. A blank or ">" marks a
        // real property, while the "s" of "<PropertyDefs>" shows the enclosing list, which is
        // stepped over.
        const char next = text[at + 12];
        if (next != ' ' && next != '>') {
            ++at;
            continue;
        }
        // The first closing tag ends the chunk, so a nested property would cut it short; this is
        // why sets with complex properties are excluded.
        const auto end = text.find("</PropertyDef>", at);
        const std::string chunk = text.substr(at, end - at);
        ScannedProperty property{
            firstGroup(chunk, name), firstGroup(chunk, kind), firstGroup(chunk, dataType), {}};
        for (auto it = std::sregex_iterator(chunk.begin(), chunk.end(), item); it != std::sregex_iterator();
             ++it)
            property.enumItems.push_back(trimmed((*it)[1].str()));
        properties.push_back(std::move(property));
        // Resumes at the closing tag. If none was found, the position is npos and the next search
        // ends the loop.
        at = end;
    }
    return properties;
}

TEST_P(PsetCorpus, FactsOfWallCommonAndOneEnumeration) {
    IFC_REQUIRE_CORPUS();
    const std::string release = GetParam();
    // Pset_WallCommon has no enumeration in the oldest release; another set stands in there.
    const std::vector<std::string> files = {"Pset_WallCommon.xml", "Pset_ActuatorTypeCommon.xml"};
    // Counts enumerated properties that have items, over both files, to prove that the item
    // comparison really took place.
    std::size_t enumerations = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string bytes = ifctest::readFile(ifctest::dataDir() / "psd" / release / file);
        const ifctest::pset::Xml xml(bytes);
        xml::XmlSetErrors errors;
        const PropertySetDef set(xml.root, errors);
        const auto scanned = scanProperties(bytes);
        // Has to be an ASSERT, as the loop indexes both lists with the same position.
        ASSERT_EQ(set.propertyDefs.size(), scanned.size());
        for (std::size_t i = 0; i < scanned.size(); ++i) {
            const auto& property = *set.propertyDefs[i];
            SCOPED_TRACE(scanned[i].name);
            EXPECT_EQ(property.name, scanned[i].name);
            EXPECT_EQ(tagOf(property.type.get()), scanned[i].kind);
            // Also reached by single values, whose data type is held by this class.
            if (const auto* single =
                    dynamic_cast<const pset::TypePropertyReferenceValue*>(property.type.get())) {
                EXPECT_EQ(single->dataType, scanned[i].dataType);
            }
            if (const auto* enumerated =
                    dynamic_cast<const pset::TypePropertyEnumeratedValue*>(property.type.get())) {
                EXPECT_EQ(enumerated->enumItems, scanned[i].enumItems);
                enumerations += !enumerated->enumItems.empty();
            }
        }
    }
    EXPECT_GT(enumerations, 0u);

    // A few facts as published, the same in every release.
    const ifctest::pset::Xml xml(
        ifctest::readFile(ifctest::dataDir() / "psd" / release / "Pset_WallCommon.xml"));
    xml::XmlSetErrors errors;
    const PropertySetDef wall(xml.root, errors);
    EXPECT_EQ(wall.name, "Pset_WallCommon");
    // Keyed by name, so the lookups below do not depend on the order of the properties.
    std::map<std::string, std::string> kinds;
    for (const auto& property : wall.propertyDefs)
        kinds[property->name] = writtenKind(property->type.get());
    EXPECT_EQ(kinds["IsExternal"], "TypePropertySingleValue:IfcBoolean");
    EXPECT_EQ(kinds["ThermalTransmittance"], "TypePropertySingleValue:IfcThermalTransmittanceMeasure");
    // An absent property gives an empty string, because operator[] inserts one; that is what
    // IFC2X3 expects for Status. A property present without a kind would give "none" instead. The
    // item order matters: NEW and DEMOLISH swap places between the two later releases.
    const std::map<std::string, std::string> status = {
        {"IFC2X3", ""},
        {"IFC4",
         "TypePropertyEnumeratedValue:ElementStatus|NEW|EXISTING|DEMOLISH|TEMPORARY|OTHER|NOTKNOWN|UNSET"},
        {"IFC4X3_ADD1",
         "TypePropertyEnumeratedValue:ElementStatus|DEMOLISH|EXISTING|NEW|TEMPORARY|OTHER|NOTKNOWN|UNSET"},
    };
    EXPECT_EQ(kinds["Status"], status.at(release));
}

// The release names double as test name suffixes, so they may contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Releases, PsetCorpus, ::testing::Values("IFC2X3", "IFC4", "IFC4X3_ADD1"),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });

} // namespace
