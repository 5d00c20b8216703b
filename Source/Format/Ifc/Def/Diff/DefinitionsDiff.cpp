/*
 * Compares two collections of property and quantity set definitions and collects what differs as a
 * flat list of changes per set. Sets are paired by the keys of their collections; each pair goes
 * through setChanges, which compares the set's own fields and then hands its members to
 * vMembersCompare. That function and vMemberCompare call each other, so the nested properties of a
 * complex property are compared by the same steps as top-level ones, with a growing dotted prefix
 * as subject. All results are appended to one output vector, so the order of the calls is the
 * order of the changes.
 */
#include "Format/Ifc/Def/Diff/DefinitionsDiff.h"

#include "Format/Ifc/Def/Diff/DiffMatch.h"
#include "Format/Ifc/Def/IfcSchemaPropertySetDefinitions.h"
#include "Format/Ifc/Def/Pset/IfcPropertySetDef.h"
#include "Format/Ifc/Def/Pset/IfcPropertyTypeDerived.h"
#include "Format/Ifc/Def/Qto/IfcQuantitySetDef.h"
#include "Platform/QelText.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::def::diff {

namespace {

using xml::Def;
using xml::SetDef;

void vAdd(std::vector<Change>& out, ChangeKind kind, std::string subject, std::string oldValue,
          std::string newValue) {
    out.push_back(Change{kind, std::move(subject), std::move(oldValue), std::move(newValue)});
}

// An empty prefix gives the bare name, so a top-level member has no leading dot; "Outer" and
// "Inner" give "Outer.Inner".
std::string joined(const std::string& prefix, const std::string& name) {
    return prefix.empty() ? name : prefix + "." + name;
}

// The data type a property's value kind names; empty for kinds without one (enumerations, complex
// properties, quantities, whose kind implies its measure).
std::string dataTypeOf(const pset::PropertyType* type) {
    // The casts yield null for a null `type`, so a quantity or a property without a type falls
    // through to the empty result.
    if (const auto* reference = dynamic_cast<const pset::TypePropertyReferenceValue*>(type))
        return collapsedText(reference->dataType);
    // A table carries two types but yields one text, so a change of either or both is reported as
    // a single eDataType change showing the pair.
    if (const auto* table = dynamic_cast<const pset::TypePropertyTableValue*>(type))
        return "defining " + collapsedText(table->definingType) + ", defined " +
               collapsedText(table->definedType);
    if (const auto* list = dynamic_cast<const pset::TypePropertyListValue*>(type))
        return collapsedText(list->listType);
    return {};
}

// Only a single value carries a unit here. When a property with a unit becomes another kind, the
// comparison therefore reports the unit as going to empty, next to the change of kind.
std::string unitOf(const pset::PropertyType* type) {
    const auto* single = dynamic_cast<const pset::TypePropertySingleValue*>(type);
    return single ? collapsedText(single->unitType) : std::string();
}

// Null for a quantity and for a property without a type. Callers pass that null straight on to
// dataTypeOf, unitOf and nestedOf, which accept it.
const pset::PropertyType* propertyTypeOf(const Def& def) {
    const auto* property = dynamic_cast<const pset::PropertyDef*>(&def);
    return property ? property->type.get() : nullptr;
}

// Stands as the value of an added or removed member: the entity name, then the data type, with the
// space only when both exist.
std::string summaryOf(const Def& def) {
    const std::string kind = def.getEntityName();
    const std::string dataType = dataTypeOf(propertyTypeOf(def));
    return dataType.empty() ? kind : kind.empty() ? dataType : kind + " " + dataType;
}

// The pointers are borrowed from the set, so the list must not outlive it. Each one is
// dereferenced for its name when members are matched, so the set must hold no null definitions.
std::vector<const Def*> membersOf(const SetDef& set) {
    std::vector<const Def*> members;
    if (const auto* properties = dynamic_cast<const pset::PropertySetDef*>(&set))
        for (const auto& property : properties->propertyDefs)
            members.push_back(property.get());
    if (const auto* quantities = dynamic_cast<const qto::QuantitySetDef*>(&set))
        for (const auto& quantity : quantities->quantityDefs)
            members.push_back(quantity.get());
    return members;
}

// Empty for every type but a complex property, which is what ends the recursion between
// vMembersCompare and vMemberCompare. The addresses point into the property's own container and
// hold while that is unchanged.
std::vector<const Def*> nestedOf(const pset::PropertyType* type) {
    std::vector<const Def*> members;
    if (const auto* complex = dynamic_cast<const pset::TypeComplexProperty*>(type))
        for (const auto& property : complex->subPropertyDefs)
            members.push_back(&property);
    return members;
}

// Items pair by upper-case text, so a new letter case is a rename and not a removal plus an
// addition. From {A, B} to {a, C} the changes are: B removed, A renamed to a, C added. Added and
// removed items carry the property as subject, a renamed one the property and its new spelling.
void vItemsCompare(const std::vector<std::string>& before, const std::vector<std::string>& after,
                   const std::string& subject, std::vector<Change>& out) {
    vMembersMatch<std::string>(
        before, after, [](const std::string& item) { return toUpper(item); },
        [&](const std::string& item) { vAdd(out, ChangeKind::eEnumerationItemRemoved, subject, item, {}); },
        [&](const std::string& item) { vAdd(out, ChangeKind::eEnumerationItemAdded, subject, {}, item); },
        [&](const std::string& a, const std::string& b) {
            if (a != b)
                vAdd(out, ChangeKind::eName, joined(subject, b), a, b);
        });
}

// Declared ahead because vMemberCompare descends into nested members through it, while its
// definition calls vMemberCompare.
void vMembersCompare(const std::vector<const Def*>& before, const std::vector<const Def*>& after,
                     const std::string& prefix, const DefinitionsDiffOptions& options,
                     std::vector<Change>& out);

void vMemberCompare(const Def& a, const Def& b, const std::string& prefix,
                    const DefinitionsDiffOptions& options, std::vector<Change>& out) {
    // The new spelling names the member in every change below, also in those of its nested
    // properties. The old spelling appears only in the eName change.
    const std::string subject = joined(prefix, b.name);
    // The pair was matched on upper-case names, so a difference here can only be one of letter
    // case.
    if (a.name != b.name)
        vAdd(out, ChangeKind::eName, subject, a.name, b.name);
    if (const auto before = a.getEntityName(), after = b.getEntityName(); before != after)
        vAdd(out, ChangeKind::eValueKind, subject, before, after);
    const auto* oldType = propertyTypeOf(a);
    const auto* newType = propertyTypeOf(b);
    if (const auto before = dataTypeOf(oldType), after = dataTypeOf(newType); before != after)
        vAdd(out, ChangeKind::eDataType, subject, before, after);
    const auto* oldEnum = dynamic_cast<const pset::TypePropertyEnumeratedValue*>(oldType);
    const auto* newEnum = dynamic_cast<const pset::TypePropertyEnumeratedValue*>(newType);
    // One enumerated side is enough. The other side then counts as an empty list, so a property
    // that turns into an enumeration reports each distinct item as added, and one that stops being
    // an enumeration reports them as removed.
    if (oldEnum || newEnum) {
        // A named object rather than a temporary, so that both branches of the conditionals below
        // are lvalues and the item lists are passed by reference without a copy.
        static const std::vector<std::string> none;
        vItemsCompare(oldEnum ? oldEnum->enumItems : none, newEnum ? newEnum->enumItems : none, subject, out);
    }
    if (const auto before = unitOf(oldType), after = unitOf(newType); before != after)
        vAdd(out, ChangeKind::eUnit, subject, before, after);
    // Texts are compared only on request, and with spacing collapsed, so a re-wrapped definition
    // is no change.
    if (options.texts && collapsedText(a.definition) != collapsedText(b.definition))
        vAdd(out, ChangeKind::eDefinitionText, subject, collapsedText(a.definition),
             collapsedText(b.definition));
    // Runs for every pair; for types that are not complex both lists are empty and nothing is
    // added. If only one side is complex, its nested properties are all reported as added or
    // removed.
    vMembersCompare(nestedOf(oldType), nestedOf(newType), subject, options, out);
}

// Anything that is not a PropertyDef counts as a quantity. The member itself decides and not its
// set, so each side is labelled rightly even when a property set is compared with a quantity set.
ChangeKind addedKind(const Def& def) {
    return dynamic_cast<const pset::PropertyDef*>(&def) ? ChangeKind::ePropertyAdded
                                                        : ChangeKind::eQuantityAdded;
}

ChangeKind removedKind(const Def& def) {
    return dynamic_cast<const pset::PropertyDef*>(&def) ? ChangeKind::ePropertyRemoved
                                                        : ChangeKind::eQuantityRemoved;
}

void vMembersCompare(const std::vector<const Def*>& before, const std::vector<const Def*>& after,
                     const std::string& prefix, const DefinitionsDiffOptions& options,
                     std::vector<Change>& out) {
    // A removed member fills only the old value and an added one only the new value. Nested
    // members of either are not listed; the summary of the outer member stands for them.
    vMembersMatch<const Def*>(
        before, after, [](const Def* def) { return toUpper(def->name); },
        [&](const Def* def) { vAdd(out, removedKind(*def), joined(prefix, def->name), summaryOf(*def), {}); },
        [&](const Def* def) { vAdd(out, addedKind(*def), joined(prefix, def->name), {}, summaryOf(*def)); },
        [&](const Def* a, const Def* b) { vMemberCompare(*a, *b, prefix, options, out); });
}

// The predefined type is part of the text and so of the matching key: "IfcWall" becoming
// "IfcWall/SOLIDWALL" is one class removed and one added.
std::string classText(const xml::ApplicableClasses& entry) {
    return entry.predefinedType.empty() ? entry.className : entry.className + "/" + entry.predefinedType;
}

std::vector<std::string> classesOf(const SetDef& set) {
    std::vector<std::string> classes;
    for (const auto& entry : set.applicableClasses)
        classes.push_back(classText(entry));
    return classes;
}

std::vector<Change> setChanges(const SetDef& o, const SetDef& n, const DefinitionsDiffOptions& options) {
    std::vector<Change> out;
    if (o.name != n.name)
        vAdd(out, ChangeKind::eName, {}, o.name, n.name);
    if (o.getElementName() != n.getElementName())
        vAdd(out, ChangeKind::eSetKind, {}, std::string(o.getElementName()), std::string(n.getElementName()));
    if (o.templateType != n.templateType)
        vAdd(out, ChangeKind::eTemplateType, {}, std::string(xml::sTemplateTypeName(o.templateType)),
             std::string(xml::sTemplateTypeName(n.templateType)));
    // Classes match regardless of letter case and spacing. The last callback is empty on purpose
    // of the matching alone: an entry present on both sides yields no change, even if its spelling
    // differs.
    vMembersMatch<std::string>(
        classesOf(o), classesOf(n), [](const std::string& entry) { return toUpper(collapsedText(entry)); },
        [&](const std::string& entry) { vAdd(out, ChangeKind::eApplicableClassRemoved, {}, entry, {}); },
        [&](const std::string& entry) { vAdd(out, ChangeKind::eApplicableClassAdded, {}, {}, entry); },
        [](const std::string&, const std::string&) {});
    // Unlike the class entries above, this text is compared with letter case, only spacing being
    // evened out.
    if (collapsedText(o.applicableTypeValue) != collapsedText(n.applicableTypeValue))
        vAdd(out, ChangeKind::eApplicableTypeValue, {}, collapsedText(o.applicableTypeValue),
             collapsedText(n.applicableTypeValue));
    if (options.texts && collapsedText(o.definition) != collapsedText(n.definition))
        vAdd(out, ChangeKind::eDefinitionText, {}, collapsedText(o.definition), collapsedText(n.definition));
    vMembersCompare(membersOf(o), membersOf(n), {}, options, out);
    return out;
}

// Keys are views into the collection's own map and values are borrowed pointers, so the result is
// usable only while the collection lives unmodified. The pointers must not be null, since
// vKeyedMatch dereferences them.
std::map<std::string_view, const SetDef*> setsOf(const SchemaPropertySetDefinitions& collection) {
    std::map<std::string_view, const SetDef*> sets;
    for (const auto& [upper, set] : collection.setsByName)
        sets.emplace(upper, set.get());
    return sets;
}

} // namespace

DefinitionsDiff DefinitionsDiff::compare(const SchemaPropertySetDefinitions& oldSets,
                                         const SchemaPropertySetDefinitions& newSets,
                                         const DefinitionsDiffOptions& options) {
    DefinitionsDiff diff;
    // Both temporary maps live until this call ends; what goes into the result is names and texts,
    // not views of them.
    vKeyedMatch(
        setsOf(oldSets), setsOf(newSets), [&](const SetDef& o) { diff.sets.removed.push_back(o.name); },
        [&](const SetDef& n) { diff.sets.added.push_back(n.name); },
        [&](const SetDef& o, const SetDef& n) {
            auto changes = setChanges(o, n, options);
            // A pair without differences leaves no entry, which is what lets empty() mean that the
            // collections are equal.
            if (!changes.empty())
                diff.sets.changed.push_back(ChangedItem{n.name, std::move(changes)});
        });
    return diff;
}

} // namespace qel::ifc::def::diff
