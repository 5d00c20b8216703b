/*
 * Compares two parsed schemas and reports types and entities that were added, removed or changed.
 * sectionCompare gathers the declarations of one sort from each schema, pairs them by key and
 * calls typeChanges or entityChanges for each pair; these run one helper per aspect, and all
 * helpers append to the same change list, whose order is thus the call order. Most aspects are
 * compared as normalized text, WHERE rules as expression trees where both sides parsed. Names of
 * the schemas are passed along so that a literal naming its own schema does not count as a
 * difference.
 */
#include "Format/Ifc/Def/Diff/SchemaDiff.h"

#include "Format/Ifc/Def/Diff/DiffMatch.h"
#include "Format/Ifc/Def/Diff/ExpressionEquality.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"
#include "Platform/QelText.h"

#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace qel::ifc::def::diff {

using namespace qel::ifc::def::schema;

namespace {

void vAdd(std::vector<Change>& out, ChangeKind kind, std::string subject, std::string oldValue,
          std::string newValue) {
    out.push_back(Change{kind, std::move(subject), std::move(oldValue), std::move(newValue)});
}

// Compares exactly. Callers pass names already paired without regard to letter case, so what it
// reports is a change of spelling in case only.
void vNameCompare(std::string_view oldName, std::string_view newName, std::string subject,
                  std::vector<Change>& out) {
    if (oldName != newName)
        vAdd(out, ChangeKind::eName, std::move(subject), std::string(oldName), std::string(newName));
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

// The optional flag is written into the text because an added or removed attribute has just this
// one value to show it, for example "OPTIONAL IfcLabel".
std::string attributeText(const Attribute& attribute) {
    return (attribute.optional ? "OPTIONAL " : "") + collapsedText(attribute.typeText);
}

const char* dataKindWord(DataKind kind) {
    switch (kind) {
    case DataKind::eReal:
        return "REAL";
    case DataKind::eBoolean:
        return "BOOLEAN";
    case DataKind::eInteger:
        return "INTEGER";
    case DataKind::eNumber:
        return "NUMBER";
    case DataKind::eString:
        return "STRING";
    case DataKind::eLogical:
        return "LOGICAL";
    case DataKind::eBinary:
        return "BINARY";
    case DataKind::eEnumeration:
        return "ENUMERATION";
    case DataKind::eSelect:
        return "SELECT";
    case DataKind::eArray:
        return "ARRAY";
    case DataKind::eList:
        return "LIST";
    case DataKind::eSet:
        return "SET";
    }
    return "?";
}

// What the type text resolved to, outermost first: "LIST > IfcCartesianPoint (entity)".
std::string targetText(const AttributeBase& attribute) {
    // A word of its own for an empty chain, so that a type which resolves in only one of the
    // schemas shows up as a changed target.
    if (attribute.typeChain.empty())
        return "(unresolved)";
    std::string text;
    for (const ObjectBase* object : attribute.typeChain) {
        if (!text.empty())
            text += " > ";
        // The tag decides the cast, so a data type is shown by its keyword and a declaration by
        // its name and sort. The sort matters: a name that moved from type to entity gives a
        // different text.
        if (object->objectType == ObjectBase::eDataType)
            text += dataKindWord(static_cast<const DataTypeBase*>(object)->kindGet());
        else
            text += object->name + (object->objectType == ObjectBase::eEntity ? " (entity)" : " (type)");
    }
    return text;
}

// Spacing does not count but letter case does; textsDifferIgnoringCase is the variant for texts
// where case carries no meaning.
bool textsDiffer(std::string_view a, std::string_view b) {
    return comparedText(a) != comparedText(b);
}

bool textsDifferIgnoringCase(std::string_view a, std::string_view b) {
    return toUpper(comparedText(a)) != toUpper(comparedText(b));
}

/// The names of the two schemas compared, for the texts and trees that name their own schema.
struct SchemaNames {
    // Views of the names held by the two schemas, meant to be passed down during one comparison
    // and not stored.
    std::string_view before;
    std::string_view after;
};

// `text` with each quoted name of a declaration of `schemaName` ('IFC4.IFCWALL') made schema-free
// ('.IFCWALL'), so that texts of two releases compare on what they name.
std::string schemaFree(std::string_view text, std::string_view schemaName) {
    std::string out(text);
    if (schemaName.empty())
        return out;
    // Stops at every quote, opening or closing, and removes the schema name if it follows directly
    // and is itself followed by a dot. For "'IFC4.IFCWALL'" and IFC4 the quote is at 0 and the dot
    // at 5, so four characters go and "'.IFCWALL'" remains. The dot test keeps IFC4 from matching
    // the start of 'IFC4X3.IFCWALL', and the size test in front keeps the index within the text.
    for (std::size_t at = out.find('\''); at != std::string::npos; at = out.find('\'', at + 1))
        if (out.size() > at + 1 + schemaName.size() && out[at + 1 + schemaName.size()] == '.' &&
            equalsIgnoreCase(std::string_view(out).substr(at + 1, schemaName.size()), schemaName))
            out.erase(at + 1, schemaName.size());
    return out;
}

// Each side is freed of its own schema's name, never of the other's. The upper-casing covers the
// whole text, quoted literals included.
bool codeDiffers(std::string_view a, std::string_view b, const SchemaNames& names) {
    return toUpper(comparedText(schemaFree(a, names.before))) !=
           toUpper(comparedText(schemaFree(b, names.after)));
}

void vAttributesCompare(const Entity& o, const Entity& n, std::vector<Change>& out) {
    // The keys are views into the attributes of both entities, which outlive the call, so no key
    // text is copied.
    vMembersMatch<Attribute>(
        o.attributes, n.attributes, [](const Attribute& a) { return std::string_view(a.nameUpper); },
        [&](const Attribute& a) { vAdd(out, ChangeKind::eAttributeRemoved, a.name, attributeText(a), {}); },
        [&](const Attribute& a) { vAdd(out, ChangeKind::eAttributeAdded, a.name, {}, attributeText(a)); },
        [&](const Attribute& a, const Attribute& b) {
            vNameCompare(a.name, b.name, b.name, out);
            // The target is looked at only when the text is the same, so one altered type gives
            // one change. The second case catches an attribute still written "IfcLabel" whose name
            // now leads to a different declaration or chain.
            if (textsDiffer(a.typeText, b.typeText))
                vAdd(out, ChangeKind::eAttributeType, b.name, collapsedText(a.typeText),
                     collapsedText(b.typeText));
            else if (const auto before = targetText(a), after = targetText(b); before != after)
                vAdd(out, ChangeKind::eAttributeTarget, b.name, before, after);
            // Tested apart from the type, since attributes in both entities may change in either
            // or both respects.
            if (a.optional != b.optional)
                vAdd(out, ChangeKind::eAttributeOptional, b.name, boolText(a.optional), boolText(b.optional));
        });
    // The attributes both sides have, each in its side's order; one change for the whole list.
    const auto keysOf = [](const Entity& entity) {
        std::set<std::string_view> keys;
        for (const auto& attribute : entity.attributes)
            keys.insert(attribute.nameUpper);
        return keys;
    };
    // Walks one entity in its own order and keeps only attributes the other has too. Upper-case
    // keys are collected for the comparison and written names for display, so a changed letter
    // case alone is not a changed order.
    const auto commonOrder = [](const Entity& entity, const std::set<std::string_view>& other,
                                std::vector<std::string_view>& keys, std::string& names) {
        for (const auto& attribute : entity.attributes)
            if (other.count(attribute.nameUpper)) {
                keys.push_back(attribute.nameUpper);
                names += (names.empty() ? "" : ", ") + attribute.name;
            }
    };
    std::vector<std::string_view> oldOrder, newOrder;
    std::string before, after;
    commonOrder(o, keysOf(n), oldOrder, before);
    commonOrder(n, keysOf(o), newOrder, after);
    // Old A, B, C against new C, A, D leaves A, C and C, A, which gives one change from "A, C" to
    // "C, A". Attributes that were merely added or removed never cause this change, as they are
    // left out of both lists.
    if (oldOrder != newOrder)
        vAdd(out, ChangeKind::eAttributeOrder, {}, before, after);
}

// Joins both parts of an inverse, so that a single eInverseChanged can show a change in the type,
// in the FOR attribute or in both.
std::string inverseText(const AttributeInverse& inverse) {
    return collapsedText(inverse.typeText) + " FOR " + inverse.forName;
}

void vInversesCompare(const Entity& o, const Entity& n, std::vector<Change>& out) {
    vMembersMatch<AttributeInverse>(
        o.inverseAttributes, n.inverseAttributes,
        [](const AttributeInverse& a) { return std::string_view(a.nameUpper); },
        [&](const AttributeInverse& a) {
            vAdd(out, ChangeKind::eInverseRemoved, a.name, inverseText(a), {});
        },
        [&](const AttributeInverse& a) { vAdd(out, ChangeKind::eInverseAdded, a.name, {}, inverseText(a)); },
        [&](const AttributeInverse& a, const AttributeInverse& b) {
            vNameCompare(a.name, b.name, b.name, out);
            // Letter case counts in the type text but not in the FOR name.
            if (textsDiffer(a.typeText, b.typeText) || !equalsIgnoreCase(a.forName, b.forName))
                vAdd(out, ChangeKind::eInverseChanged, b.name, inverseText(a), inverseText(b));
        });
}

// The type and expression of a derived attribute, without the ";" that ends the entry.
std::string deriveText(const DeriveValue& derive) {
    // The first collapse puts a closing ";" at the very end where it can be tested. The second
    // drops a blank that stood before it, so "1 ;" ends up as "1".
    std::string text = collapsedText(derive.expressionText);
    if (!text.empty() && text.back() == ';')
        text.pop_back();
    return collapsedText(text);
}

void vDerivesCompare(const Entity& o, const Entity& n, const SchemaNames& names, std::vector<Change>& out) {
    // Stands in for the clause of an entity that has none, so a clause that appears or disappears
    // is reported entry by entry. Being a named object, it lets the references below bind without
    // copying either list.
    static const std::vector<DeriveValue> none;
    const auto& before = o.pDerive ? o.pDerive->values : none;
    const auto& after = n.pDerive ? n.pDerive->values : none;
    vMembersMatch<DeriveValue>(
        before, after, [](const DeriveValue& d) { return toUpper(d.name); },
        [&](const DeriveValue& d) { vAdd(out, ChangeKind::eDeriveRemoved, d.name, deriveText(d), {}); },
        [&](const DeriveValue& d) { vAdd(out, ChangeKind::eDeriveAdded, d.name, {}, deriveText(d)); },
        [&](const DeriveValue& a, const DeriveValue& b) {
            vNameCompare(a.name, b.name, b.name, out);
            // Derived attributes are compared as text, not as trees, so added parentheses do count
            // as a change, while spacing, letter case and the own schema's name do not.
            if (codeDiffers(a.expressionText, b.expressionText, names))
                vAdd(out, ChangeKind::eDeriveChanged, b.name, deriveText(a), deriveText(b));
        });
}

// Attributes keep their written order, so the same attributes listed differently make the rule a
// changed one.
std::string uniqueText(const UniqueRule& rule) {
    std::string text;
    for (const auto& attribute : rule.attributes)
        text += (text.empty() ? "" : ", ") + collapsedText(attribute);
    return text;
}

void vUniquesCompare(const Entity& o, const Entity& n, std::vector<Change>& out) {
    static const std::vector<UniqueRule> none;
    const auto& before = o.pUnique ? o.pUnique->rules : none;
    const auto& after = n.pUnique ? n.pUnique->rules : none;
    // The label is the identity of a rule: a rule whose label changed beyond letter case is
    // reported as removed and added, even with the same attributes.
    vMembersMatch<UniqueRule>(
        before, after, [](const UniqueRule& r) { return toUpper(r.label); },
        [&](const UniqueRule& r) { vAdd(out, ChangeKind::eUniqueRemoved, r.label, uniqueText(r), {}); },
        [&](const UniqueRule& r) { vAdd(out, ChangeKind::eUniqueAdded, r.label, {}, uniqueText(r)); },
        [&](const UniqueRule& a, const UniqueRule& b) {
            vNameCompare(a.label, b.label, b.label, out);
            // The texts consist of attribute names, for which letter case carries no meaning.
            if (textsDifferIgnoringCase(uniqueText(a), uniqueText(b)))
                vAdd(out, ChangeKind::eUniqueChanged, b.label, uniqueText(a), uniqueText(b));
        });
}

/// One rule of a WHERE clause: its label and text as written, and its tree when it parsed.
struct RuleSide {
    std::string label;
    std::string text;
    // Borrowed from the clause and null where no parsed rule has this label. It ends up in the
    // Change, so the schema has to outlive the result.
    const Expression* expression = nullptr;
};

// The rules in the clause's lines, split as the clause reader collected them (a rule ends on the line
// holding its ";"), so that a rule the parser gave up on is still compared, as text.
std::vector<RuleSide> rulesOf(const Where* where) {
    // Null means a declaration without a clause and gives no rules, so vWheresCompare needs no
    // case for it.
    std::vector<RuleSide> rules;
    if (!where)
        return rules;
    // Trees are looked up by upper-case label, as the lines themselves carry none. With a repeated
    // label the first parsed rule is kept, in line with vMembersMatch, which also counts the
    // first.
    std::map<std::string, const Expression*> parsed;
    for (const auto& rule : where->rules)
        parsed.emplace(toUpper(rule.label), rule.expression.get());
    std::string chunk;
    for (const auto& line : where->lines) {
        // The line break keeps the last word of one line and the first of the next apart;
        // collapsedText turns it into a single space later.
        chunk += (chunk.empty() ? "" : "\n") + line;
        if (line.find(';') == std::string::npos)
            continue;
        // The first colon ends the label, so later colons stay in the rule's body: "WR1 : SELF >
        // 0;" gives the label "WR1" and the text "SELF > 0".
        const auto colon = chunk.find(':');
        if (colon != std::string::npos) {
            RuleSide side{collapsedText(std::string_view(chunk).substr(0, colon)), {}, nullptr};
            std::string_view body = std::string_view(chunk).substr(colon + 1);
            // The body ends before the last ";" collected, which also drops whatever follows it on
            // that line.
            body = body.substr(0, body.rfind(';'));
            side.text = collapsedText(body);
            if (const auto found = parsed.find(toUpper(side.label)); found != parsed.end())
                side.expression = found->second;
            rules.push_back(std::move(side));
        }
        // Cleared whether or not a rule came of it, so that a chunk without a colon does not run
        // into the next rule. The label and text are copies by now and do not depend on it.
        chunk.clear();
    }
    return rules;
}

bool rulesDiffer(const RuleSide& a, const RuleSide& b, const SchemaNames& names) {
    // Trees are preferred because they carry no spacing or parentheses. If either side failed to
    // parse, both are compared as text, where parentheses do count.
    if (a.expression && b.expression)
        return !ExpressionEquality::equal(a.expression, b.expression, names.before, names.after);
    return codeDiffers(a.text, b.text, names);
}

void vWheresCompare(const Where* o, const Where* n, const SchemaNames& names, std::vector<Change>& out) {
    const auto before = rulesOf(o);
    const auto after = rulesOf(n);
    vMembersMatch<RuleSide>(
        before, after, [](const RuleSide& r) { return toUpper(r.label); },
        [&](const RuleSide& r) {
            vAdd(out, ChangeKind::eWhereRemoved, r.label, r.text, {});
            // Relies on vAdd having just appended the change: back() must be used before anything
            // else is added. The tree goes only to the side on which the rule existed.
            out.back().oldExpression = r.expression;
        },
        [&](const RuleSide& r) {
            vAdd(out, ChangeKind::eWhereAdded, r.label, {}, r.text);
            out.back().newExpression = r.expression;
        },
        [&](const RuleSide& a, const RuleSide& b) {
            // Reported even when the rule itself is unchanged, so a label that only changed its
            // letter case is not lost by the return below.
            vNameCompare(a.label, b.label, b.label, out);
            if (!rulesDiffer(a, b, names))
                return;
            vAdd(out, ChangeKind::eWhereChanged, b.label, a.text, b.text);
            out.back().oldExpression = a.expression;
            out.back().newExpression = b.expression;
        });
}

std::vector<Change> entityChanges(const Entity& o, const Entity& n, const SchemaNames& names) {
    std::vector<Change> out;
    // The subject is empty for changes of the entity itself; member changes from the helpers below
    // name their member.
    vNameCompare(o.name, n.name, {}, out);
    if (o.abstract != n.abstract)
        vAdd(out, ChangeKind::eAbstract, {}, boolText(o.abstract), boolText(n.abstract));
    // A supertype spelled in another letter case is not reported here, since that shows as a name
    // change of the supertype's own declaration. An empty value means no supertype on that side.
    if (!equalsIgnoreCase(o.supertypeName, n.supertypeName))
        vAdd(out, ChangeKind::eSupertype, {}, o.supertypeName, n.supertypeName);
    vAttributesCompare(o, n, out);
    vInversesCompare(o, n, out);
    vDerivesCompare(o, n, names, out);
    vUniquesCompare(o, n, out);
    // Passes the clauses as plain pointers, null when absent, so that types and entities share one
    // function.
    vWheresCompare(o.pWhere.get(), n.pWhere.get(), names, out);
    return out;
}

// The tag is tested before the cast, because the underlying object may be null or another
// declaration. Both of those give -1, which typeChanges treats as no common kind.
std::int32_t kindOf(const Type& type) {
    const auto* data = type.pUnderlying && type.pUnderlying->objectType == ObjectBase::eDataType
                           ? static_cast<const DataTypeBase*>(type.pUnderlying)
                           : nullptr;
    return data ? data->dataKind : -1;
}

// Serves enumerations and selects alike, with the caller choosing the two change kinds. A matched
// item in another letter case is a name change with the item as subject.
void vItemsCompare(const std::vector<std::string>& before, const std::vector<std::string>& after,
                   ChangeKind removed, ChangeKind added, std::vector<Change>& out) {
    vMembersMatch<std::string>(
        before, after, [](const std::string& item) { return toUpper(item); },
        [&](const std::string& item) { vAdd(out, removed, {}, item, {}); },
        [&](const std::string& item) { vAdd(out, added, {}, {}, item); },
        [&](const std::string& a, const std::string& b) { vNameCompare(a, b, b, out); });
}

std::string boundsText(const DataTypeListInterface& aggregate) {
    return "[" + aggregate.lowerBoundGet().text() + ":" + aggregate.upperBoundGet().text() + "]";
}

// The type text without its first bracketed bounds: what is left to compare once bounds are apart.
std::string withoutBounds(std::string_view text) {
    // "LIST [1:3] OF IfcLabel" leaves "LIST", blanks and "OF IfcLabel"; the inserted space keeps
    // the words apart even when the brackets touched them. Only the first pair is cut, so the
    // bounds of a nested aggregate remain in the text and a change there appears as eUnderlying.
    // Without a complete pair the text is returned whole.
    const auto open = text.find('[');
    const auto close = open == std::string_view::npos ? open : text.find(']', open);
    if (close == std::string_view::npos)
        return std::string(text);
    return std::string(text.substr(0, open)) + " " + std::string(text.substr(close + 1));
}

std::vector<Change> typeChanges(const Type& o, const Type& n, const SchemaNames& names) {
    std::vector<Change> out;
    vNameCompare(o.name, n.name, {}, out);
    const auto kind = kindOf(o);
    // The test against zero is needed because two types without a data type both give -1, which
    // would otherwise pass as the same kind. The casts in the branches below depend on this flag.
    const bool sameKind = kind == kindOf(n) && kind >= 0;
    if (sameKind && kind == DataTypeEnum::kind) {
        vItemsCompare(static_cast<const DataTypeEnum*>(o.pUnderlying)->items,
                      static_cast<const DataTypeEnum*>(n.pUnderlying)->items,
                      ChangeKind::eEnumerationItemRemoved, ChangeKind::eEnumerationItemAdded, out);
    } else if (sameKind && kind == DataTypeSelect::kind) {
        vItemsCompare(static_cast<const DataTypeSelect*>(o.pUnderlying)->itemNames,
                      static_cast<const DataTypeSelect*>(n.pUnderlying)->itemNames,
                      ChangeKind::eSelectItemRemoved, ChangeKind::eSelectItemAdded, out);
    } else if (const auto* a = sameKind ? dynamic_cast<const DataTypeListInterface*>(o.pUnderlying) : nullptr,
               *b = sameKind ? dynamic_cast<const DataTypeListInterface*>(n.pUnderlying) : nullptr;
               a && b) {
        // Bounds are left out here and compared next, so going from [1:3] to [1:4] gives one
        // eBounds change, and a new element type gives one eUnderlying change.
        if (textsDiffer(withoutBounds(o.underlyingText), withoutBounds(n.underlyingText)))
            vAdd(out, ChangeKind::eUnderlying, {}, collapsedText(o.underlyingText),
                 collapsedText(n.underlyingText));
        if (const auto before = boundsText(*a), after = boundsText(*b); before != after)
            vAdd(out, ChangeKind::eBounds, {}, before, after);
    } else if (textsDifferIgnoringCase(o.underlyingText, n.underlyingText) || kind != kindOf(n)) {
        // Reached for plain data types, for types based on another declaration and for a change of
        // kind. The kind is tested besides the text because the same text may resolve to different
        // kinds in the two schemas.
        vAdd(out, ChangeKind::eUnderlying, {}, collapsedText(o.underlyingText),
             collapsedText(n.underlyingText));
    }
    // Runs after every branch above, because any sort of type may carry rules.
    vWheresCompare(o.pWhere.get(), n.pWhere.get(), names, out);
    return out;
}

// Collects the declarations of one sort in the key order that vKeyedMatch requires. The keys are
// views into the schema's own map and the pointers are borrowed, so the schema must stay alive and
// unmodified meanwhile.
template <typename T>
std::map<std::string_view, const T*> declarationsOf(const Schema& schema, ObjectBase::Type type) {
    std::map<std::string_view, const T*> found;
    // Tag and cast both have to agree with the wanted sort; other objects are passed over
    // silently.
    for (const auto& [upper, object] : schema.objectsByName)
        if (object->objectType == type)
            if (const auto* declaration = dynamic_cast<const T*>(object))
                found.emplace(upper, declaration);
    return found;
}

// `T` and `type` have to describe the same sort of declaration, otherwise both maps stay empty and
// the section reports nothing. `changes` is called only for declarations found on both sides.
template <typename T, typename Changes>
DiffSection sectionCompare(const Schema& oldSchema, const Schema& newSchema, ObjectBase::Type type,
                           Changes changes) {
    DiffSection section;
    const auto before = declarationsOf<T>(oldSchema, type);
    const auto after = declarationsOf<T>(newSchema, type);
    vKeyedMatch(
        before, after, [&](const T& o) { section.removed.push_back(o.name); },
        [&](const T& n) { section.added.push_back(n.name); },
        [&](const T& o, const T& n) {
            auto list = changes(o, n, SchemaNames{oldSchema.schemaName, newSchema.schemaName});
            // Only pairs with at least one change are kept. The entry takes the new spelling,
            // while an eName change in the list keeps the old one.
            if (!list.empty())
                section.changed.push_back(ChangedItem{n.name, std::move(list)});
        });
    return section;
}

} // namespace

SchemaDiff SchemaDiff::compare(const Schema& oldSchema, const Schema& newSchema) {
    SchemaDiff diff;
    diff.oldName = oldSchema.schemaName;
    diff.newName = newSchema.schemaName;
    // A name that was a type in the old schema and is an entity in the new one falls into
    // different sections: removed under types and added under entities.
    diff.types = sectionCompare<Type>(oldSchema, newSchema, ObjectBase::eType, typeChanges);
    diff.entities = sectionCompare<Entity>(oldSchema, newSchema, ObjectBase::eEntity, entityChanges);
    return diff;
}

} // namespace qel::ifc::def::diff
