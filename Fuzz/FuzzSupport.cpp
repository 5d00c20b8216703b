/*
 * Gives the fuzz targets their shared loading, model walks and checks. Each check ends in require,
 * which prints a message and aborts, so a broken rule shows up as a crash and not as a return
 * value. Schemas travel from dataDir through readFile and readSchema into the cache of
 * corpusSchema, where collect finds its IFC4 schema. The soft assertion counter also lives across
 * inputs and stays at zero until quietAsserts has installed its handler. walkSchema and
 * fingerprint only read the schema they are given: the first tests its links against each other,
 * the second turns them into text so that two loads can be compared.
 */
#include "FuzzSupport.h"

#include "ExpressionPrinter.h"
#include "Format/Ifc/Def/Common/IfcDef.h"
#include "Format/Ifc/Def/Common/IfcXmlSetsErrors.h"
#include "Format/Ifc/Def/IfcSchemaPropertySetDefinitions.h"
#include "Format/Ifc/Def/Schema/IfcSchemaAttribute.h"
#include "Format/Ifc/Def/Schema/IfcSchemaAttributeInverse.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Platform/QelAssert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_set>
#include <vector>

namespace ifcfuzz {

using namespace qel::ifc::def;
using namespace qel::ifc::def::schema;

namespace {

// Grows for the whole process and is not reset, so a caller that wants the count of one load takes
// the difference of two assertCount calls, as compareLineEnds does.
std::atomic<std::size_t> gAsserts{0};

// Walks up `entity`'s supertypes; the chain must end, since the reader refuses links that close a ring.
std::size_t supertypeDepth(const Entity& entity, std::size_t objectCount) {
    // A chain without a ring visits an object at most once, so the number of objects bounds the
    // steps. With 3 objects a fourth step up proves a ring and aborts instead of looping forever.
    std::size_t depth = 0;
    for (const Entity* up = entity.pSupertype; up; up = up->pSupertype)
        require(++depth <= objectCount, "supertype chain does not end");
    return depth;
}

void walkTypeChain(const AttributeBase& attribute) {
    for (const ObjectBase* link : attribute.typeChain) {
        require(link != nullptr, "null entry in a type chain");
        // Both sizes are byte counts, so upper-casing has to map a name byte for byte.
        require(link->nameUpper.size() == link->name.size(), "upper-case name differs in length");
    }
}

// The results of the queries are mostly dropped; calling them is the test, since a bad link inside
// would crash here.
void walkDataType(const DataTypeBase& type) {
    const ObjectBase* innermost = type.pInnermostGet();
    require(innermost != nullptr, "pInnermostGet gives null");
    std::vector<std::string> names;
    type.boNamesGet(names);
    // The list queries sit on a separate interface, so a data type that does not implement it
    // skips them.
    if (const auto* list = dynamic_cast<const DataTypeListInterface*>(&type)) {
        (void)list->lowerBoundGet();
        (void)list->upperBoundGet();
        (void)list->fixedCountGet();
        (void)list->pElementGet();
    }
}

void walkEntity(const Schema& schema, const Entity& entity) {
    // The depth is not used; the call is made for its check that the chain ends, ahead of the
    // lookups below.
    supertypeDepth(entity, schema.objects.size());
    // Fewer links than names is accepted, so a name may stay without a linked subtype, but a link
    // without a name may not occur.
    require(entity.subtypes.size() <= entity.subtypeNames.size(), "more subtypes than names");
    for (const Entity* subtype : entity.subtypes)
        require(subtype != nullptr, "null subtype link");

    for (const Attribute& attribute : entity.attributes) {
        // The loop binds by reference because this check and the inverse check below compare
        // addresses; a copy of the attribute would fail them.
        require(attribute.pEntity == &entity, "attribute does not point at its entity");
        walkTypeChain(attribute);
        for (const AttributeInverse* inverse : attribute.inverses)
            require(inverse && inverse->pInverted == &attribute, "inverse list and pInverted disagree");

        const Attribute* byName = entity.pAttributeFromName(AttributeName(attribute), false);
        // Names are compared, not addresses, so an entity whose text declares the same name twice
        // still passes when the lookup returns the other one.
        require(byName && byName->name == attribute.name, "own attribute not found by its name");
        const Attribute* byUpper = entity.pAttributeFromNameUpper(attribute.nameUpper, true);
        require(byUpper && byUpper->nameUpper == attribute.nameUpper,
                "attribute not found by upper-case name");
        const Attribute* declared = schema.pAttributeGet(entity.name, attribute.name);
        // No answer is accepted here; only an answer with a different name is an error.
        require(declared == nullptr || declared->nameUpper == attribute.nameUpper,
                "pAttributeGet finds another name");
        for (const Attribute& other : schema.attributesGet(attribute.name))
            require(other.nameUpper == attribute.nameUpper, "attributesGet gives another name");
    }
    for (const AttributeInverse& inverse : entity.inverseAttributes) {
        walkTypeChain(inverse);
        const AttributeInverse* found = entity.pAttributeInverseFromName(inverse.name, false);
        require(found && found->nameUpper == inverse.nameUpper, "inverse attribute not found by its name");
    }
    // The clause pointers are null for an entity without that clause, so each is tested before its
    // content is read.
    if (entity.pWhere)
        for (const WhereRule& rule : entity.pWhere->rules) {
            // dumpExpression gets a dereferenced pointer, so null has to be ruled out first.
            require(rule.expression != nullptr, "rule without expression");
            (void)qel::ifc::tools::dumpExpression(*rule.expression);
        }
    if (entity.pDerive)
        for (const DeriveValue& value : entity.pDerive->values)
            (void)value.attribute;
    if (entity.pUnique)
        for (const UniqueRule& rule : entity.pUnique->rules)
            (void)rule.attributes.size();

    if (entity.pSupertype) {
        const Entity* common = Entity::pCommonBaseGet(entity, *entity.pSupertype);
        // The supertype is itself an ancestor of the entity, so nothing lower can be shared. For
        // IfcWall under IfcBuildingElement the answer has to be IfcBuildingElement, not a base
        // further up.
        require(common == entity.pSupertype,
                "common base of an entity and its supertype is not the supertype");
    }
}

} // namespace

std::filesystem::path dataDir() {
    // A variable that is set but empty counts as unset and falls through to the build-time folder.
    if (const char* env = std::getenv("IFC_DATA_DIR"); env && *env)
        return env;
    return IFC_FUZZ_DEFAULT_DATA_DIR;
}

std::string readFile(const std::filesystem::path& path) {
    // Binary mode keeps the line ends as they are on disk, so CRLF files reach the reader
    // unchanged on every platform.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s (set IFC_DATA_DIR to the corpus folder)\n", path.c_str());
        std::abort();
    }
    std::ostringstream out;
    // For an empty file this inserts nothing and sets the fail bit of the output stream, yet str()
    // still returns an empty string, so an empty file is no error.
    out << in.rdbuf();
    return std::move(out).str();
}

void quietAsserts() {
    // The static initializer runs once per process, which makes repeated calls cheap. The handler
    // goes in before reporting is enabled, so no report reaches a different handler in between.
    static const bool installed = [] {
        qel::assert::Assert::setHandler([](const qel::assert::AssertInfo& info) {
            require(!info.message.empty(), "soft assertion without message");
            ++gAsserts;
        });
        qel::assert::Assert::setEnabled(true);
        return true;
    }();
    (void)installed;
}

std::size_t assertCount() {
    return gAsserts.load();
}

SchemaPset& corpusSchema(std::string_view name) {
    // The transparent comparator lets find take the string_view without building a string. Entries
    // are not erased, so the references handed out stay valid while the cache exists.
    static std::map<std::string, std::unique_ptr<SchemaPset>, std::less<>> schemas;
    if (auto it = schemas.find(name); it != schemas.end())
        return *it->second;
    // The name "IFC4" becomes express/IFC4.exp under the data folder; a missing file aborts in
    // readFile.
    std::istringstream stream(readFile(dataDir() / "express" / (std::string(name) + ".exp")));
    auto schema = readSchema(stream);
    require(schema != nullptr, "corpus schema has no SCHEMA line");
    return *schemas.emplace(std::string(name), std::move(schema)).first->second;
}

int startWithSchema(std::string_view name) {
    quietAsserts();
    corpusSchema(name);
    return 0;
}

std::unique_ptr<SchemaPset> readSchema(std::istream& stream) {
    // The downcast is valid because the factory passed in creates nothing but SchemaPset objects.
    // A null result stays null, and an exception from the reader passes on to the caller.
    return std::unique_ptr<SchemaPset>(static_cast<SchemaPset*>(
        pStepStreamRead(stream, [](std::istream& in, const std::string& line, std::uint64_t at) {
            return new SchemaPset(in, line, at);
        })));
}

// Works in two phases: the loops over data types and objects check each item and collect the
// selects and entities, then the loops at the end test the collected items against each other.
void walkSchema(const Schema& schema) {
    std::vector<const DataTypeSelect*> selects;
    for (const auto& owned : schema.dataTypes) {
        walkDataType(*owned);
        if (const auto* select = dynamic_cast<const DataTypeSelect*>(owned.get()))
            selects.push_back(select);
    }
    for (const auto& [kind, owned] : schema.builtinTypes)
        walkDataType(*owned);

    std::vector<const Entity*> entities;
    for (const auto& [nameUpper, owned] : schema.objects) {
        const ObjectBase& object = *owned;
        require(nameUpper == object.nameUpper, "objects key differs from the object's upper-case name");
        const ObjectBase* found = schema.pObjectFromName(object.name);
        require(found && found->nameUpper == object.nameUpper, "object not found by its own name");
        // Compares pointers, so both spellings must lead to the very same object and not just to
        // one of equal name.
        require(schema.pObjectFromName(object.nameUpper) == found, "lookup depends on letter case");
        require(schema.objectsByName.count(object.nameUpper) == 1, "object missing from objectsByName");

        if (const auto* entity = dynamic_cast<const Entity*>(&object)) {
            entities.push_back(entity);
            walkEntity(schema, *entity);
        } else if (const auto* type = dynamic_cast<const Type*>(&object)) {
            // Tests the link in one direction: each listed derived type must name this type as its
            // underlying one. A type that points here but is not listed goes unnoticed.
            for (const Type* derived : type->derivedTypes)
                require(derived && derived->pUnderlying == type, "derived type does not point back");
            if (type->pWhere)
                for (const WhereRule& rule : type->pWhere->rules)
                    (void)qel::ifc::tools::dumpExpression(*rule.expression);
        }
    }

    // Numbering: a subtype numbered under its supertype lies inside the supertype's range, as long as
    // the 16-bit counter has not wrapped.
    if (entities.size() < 0xffff)
        for (const Entity* entity : entities)
            require(entity->firstNumber <= entity->lastNumber, "entity numbers out of order");

    // Every select against a bounded set of objects; pairs of entities for the common base.
    const std::size_t probes = entities.size() < 64 ? entities.size() : 64;
    // The limit on probes keeps the cost at no more than 64 queries per select, however many
    // entities the text declares.
    for (const DataTypeSelect* select : selects) {
        for (const ObjectBase* item : select->items)
            require(item && select->isCompatible(*item), "a select is not compatible with its own item");
        for (std::size_t i = 0; i < probes; ++i)
            (void)select->isCompatible(*entities[i]);
    }
    // Writing the condition as i + 1 < probes avoids probes - 1, which would wrap around for a
    // schema without entities. Three entities give the neighbouring pairs (0,1) and (1,2).
    for (std::size_t i = 0; i + 1 < probes; ++i) {
        const Entity* common = Entity::pCommonBaseGet(*entities[i], *entities[i + 1]);
        require(common == Entity::pCommonBaseGet(*entities[i + 1], *entities[i]),
                "common base not symmetric");
    }
}

void collect(std::unique_ptr<xml::SetDef> set, xml::XmlSetErrors errors,
             const std::vector<qel::Guid>& defIds) {
    const Schema& schema = corpusSchema("IFC4");
    // The name and the raw pointer below are taken before the move, because afterwards set may be
    // null and both are needed to look the set up again.
    const std::string setName = set->name;
    SchemaPropertySetDefinitions definitions;
    const xml::SetDef* added = set.get();
    if (definitions.xmlSetAdd(schema, std::move(set), errors)) {
        // Reading set after std::move is intended: the move only permits xmlSetAdd to take the
        // object. It has to be null after acceptance and still hold the set after a refusal.
        require(!set, "an accepted set was not taken");
        require(definitions.getXmlSetFromName(setName) == added, "an accepted set is not found by its name");
        // Only a non-null answer is required, so two definitions that share an identifier both
        // pass with whichever one is returned.
        for (const qel::Guid& id : defIds)
            require(definitions.getXmlDefFromIfd(id) != nullptr,
                    "a definition is not found by its identifier");
        require(definitions.getXmlSets().size() == 1, "one set added, another count listed");
        // A name the schema does not know, or one that is no entity, gives null from the cast and
        // is skipped.
        for (const char* entityName : {"IfcWall", "IfcRoot", "IfcSlab"})
            if (const auto* entity = dynamic_cast<const Entity*>(schema.pObjectFromName(entityName))) {
                (void)definitions.getXmlSetsToEntity(*entity, true);
                (void)definitions.getXmlSetsAllToEntity(*entity, true);
            }
    } else {
        require(set != nullptr, "a refused set was taken");
    }
    xml::XmlSetsErrors all;
    // Counted after xmlSetAdd and before the move on the next line, which may leave errors empty.
    const std::size_t records = errors.errors.size();
    all.vSetErrorsAdd(std::move(errors));
    const std::string listing = all.getFormattedErrors();
    // The rule runs one way: records demand a listing, but a listing without records is accepted.
    require(records == 0 || !listing.empty(), "records without a listing");
}

// The result keeps a pointer to schema and a reference to calls, so both must outlive it. The
// counter is not reset between exports; the targets compare it right after the first one, as their
// round trips reuse the same options.
xml::ExtraExportInfo countingExportInfo(const Schema& schema, std::size_t& calls) {
    xml::ExtraExportInfo info;
    info.schema = &schema;
    info.onDefExport = [&calls](const xml::Def&, qel::xml::Element& element) {
        require(!element.FirstChildGet(), "export callback after content was written");
        ++calls;
    };
    return info;
}

void requireSameExport(const std::string& second, const std::string& third) {
    // Both texts are printed before require aborts, since its message alone would not show where
    // they differ.
    if (second != third)
        std::fprintf(stderr, "second export:\n%s\nthird export:\n%s\n", second.c_str(), third.c_str());
    require(second == third, "export of the re-read export differs");
}

// Writes one line per object, with links given as names instead of addresses so that two
// separately loaded schemas can give equal text. An attribute Name of type IfcLabel with one entry
// in its type chain appears as " ; Name : IfcLabel #1".
std::string fingerprint(const Schema& schema) {
    std::string print = schema.schemaName + '\n';
    // A missing link is written as "-", so losing a link changes the text as well.
    const auto linkName = [](const ObjectBase* object) { return object ? object->name : std::string("-"); };
    for (const auto& [nameUpper, owned] : schema.objects) {
        print += std::to_string(owned->objectType) + ' ' + owned->name;
        if (const auto* entity = dynamic_cast<const Entity*>(owned.get())) {
            print += " < " + linkName(entity->pSupertype);
            for (const Entity* subtype : entity->subtypes)
                print += " > " + subtype->name;
            for (const Attribute& attribute : entity->attributes)
                print += " ; " + attribute.name + " : " + attribute.typeText + " #" +
                         std::to_string(attribute.typeChain.size());
            // An inverse attribute that was not resolved has a null pInverted and ends in "FOR -".
            for (const AttributeInverse& inverse : entity->inverseAttributes)
                print += " ; " + inverse.name + " FOR " +
                         linkName(inverse.pInverted ? inverse.pInverted->pEntity : nullptr);
            // Three clause lines that gave two rules read "where 3/2", so a change in either count
            // shows up.
            if (entity->pWhere)
                print += " where " + std::to_string(entity->pWhere->lines.size()) + '/' +
                         std::to_string(entity->pWhere->rules.size());
            if (entity->pDerive)
                print += " derive " + std::to_string(entity->pDerive->values.size());
            if (entity->pUnique)
                print += " unique " + std::to_string(entity->pUnique->rules.size());
            print += ' ' + std::to_string(entity->firstNumber) + '-' + std::to_string(entity->lastNumber);
        } else if (const auto* type = dynamic_cast<const Type*>(owned.get())) {
            print += " = " + type->underlyingText + " -> " + linkName(type->pUnderlying);
            if (type->pWhere)
                print += " where " + std::to_string(type->pWhere->lines.size()) + '/' +
                         std::to_string(type->pWhere->rules.size());
        }
        print += '\n';
    }
    return print;
}

// Starts with one empty line, so empty text gives {0} and text ending in a line break gets a last
// line of length 0. "ab\r\nc" gives {2, 1}.
std::vector<std::size_t> lineLengths(std::string_view text) {
    std::vector<std::size_t> lengths{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            // Steps over the LF of a CR LF pair, which would otherwise count as a second line
            // break.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lengths.push_back(0);
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++lengths.back();
        }
    }
    return lengths;
}

void requireInside(const std::vector<std::size_t>& lengths, std::size_t line, std::size_t column,
                   const char* what, std::string_view detail) {
    const bool inside = line >= 1 && line <= lengths.size() && column >= 1 && column <= lengths[line - 1] + 1;
    if (!inside)
        std::fprintf(stderr, "%s (%.*s) at %zu:%zu, the text has %zu lines, that line %zu characters\n", what,
                     static_cast<int>(detail.size()), detail.data(), line, column, lengths.size(),
                     line >= 1 && line <= lengths.size() ? lengths[line - 1] : 0);
    require(inside, what);
}

// An ordinary function and not the assert macro, so the checks stay active in builds that define
// NDEBUG.
void require(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

} // namespace ifcfuzz
