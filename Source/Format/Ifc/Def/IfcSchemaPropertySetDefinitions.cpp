/*
 * Stores set definitions under their upper-cased names and answers which of them apply to an
 * entity. Each added set goes into the owning map first and is then entered in indexes by
 * class-name hash, by upper-cased hash and by definition identifier, which hold plain pointers
 * into that map. Entity queries take the few candidates of a hash, confirm the real class name and
 * merge in the sets without classes, so results come out in key order. Since the indexes own
 * nothing, they have to be filled, moved and cleared together with the map.
 */
#include "Format/Ifc/Def/IfcSchemaPropertySetDefinitions.h"

#include "Format/Ifc/Def/Common/IfcDef.h"
#include "Format/Ifc/Def/Common/IfcSetDef.h"
#include "Format/Ifc/Def/IfcApplicability.h"
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"
#include "Format/Ifc/Def/Qto/IfcQuantitySetDef.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Platform/QelText.h"

#include <algorithm>
#include <typeinfo>

namespace qel::ifc::def {

// Constructor and destructor are defined here because the header only forward-declares
// xml::SetDef, and destroying the owning map needs the complete type.
SchemaPropertySetDefinitions::SchemaPropertySetDefinitions() = default;
SchemaPropertySetDefinitions::~SchemaPropertySetDefinitions() = default;

// The index points into the nodes of the set map, which a move hands over as they are; the source is
// left empty, so that sets added to it later are indexed afresh.
SchemaPropertySetDefinitions::SchemaPropertySetDefinitions(SchemaPropertySetDefinitions&& other) noexcept
    : defsByIfdguid(std::move(other.defsByIfdguid)), sets_(std::move(other.sets_)),
      byClassHash_(std::move(other.byClassHash_)), byUpperName_(std::move(other.byUpperName_)),
      unbound_(std::move(other.unbound_)) {
    other.clearAll();
}

SchemaPropertySetDefinitions&
SchemaPropertySetDefinitions::operator=(SchemaPropertySetDefinitions&& other) noexcept {
    if (this != &other) {
        // The old sets die here while the old indexes still point at them; that is harmless
        // because the assignments below replace those pointers without following them. setsByName
        // refers to this object's own sets_ and so shows the new contents without being assigned.
        sets_ = std::move(other.sets_);
        defsByIfdguid = std::move(other.defsByIfdguid);
        byClassHash_ = std::move(other.byClassHash_);
        byUpperName_ = std::move(other.byUpperName_);
        unbound_ = std::move(other.unbound_);
        other.clearAll();
    }
    return *this;
}

void SchemaPropertySetDefinitions::clearAll() noexcept {
    sets_.clear();
    defsByIfdguid.clear();
    byClassHash_.clear();
    byUpperName_.clear();
    unbound_.clear();
}

namespace {

// emplace keeps an existing key, so of two definitions with one identifier the first added stays
// reachable by it, and the later one only through its set.
template <typename Defs> void indexDefs(const Defs& defs, std::map<qel::Guid, const xml::Def*>& index) {
    for (const auto& def : defs)
        index.emplace(def->ifdguid, def.get());
}

} // namespace

bool SchemaPropertySetDefinitions::xmlSetAdd(const schema::Schema& schema, std::unique_ptr<xml::SetDef>&& set,
                                             xml::XmlSetErrors& errors) {
    // A refused set has not been moved from yet, so the caller's pointer still owns it.
    if (!set || !set->checkForErrors(schema, errors))
        return false;
    return xmlSetAddChecked(std::move(set));
}

bool SchemaPropertySetDefinitions::xmlSetAddChecked(std::unique_ptr<xml::SetDef>&& set) {
    if (!set)
        return false;
    // Taking ownership before the lookup empties the caller's pointer for a duplicate as well;
    // `taken` then destroys that duplicate on return.
    std::unique_ptr<xml::SetDef> taken = std::move(set);
    auto [it, inserted] = sets_.try_emplace(qel::toUpper(taken->name));
    if (!inserted)
        return true;
    it->second = std::move(taken);
    // The indexing reads the set through the map node, so the node must hold the set by now. Map
    // nodes do not move when others are inserted, which keeps the stored pointers valid.
    vIndexAdd(*it);
    const xml::SetDef& added = *it->second;
    // Only the two standard kinds contribute identifiers; a host's own set class adds none.
    if (typeid(added) == typeid(pset::PropertySetDef))
        indexDefs(static_cast<const pset::PropertySetDef&>(added).propertyDefs, defsByIfdguid);
    else if (typeid(added) == typeid(qto::QuantitySetDef))
        indexDefs(static_cast<const qto::QuantitySetDef&>(added).quantityDefs, defsByIfdguid);
    return true;
}

const xml::SetDef* SchemaPropertySetDefinitions::getXmlSetFromName(std::string_view name) const {
    auto it = setsByName.find(qel::toUpper(name));
    return it == setsByName.end() ? nullptr : it->second.get();
}

const xml::Def* SchemaPropertySetDefinitions::getXmlDefFromIfd(const qel::Guid& ifdguid) const {
    auto it = defsByIfdguid.find(ifdguid);
    return it == defsByIfdguid.end() ? nullptr : it->second;
}

namespace {

// The hash comparison cheaply rejects most entries; the name comparison decides, as different
// names may share a hash. Letter case matters here, unlike in the index by upper-cased names.
bool appliesTo(const xml::SetDef& set, const schema::Entity& entity) {
    for (const auto& applicable : set.applicableClasses)
        if (applicable.classNameHash == entity.nameHash && applicable.className == entity.name)
            return true;
    return false;
}

} // namespace

void SchemaPropertySetDefinitions::vIndexAdd(const Entry& entry) {
    auto byKey = [](const Entry* a, const Entry* b) { return a->first < b->first; };
    auto insertSorted = [&](std::vector<const Entry*>& list) {
        // Inserting at the upper bound keeps the list in key order whatever the order of
        // additions: adding "C", "A", "B" gives A, B, C. The merge in vMatchesAppend relies on
        // this.
        list.insert(std::upper_bound(list.begin(), list.end(), &entry, byKey), &entry);
    };
    const xml::SetDef& set = *entry.second;
    if (set.applicableClasses.empty())
        insertSorted(unbound_);
    for (std::size_t i = 0; i < set.applicableClasses.size(); ++i) {
        const std::uint32_t hash = set.applicableClasses[i].classNameHash;
        bool seen = false;
        // A set with two entries for one class, say with different predefined types, must enter
        // that hash's list once, or vMatchesAppend would return it twice.
        for (std::size_t j = 0; j < i && !seen; ++j)
            seen = set.applicableClasses[j].classNameHash == hash;
        if (!seen)
            insertSorted(byClassHash_[hash]);
    }
    // An entry gives one hash for its class and a second one when it has text after the slash,
    // hence room for twice the entries.
    std::vector<std::uint32_t> upperHashes;
    upperHashes.reserve(2 * set.applicableClasses.size());
    for (const xml::ApplicableClasses& applicable : set.applicableClasses) {
        upperHashes.push_back(qel::upperNameHash(applicable.className));
        if (!applicable.predefinedType.empty())
            upperHashes.push_back(qel::upperNameHash(sClassAfterSlash(applicable.predefinedType)));
    }
    // unique drops only adjacent repeats, so the hashes are sorted first; each remaining hash then
    // lists the set once.
    std::sort(upperHashes.begin(), upperHashes.end());
    upperHashes.erase(std::unique(upperHashes.begin(), upperHashes.end()), upperHashes.end());
    for (const std::uint32_t hash : upperHashes)
        insertSorted(byUpperName_[hash]);
}

const std::vector<const SchemaPropertySetDefinitions::SetEntry*>&
SchemaPropertySetDefinitions::applicableCandidates(std::uint32_t upperNameHash) const {
    // The shared empty list gives the returned reference something lasting to refer to when the
    // hash is unknown.
    static const std::vector<const Entry*> none;
    const auto found = byUpperName_.find(upperNameHash);
    return found == byUpperName_.end() ? none : found->second;
}

void SchemaPropertySetDefinitions::vMatchesAppend(const schema::Entity& entity, bool withUnbound,
                                                  std::vector<const xml::SetDef*>& out) const {
    static const std::vector<const Entry*> none;
    const auto found = byClassHash_.find(entity.nameHash);
    const auto& candidates = found == byClassHash_.end() ? none : found->second;
    const auto& unbound = withUnbound ? unbound_ : none;
    // Both lists are in key order: merge them, keeping the candidates whose class really matches.
    auto c = candidates.begin();
    auto u = unbound.begin();
    while (c != candidates.end() || u != unbound.end()) {
        // The keys compared here are never equal, since a set is either in the unbound list or
        // under class hashes. With candidates B, D and unbound A, C the order becomes A, B, C, D.
        if (u != unbound.end() && (c == candidates.end() || (*u)->first < (*c)->first)) {
            out.push_back((*u++)->second.get());
            continue;
        }
        if (appliesTo(*(*c)->second, entity))
            out.push_back((*c)->second.get());
        ++c;
    }
}

std::vector<const xml::SetDef*> SchemaPropertySetDefinitions::getXmlSetsToEntity(const schema::Entity& entity,
                                                                                 bool withUnbound) const {
    std::vector<const xml::SetDef*> result;
    vMatchesAppend(entity, withUnbound, result);
    return result;
}

std::vector<const xml::SetDef*>
SchemaPropertySetDefinitions::getXmlSetsAllToEntity(const schema::Entity& entity, bool withUnbound) const {
    // Root first: collect the chain, then ask each level from the top. Iterative, so that a deep
    // chain cannot exhaust the stack.
    std::vector<const schema::Entity*> chain;
    for (const schema::Entity* e = &entity; e; e = e->pSupertype)
        chain.push_back(e);
    std::vector<const xml::SetDef*> result;
    // The chain runs from the entity up, so its reverse starts at the root. Only that first step
    // passes withUnbound on, otherwise sets without classes would repeat at each level. A set
    // naming classes of two levels does appear once for each.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        vMatchesAppend(**it, withUnbound && it == chain.rbegin(), result);
    return result;
}

std::vector<const xml::SetDef*> SchemaPropertySetDefinitions::getXmlSets() const {
    std::vector<const xml::SetDef*> result;
    result.reserve(setsByName.size());
    for (const auto& [key, set] : setsByName)
        result.push_back(set.get());
    return result;
}

} // namespace qel::ifc::def
