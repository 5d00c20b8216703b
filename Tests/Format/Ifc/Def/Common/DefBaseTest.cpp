/*
 * Tests what property sets and their definitions have in common: reading identifier, names,
 * classes and aliases from XML, looking up an alias by language, and writing it all back. Two
 * minimal subclasses pass their children to the base class and record the tags it refuses, which
 * shows where the shared reading ends. Problems in the input are gathered in an error list that is
 * compared as text. Exported elements are compared in a compact text form that shows tags,
 * attributes, values and their order.
 */
#include "Format/Ifc/Def/Common/IfcAliases.h"
#include "Format/Ifc/Def/Common/IfcApplicableClasses.h"
#include "Format/Ifc/Def/Common/IfcDef.h"
#include "Format/Ifc/Def/Common/IfcExtraExportInfo.h"
#include "Format/Ifc/Def/Common/IfcSetDef.h"
#include "Format/Ifc/Def/Common/IfcTemplateType.h"
#include "Format/Ifc/Def/Common/IfcXmlSetErrors.h"
#include "Platform/QelXml.h"

#include "Support/DefTestSupport.h"
#include "Support/XmlShape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qel::ifc::def::xml;
using qel::locale::Locale;

// The smallest concrete set and definition: they read their children through boCheck and keep the
// tags it leaves to them.
class TestSet : public SetDef {
public:
    // The base constructor handles the attributes, so their errors are recorded before a child is
    // read. The children are then offered to boCheck in document order, and a false result means
    // the tag is left to the subclass.
    TestSet(const qel::xml::const_Element& element, XmlSetErrors& errors) : SetDef(element, errors) {
        for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet())
            if (!boCheck(child->tagName(), *child))
                leftOver.emplace_back(child->tagName());
    }
    explicit TestSet(std::string nameText) : SetDef(std::move(nameText)) {}
    // Returns the element it was given, so a caller can go on with it. The export info is ignored
    // here.
    qel::xml::Element exportDef(qel::xml::Element& element, const ExtraExportInfo*) const override {
        vExportCommon(element);
        return element;
    }
    std::string_view getElementName() const override { return "TestSet"; }
    std::vector<std::string> leftOver;
};

// The owner may be null. Its address alone is kept, so an owning set must outlive the definition.
class TestDef : public Def {
public:
    TestDef(const SetDef* ownerSet, const qel::xml::const_Element& element, XmlSetErrors& errors)
        : Def(ownerSet, element, errors) {
        for (auto child = element.FirstElementChildGet(); child; child = child->NextElementSiblingGet())
            if (!boCheck(child->tagName(), *child))
                leftOver.emplace_back(child->tagName());
    }
    TestDef(const SetDef* ownerSet, std::string nameText) : Def(ownerSet, std::move(nameText)) {}
    std::string getEntityName() const override { return "IfcPropertySingleValue"; }
    // Uses a new document for each call, so exports do not affect one another, and takes the text
    // form while that document still exists.
    std::string exported(const ExtraExportInfo* info) const {
        qel::xml::Document document;
        auto element = document.rootCreate("D");
        vExportCommon(element, info);
        return ifctest::xmlShape(element);
    }
    std::vector<std::string> leftOver;
};

using ifctest::errorText;
using ifctest::parseXml;

// A second implementation of the hash, so that the expected values do not come from the code under
// test. For empty text it returns the start value 2166136261, whereas ApplicableClasses reports 0,
// so callers treat that case apart.
std::uint32_t fnv1a(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char byte : text) {
        std::uint32_t widened = byte;
        // Bytes from 0x80 up are widened as a signed char would be: 0xC3 becomes 0xFFFFFFC3. For
        // plain ASCII the result equals ordinary FNV-1a; for other text it does not.
        if (byte >= 0x80)
            widened |= 0xffffff00u;
        // The byte goes in before the multiplication, which is what sets FNV-1a apart from FNV-1.
        // The unsigned product wraps modulo 2^32, as the hash requires.
        hash = (hash ^ widened) * 16777619u;
    }
    return hash;
}

TEST(DefBase, Identifier) {
    struct Case {
        const char* xml;
        const char* guid;
        const char* errors;
    };
    // A missing attribute is silent, but an empty one is an error, reported with nothing before
    // the bar. Hyphens and upper case are accepted and normalised. The attribute name itself is
    // case-sensitive, so IFDGUID is ignored without an error.
    const Case cases[] = {
        {R"(<S/>)", "00000000000000000000000000000000", ""},
        {R"(<S ifdguid="9f80f380d21511e1800000215ad4efdf"/>)", "9f80f380d21511e1800000215ad4efdf", ""},
        {R"(<S ifdguid="9F80F380-D215-11E1-8000-00215AD4EFDF"/>)", "9f80f380d21511e1800000215ad4efdf", ""},
        {R"(<S ifdguid="not a guid"/>)", "00000000000000000000000000000000",
         "not a guid|Illegal ifdguid in xml file\n"},
        {R"(<S ifdguid=""/>)", "00000000000000000000000000000000", "|Illegal ifdguid in xml file\n"},
        {R"(<S IFDGUID="9f80f380d21511e1800000215ad4efdf"/>)", "00000000000000000000000000000000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const auto parsed = parseXml(c.xml);
        XmlSetErrors errors;
        const TestSet set(parsed.root, errors);
        EXPECT_EQ(set.ifdguid.toString(false), c.guid);
        EXPECT_EQ(errorText(errors), c.errors);
        // A second list keeps the errors of the two readings apart; with one list the message
        // would appear twice.
        XmlSetErrors defErrors;
        const TestDef def(nullptr, parsed.root, defErrors);
        EXPECT_EQ(def.ifdguid.toString(false), c.guid);
        EXPECT_EQ(errorText(defErrors), c.errors);
    }
}

TEST(SetDef, TemplateType) {
    struct Case {
        const char* attribute;
        TemplateType expected;
        bool error;
    };
    // Names must match exactly: other letter case or a space at either end is an error and leaves
    // NOTDEFINED. Unlike the identifier, an empty attribute passes without an error.
    const Case cases[] = {
        {nullptr, TemplateType::NOTDEFINED, false},
        {"", TemplateType::NOTDEFINED, false},
        {"NOTDEFINED", TemplateType::NOTDEFINED, false},
        {"PSET_TYPEDRIVENONLY", TemplateType::PSET_TYPEDRIVENONLY, false},
        {"PSET_TYPEDRIVENOVERRIDE", TemplateType::PSET_TYPEDRIVENOVERRIDE, false},
        {"PSET_OCCURRENCEDRIVEN", TemplateType::PSET_OCCURRENCEDRIVEN, false},
        {"PSET_PERFORMANCEDRIVEN", TemplateType::PSET_PERFORMANCEDRIVEN, false},
        {"PSET_MATERIALDRIVEN", TemplateType::PSET_MATERIALDRIVEN, false},
        {"PSET_PROFILEDRIVEN", TemplateType::PSET_PROFILEDRIVEN, false},
        {"QTO_TYPEDRIVENONLY", TemplateType::QTO_TYPEDRIVENONLY, false},
        {"QTO_TYPEDRIVENOVERRIDE", TemplateType::QTO_TYPEDRIVENOVERRIDE, false},
        {"QTO_OCCURRENCEDRIVEN", TemplateType::QTO_OCCURRENCEDRIVEN, false},
        {"pset_typedrivenonly", TemplateType::NOTDEFINED, true},
        {" NOTDEFINED", TemplateType::NOTDEFINED, true},
        {"PSET_TYPEDRIVENONLY ", TemplateType::NOTDEFINED, true},
        {"USERDEFINED", TemplateType::NOTDEFINED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute ? c.attribute : "(absent)");
        // A null pointer stands for an absent attribute, an empty string for one that is present
        // but empty.
        const std::string xml =
            c.attribute ? std::string("<S templatetype=\"") + c.attribute + "\"/>" : std::string("<S/>");
        const auto parsed = parseXml(xml);
        XmlSetErrors errors;
        const TestSet set(parsed.root, errors);
        EXPECT_EQ(set.templateType, c.expected);
        EXPECT_EQ(errorText(errors),
                  c.error ? std::string(c.attribute) + "|Illegal templatetype used\n" : "");
        // Checks the way back from value to name. Absent and empty attributes are skipped because
        // they read as NOTDEFINED, whose name is not the empty text.
        if (!c.error && c.attribute && *c.attribute) {
            EXPECT_EQ(sTemplateTypeName(set.templateType), c.attribute);
        }
    }
}

TEST(SetDef, ReadsTheCommonChildrenAndLeavesTheRest) {
    // Repeated and empty children are mixed in on purpose of the checks below: the last Name with
    // text wins, and an empty Name or ApplicableTypeValue does not erase the value read before.
    const auto parsed = parseXml(R"(<PropertySetDef ifdguid="bad" templatetype="nope">
        <IfcVersion version="IFC4" schema="IfcKernel"/>
        <Name>Pset_First</Name>
        <Name>Pset_WallCommon</Name>
        <Name/>
        <Definition>Common wall properties.</Definition>
        <Applicability/>
        <ApplicableClasses>
          <ClassName>IfcWall</ClassName>
          <Other>IfcSlab</Other>
          <ClassName/>
          <ClassName>   </ClassName>
          <ClassName>  IfcWall/SOLIDWALL  </ClassName>
          <ClassName>IfcWall / SOLIDWALL</ClassName>
          <ClassName>a/b/c</ClassName>
          <ClassName>	IfcTab</ClassName>
          <ClassName>/NOCLASS</ClassName>
        </ApplicableClasses>
        <ApplicableClasses><ClassName>IfcColumn</ClassName></ApplicableClasses>
        <ApplicableTypeValue>IfcWall/SOLIDWALL</ApplicableTypeValue>
        <ApplicableTypeValue/>
        <IfcVersion/>
        <PropertyDefs/>
      </PropertySetDef>)");
    XmlSetErrors errors;
    const TestSet set(parsed.root, errors);
    // Both errors come from attributes, the identifier first. The odd class entries add none.
    EXPECT_EQ(errorText(errors), "bad|Illegal ifdguid in xml file\nnope|Illegal templatetype used\n");
    EXPECT_EQ(set.ifcVersion, "IFC4");
    EXPECT_EQ(set.name, "Pset_WallCommon");
    EXPECT_EQ(set.definition, "Common wall properties.");
    EXPECT_EQ(set.applicableTypeValue, "IfcWall/SOLIDWALL");
    // The IfcVersion listed here is the second one, which has no version attribute: it stands
    // after Applicability, while the first was accepted and gave "IFC4".
    EXPECT_EQ(set.leftOver, (std::vector<std::string>{"Applicability", "IfcVersion", "PropertyDefs"}));

    struct Expected {
        const char* className;
        const char* predefinedType;
    };
    // The first container has eight ClassName items; the empty and the blank one are skipped, and
    // the second container appends one, which makes seven. Outer spaces are trimmed, but spaces
    // around the slash and a leading tab stay. The text is split at the first slash, so "a/b/c"
    // gives "a" and "b/c".
    const Expected expected[] = {{"IfcWall", ""},  {"IfcWall", "SOLIDWALL"}, {"IfcWall ", " SOLIDWALL"},
                                 {"a", "b/c"},     {"\tIfcTab", ""},         {"", "NOCLASS"},
                                 {"IfcColumn", ""}};
    ASSERT_EQ(set.applicableClasses.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const ApplicableClasses& applicable = set.applicableClasses[i];
        EXPECT_EQ(applicable.className, expected[i].className);
        EXPECT_EQ(applicable.predefinedType, expected[i].predefinedType);
        // "/NOCLASS" leaves the class name empty, and its hash is then 0, not the start value that
        // fnv1a would return.
        EXPECT_EQ(applicable.classNameHash, applicable.className.empty() ? 0u : fnv1a(applicable.className));
    }
}

TEST(ApplicableClasses, HashIsFnv1aWithSignExtendedBytes) {
    EXPECT_EQ(ApplicableClasses("").classNameHash, 0u);
    EXPECT_EQ(ApplicableClasses("a").classNameHash, 0xe40c292cu);
    // The hash covers the class name alone, so entries that differ just in the predefined type
    // share it.
    EXPECT_EQ(ApplicableClasses("IfcWall/X").classNameHash, fnv1a("IfcWall"));
    // The two bytes are the UTF-8 form of one accented letter, and both are above 0x7F, so this
    // takes the sign-extended path.
    EXPECT_EQ(ApplicableClasses("Ifc\xc3\xa9").classNameHash, fnv1a("Ifc\xc3\xa9"));
    EXPECT_NE(ApplicableClasses("Ifc\xc3\xa9").classNameHash, 0u);
}

TEST(ApplicableClasses, Export) {
    qel::xml::Document document;
    auto root = document.rootCreate("ApplicableClasses");
    ApplicableClasses("IfcWall").vExport(root);
    ApplicableClasses("IfcWall/SOLIDWALL").vExport(root);
    // Splitting at the first slash and joining with one slash gives back the original text, even
    // with several slashes in it.
    ApplicableClasses("a/b/c").vExport(root);
    EXPECT_EQ(ifctest::xmlShape(root),
              R"(ApplicableClasses{ClassName{"IfcWall"}ClassName{"IfcWall/SOLIDWALL"}ClassName{"a/b/c"}})");
}

TEST(Def, ReadsNamesAndAliases) {
    // The alias list contains items that must be dropped: one without a language, one without
    // text, and one with the tag of the other list. The repeated English item and the second
    // NameAliases container must be kept.
    const auto parsed = parseXml(R"(<PropertyDef ifdguid="9f80f380d21511e1800000215ad4efdf">
        <Name>IsExternal</Name>
        <Definition>Outside?</Definition>
        <PropertyType/>
        <NameAliases>
          <NameAlias lang="en">Is External</NameAlias>
          <NameAlias lang="ja-JP">外部区分</NameAlias>
          <NameAlias>no language</NameAlias>
          <NameAlias lang="de"/>
          <DefinitionAlias lang="fr">wrong item</DefinitionAlias>
          <NameAlias lang="en">Is External</NameAlias>
        </NameAliases>
        <DefinitionAliases><DefinitionAlias lang="de-DE">Außen?</DefinitionAlias></DefinitionAliases>
        <NameAliases><NameAlias lang="fr-FR">Est extérieur</NameAlias></NameAliases>
        <IfcVersion version="IFC4"/>
      </PropertyDef>)");
    XmlSetErrors errors;
    // Declared before the definition so that it is destroyed after it, as the definition points to
    // it.
    const TestSet set("Pset_WallCommon");
    const TestDef def(&set, parsed.root, errors);
    // Dropped alias items are not reported as errors.
    EXPECT_TRUE(errors.errors.empty());
    EXPECT_EQ(def.name, "IsExternal");
    EXPECT_EQ(def.definition, "Outside?");
    EXPECT_EQ(def.owner, &set);
    EXPECT_EQ(def.getConcept(), "Pset_WallCommon.IsExternal");
    // The alias containers are missing here because the base class takes them, as it does Name and
    // Definition. A definition leaves IfcVersion to the subclass, while a set reads it.
    EXPECT_EQ(def.leftOver, (std::vector<std::string>{"PropertyType", "IfcVersion"}));
    std::vector<std::string> names;
    for (const auto& entry : def.nameAliases.entries)
        names.push_back(entry.locale.getCombined() + "=" + entry.value);
    // Entries keep document order across both containers, and duplicates are not merged.
    EXPECT_EQ(names, (std::vector<std::string>{"en=Is External", "ja-JP=外部区分", "en=Is External",
                                               "fr-FR=Est extérieur"}));
    ASSERT_EQ(def.definitionAliases.size(), 1u);
    EXPECT_EQ(def.definitionAliases.entries[0].locale, Locale::get("de", "DE"));
    EXPECT_EQ(def.definitionAliases.entries[0].value, "Außen?");
}

TEST(Def, ProgrammaticAndConcept) {
    const TestSet set("Pset_DoorCommon");
    const TestDef def(&set, "FireRating");
    EXPECT_EQ(def.getConcept(), "Pset_DoorCommon.FireRating");
    EXPECT_TRUE(def.ifdguid.isNil());
    EXPECT_TRUE(def.definition.empty());
    // Without an owner the concept is the bare name, with no leading dot.
    EXPECT_EQ(TestDef(nullptr, "Alone").getConcept(), "Alone");
    EXPECT_EQ(set.templateType, TemplateType::NOTDEFINED);
    EXPECT_TRUE(set.applicableClasses.empty());
}

TEST(Aliases, ValueFromLanguage) {
    // German occurs twice, so the order of the entries decides which text is found.
    const auto parsed = parseXml(R"(<A>
        <I lang="en-US">color</I><I lang="en">colour</I><I lang="de">Farbe</I><I lang="ja-JP">色</I>
        <I lang="de">zweite Farbe</I><I lang="zh-Hant">顏色</I></A>)");
    Aliases aliases;
    aliases.vAliasAdd(parsed.root, "I");
    struct Case {
        Locale wanted;
        const char* expected;
    };
    // An exact match comes first, then the language alone, then an empty text. For en-GB there is
    // no entry, so "en" gives "colour"; de-AT falls back to "de" and gets the first of its two
    // texts. The search does not go from a language to one of its countries: "ja" finds nothing
    // although ja-JP is there.
    const Case cases[] = {
        {Locale::get("en", "US"), "color"},
        {Locale::get("EN-us"), "color"},
        {Locale::get("en", "GB"), "colour"},
        {Locale::get("en"), "colour"},
        {Locale::get("de", "AT"), "Farbe"},
        {Locale::get("ja"), ""},
        {Locale::get("ja-JP"), "色"},
        {Locale::get("fr", "FR"), ""},
        // The fallback is the language as a locale of its own, read as a "lang" text would be.
        {Locale::get("zh-Hant", "TW"), "顏色"},
        {Locale(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted.getCombined());
        EXPECT_EQ(aliases.sValueFromLanguage(c.wanted), c.expected);
    }
    Aliases onlyCountry;
    onlyCountry.vAliasAdd(parsed.root, "I");
    // Index 1 is the plain "en" entry. With it gone, en-US is still in the list, but a request for
    // "en" must not take it.
    onlyCountry.entries.erase(onlyCountry.entries.begin() + 1);
    EXPECT_EQ(onlyCountry.sValueFromLanguage(Locale::get("en")), "");
}

// The items are read in batches: lists longer than one, empty and foreign items between them, and a
// second container appending to the first.
TEST(Aliases, LongListsKeepEveryItemInOrder) {
    // The neighbouring lengths 7, 8 and 9 would show an item lost or repeated where a batch ends
    // between them; the longer lists need more items than that.
    for (const std::size_t count : {7u, 8u, 9u, 17u, 40u}) {
        SCOPED_TRACE(count);
        std::string text = "<A>";
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string lang = i % 2 ? "ja-JP" : "en";
            // Multiples of three get a longer text, so short and long values alternate: item 0 is
            // "alias number 0 with a long tail", item 1 is "alias number 1".
            const std::string value =
                "alias number " + std::to_string(i) + (i % 3 ? "" : " with a long tail");
            // Each real item is followed by an empty one and one with a foreign tag. Neither may
            // show up in the result or shift the items after it.
            text += "<I lang=\"" + lang + "\">" + value + "</I><I lang=\"de\"/><J lang=\"fr\">no</J>";
            expected.push_back(lang + "=" + value);
        }
        text += "</A>";
        const auto parsed = parseXml(text);
        Aliases aliases;
        aliases.vAliasAdd(parsed.root, "I");
        // Reading the same element again stands for a second container, whose items must follow
        // the first ones.
        aliases.vAliasAdd(parsed.root, "I");
        std::vector<std::string> read;
        for (const auto& entry : aliases.entries)
            read.push_back(entry.locale.getCombined() + "=" + entry.value);
        // A copy is needed because a vector must not be given its own range to insert: growing it
        // would invalidate the iterators.
        const std::vector<std::string> once = expected;
        expected.insert(expected.end(), once.begin(), once.end());
        EXPECT_EQ(read, expected);
    }
}

TEST(Aliases, Export) {
    Aliases aliases;
    qel::xml::Document document;
    auto root = document.rootCreate("D");
    // An empty list writes nothing, not even the container element, so the root stays bare.
    aliases.vExport(root, "NameAliases", "NameAlias");
    EXPECT_EQ(ifctest::xmlShape(root), "D");
    aliases.entries.push_back({Locale::get("ja-JP"), "色"});
    aliases.entries.push_back({Locale::get("en"), "colour"});
    // The repeated entry must be written twice, since export neither merges nor sorts.
    aliases.entries.push_back({Locale::get("en"), "colour"});
    aliases.vExport(root, "NameAliases", "NameAlias");
    EXPECT_EQ(ifctest::xmlShape(root),
              R"(D{NameAliases{NameAlias[lang=ja-JP]{"色"}NameAlias[lang=en]{"colour"})"
              R"(NameAlias[lang=en]{"colour"}}})");
}

TEST(Def, ExportCommon) {
    // The identifier is in upper case and the definition aliases stand before the name aliases.
    // Export writes the identifier in lower case and the name aliases first, whatever the order in
    // the source.
    const auto parsed = parseXml(R"(<PropertyDef ifdguid="9F80F380D21511E1800000215AD4EFDF">
        <Name>IsExternal</Name><Definition>Outside?</Definition>
        <DefinitionAliases><DefinitionAlias lang="de-DE">Außen?</DefinitionAlias></DefinitionAliases>
        <NameAliases><NameAlias lang="en">Is External</NameAlias></NameAliases></PropertyDef>)");
    XmlSetErrors errors;
    const TestDef def(nullptr, parsed.root, errors);
    EXPECT_EQ(
        def.exported(nullptr),
        R"(D[ifdguid=9f80f380d21511e1800000215ad4efdf]{Name{"IsExternal"}Definition{"Outside?"})"
        R"(NameAliases{NameAlias[lang=en]{"Is External"}}DefinitionAliases{DefinitionAlias[lang=de-DE]{"Außen?"}}})");
    ExtraExportInfo generate;
    generate.boGenerateIfdguid = true;
    // An existing identifier is kept when generation is switched on; a new one would make the two
    // texts differ.
    EXPECT_EQ(def.exported(&generate), def.exported(nullptr));
}

TEST(Def, ExportWithoutIdentifier) {
    const TestDef def(nullptr, "");
    // NameDefinition in the text form is two empty elements side by side, not one tag. Both are
    // written even without a value, while the missing identifier leaves no attribute.
    EXPECT_EQ(def.exported(nullptr), "D{NameDefinition}");
    // Generation is off by default, so this gives the same result as passing no info at all.
    ExtraExportInfo noGenerate;
    EXPECT_EQ(def.exported(&noGenerate), "D{NameDefinition}");

    ExtraExportInfo generate;
    generate.boGenerateIfdguid = true;
    const std::string first = def.exported(&generate);
    const std::string second = def.exported(&generate);
    // A new identifier is drawn for each export and is not stored in the definition, so two
    // exports of one object differ.
    EXPECT_NE(first, second);
    for (const std::string& shape : {first, second}) {
        SCOPED_TRACE(shape);
        // Takes the 32 digits after the prefix. Had no identifier been written, this would pick up
        // other text and boSet would refuse it.
        const auto guid = shape.substr(std::string("D[ifdguid=").size(), 32);
        qel::Guid parsedGuid;
        EXPECT_TRUE(parsedGuid.boSet(guid));
        EXPECT_FALSE(parsedGuid.isNil());
        // Comparing the whole text also proves that the bracket follows directly after the 32
        // digits.
        EXPECT_EQ(shape, "D[ifdguid=" + guid + "]{NameDefinition}");
    }
    EXPECT_TRUE(def.ifdguid.isNil());
}

TEST(SetDef, ExportCommonWritesIdentifierTemplateTypeAndVersion) {
    const auto parsed = parseXml(
        R"(<PropertySetDef ifdguid="9f80f380d21511e1800000215ad4efdf" templatetype="PSET_TYPEDRIVENONLY">
        <IfcVersion version="IFC4"/><Name>Pset_X</Name>
        <ApplicableClasses><ClassName>IfcWall/SOLIDWALL</ClassName><ClassName>IfcSlab</ClassName></ApplicableClasses>
        </PropertySetDef>)");
    XmlSetErrors errors;
    const TestSet set(parsed.root, errors);
    qel::xml::Document document;
    auto root = document.rootCreate("PropertySetDef");
    // Compares the returned handle with the one passed in: export must fill that element and not
    // create another.
    EXPECT_EQ(set.exportDef(root, nullptr), root);
    // The version goes before the name. Definition and ApplicableTypeValue had no value in the
    // source but are still written as empty elements.
    EXPECT_EQ(ifctest::xmlShape(root),
              R"(PropertySetDef[ifdguid=9f80f380d21511e1800000215ad4efdf templatetype=PSET_TYPEDRIVENONLY])"
              R"({IfcVersion[version=IFC4]Name{"Pset_X"}Definition)"
              R"(ApplicableClasses{ClassName{"IfcWall/SOLIDWALL"}ClassName{"IfcSlab"}})"
              R"(ApplicableTypeValue})");
    auto empty = document.rootCreate("PropertySetDef");
    // Without an identifier, template type or version, those parts are left out, while the four
    // other elements are written empty. A reader of the exported file can thus count on finding
    // them.
    TestSet("").vExportCommon(empty);
    EXPECT_EQ(ifctest::xmlShape(empty), "PropertySetDef{NameDefinitionApplicableClassesApplicableTypeValue}");
}

} // namespace
