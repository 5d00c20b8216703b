/*
 * Answers two questions: which property and quantity sets apply to an entity, and which entities a
 * named set applies to. Both expand an entity into levels, meaning its supertype chain from the
 * root down, with the chain of the matching occurrence class in front for a type object. The class
 * entries of a set are then tested against those levels, together with a predefined type and the
 * set's template type. The levels hold plain pointers into the schema, so supertype links must be
 * in place before a query.
 */
#include "Format/Ifc/Def/IfcApplicability.h"

#include "Format/Ifc/Def/Common/IfcApplicableClasses.h"
#include "Format/Ifc/Def/Common/IfcSetDef.h"
#include "Format/Ifc/Def/IfcSchemaContextAndPropertySetDefinitions.h"
#include "Format/Ifc/Def/IfcSchemaPropertySetDefinitions.h"
#include "Format/Ifc/Def/IfcSchemaPset.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Platform/QelText.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory_resource>
#include <optional>
#include <vector>

namespace qel::ifc::def {

namespace {

// Supertype links are acyclic once resolved; the bound only keeps a damaged model from hanging a walk.
constexpr std::size_t kMaxChain = 4096;

// The kind tag is tested before the cast, and null passes through, so a failed name lookup can be
// handed in directly.
const schema::Entity* entityOf(const schema::ObjectBase* object) noexcept {
    if (object == nullptr || object->objectType != schema::ObjectBase::eEntity)
        return nullptr;
    return dynamic_cast<const schema::Entity*>(object);
}

// The class after the slash of SCHEMA/Class: four of IFC2X3's entries end it with a line break.
std::string_view classAfterSlash(std::string_view text) noexcept {
    constexpr std::string_view space = " \t\r\n";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    // The last search cannot fail once a first character was found. For "IfcWall\r\n" the bounds
    // are 0 and 6, which gives 7 characters.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

bool endsWithIgnoreCase(std::string_view text, std::string_view suffix) noexcept {
    // The comparison is strict, so a name that is nothing but the suffix is refused and cutting
    // the suffix off cannot leave an empty name.
    return text.size() > suffix.size() &&
           qel::equalsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

// The walks keep their lists in memory of the query's own (the stack, as a rule): a query then makes
// no heap block beyond its answer.
using Levels = std::pmr::vector<const schema::Entity*>;

// Entries mostly spell a class as the schema does: the bytes first, letter case only when they differ.
bool sameName(std::string_view a, std::string_view b) noexcept {
    return a == b || qel::equalsIgnoreCase(a, b);
}

// Appends behind whatever `levels` already holds. The bound counts from `first`, so a second chain
// gets the full allowance too.
void vChainAppend(const schema::Entity& entity, Levels& levels) {
    const std::size_t first = levels.size();
    for (const schema::Entity* e = &entity; e != nullptr && levels.size() - first < kMaxChain;
         e = e->pSupertype)
        levels.push_back(e);
    // The walk ran from the entity up to the root; only the new stretch is turned round, which
    // leaves an earlier chain as it was.
    std::reverse(levels.begin() + static_cast<std::ptrdiff_t>(first), levels.end());
}

const schema::Entity* occurrenceClassOf(const schema::Schema& schema, const schema::Entity& typeObject);

// An occurrence: its supertype chain, root first. A type object: the chain of its occurrence class,
// then the levels of its own chain that the first did not have.
void vLevelsOf(const schema::Schema& schema, const schema::Entity& entity, bool typeObject, Levels& levels) {
    // Emptied here because callers reuse one list for many entities.
    levels.clear();
    levels.reserve(16);
    const schema::Entity* occurrence = typeObject ? occurrenceClassOf(schema, entity) : nullptr;
    if (occurrence != nullptr)
        vChainAppend(*occurrence, levels);
    // Marks where the occurrence chain ends. It is 0 when there is no occurrence class, and then
    // nothing needs removing. For IfcWallType in IFC4, the levels from IfcRoot to IfcWall come
    // first, then IfcTypeObject down to IfcWallType; the second IfcRoot and IfcObjectDefinition
    // are dropped.
    const auto shared = static_cast<std::ptrdiff_t>(levels.size());
    vChainAppend(entity, levels);
    if (shared > 0)
        levels.erase(std::remove_if(levels.begin() + shared, levels.end(),
                                    [&](const schema::Entity* level) {
                                        // Searches the front part alone, which remove_if does not
                                        // move while it compacts the rest.
                                        return std::find(levels.begin(), levels.begin() + shared, level) !=
                                               levels.begin() + shared;
                                    }),
                     levels.end());
}

// The predefined type through which `entry` names `level`; none when it names another class. The
// class comparison needs no lookup, since schema names are unique in any letter case; only the
// SCHEMA/Class form asks the schema whether the text before the slash is an entity.
std::optional<std::string_view> entryNames(const schema::Schema& schema, const xml::ApplicableClasses& entry,
                                           const schema::Entity& level) {
    // The view points into the entry's own string, so the result must not outlive the entry. An
    // empty view means the class is named without a restriction.
    if (sameName(entry.className, level.name))
        return std::string_view(entry.predefinedType);
    // The schema lookup stands last so that it runs only when the text after the slash already
    // fits the level. If the text before the slash is an entity, the rest is a predefined type and
    // not a class.
    if (!entry.predefinedType.empty() && sameName(classAfterSlash(entry.predefinedType), level.name) &&
        entityOf(schema.pObjectFromName(entry.className)) == nullptr)
        return std::string_view();
    return std::nullopt;
}

// An unrestricted entry fits whatever is asked, even nothing. A restricted one needs a matching
// request: SOLIDWALL fits "solidwall" but not an empty `asked`.
bool predefinedTypeMatches(std::string_view restriction, std::string_view asked) noexcept {
    return restriction.empty() || (!asked.empty() && qel::equalsIgnoreCase(restriction, asked));
}

bool templateAllows(xml::TemplateType type, bool typeObject) noexcept {
    return typeObject ? boTemplateAllowsTypes(type) : boTemplateAllowsOccurrences(type);
}

bool kindKept(const xml::SetDef& set, SetKinds kinds) {
    switch (kinds) {
    case SetKinds::All:
        return true;
    case SetKinds::PropertySets:
        return set.getElementName() == "PropertySetDef";
    case SetKinds::QuantitySets:
        return set.getElementName() == "QtoSetDef";
    }
    return true;
}

bool setKept(const xml::SetDef& set, bool typeObject, const ApplicableSetsOptions& options) {
    // Even with the option on, a performance-driven set stays out for type objects, because
    // boTemplateAllowsTypes refuses it on the next check.
    if (!options.withPerformanceDriven && set.templateType == xml::TemplateType::PSET_PERFORMANCEDRIVEN)
        return false;
    return templateAllows(set.templateType, typeObject) && kindKept(set, options.kinds);
}

// The first entry of `set` that names one of `levels` for `asked`, at the deepest such level.
struct LevelMatch {
    std::size_t level = 0;
    // Stays null for a set taken without any class entry; such a set also keeps level 0.
    const xml::ApplicableClasses* entry = nullptr;
    std::string_view predefinedType;
};

std::optional<LevelMatch> matchAt(const schema::Schema& schema, const xml::SetDef& set,
                                  const schema::Entity& level, std::size_t index, std::string_view asked) {
    // Entries are tried in their stored order and the first fit wins. An entry that names the
    // level under another predefined type does not end the search. `index` is just carried into
    // the result.
    for (const xml::ApplicableClasses& entry : set.applicableClasses) {
        const auto named = entryNames(schema, entry, level);
        if (named && predefinedTypeMatches(*named, asked))
            return LevelMatch{index, &entry, *named};
    }
    return std::nullopt;
}

// `out` may be null when the caller wants only the yes or no; otherwise a refusal fills in its
// status and message.
bool predefinedTypeAccepted(const schema::Entity& entity, std::string_view asked, ApplicableSets* out) {
    if (pPredefinedTypeAttribute(entity) == nullptr) {
        if (out != nullptr) {
            out->status = ApplicableSets::Status::NoPredefinedType;
            out->message = entity.name + " has no PredefinedType attribute, so it has no predefined type '" +
                           std::string(asked) + "'";
        }
        return false;
    }
    const std::vector<std::string>* items = pPredefinedTypeItems(entity);
    // The attribute exists but no enumeration could be read from it, so there is nothing to check
    // against and any value is accepted.
    if (items == nullptr)
        return true;
    for (const std::string& item : *items)
        if (qel::equalsIgnoreCase(item, asked))
            return true;
    if (out != nullptr) {
        out->status = ApplicableSets::Status::UnknownPredefinedType;
        out->validItems = *items;
        out->message =
            "'" + std::string(asked) + "' is not a predefined type of " + entity.name + "; valid: ";
        for (std::size_t i = 0; i < items->size(); ++i)
            out->message.append(i ? ", " : "").append((*items)[i]);
    }
    return false;
}

// For an entity already known to be a type object.
const schema::Entity* occurrenceClassOf(const schema::Schema& schema, const schema::Entity& typeObject) {
    const std::string_view name = typeObject.name;
    // IfcWallType leads to IfcWall, IfcDoorStyle to IfcDoor. A name that resolves to another type
    // object is passed over, so the result is an occurrence class or null.
    for (const std::string_view suffix : {std::string_view("Type"), std::string_view("Style")}) {
        if (!endsWithIgnoreCase(name, suffix))
            continue;
        const schema::Entity* occurrence =
            entityOf(schema.pObjectFromName(name.substr(0, name.size() - suffix.size())));
        if (occurrence != nullptr && !boTypeObject(*occurrence))
            return occurrence;
    }
    return nullptr;
}

void vEntryTextSet(const xml::ApplicableClasses& entry, std::string& text) {
    if (entry.predefinedType.empty()) {
        text.assign(entry.className);
        return;
    }
    // One extra character for the slash: IfcWall/SOLIDWALL takes 7 + 1 + 9 = 17. The predefined
    // type is copied untrimmed.
    text.reserve(entry.className.size() + 1 + entry.predefinedType.size());
    text.assign(entry.className).append(1, '/').append(entry.predefinedType);
}

} // namespace

// Reads an entry in the same order of preference as entryNames: the class name as an entity first,
// then the text after the slash. The two must change together, or the reading shown for an entry
// would differ from how it is matched.
ApplicableClassReading applicableClassRead(const schema::Schema& schema,
                                           const xml::ApplicableClasses& entry) {
    if (const schema::Entity* entity = entityOf(schema.pObjectFromName(entry.className)))
        return {entity, entry.predefinedType};
    if (!entry.predefinedType.empty())
        if (const schema::Entity* entity =
                entityOf(schema.pObjectFromName(classAfterSlash(entry.predefinedType))))
            return {entity, {}};
    return {nullptr, entry.predefinedType};
}

std::string_view sClassAfterSlash(std::string_view predefinedType) noexcept {
    return classAfterSlash(predefinedType);
}

const schema::Attribute* pPredefinedTypeAttribute(const schema::Entity& entity) {
    static constexpr std::string_view upperName = "PREDEFINEDTYPE";
    // The entity's own attributes come first, so a redeclared one wins over that of a supertype.
    for (const schema::Attribute& attribute : entity.attributes)
        if (attribute.nameUpper == upperName)
            return &attribute;
    if (entity.pSupertype != nullptr)
        return entity.pSupertype->pAttributeFromNameUpper(upperName, true);
    return nullptr;
}

// Looks only at the first link of the type chain. Null covers a missing attribute, an unresolved
// type and a type that is not an enumeration; predefinedTypeAccepted tells the first case apart by
// asking for the attribute itself.
const std::vector<std::string>* pPredefinedTypeItems(const schema::Entity& entity) {
    const schema::Attribute* attribute = pPredefinedTypeAttribute(entity);
    if (attribute == nullptr || attribute->typeChain.empty())
        return nullptr;
    const schema::ObjectBase* first = attribute->typeChain.front();
    if (first == nullptr || first->objectType != schema::ObjectBase::eType)
        return nullptr;
    const auto* type = dynamic_cast<const schema::Type*>(first);
    const auto* enumeration = type ? dynamic_cast<const schema::DataTypeEnum*>(type->pDataType) : nullptr;
    return enumeration ? &enumeration->items : nullptr;
}

// The walk starts at the entity itself, so IfcTypeObject counts as a type object as well.
bool boTypeObject(const schema::Entity& entity) {
    std::size_t steps = 0;
    for (const schema::Entity* e = &entity; e != nullptr && steps < kMaxChain; e = e->pSupertype, ++steps)
        if (std::string_view(e->nameUpper) == std::string_view("IFCTYPEOBJECT"))
            return true;
    return false;
}

// The check comes first because occurrenceClassOf goes by name endings alone and relies on being
// given a type object.
const schema::Entity* pOccurrenceClass(const schema::Schema& schema, const schema::Entity& typeObject) {
    return boTypeObject(typeObject) ? occurrenceClassOf(schema, typeObject) : nullptr;
}

bool boTemplateAllowsTypes(xml::TemplateType type) noexcept {
    switch (type) {
    case xml::TemplateType::PSET_OCCURRENCEDRIVEN:
    case xml::TemplateType::QTO_OCCURRENCEDRIVEN:
    case xml::TemplateType::PSET_PERFORMANCEDRIVEN:
        return false;
    // Any template type not listed above, an unset one included, is allowed for types.
    default:
        return true;
    }
}

bool boTemplateAllowsOccurrences(xml::TemplateType type) noexcept {
    return type != xml::TemplateType::PSET_TYPEDRIVENONLY && type != xml::TemplateType::QTO_TYPEDRIVENONLY;
}

ApplicableSets SchemaPset::getApplicableSets(const schema::Entity& entity, std::string_view predefinedType,
                                             const ApplicableSetsOptions& options,
                                             ContextFilter filter) const {
    ApplicableSets out;
    // A refused predefined type ends the query with the reason and no sets.
    if (!predefinedType.empty() && !predefinedTypeAccepted(entity, predefinedType, &out))
        return out;
    const bool typeObject = boTypeObject(entity);
    // The buffer, the resource and the lists must be declared in this order, since they are
    // destroyed in reverse and the lists still use the memory. With 8-byte pointers the
    // reservations below take 128 + 32 + 1280 = 1440 bytes. A query that outgrows the buffer
    // continues on the heap.
    std::array<std::byte, 4096> scratch;
    std::pmr::monotonic_buffer_resource memory(scratch.data(), scratch.size());
    Levels levels(&memory);
    vLevelsOf(*this, entity, typeObject, levels);

    struct Found {
        const SchemaPropertySetDefinitions::SetEntry* set;
        LevelMatch match;
    };
    std::pmr::vector<const SchemaPropertySetDefinitions*> earlier(&memory);
    earlier.reserve(4);
    std::pmr::vector<Found> found(&memory);
    found.reserve(32);
    for (const auto& [context, definitions] :
         SchemaContextAndPropertySetDefinitions::instance().definitions) {
        // A collection left out by the filter adds no sets and hides none either.
        if (!checkContext(context, filter))
            continue;
        found.clear();
        // A set that names several classes of the chain turns up at more than one level; this
        // keeps it to one answer.
        auto taken = [&](const SchemaPropertySetDefinitions::SetEntry* set) {
            return std::any_of(found.begin(), found.end(), [set](const Found& f) { return f.set == set; });
        };
        // Deepest level first, so that each set is taken where it matched most closely.
        for (std::size_t index = levels.size(); index-- > 0;) {
            const schema::Entity& level = *levels[index];
            // The hash only narrows the choice; matchAt compares the names themselves. A set that
            // fails here over its predefined type can still match at a shallower level.
            for (const auto* candidate : definitions->applicableCandidates(level.nameUpperHash)) {
                if (taken(candidate) || !setKept(*candidate->second, typeObject, options))
                    continue;
                if (const auto match = matchAt(*this, *candidate->second, level, index, predefinedType))
                    found.push_back({candidate, *match});
            }
        }
        // Each level's candidates came in key order, deepest level first: order by level alone, and
        // merge the sets without classes into the first level by key.
        const auto bound = static_cast<std::ptrdiff_t>(found.size());
        if (options.withUnbound && !levels.empty())
            for (const auto* candidate : definitions->unboundSets())
                if (setKept(*candidate->second, typeObject, options))
                    found.push_back({candidate, LevelMatch{}});
        // Matches a, b at level 2 and c, d at level 0 become d, c, b, a: levels now ascend but
        // keys run backwards. Reversing each run of equal level gives c, d, a, b.
        std::reverse(found.begin(), found.begin() + bound);
        for (auto run = found.begin(); run != found.begin() + bound;) {
            const auto runEnd = std::find_if(run, found.begin() + bound, [&](const Found& f) {
                return f.match.level != run->match.level;
            });
            std::reverse(run, runEnd);
            run = runEnd;
        }
        if (bound != static_cast<std::ptrdiff_t>(found.size())) {
            const auto firstLevelEnd = std::find_if(found.begin(), found.begin() + bound,
                                                    [](const Found& f) { return f.match.level != 0; });
            // With c, e at level 0, a, b deeper and d unbound, the rotation gives c, e, d, a, b
            // and the merge c, d, e, a, b. The merge needs both of its runs in key order.
            std::rotate(firstLevelEnd, found.begin() + bound, found.end());
            const auto unboundEnd = firstLevelEnd + (static_cast<std::ptrdiff_t>(found.size()) - bound);
            std::inplace_merge(found.begin(), firstLevelEnd, unboundEnd,
                               [](const Found& a, const Found& b) { return a.set->first < b.set->first; });
        }
        out.sets.reserve(out.sets.size() + found.size());
        for (const Found& f : found) {
            // A set of an earlier collection hides one of the same name, as in pXmlSetFromName.
            const bool hidden = std::any_of(earlier.begin(), earlier.end(), [&](const auto* defs) {
                // The name alone decides, so an earlier collection hides the set even if its own
                // set of that name did not apply to the entity.
                return defs->setsByName.find(f.set->first) != defs->setsByName.end();
            });
            if (hidden)
                continue;
            const xml::SetDef& set = *f.set->second;
            ApplicableSet& answer = out.sets.emplace_back();
            answer.set = &set;
            // For a set without a matched entry this is the root level.
            answer.level = levels[f.match.level];
            answer.entry = f.match.entry;
            if (f.match.entry != nullptr)
                vEntryTextSet(*f.match.entry, answer.classEntry);
            answer.predefinedType.assign(f.match.predefinedType);
            answer.templateType = set.templateType;
            answer.performanceDriven = set.templateType == xml::TemplateType::PSET_PERFORMANCEDRIVEN;
        }
        // Added after its own sets are answered, otherwise the collection would hide them itself.
        earlier.push_back(definitions.get());
    }
    return out;
}

ApplicableEntities SchemaPset::getApplicableEntities(std::string_view setName, ContextFilter filter) const {
    ApplicableEntities out;
    out.set = pXmlSetFromName(setName, std::move(filter));
    if (out.set == nullptr)
        return out;
    const xml::SetDef& set = *out.set;
    // Distinct predefined types in any letter case, in the order and spelling first met. The views
    // point into the set's entries.
    std::vector<std::string_view> restrictions;
    for (const xml::ApplicableClasses& entry : set.applicableClasses) {
        const std::string_view type = entry.predefinedType;
        const bool seen = std::any_of(restrictions.begin(), restrictions.end(),
                                      [&](std::string_view r) { return qel::equalsIgnoreCase(r, type); });
        if (!type.empty() && !seen)
            restrictions.push_back(type);
    }
    std::vector<const schema::Entity*> entities;
    for (const auto& [upper, object] : objects)
        if (const schema::Entity* entity = entityOf(object.get()); entity != nullptr && !entity->abstract)
            entities.push_back(entity);
    // Sorted by name, so the answer does not depend on the order of `objects`.
    std::sort(entities.begin(), entities.end(),
              [](const schema::Entity* a, const schema::Entity* b) { return a->name < b->name; });

    Levels levels;
    for (const schema::Entity* entity : entities) {
        const bool typeObject = boTypeObject(*entity);
        if (!templateAllows(set.templateType, typeObject))
            continue;
        vLevelsOf(*this, *entity, typeObject, levels);
        // Any level will do here, since only whether the set applies is wanted, not where.
        auto applies = [&](std::string_view asked) {
            for (std::size_t index = 0; index < levels.size(); ++index)
                if (matchAt(*this, set, *levels[index], index, asked))
                    return true;
            return false;
        };
        // With nothing asked, only unrestricted entries match. Such a match covers all predefined
        // types, so the entity is listed once with an empty type.
        if (applies({})) {
            out.entities.push_back({entity, {}});
            continue;
        }
        // For entries IfcWall/SOLIDWALL and IfcSlab/ROOF, IfcWall is listed with SOLIDWALL alone,
        // as ROOF is not among its items. An entity can appear once for each type that fits.
        for (const std::string_view type : restrictions)
            if (predefinedTypeAccepted(*entity, type, nullptr) && applies(type))
                out.entities.push_back({entity, std::string(type)});
    }
    return out;
}

} // namespace qel::ifc::def
