#pragma once

#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelGuid.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qel::ifc::def {

namespace schema {
class Schema;
class Entity;
} // namespace schema
namespace xml {
class SetDef;
class Def;
class XmlSetErrors;
} // namespace xml

/// One collection of checked property and quantity set definitions, registered as a unit. Query
/// results point into the collection and stay valid while it holds the set.
class IFCSCHEMAPSET_EXPORT SchemaPropertySetDefinitions {
public:
    SchemaPropertySetDefinitions();
    ~SchemaPropertySetDefinitions();
    SchemaPropertySetDefinitions(SchemaPropertySetDefinitions&&) noexcept;
    SchemaPropertySetDefinitions& operator=(SchemaPropertySetDefinitions&&) noexcept;
    SchemaPropertySetDefinitions(const SchemaPropertySetDefinitions&) = delete;
    SchemaPropertySetDefinitions& operator=(const SchemaPropertySetDefinitions&) = delete;

    /// Checks `set` against `schema`; false when the check refuses it (the caller keeps the set).
    /// Otherwise takes the set (the pointer is empty afterwards) and returns true; a set whose
    /// upper-cased name is present already is destroyed without a trace.
    bool xmlSetAdd(const schema::Schema& schema, std::unique_ptr<xml::SetDef>&& set,
                   xml::XmlSetErrors& errors);
    /// xmlSetAdd of a set that `checkForErrors` against the schema has accepted already (on another
    /// thread, say): takes it without checking it again. False only for an empty pointer.
    bool xmlSetAddChecked(std::unique_ptr<xml::SetDef>&& set);

    /// The set of that name in any letter case, or null.
    const xml::SetDef* getXmlSetFromName(std::string_view name) const;
    /// The first definition added with that identifier (nil: the first without one), or null.
    const xml::Def* getXmlDefFromIfd(const qel::Guid& ifdguid) const;
    /// The sets applicable to exactly this entity (and, with `withUnbound`, the sets without
    /// applicable classes), in ascending upper-cased name.
    std::vector<const xml::SetDef*> getXmlSetsToEntity(const schema::Entity& entity, bool withUnbound) const;
    /// As getXmlSetsToEntity over the supertype chain: the root's sets first, the entity's last.
    std::vector<const xml::SetDef*> getXmlSetsAllToEntity(const schema::Entity& entity,
                                                          bool withUnbound) const;
    /// Every set, in ascending upper-cased name.
    std::vector<const xml::SetDef*> getXmlSets() const;

    using SetMap = std::map<std::string, std::unique_ptr<xml::SetDef>, std::less<>>;
    using SetEntry = SetMap::value_type;

    /// The sets that may name the entity whose upper-case name has the hash `upperNameHash`: by the
    /// class of an entry in any letter case, or by the text after its slash (the form SCHEMA/Class).
    /// A superset of the matches, each set once, in key order; empty when there is none.
    const std::vector<const SetEntry*>& applicableCandidates(std::uint32_t upperNameHash) const;
    /// The sets without applicable classes, in key order.
    const std::vector<const SetEntry*>& unboundSets() const { return unbound_; }

    /// Upper-cased set name -> set. Read-only for hosts: sets come in through xmlSetAdd only, which
    /// keeps the class-name index in step with it.
    const SetMap& setsByName{sets_};
    /// Identifier -> the first definition met with it.
    std::map<qel::Guid, const xml::Def*> defsByIfdguid;

private:
    using Entry = SetMap::value_type;

    void clearAll() noexcept;

    SetMap sets_;
    // The sets by the hash of each of their class names and, apart, those without classes; every
    // list in key order. A query then looks at its few candidates instead of walking every set.
    void vIndexAdd(const Entry& entry);
    void vMatchesAppend(const schema::Entity& entity, bool withUnbound,
                        std::vector<const xml::SetDef*>& out) const;

    std::unordered_map<std::uint32_t, std::vector<const Entry*>> byClassHash_;
    // The same by the hash of the upper-cased class and of the upper-cased text after the slash.
    std::unordered_map<std::uint32_t, std::vector<const Entry*>> byUpperName_;
    std::vector<const Entry*> unbound_;
};

} // namespace qel::ifc::def
