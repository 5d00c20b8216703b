/*
 * Checks the configuration reader against whole ifcXML configuration files by comparing it with a
 * second, independent reading of the same text. Each case loads an EXPRESS schema, lets Config
 * read a file and link its records to the schema, then lists the file's entries again with regular
 * expressions. The raw attributes of each listed entry are turned into the values its linked
 * record must hold. Links are compared from both sides: from entry to record, and from the whole
 * schema back to the set of records. A separate test pins how many entries the scan finds in each
 * file.
 */
#include "Format/Ifc/Def/XmlSchema/IfcXmlConfig.h"

#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Platform/QelAssertCapture.h"
#include "Platform/QelText.h"
#include "Support/Corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qel::assert::ScopedAssertCapture;
using qel::ifc::def::SchemaPset;
using namespace qel::ifc::def::xmlschema;
namespace model = qel::ifc::def::schema;

// One cnf:attribute or cnf:inverse entry as it stands in the text.
struct Entry {
    std::string entity;
    bool inverse = false;
    std::map<std::string, std::string> xmlAttributes;
    std::string where() const { return entity + "." + xmlAttributes.at("select"); }
};

// Picks name="value" pairs out of the inside of a tag. Only double-quoted values match, character
// references stay as written, and a name that occurs twice keeps its last value.
std::map<std::string, std::string> xmlAttributesOf(const std::string& tag) {
    static const std::regex pair(R"re(([\w:-]+)\s*=\s*"([^"]*)")re");
    std::map<std::string, std::string> result;
    for (std::sregex_iterator it(tag.begin(), tag.end(), pair), end; it != end; ++it)
        result[(*it)[1]] = (*it)[2];
    return result;
}

// A plain text scan of the configuration, kept apart from the XML layer and the reader: comments are
// cut out, then every entry inside a cnf:entity element is listed.
std::vector<Entry> scanEntries(std::string text) {
    // The search resumes at the same offset because the erase has moved the following text there.
    // In "a<!--b-->c" the comment opens at 1 and "-->" starts at 6, so 6 + 3 - 1 = 8 characters go
    // and "ac" is left.
    for (auto open = text.find("<!--"); open != std::string::npos; open = text.find("<!--", open))
        text.erase(open, text.find("-->", open) + 3 - open);
    // The lazy first group leaves a closing slash to the second one, so group 2 is "/" for a
    // self-closing element and empty for one with a body.
    static const std::regex entityTag(R"(<cnf:entity\b([^>]*?)(/?)>)");
    static const std::regex entryTag(R"(<cnf:(attribute|inverse)\b([^>]*?)/?>)");
    std::vector<Entry> entries;
    for (std::sregex_iterator it(text.begin(), text.end(), entityTag), end; it != end; ++it) {
        // A self-closing entity has no end tag of its own. Without this skip the search below
        // would run on to the end tag of a later entity and list that one's entries under this
        // name as well.
        if ((*it)[2] == "/")
            continue;
        // An entity with a body must have a select attribute; at() throws otherwise and the test
        // fails.
        const std::string entity = xmlAttributesOf((*it)[1]).at("select");
        const auto bodyBegin = static_cast<std::size_t>(it->position() + it->length());
        const std::string body = text.substr(bodyBegin, text.find("</cnf:entity>", bodyBegin) - bodyBegin);
        for (std::sregex_iterator e(body.begin(), body.end(), entryTag); e != end; ++e)
            entries.push_back({entity, (*e)[1] == "inverse", xmlAttributesOf((*e)[2])});
    }
    return entries;
}

// Returns the first capture group of the first match, so the pattern needs at least one group. No
// match and an empty capture both give an empty string.
std::string firstMatch(const std::string& text, const std::string& pattern) {
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? std::string(match[1]) : std::string();
}

// The caller owns the result. The downcast is valid because the callback creates a SchemaPset and
// only hands it over as its base; a null result stays null for the caller to test.
std::unique_ptr<SchemaPset> loadSchema(const std::string& expFile) {
    std::ifstream in(ifctest::dataDir() / "express" / expFile, std::ios::binary);
    auto* schema =
        model::pStepStreamRead(in, [](std::istream& s, const std::string& line, std::uint64_t pos) {
            return static_cast<model::Schema*>(new SchemaPset(s, line, pos));
        });
    return std::unique_ptr<SchemaPset>(static_cast<SchemaPset*>(schema));
}

// Gives null for an unknown name as well as for a name that belongs to something other than an
// entity, such as a type. The schema keeps ownership.
model::Entity* entityOf(SchemaPset& schema, const std::string& name) {
    auto* object = schema.pObjectFromName(name);
    return object && object->objectType == model::ObjectBase::eEntity ? dynamic_cast<model::Entity*>(object)
                                                                      : nullptr;
}

// Translates exp-attribute the way the reader should. Without it an attribute entry counts as
// expAttributeContent but an inverse entry as expNone. A spelling outside the table throws from
// at(), so a new value in a file cannot pass unnoticed.
ExpAttribute expected(const Entry& entry) {
    const auto found = entry.xmlAttributes.find("exp-attribute");
    if (found == entry.xmlAttributes.end())
        return entry.inverse ? expNone : expAttributeContent;
    static const std::map<std::string, ExpAttribute> names = {{"attribute-tag", expAttributeTag},
                                                              {"attribute-content", expAttributeContent},
                                                              {"double-tag", expDoubleTag}};
    return names.at(found->second);
}

// Accepts just the lower-case words "true" and "false". Another spelling fails the test at this
// point instead of being interpreted, and then counts as false.
bool expectedFlag(const Entry& entry, const std::string& name, bool fallback) {
    const auto found = entry.xmlAttributes.find(name);
    if (found == entry.xmlAttributes.end())
        return fallback;
    EXPECT_TRUE(found->second == "true" || found->second == "false") << entry.where() << " " << found->second;
    return found->second == "true";
}

struct CorpusCase {
    const char* name;
    const char* configFile;
    const char* expFile;
    // Replaces the file's "id" before reading, empty for none.
    const char* idOverride;
    // When set, the test expects a single version report and a Config that has read nothing.
    bool wrongVersion;
    // Entries naming attributes the schema does not have, as Entity.Attribute.
    std::vector<std::string> notFound;
};

void PrintTo(const CorpusCase& c, std::ostream* out) {
    *out << c.name;
}

class XmlConfigCorpus : public ::testing::TestWithParam<CorpusCase> {};

// Every id names its schema: IFC4 is IFC4.exp, IFC4x1 is IFC4X1.exp (schema IFC4X1). The configurations
// were written for earlier IFC4 releases than IFC4.exp, so their entries for attributes that were
// renamed, moved or dropped since then are not found:
// - IfcTessellatedFaceSet.Normals: Normals now belongs to IfcTriangulatedFaceSet.
// - IfcTriangulatedFaceSet.NormalIndex: dropped (PnIndex came instead).
// - IfcIndexedColourMap.Overrides and IfcSurfaceTexture.Purpose: dropped.
// - IfcTaskTimeRecurring.Recurrance: the misspelling was corrected to Recurrence.
// IFC4x1_RC3.xml says IFC4x1 while the schema calls itself IFC4X1; EXPRESS names ignore letter case, so
// the file as published links as well as with the id in the schema's spelling.
const CorpusCase kCorpusCases[] = {
    {"IFC4_ADD1_config",
     "IFC4_ADD1_config.xml",
     "IFC4.exp",
     "",
     false,
     {"IfcTessellatedFaceSet.Normals", "IfcTriangulatedFaceSet.NormalIndex"}},
    {"IFC4_ADD2_config", "IFC4_ADD2_config.xml", "IFC4.exp", "", false, {}},
    {"IFC4_conf", "IFC4_conf.xml", "IFC4.exp", "", false, {}},
    {"IFC4_config",
     "IFC4_config.xml",
     "IFC4.exp",
     "",
     false,
     {"IfcTriangulatedFaceSet.NormalIndex", "IfcIndexedColourMap.Overrides", "IfcSurfaceTexture.Purpose",
      "IfcTessellatedFaceSet.Normals", "IfcTaskTimeRecurring.Recurrance"}},
    {"IFC4x1_RC3_as_published", "IFC4x1_RC3.xml", "IFC4X1.exp", "", false, {}},
    {"IFC4x1_RC3_id_IFC4X1", "IFC4x1_RC3.xml", "IFC4X1.exp", "IFC4X1", false, {}},
};

TEST_P(XmlConfigCorpus, LinksEveryEntryTheSchemaHas) {
    IFC_REQUIRE_CORPUS();
    const CorpusCase& c = GetParam();
    std::string text = ifctest::readFile(ifctest::dataDir() / "ifcxml" / c.configFile);
    if (*c.idOverride) {
        // The leading blank and the quotes make the search hit the whole attribute rather than the
        // bare id elsewhere in the text. With the override, ` id="IFC4x1"` becomes ` id="IFC4X1"`.
        const std::string id =
            " id=\"" + firstMatch(text, R"re(<cnf:configuration[^>]*\sid="([^"]*)")re") + "\"";
        ASSERT_NE(text.find(id), std::string::npos);
        text.replace(text.find(id), id.size(), std::string(" id=\"") + c.idOverride + "\"");
    }
    auto schema = loadSchema(c.expFile);
    ASSERT_NE(schema, nullptr);

    // Capturing starts after the schema is loaded, so the reports counted below come from reading
    // the configuration.
    ScopedAssertCapture capture;
    std::istringstream in(text);
    Config config(*schema, in);
    // Copied before the lookups below, which keeps anything they might report out of the
    // comparison.
    const auto reports = capture.records();

    if (c.wrongVersion) {
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, "Illegal ifc version");
        EXPECT_EQ(reports[0].function, "qel::ifc::def::xmlschema::Config::Config");
        EXPECT_TRUE(config.attributes.empty());
        EXPECT_TRUE(config.inverses.empty());
        EXPECT_EQ(config.uosElement.name, "");
        return;
    }

    // The entries under entities the schema has, and which of them name nothing in the schema.
    std::vector<Entry> entries;
    // Entries under an entity the schema lacks are dropped, since the reader skips them without a
    // report and they would upset the counts below.
    for (auto& entry : scanEntries(text))
        if (entityOf(*schema, entry.entity))
            entries.push_back(std::move(entry));
    std::vector<std::string> missing;
    // Holds addresses as untyped pointers so that attribute and inverse records, which are
    // different types, fit in one set.
    std::set<const void*> wantLinks;
    std::size_t attributeEntries = 0;
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.where());
        const model::Entity& entity = *entityOf(*schema, entry.entity);
        const std::string& select = entry.xmlAttributes.at("select");
        if (entry.inverse) {
            const auto* inverse = entity.pAttributeInverseFromName(select, true);
            if (!inverse) {
                missing.push_back(entry.where());
                continue;
            }
            ASSERT_NE(inverse->xmlConfig, nullptr);
            EXPECT_EQ(inverse->xmlConfig->expAttribute, expected(entry));
            wantLinks.insert(inverse->xmlConfig);
        } else {
            const auto* attribute = entity.pAttributeFromNameUpper(qel::toUpper(select), true);
            // The lookup goes by the upper-case name and so ignores letter case, while the reader
            // wants the exact spelling for attributes. Comparing the name again makes an entry
            // that differs only in case count as missing. Inverse entries have no such check
            // because their select may be in any case.
            if (!attribute || attribute->name != select) {
                missing.push_back(entry.where());
                continue;
            }
            ++attributeEntries;
            ASSERT_NE(attribute->xmlConfig, nullptr);
            EXPECT_EQ(attribute->xmlConfig->expAttribute, expected(entry));
            EXPECT_EQ(attribute->xmlConfig->tagless, expectedFlag(entry, "tagless", false));
            EXPECT_EQ(attribute->xmlConfig->keep, expectedFlag(entry, "keep", true));
            wantLinks.insert(attribute->xmlConfig);
        }
    }
    // Both lists are ordered, so notFound has to name the entries in the order in which the file
    // has them.
    EXPECT_EQ(missing, c.notFound);
    ASSERT_EQ(reports.size(), c.notFound.size());
    for (const auto& report : reports) {
        EXPECT_EQ(report.message, "Attribute not found");
        EXPECT_EQ(report.function, "qel::ifc::def::xmlschema::Attribute::vRead");
    }

    // What the reader linked, gathered from the whole schema.
    std::set<const void*> links;
    std::size_t linkedAttributes = 0;
    // An inherited attribute is stored once, at the entity that declares it, so this walk meets
    // each attribute a single time however many subtypes have it.
    for (const auto& [upper, object] : schema->objects) {
        if (const auto* e = dynamic_cast<const model::Entity*>(object.get())) {
            for (const auto& a : e->attributes)
                if (a.xmlConfig) {
                    links.insert(a.xmlConfig);
                    ++linkedAttributes;
                }
            for (const auto& a : e->inverseAttributes)
                if (a.xmlConfig)
                    links.insert(a.xmlConfig);
        }
    }
    // Set sizes count distinct records. If the schema knows every entity of IFC4_ADD1_config.xml,
    // its 259 + 19 = 278 entries less 2 not found must give 276 different records.
    EXPECT_EQ(links.size(), entries.size() - c.notFound.size());
    EXPECT_EQ(links, wantLinks);
    // A second entry for the same attribute would add a record but no further link, so equality
    // here also shows that no attribute is configured twice.
    EXPECT_EQ(linkedAttributes, attributeEntries);
    EXPECT_EQ(config.attributes.size(), attributeEntries);
    // What is left after the missing and the attribute entries must be inverses: 278 - 2 - 257 =
    // 19 in the example above.
    EXPECT_EQ(config.inverses.size(), entries.size() - c.notFound.size() - attributeEntries);

    // The scan takes the first occurrence while the reader lets later elements overwrite earlier
    // ones, so these comparisons hold for files that give each setting once. A setting absent from
    // the file is an empty string on both sides.
    EXPECT_EQ(config.uosElement.name, firstMatch(text, R"re(<cnf:uosElement name="([^"]*)")re"));
    EXPECT_EQ(config.xmlSchema.targetNamespace,
              firstMatch(text, R"re(<cnf:schema[^>]*targetNamespace="([^"]*)")re"));
    EXPECT_EQ(config.xmlSchema.nameSpace.prefix,
              firstMatch(text, R"re(<cnf:namespace[^>]*prefix="([^"]*)")re"));
    EXPECT_EQ(config.xmlSchema.nameSpace.alias,
              firstMatch(text, R"re(<cnf:namespace[^>]*alias="([^"]*)")re"));
    // Wraps the option's value in a made-up attribute entry so that expected() can translate it.
    // An absent or empty option gives the fallback, which is the reader's default.
    const auto option = [&](const std::string& name, ExpAttribute fallback) {
        Entry asEntry{"cnf:option", false, {}};
        const std::string value = firstMatch(text, "<cnf:option[^>]*" + name + "=\"([^\"]*)\"");
        if (value.empty())
            return fallback;
        asEntry.xmlAttributes["exp-attribute"] = value;
        return expected(asEntry);
    };
    EXPECT_EQ(config.option.concreteAttribute, option("concrete-attribute", expAttributeContent));
    EXPECT_EQ(config.option.entityAttribute, option("entity-attribute", expDoubleTag));
    // Without this, a file in which neither side found the name would pass the comparison above
    // with two empty strings.
    EXPECT_FALSE(config.uosElement.name.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, XmlConfigCorpus, ::testing::ValuesIn(kCorpusCases),
                         [](const ::testing::TestParamInfo<CorpusCase>& row) {
                             // gtest wants unique test names without characters such as the dot of
                             // a file name, which is why each row has a name apart from
                             // configFile.
                             return std::string(row.param.name);
                         });

// The scan above must see what the files hold, or the comparison proves nothing.
TEST(XmlConfigCorpusScan, CountsMatchTheFiles) {
    IFC_REQUIRE_CORPUS();
    struct Count {
        const char* file;
        std::size_t attributes;
        std::size_t inverses;
    };
    // The totals cover every entity element with a body, including those the schema may not know,
    // so they can exceed what the linking test compares. IFC4_config.xml has 256 + 8 = 264
    // entries.
    const Count counts[] = {
        {"IFC4_config.xml", 256, 8}, {"IFC4_ADD2_config.xml", 260, 25}, {"IFC4_ADD1_config.xml", 259, 19},
        {"IFC4x1_RC3.xml", 259, 25}, {"IFC4_conf.xml", 260, 23},
    };
    for (const auto& count : counts) {
        SCOPED_TRACE(count.file);
        const auto entries = scanEntries(ifctest::readFile(ifctest::dataDir() / "ifcxml" / count.file));
        const auto inverses = static_cast<std::size_t>(
            std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.inverse; }));
        EXPECT_EQ(entries.size() - inverses, count.attributes);
        EXPECT_EQ(inverses, count.inverses);
    }
}

} // namespace
