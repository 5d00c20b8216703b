/*
 * Shows one property or quantity set whole, and explains why a qualified name has no value type.
 * vPsetCommandAdd binds the command line to a shared PsetArguments and leaves an action behind,
 * which calls runPset. That loads the schema, collects the definitions against it, finds the set
 * by name and flattens its properties or quantities into Member records, from which the text and
 * the JSON form are both made. The two public lookups at the end work on a schema that already has
 * its sets registered and split the name asked at its first dot.
 */
#include "PsetCommand.h"

#include "DefinitionCommands.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace ifcpset {

using namespace qel::ifc::def;

namespace {

// The option parser writes straight into these fields, so the object has to outlive the parsing;
// see vPsetCommandAdd for who holds it.
struct PsetArguments {
    std::string schema;
    std::vector<std::string> defs;
    std::string name;
    std::string lang;
    CommonOptions common;
};

/// What one property or quantity is, as the command shows it.
struct Member {
    std::string name;
    // Equals name when no language was asked or no alias fits.
    std::string localName;
    // Empty when the definition gives no value type; the text output then says "no value kind" and
    // the JSON gives null.
    std::string kind;
    // Its form depends on the kind: a plain type name, "PEnum_" and the enumeration's name, or
    // "defining -> defined" for a table.
    std::string dataType;
    // Filled for enumerated properties only.
    std::vector<std::string> items;
    std::string unit;
    std::string definition;
    // Empty for a nil GUID.
    std::string ifdguid;
};

// The text in the language asked, falling back as the aliases do; then, since the files mostly give
// a country (de-DE) and people ask for the language (de), the first text of that language in any
// country; else the text of the file.
std::string inLanguage(const xml::Aliases& aliases, const std::string& fallback,
                       const std::optional<qel::locale::Locale>& lang) {
    // No language asked: the text of the file stands, whatever aliases there are.
    if (!lang)
        return fallback;
    if (std::string text = aliases.sValueFromLanguage(*lang); !text.empty())
        return text;
    // Both sides are cut down to the bare language before they are compared, so a request for
    // de-AT also finds an entry for de-DE. Among several matches the first in file entry order
    // wins; empty values are passed over so that they cannot hide a later text.
    const auto language = qel::locale::Locale::get(lang->getLanguage());
    for (const auto& entry : aliases.entries)
        if (qel::locale::Locale::get(entry.locale.getLanguage()) == language && !entry.value.empty())
            return entry.value;
    return fallback;
}

// Later lines of a text indented as its first.
std::string indented(const std::string& text, const std::string& indent) {
    // The indent follows every line feed, so "a\nb" with two spaces becomes "  a\n  b". An empty
    // text still yields the indent itself, which is why the caller tests for an empty definition
    // first.
    std::string out = indent;
    for (const char c : text) {
        out += c;
        if (c == '\n')
            out += indent;
    }
    return out;
}

// A nil GUID becomes an empty string, which the text output leaves out and orNull turns into null.
std::string guidText(const qel::Guid& guid) {
    return guid.isNil() ? std::string() : guid.toString(false);
}

void vKindDescribe(const pset::PropertyType* type, Member& member) {
    using namespace pset;
    // Leaves kind and dataType empty, which is how the output recognises a property without a
    // value type.
    if (type == nullptr)
        return;
    // Set before the casts, so a kind with no branch below, such as a complex property, still
    // shows its name, with an empty data type.
    member.kind = type->sEntityName();
    if (const auto* single = dynamic_cast<const TypePropertySingleValue*>(type)) {
        member.dataType = single->dataType;
        member.unit = single->unitType;
    } else if (const auto* reference = dynamic_cast<const TypePropertyReferenceValue*>(type)) {
        member.dataType = reference->dataType;
    } else if (const auto* enumerated = dynamic_cast<const TypePropertyEnumeratedValue*>(type)) {
        member.dataType = "PEnum_" + enumerated->enumName;
        member.items = enumerated->enumItems;
    } else if (const auto* table = dynamic_cast<const TypePropertyTableValue*>(type)) {
        member.dataType = table->definingType + " -> " + table->definedType;
    } else if (const auto* list = dynamic_cast<const TypePropertyListValue*>(type)) {
        member.dataType = list->listType;
    }
}

std::vector<Member> membersOf(const xml::SetDef& set, const std::optional<qel::locale::Locale>& lang) {
    std::vector<Member> members;
    // The part that properties and quantities share; kind, data type, items and unit stay empty
    // here and are filled by the loops below.
    auto common = [&](const xml::Def& def) {
        Member member;
        member.name = def.name;
        member.localName = inLanguage(def.nameAliases, def.name, lang);
        member.definition = inLanguage(def.definitionAliases, def.definition, lang);
        member.ifdguid = guidText(def.ifdguid);
        return member;
    };
    // The two casts are tried independently; a set that is neither a property set nor a quantity
    // set gives an empty list rather than an error.
    if (const auto* properties = dynamic_cast<const pset::PropertySetDef*>(&set))
        for (const auto& property : properties->propertyDefs) {
            Member member = common(*property);
            vKindDescribe(property->type.get(), member);
            members.push_back(std::move(member));
        }
    if (const auto* quantities = dynamic_cast<const qto::QuantitySetDef*>(&set))
        for (const auto& quantity : quantities->quantityDefs) {
            Member member = common(*quantity);
            // A quantity may come without a type; its kind and data type then stay empty, as for a
            // property.
            if (quantity->type) {
                member.kind = quantity->type->getQtoType();
                member.dataType = quantity->type->sMeasureType();
            }
            members.push_back(std::move(member));
        }
    return members;
}

// Lets a reader of the JSON tell "not given" (null) from a text. Fields passed without it, such as
// definition, appear as "" when empty.
Json orNull(const std::string& text) {
    return text.empty() ? Json() : Json(text);
}

void vPrintText(const xml::SetDef& set, const std::string& definition, const std::vector<Member>& members) {
    std::cout << set.name << "  " << set.getElementName();
    if (set.templateType != xml::TemplateType::NOTDEFINED)
        std::cout << "  " << xml::sTemplateTypeName(set.templateType);
    if (!set.ifdguid.isNil())
        std::cout << "  " << guidText(set.ifdguid);
    std::cout << '\n';
    std::cout << "applies to:";
    // A class with a predefined type is printed as one word, for example IfcWall/SOLIDWALL;
    // without one the slash is left out too.
    for (const auto& applicable : set.applicableClasses)
        std::cout << ' ' << applicable.className
                  << (applicable.predefinedType.empty() ? "" : "/" + applicable.predefinedType);
    std::cout << '\n';
    if (!definition.empty())
        std::cout << definition << '\n';
    for (const auto& member : members) {
        std::cout << '\n' << member.name;
        // Without a language asked the two are equal, so the parenthesis appears just where an
        // alias gave another name.
        if (member.localName != member.name)
            std::cout << " (" << member.localName << ")";
        std::cout << "  " << (member.kind.empty() ? "no value kind" : member.kind);
        if (!member.dataType.empty())
            std::cout << "  " << member.dataType;
        if (!member.unit.empty())
            std::cout << "  unit " << member.unit;
        std::cout << '\n';
        if (!member.items.empty()) {
            std::cout << "  items:";
            for (const auto& item : member.items)
                std::cout << ' ' << item;
            std::cout << '\n';
        }
        if (!member.definition.empty())
            std::cout << indented(member.definition, "  ") << '\n';
    }
}

int runPset(const PsetArguments& args) {
    std::optional<qel::locale::Locale> lang;
    if (!args.lang.empty())
        lang = qel::locale::Locale::get(args.lang);
    AssertionLog log;
    // The reading is set up before the schema is loaded, but its results can be taken only
    // afterwards, because collect needs the schema.
    DefinitionsPrefetch reading(args.defs, args.common.jobs);
    const auto* schema = pSchemaKeepToExit(pSchemaLoad(args.schema));
    // The phase changes between loading the schema and collecting, so it has to be set before
    // collect is called.
    log.vPhaseSet("definitions");
    std::string summary;
    const auto& collection = keptToExit(reading.collect(*schema, log, summary));
    // Goes to stderr, so that it does not mix with the set printed on stdout. Trouble reading some
    // definitions does not end the run; only a missing set does.
    if (!summary.empty() && !args.common.quiet)
        std::cerr << "ifcpset: definitions: " << summary << '\n';
    const xml::SetDef* set = collection.getXmlSetFromName(args.name);
    if (set == nullptr) {
        std::cerr << "ifcpset: no set named '" << args.name << "' in the definitions read\n";
        return exitFindings;
    }
    const std::string definition = inLanguage(set->definitionAliases, set->definition, lang);
    // Language choice and value kinds are settled here once, so that the text and the JSON show
    // the same values.
    const auto members = membersOf(*set, lang);
    if (!args.common.json) {
        vPrintText(*set, definition, members);
        return exitOk;
    }
    Json classes = Json::array();
    for (const auto& applicable : set->applicableClasses)
        classes.push_back(
            {{"class", applicable.className}, {"predefinedType", orNull(applicable.predefinedType)}});
    Json list = Json::array();
    // items is an array for any kind of member, empty when there is nothing to enumerate, so a
    // reader need not test for null there.
    for (const auto& member : members)
        list.push_back({{"name", member.name},
                        {"localName", member.localName},
                        {"ifdguid", orNull(member.ifdguid)},
                        {"kind", orNull(member.kind)},
                        {"dataType", orNull(member.dataType)},
                        {"items", member.items},
                        {"unit", orNull(member.unit)},
                        {"definition", member.definition}});
    // The key of the member list depends on the kind of set: "quantities" for a QtoSetDef,
    // "properties" otherwise. lang repeats the locale asked, not the one an alias was found in,
    // and is null when none was asked.
    vPrintJson({{"name", set->name},
                {"kind", std::string(set->getElementName())},
                {"lang", lang ? Json(lang->getCombined()) : Json()},
                {"ifdguid", orNull(guidText(set->ifdguid))},
                {"templateType", std::string(xml::sTemplateTypeName(set->templateType))},
                {"ifcVersion", orNull(set->ifcVersion)},
                {"applicableClasses", std::move(classes)},
                {"applicableTypeValue", orNull(set->applicableTypeValue)},
                {"definition", definition},
                {set->getElementName() == "QtoSetDef" ? "quantities" : "properties", std::move(list)},
                {"softAssertions", log.toJson()}});
    return exitOk;
}

} // namespace

namespace {

// Compares names exactly, letter case included. The pointer returned is borrowed from the set,
// whose smart pointer goes on owning the definition; null when no member has the name.
template <typename Defs>
auto memberOf(const Defs& defs, std::string_view name) -> decltype(defs.front().get()) {
    for (const auto& def : defs)
        if (def->name == name)
            return def.get();
    return nullptr;
}

// The member spelt in another letter case, for a "did you mean".
template <typename Defs> std::string nearName(const Defs& defs, std::string_view name) {
    // Called after memberOf found nothing, so a hit here differs from the name asked in letter
    // case alone: "width" leads to "; did you mean Width?". The text starts with its own
    // separator, so it can be appended unconditionally.
    for (const auto& def : defs)
        if (qel::toUpper(def->name) == qel::toUpper(name))
            return "; did you mean " + def->name + "?";
    return {};
}

std::string kindReason(const pset::PropertyType* type, const std::string& what) {
    using namespace pset;
    // The order of the tests matters: null has to be ruled out before sEntityName is called, and
    // the more specific reasons come before the general one at the end.
    if (type == nullptr)
        return what + " has no value kind";
    if (dynamic_cast<const TypePropertyTableValue*>(type) ||
        dynamic_cast<const TypePropertyListValue*>(type) || dynamic_cast<const TypeComplexProperty*>(type))
        return what + " is a " + type->sEntityName() + ", a value kind with no single type";
    if (const auto* reference = dynamic_cast<const TypePropertyReferenceValue*>(type);
        reference && reference->dataType.empty())
        return what + " has an empty data type";
    // Reached also by a reference value that does have a data type: it is neither single nor
    // enumerated, so it gets this reason.
    if (!dynamic_cast<const TypePropertySingleValue*>(type) &&
        !dynamic_cast<const TypePropertyEnumeratedValue*>(type))
        return what + " is a " + type->sEntityName() + ", for which no type is looked up";
    return {};
}

} // namespace

std::vector<std::string> propertyItems(const SchemaPset& schema, std::string_view qualifiedName) {
    // The first dot divides the name: "Pset_X.Status" gives the set Pset_X and the property
    // Status.
    const auto dot = qualifiedName.find('.');
    if (dot == std::string_view::npos)
        return {};
    // One null test covers two cases: no set of that name, and a set that is not a property set,
    // for which the cast gives null.
    const auto* set =
        dynamic_cast<const pset::PropertySetDef*>(schema.pXmlSetFromName(qualifiedName.substr(0, dot)));
    if (set == nullptr)
        return {};
    const auto* property = memberOf(set->propertyDefs, qualifiedName.substr(dot + 1));
    // A property without a type needs no test of its own, since dynamic_cast of a null pointer is
    // null.
    const auto* enumerated =
        property ? dynamic_cast<const pset::TypePropertyEnumeratedValue*>(property->type.get()) : nullptr;
    return enumerated ? enumerated->enumItems : std::vector<std::string>();
}

std::string propertyEmptyReason(const SchemaPset& schema, std::string_view qualifiedName) {
    const auto dot = qualifiedName.find('.');
    const std::string asked(qualifiedName);
    // Tested before the name is cut up: without a dot there is no owner and no member to look for.
    if (dot == std::string_view::npos)
        return "'" + asked + "' is not of the form Set.Property or Entity.Attribute";
    const std::string owner(qualifiedName.substr(0, dot));
    const std::string member(qualifiedName.substr(dot + 1));
    const std::string what = "'" + asked + "'";
    // Sets are tried before entities, so a name that is both would be explained as a set.
    if (const xml::SetDef* set = schema.pXmlSetFromName(owner)) {
        if (const auto* properties = dynamic_cast<const pset::PropertySetDef*>(set)) {
            const auto* property = memberOf(properties->propertyDefs, member);
            if (property == nullptr)
                return "set " + set->name + " has no property " + member +
                       nearName(properties->propertyDefs, member);
            return kindReason(property->type.get(), what);
        }
        if (const auto* quantities = dynamic_cast<const qto::QuantitySetDef*>(set)) {
            const auto* quantity = memberOf(quantities->quantityDefs, member);
            if (quantity == nullptr)
                return "set " + set->name + " has no quantity " + member +
                       nearName(quantities->quantityDefs, member);
            // A quantity with a type gives no reason; the empty string means there is nothing to
            // explain.
            return quantity->type ? std::string() : what + " has no quantity kind";
        }
        return {};
    }
    const schema::ObjectBase* object = schema.pObjectFromName(owner);
    // A defined type or a function may bear the name too; only an entity has attributes, so these
    // are reported like an unknown name.
    if (object == nullptr || object->objectType != schema::ObjectBase::eEntity)
        return "no set and no entity named " + owner + setNameHint(schema, owner);
    // No attribute is looked up here: the sentence holds because the caller asks after its own
    // lookup gave no type. When the schema's spelling differs from the one asked, the entity was
    // matched in another letter case, and the addition tells the user that attributes are not.
    return "entity " + object->name + " has no attribute " + member + " with a type" +
           (object->name != owner ? " (entity names are matched in any letter case, attribute names exactly)"
                                  : "");
}

void vPsetCommandAdd(CLI::App& app, std::function<int()>& action) {
    // Shared because the options keep references to its fields and the callback and the action
    // each hold a copy of the pointer: it lives as long as any of them needs it, well after this
    // function returns.
    auto args = std::make_shared<PsetArguments>();
    auto* command =
        app.add_subcommand("pset", "one property or quantity set whole, in a language of its aliases");
    command->add_option("SCHEMA", args->schema, "EXPRESS schema file (.exp)")->required();
    // Takes any number of values, so it also swallows a set name that follows it; the callback
    // takes that name back.
    command->add_option("-d,--defs", args->defs, "definition files or folders (*.xml, recursively)")
        ->required()
        ->expected(1, -1);
    // Not marked as required, because the parser would then refuse "--defs A B NAME" before the
    // callback could sort it out. The callback makes the check itself.
    command->add_option("SETNAME", args->name, "set name (any letter case)");
    command->add_option("--lang", args->lang, "names and definitions in this language (de, ja-JP, ...)");
    command
        ->add_option("-j,--jobs", args->common.jobs,
                     "threads reading definition files (default: one per core)")
        ->check(CLI::Range(1u, 1024u));
    command->add_flag("--json", args->common.json, "write the result as JSON");
    command->add_flag("-q,--quiet", args->common.quiet,
                      "do not write what went wrong reading the definitions");
    // Holds action by reference, so the caller's variable must still exist when the command line
    // is parsed.
    command->callback([args, &action] {
        // "--defs A B NAME" hands NAME to the greedy --defs as well: the last value is then the name.
        if (args->name.empty() && args->defs.size() > 1) {
            // With defs {A, B, NAME} this leaves {A, B} and the name NAME. The test for more than
            // one value keeps at least one definition path, so "--defs A" alone ends in the error
            // below instead of taking A for the name.
            args->name = args->defs.back();
            args->defs.pop_back();
        }
        if (args->name.empty())
            throw CLI::RequiredError("SETNAME");
        // Parsing merely stores the run; nothing is loaded until the caller invokes the action.
        action = [args] { return runPset(*args); };
    });
}

} // namespace ifcpset
