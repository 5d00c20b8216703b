#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::def::schema {
class Expression;
}

namespace qel::ifc::def::diff {

/// What one change is about. Added and removed members of a declaration or set are changes of it;
/// added and removed declarations and sets are listed apart (DiffSection).
enum class ChangeKind : std::int32_t {
    eName, ///< the letter case of a name (of the item itself, or of the member `subject`)
    eAbstract,
    eSupertype,
    eAttributeAdded,
    eAttributeRemoved,
    eAttributeType,   ///< the type text as written
    eAttributeTarget, ///< the same type text now resolves to something else
    eAttributeOptional,
    eAttributeOrder, ///< the attributes both have, in the old and the new order
    eInverseAdded,
    eInverseRemoved,
    eInverseChanged, ///< type text or FOR attribute
    eDeriveAdded,
    eDeriveRemoved,
    eDeriveChanged,
    eUniqueAdded,
    eUniqueRemoved,
    eUniqueChanged,
    eWhereAdded,
    eWhereRemoved,
    eWhereChanged, ///< the rules' expression trees differ
    eUnderlying,
    eEnumerationItemAdded,
    eEnumerationItemRemoved,
    eSelectItemAdded,
    eSelectItemRemoved,
    eBounds,
    eSetKind, ///< property set against quantity set
    eTemplateType,
    eApplicableClassAdded,
    eApplicableClassRemoved,
    eApplicableTypeValue,
    ePropertyAdded,
    ePropertyRemoved,
    eQuantityAdded,
    eQuantityRemoved,
    eValueKind, ///< the IFC entity of a property's or quantity's value kind
    eDataType,
    eUnit,
    eDefinitionText,
};

/// The words of `kind` as the tool prints them ("attribute type"); "change" for a value outside the
/// enumeration.
IFCSCHEMAPSET_EXPORT std::string_view changeKindName(ChangeKind kind) noexcept;

/// One difference inside a declaration or set.
struct IFCSCHEMAPSET_EXPORT Change {
    ChangeKind kind = ChangeKind::eName;
    /// The member concerned (attribute, rule label, property, "Property.Nested"); empty for the item
    /// itself and for items of its own lists.
    std::string subject;
    /// Text before and after, spacing collapsed; empty on the side where something did not exist.
    std::string oldValue;
    std::string newValue;
    /// Non-owning: for WHERE rules, the trees compared (null on a side without the rule or where its
    /// text did not parse); valid while the schemas compared live.
    const schema::Expression* oldExpression = nullptr;
    const schema::Expression* newExpression = nullptr;
};

/// A declaration or set present on both sides that differs, with its differences in a fixed order.
struct IFCSCHEMAPSET_EXPORT ChangedItem {
    /// The name on the new side (an eName change gives the old spelling).
    std::string name;
    std::vector<Change> changes;
};

/// The comparison of one kind of named item between an old and a new side.
struct IFCSCHEMAPSET_EXPORT DiffSection {
    /// Names as written, in ascending order of their upper-case form.
    std::vector<std::string> added;
    std::vector<std::string> removed;
    std::vector<ChangedItem> changed;

    /// True when nothing was added, removed or changed.
    bool empty() const noexcept { return added.empty() && removed.empty() && changed.empty(); }
};

/// `text` with leading and trailing blanks dropped and each run of blanks inside made one space; what
/// the comparison shows of a text.
IFCSCHEMAPSET_EXPORT std::string collapsedText(std::string_view text);
/// `text` with blanks dropped except one between two word characters, outside quotes: the form in which
/// two texts are compared, so that "LIST [1 : ?]" equals "LIST [1:?]".
IFCSCHEMAPSET_EXPORT std::string comparedText(std::string_view text);

} // namespace qel::ifc::def::diff
