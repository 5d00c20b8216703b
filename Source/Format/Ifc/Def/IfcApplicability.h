#pragma once

#include "Format/Ifc/Def/Common/IfcTemplateType.h"
#include "Platform/IfcSchemaPsetExport.h"

#include <string>
#include <string_view>
#include <vector>

// Which property and quantity sets an element may carry: the rules are written out in
// docs/applicability.md.
namespace qel::ifc::def {

namespace schema {
class Schema;
class Entity;
class Attribute;
} // namespace schema
namespace xml {
class SetDef;
class ApplicableClasses;
} // namespace xml

/// Which kinds of set an applicability query returns.
enum class SetKinds : int { All = 0, PropertySets = 1, QuantitySets = 2 };

/// What an applicability query keeps besides the sets that match.
struct ApplicableSetsOptions {
    SetKinds kinds = SetKinds::All;
    /// Keep the PSET_PERFORMANCEDRIVEN sets (marked in each answer).
    bool withPerformanceDriven = true;
    /// Also offer the sets without applicable classes, at the first level.
    bool withUnbound = false;
};

/// One set an entity may carry, and why.
struct ApplicableSet {
    const xml::SetDef* set = nullptr;
    /// The entity of the level whose class entry matched: the asked entity, one of its supertypes, or
    /// (for a type object) its occurrence class or one of that one's supertypes.
    const schema::Entity* level = nullptr;
    /// The class entry that matched; null for a set without applicable classes.
    const xml::ApplicableClasses* entry = nullptr;
    /// The entry as the file wrote it ("IfcActuator/ELECTRICACTUATOR"); empty without an entry.
    std::string classEntry;
    /// The predefined type the entry restricts the set to; empty when it applies to every one.
    std::string predefinedType;
    xml::TemplateType templateType = xml::TemplateType::NOTDEFINED;
    /// PSET_PERFORMANCEDRIVEN: the set describes the element's behaviour over time.
    bool performanceDriven = false;
};

/// The answer of SchemaPset::getApplicableSets: the sets, or why the question was wrong.
struct ApplicableSets {
    enum class Status : int {
        Ok = 0,
        /// A predefined type was asked of an entity without a PredefinedType attribute.
        NoPredefinedType = 1,
        /// The asked predefined type is not an item of the entity's enumeration (see validItems).
        UnknownPredefinedType = 2,
    };
    Status status = Status::Ok;
    /// Empty when Ok, else a sentence naming the entity, the asked value and the valid items.
    std::string message;
    /// With UnknownPredefinedType: the items of the enumeration, in schema order.
    std::vector<std::string> validItems;
    /// Per collection in registry order, levels root first, within a level ascending upper-cased
    /// set name; each set once, at the deepest level that matched.
    std::vector<ApplicableSet> sets;

    explicit operator bool() const noexcept { return status == Status::Ok; }
};

/// One entity (occurrence or type object) a set applies to.
struct ApplicableEntity {
    const schema::Entity* entity = nullptr;
    /// The predefined type the set needs on this entity; empty when it applies whatever the type.
    std::string predefinedType;
};

/// The answer of SchemaPset::getApplicableEntities.
struct ApplicableEntities {
    /// The set asked about; null when no fitting collection has it.
    const xml::SetDef* set = nullptr;
    /// Every concrete entity the set applies to, in ascending name, then in entry order of the types.
    std::vector<ApplicableEntity> entities;
};

/// How a class entry reads against a schema.
struct ApplicableClassReading {
    /// The entity the entry names; null when it names none of the schema.
    const schema::Entity* entity = nullptr;
    /// The predefined type it restricts to; empty when none.
    std::string_view predefinedType;
};

/// The entity and predefined type of `entry` in `schema` (names in any letter case). The form
/// SCHEMA/Class, whose text before the slash is not an entity while the text after it is (less
/// surrounding white space), reads as that class without a predefined type.
IFCSCHEMAPSET_EXPORT ApplicableClassReading applicableClassRead(const schema::Schema& schema,
                                                                const xml::ApplicableClasses& entry);

/// The text after the slash of an entry as the class of the form SCHEMA/Class: without surrounding
/// blanks, tabs and line breaks.
IFCSCHEMAPSET_EXPORT std::string_view sClassAfterSlash(std::string_view predefinedType) noexcept;

/// The PredefinedType attribute of `entity`, its own or the nearest supertype's; null when none.
IFCSCHEMAPSET_EXPORT const schema::Attribute* pPredefinedTypeAttribute(const schema::Entity& entity);
/// The items of the enumeration the PredefinedType attribute of `entity` takes (through supertypes);
/// null when there is no such attribute or its type is not an enumeration.
IFCSCHEMAPSET_EXPORT const std::vector<std::string>* pPredefinedTypeItems(const schema::Entity& entity);

/// True when `entity` is IfcTypeObject or one of its subtypes.
IFCSCHEMAPSET_EXPORT bool boTypeObject(const schema::Entity& entity);
/// The occurrence class a type object stands for: its name less "Type" or "Style", when that is an
/// entity of `schema` outside IfcTypeObject. Null for other entities and when there is none.
IFCSCHEMAPSET_EXPORT const schema::Entity* pOccurrenceClass(const schema::Schema& schema,
                                                            const schema::Entity& typeObject);

/// False only for the *_OCCURRENCEDRIVEN and PSET_PERFORMANCEDRIVEN template types.
IFCSCHEMAPSET_EXPORT bool boTemplateAllowsTypes(xml::TemplateType type) noexcept;
/// False only for the *_TYPEDRIVENONLY template types.
IFCSCHEMAPSET_EXPORT bool boTemplateAllowsOccurrences(xml::TemplateType type) noexcept;

} // namespace qel::ifc::def
