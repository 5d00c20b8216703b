/*
 * Turns the resolved schema model into JSON and EXPRESS-like text. Visitors find the concrete
 * class of a declaration, data type or expression, and small builders put the JSON together from
 * the inside out. Declared objects are referred to by name and kind instead of being written in
 * full, which is what ends the recursion where types refer to one another. schemaJson builds the
 * whole document in memory, while vSchemaJsonWrite streams the same members object by object
 * through ArrayWriter; a change to the members of one must be made in the other too.
 */
#include "ModelJson.h"

#include "ExpressionPrinter.h"

#include <algorithm>
#include <ostream>
#include <type_traits>

namespace ifcpset {

using namespace qel::ifc::def::schema;

namespace {

// A bound of 3 gives the number 3, an unbounded one the string "?" as in EXPRESS, and a missing
// one null, so a reader must expect all three.
Json boundJson(const AggregateBound& bound) {
    switch (bound.state) {
    case AggregateBound::eNumber:
        return bound.count;
    case AggregateBound::eUnbounded:
        return "?";
    case AggregateBound::eNone:
        break;
    }
    return nullptr;
}

// The object as a data type, by the kind it says it is.
const DataTypeBase* asDataType(const ObjectBase* object) {
    // The cast relies on objectType being eDataType for DataTypeBase objects only. Null goes in
    // and comes out as null, so callers can pass unresolved links.
    return object && object->objectType == ObjectBase::eDataType ? static_cast<const DataTypeBase*>(object)
                                                                 : nullptr;
}

// Catches the declaration the visitor is given when it is a T (Type, Entity, Function or Rule).
template <typename T> class DeclarationCatcher : public ObjectVisitor {
public:
    // Stays null when the visitor is given a declaration of another class.
    const T* found = nullptr;

    void visitType(const Type& o) override { vTake(o); }
    void visitEntity(const Entity& o) override { vTake(o); }
    void visitFunction(const Function& o) override { vTake(o); }
    void visitRule(const Rule& o) override { vTake(o); }

private:
    template <typename U> void vTake(const U& o) {
        // Decided at compile time, since for another class the assignment would not compile.
        if constexpr (std::is_same_v<T, U>)
            found = &o;
    }
};

// The declaration as a T when it is one, else null.
template <typename T> const T* declarationAs(const ObjectBase& object) {
    // The result points to `object` itself and is valid as long as that is.
    DeclarationCatcher<T> catcher;
    object.accept(catcher);
    return catcher.found;
}

// A data type by its own class: the one member for that class is set, or none for the simple types.
struct DataTypeParts : ObjectVisitor {
    const DataTypeString* string = nullptr;
    const DataTypeBinary* binary = nullptr;
    const DataTypeEnum* enumeration = nullptr;
    const DataTypeSelect* select = nullptr;
    // The three aggregates, with what they have beyond DataTypeListInterface.
    const DataTypeListInterface* aggregate = nullptr;
    // Each aggregate class has its own elementText, out of reach through the common interface, so
    // the visit functions hand it over.
    const std::string* elementText = nullptr;
    bool unique = false;

    // The members have their initial values before this body runs, so what the visit sets here is
    // kept.
    explicit DataTypeParts(const DataTypeBase& dataType) { dataType.accept(*this); }
    void visitString(const DataTypeString& t) override { string = &t; }
    void visitBinary(const DataTypeBinary& t) override { binary = &t; }
    void visitEnumeration(const DataTypeEnum& t) override { enumeration = &t; }
    void visitSelect(const DataTypeSelect& t) override { select = &t; }
    void visitArray(const DataTypeArray& t) override { vAggregateSet(t, t.elementText, false); }
    void visitList(const DataTypeList& t) override { vAggregateSet(t, t.elementText, t.unique); }
    void visitSet(const DataTypeSet& t) override { vAggregateSet(t, t.elementText, false); }
    // Sets the three aggregate members together: when `aggregate` is set, `elementText` is too and
    // may be dereferenced.
    void vAggregateSet(const DataTypeListInterface& t, const std::string& text, bool isUnique) {
        aggregate = &t;
        elementText = &text;
        unique = isUnique;
    }
};

// The visit functions return nothing, so the result is left in `out`. Sub-expressions go through
// of(), which uses a new builder for each one; visiting them with this builder would overwrite the
// parent's node.
class JsonBuilder : public ExpressionVisitor {
public:
    Json out;

    static Json of(const Expression* e) {
        // An operand that is missing becomes null in its parent instead of an error.
        if (!e)
            return nullptr;
        JsonBuilder builder;
        e->accept(builder);
        // A member is not moved by a plain return, so without std::move the whole subtree would be
        // copied at every level of the tree.
        return std::move(builder.out);
    }
    static Json list(const std::vector<ExpressionPtr>& items) {
        Json array = Json::array();
        // A null item is kept as null, so positions in the array match those in the expression.
        for (const auto& item : items)
            array.push_back(of(item.get()));
        return array;
    }

    void visit(const GetExpression& e) override {
        out = {{"node", "get"}};
        // Access is either by name or by index: x.Name gives "name", x[1] gives "index", and
        // x[1:3] also "indexEnd". The keys tell the reader which form it is.
        if (const auto* name = e.name())
            out["name"] = *name;
        else {
            out["index"] = of(e.index());
            if (e.indexEnd)
                out["indexEnd"] = of(e.indexEnd.get());
        }
        out["base"] = of(e.base.get());
        if (!e.group.empty())
            out["group"] = e.group;
    }
    void visit(const QueryExpression& e) override {
        out = {{"node", "query"},
               {"variable", e.variable},
               {"source", of(e.source.get())},
               {"condition", of(e.condition.get())}};
    }
    void visit(const EnumerationValueExpression& e) override {
        out = {{"node", "enumeration"}, {"type", e.typeName}, {"item", e.valueName}};
    }
    void visit(const LogicalValueExpression& e) override {
        // 1 is TRUE and 0 is FALSE; every other value is written as UNKNOWN.
        out = {{"node", "logical"}, {"value", e.value == 1 ? "TRUE" : e.value == 0 ? "FALSE" : "UNKNOWN"}};
    }
    void visit(const DoubleValueExpression& e) override { out = {{"node", "real"}, {"value", e.value}}; }
    void visit(const IntegerValueExpression& e) override { out = {{"node", "integer"}, {"value", e.value}}; }
    void visit(const StringValueExpression& e) override { out = {{"node", "string"}, {"value", e.value}}; }
    void visit(const RepetitionExpression& e) override {
        out = {{"node", "repetition"}, {"element", of(e.element.get())}, {"count", of(e.count.get())}};
    }
    void visit(const AggregateInitializerExpression& e) override {
        out = {{"node", "aggregate"}, {"elements", list(e.elements)}};
    }
    void visit(const IntervalExpression& e) override {
        // The two operators are kept apart because each side may be strict or not: {0 <= x < 5}
        // has "<=" as lowOp and "<" as highOp.
        out = {{"node", "interval"},
               {"low", of(e.low.get())},
               {"lowOp", qel::ifc::tools::operatorText(e.lowOp)},
               {"item", of(e.item.get())},
               {"highOp", qel::ifc::tools::operatorText(e.highOp)},
               {"high", of(e.high.get())}};
    }
    void visit(const FunctionCallExpression& e) override {
        out = {{"node", "call"}, {"name", e.name}, {"arguments", list(e.arguments)}};
    }
    void visit(const ConstantExpression& e) override {
        out = {{"node", "constant"}, {"value", e.constant == ConstantKind::eSelf ? "SELF" : "?"}};
    }
    void visit(const BinaryExpression& e) override {
        out = {{"node", "binary"},
               {"op", qel::ifc::tools::operatorText(e.op)},
               {"left", of(e.left.get())},
               {"right", of(e.right.get())}};
    }
    void visit(const UnaryExpression& e) override {
        out = {
            {"node", "unary"}, {"op", qel::ifc::tools::operatorText(e.op)}, {"operand", of(e.operand.get())}};
    }
};

Json namesJson(const std::vector<std::string>& names) {
    // Starts as an array, so that no names give [] and not null.
    Json array = Json::array();
    for (const auto& name : names)
        array.push_back(name);
    return array;
}

} // namespace

std::string dataKindName(std::int32_t kind) {
    // The position is the kind number, so the order must follow the values of dataKind: 0 is
    // "REAL", 7 is "ENUMERATION" and 11 is "SET". A new kind needs a word here and a higher limit
    // below.
    static const char* const names[] = {"REAL",   "BOOLEAN",     "INTEGER", "NUMBER", "STRING", "LOGICAL",
                                        "BINARY", "ENUMERATION", "SELECT",  "ARRAY",  "LIST",   "SET"};
    // Negative numbers and those from 12 on are outside the table and give "?".
    return kind >= 0 && kind < 12 ? names[kind] : "?";
}

std::string objectKind(const ObjectBase& object) {
    // Without a default label, compilers can warn about an enumerator that is not handled. Data
    // types leave the switch to be named by their kind instead.
    switch (object.objectType) {
    case ObjectBase::eType:
        return "type";
    case ObjectBase::eEntity:
        return "entity";
    case ObjectBase::eFunction:
        return "function";
    case ObjectBase::eRule:
        return "rule";
    case ObjectBase::eDataType:
        break;
    }
    const auto* dataType = asDataType(&object);
    return dataType ? dataKindName(dataType->dataKind) : "?";
}

Json dataTypeJson(const DataTypeBase& dataType, bool deep) {
    // The kind is written for every data type; at most one of the branches below adds to it, and
    // simple types such as REAL end with the kind alone.
    Json out = {{"kind", dataKindName(dataType.dataKind)}};
    const DataTypeParts parts(dataType);
    if (const auto* string = parts.string) {
        // Written even when it is 0, unlike in dataTypeText, which leaves a zero width out.
        out["width"] = string->width;
        out["fixed"] = string->fixed;
    } else if (const auto* binary = parts.binary) {
        out["width"] = binary->width;
    } else if (const auto* enumeration = parts.enumeration) {
        out["items"] = namesJson(enumeration->items);
    } else if (const auto* select = parts.select) {
        // "items" has the names, "resolved" what the links point to, with null for a link that is
        // null.
        out["items"] = namesJson(select->itemNames);
        Json resolved = Json::array();
        for (const auto* item : select->items)
            resolved.push_back(objectRefJson(item));
        out["resolved"] = std::move(resolved);
        out["entitiesOnly"] = select->entitiesOnly;
    } else if (const auto* aggregate = parts.aggregate) {
        out["lower"] = boundJson(aggregate->lowerBoundGet());
        out["upper"] = boundJson(aggregate->upperBoundGet());
        // The member is present for lists only, so its absence means the aggregate is not a list.
        if (dataType.kindGet() == DataKind::eList)
            out["unique"] = parts.unique;
        // Keeps the element readable when its link did not resolve and "element" is null.
        out["elementText"] = *parts.elementText;
        const auto* element = aggregate->pElementGet();
        const auto* elementType = asDataType(element);
        // For a list of lists of IfcReal, the shallow form has {"kind": "LIST"} as element, while
        // the deep form writes the inner list with its bounds and its own element. An element that
        // is a declared object is written by name and kind in both.
        if (elementType && !deep)
            out["element"] = {{"kind", dataKindName(elementType->dataKind)}};
        else
            out["element"] = objectRefJson(element);
    }
    return out;
}

Json objectRefJson(const ObjectBase* object) {
    if (!object)
        return nullptr;
    // A data type is written out in full down to its innermost element. A declared object below
    // gets its name and kind only, so a select that leads back to itself through named types does
    // not recurse without end.
    if (const auto* dataType = asDataType(object))
        return dataTypeJson(*dataType, true);
    return {{"name", object->name}, {"kind", objectKind(*object)}};
}

Json typeChainJson(const std::vector<const ObjectBase*>& chain) {
    Json array = Json::array();
    for (const auto* object : chain) {
        const auto* dataType = asDataType(object);
        // Shallow, because an inner data type is an entry of the chain itself; the deep form would
        // repeat the inner ones inside each outer one.
        array.push_back(dataType ? dataTypeJson(*dataType, false) : objectRefJson(object));
    }
    return array;
}

Json attributeJson(const Attribute& attribute) {
    Json inverses = Json::array();
    // A name and null have no common type in the conditional, so both sides are made a Json;
    // Json() is null.
    for (const auto* inverse : attribute.inverses)
        inverses.push_back({{"entity", inverse->pEntity ? Json(inverse->pEntity->name) : Json()},
                            {"attribute", inverse->name}});
    return {{"name", attribute.name},
            {"optional", attribute.optional},
            {"type", attribute.typeText},
            {"typeChain", typeChainJson(attribute.typeChain)},
            {"invertedBy", std::move(inverses)}};
}

Json inverseJson(const AttributeInverse& inverse) {
    // Stays null when the inverted attribute was not resolved; "for" still has the name to look
    // for.
    Json inverted = nullptr;
    if (inverse.pInverted)
        inverted = {{"entity", inverse.pInverted->pEntity ? Json(inverse.pInverted->pEntity->name) : Json()},
                    {"attribute", inverse.pInverted->name}};
    return {{"name", inverse.name},
            {"type", inverse.typeText},
            {"typeChain", typeChainJson(inverse.typeChain)},
            {"for", inverse.forName},
            {"inverts", std::move(inverted)}};
}

Json whereJson(const Where* where) {
    Json rules = Json::array();
    // No clause gives an empty array, so callers can pass the pointer unchecked and readers can
    // loop over the result.
    if (!where)
        return rules;
    for (const auto& rule : where->rules)
        rules.push_back({{"label", rule.label},
                         {"text", ruleText(rule)},
                         {"tree", JsonBuilder::of(rule.expression.get())}});
    return rules;
}

Json expressionJson(const Expression& expression) {
    return JsonBuilder::of(&expression);
}

// Inherited attributes are not repeated here: a reader follows "supertype" to find them.
Json entityJson(const Entity& entity) {
    Json subtypes = Json::array();
    for (const auto* subtype : entity.subtypes)
        subtypes.push_back(subtype->name);
    Json attributes = Json::array();
    for (const auto& attribute : entity.attributes)
        attributes.push_back(attributeJson(attribute));
    Json inverses = Json::array();
    for (const auto& inverse : entity.inverseAttributes)
        inverses.push_back(inverseJson(inverse));
    Json derived = Json::array();
    if (entity.pDerive)
        for (const auto& value : entity.pDerive->values) {
            // Null unless the derived value is linked to an attribute, in which case it names that
            // attribute and the entity that declares it.
            Json redeclares = nullptr;
            if (value.attribute)
                redeclares = {
                    {"entity", value.attribute->pEntity ? Json(value.attribute->pEntity->name) : Json()},
                    {"attribute", value.attribute->name}};
            derived.push_back({{"name", value.name},
                               {"expression", value.expressionText},
                               {"redeclares", std::move(redeclares)}});
        }
    Json unique = Json::array();
    if (entity.pUnique)
        for (const auto& rule : entity.pUnique->rules)
            unique.push_back({{"label", rule.label}, {"attributes", namesJson(rule.attributes)}});
    // "supertype" comes from the resolved link and "supertypeName" from the stored name, so a name
    // beside a null shows a link that did not resolve. "whereLines" can tell a clause without
    // rules from no clause, which "where" shows alike as [].
    return {{"name", entity.name},
            {"abstract", entity.abstract},
            {"supertype", entity.pSupertype ? Json(entity.pSupertype->name) : Json()},
            {"supertypeName", entity.supertypeName},
            {"subtypes", std::move(subtypes)},
            {"attributes", std::move(attributes)},
            {"inverses", std::move(inverses)},
            {"derived", std::move(derived)},
            {"unique", std::move(unique)},
            {"where", whereJson(entity.pWhere.get())},
            {"whereLines", entity.pWhere ? entity.pWhere->lines.size() : 0}};
}

Json typeJson(const Type& type) {
    Json derivedTypes = Json::array();
    for (const auto* derived : type.derivedTypes)
        derivedTypes.push_back(derived->name);
    // "underlyingType" is set only when the type is based on another defined type; if it is based
    // on a data type directly, it is null and "dataType" describes it.
    return {{"name", type.name},
            {"underlying", type.underlyingText},
            {"underlyingType", type.pUnderlying && type.pUnderlying->objectType == ObjectBase::eType
                                   ? Json(type.pUnderlying->name)
                                   : Json()},
            {"dataType", type.pDataType ? dataTypeJson(*type.pDataType, true) : Json()},
            {"derivedTypes", std::move(derivedTypes)},
            {"where", whereJson(type.pWhere.get())},
            {"whereLines", type.pWhere ? type.pWhere->lines.size() : 0}};
}

Json schemaJson(const Schema& schema) {
    Json types = Json::array();
    Json entities = Json::array();
    Json functions = Json::array();
    Json rules = Json::array();
    // The groups inherit the order of this map. An object that is none of the four classes is left
    // out.
    for (const auto& [upperName, object] : schema.objectsByName) {
        if (const auto* type = declarationAs<Type>(*object))
            types.push_back(typeJson(*type));
        else if (const auto* entity = declarationAs<Entity>(*object))
            entities.push_back(entityJson(*entity));
        else if (const auto* function = declarationAs<Function>(*object))
            functions.push_back({{"name", function->name}, {"lines", function->lines.size()}});
        else if (const auto* rule = declarationAs<Rule>(*object))
            rules.push_back({{"name", rule->name}, {"lines", rule->lines.size()}});
    }
    return {{"schema", schema.schemaName},
            {"types", std::move(types)},
            {"entities", std::move(entities)},
            {"functions", std::move(functions)},
            {"rules", std::move(rules)}};
}

namespace {

// Invalid UTF-8 is replaced instead of throwing, since an exception halfway through
// vSchemaJsonWrite would leave a cut-off document in the stream.
std::string dumpText(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

// `value` one level down in a two-space indented document: every line after the first is indented.
void vWriteNested(std::ostream& out, const Json& value, std::string_view indent) {
    // A named copy, because `rest` is a view into it.
    const std::string text = dumpText(value);
    std::string_view rest = text;
    // Line breaks inside JSON strings are escaped, so a raw one here is layout and may be followed
    // by spaces. With an indent of four, the member at two spaces in the dump ends up at six and
    // the closing brace at four.
    for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
        out << rest.substr(0, end + 1) << indent;
        rest.remove_prefix(end + 1);
    }
    out << rest;
}

// Writes one array member of the top-level object without holding its items. The constructor opens
// it, vItem may follow any number of times, and vClose must be called once at the end, since the
// destructor does not close it. The stream must outlive the writer.
class ArrayWriter {
public:
    ArrayWriter(std::ostream& out, std::string_view key) : out_(out) {
        // Begins with a comma, so another member must already have been written to the object.
        out_ << ",\n  " << Json(key).dump() << ": [";
    }
    void vItem(const Json& item) {
        // The separator goes before the item, because at that moment it is not known whether
        // another one follows.
        out_ << (empty_ ? "\n" : ",\n");
        empty_ = false;
        out_ << "    ";
        vWriteNested(out_, item, "    ");
    }
    // An empty array comes out as [] on one line, the way dump writes it.
    void vClose() { out_ << (empty_ ? "]" : "\n  ]"); }

private:
    std::ostream& out_;
    bool empty_ = true;
};

} // namespace

void vSchemaJsonWrite(std::ostream& out, const Schema& schema, const Json& extra) {
    // Written first and without a comma before it; everything after it brings its own leading
    // comma.
    out << "{\n  \"schema\": " << dumpText(Json(schema.schemaName));
    // One pass per member keeps the members in the order schemaJson gives them.
    ArrayWriter types(out, "types");
    for (const auto& [upperName, object] : schema.objectsByName)
        if (const auto* type = declarationAs<Type>(*object))
            types.vItem(typeJson(*type));
    types.vClose();
    ArrayWriter entities(out, "entities");
    for (const auto& [upperName, object] : schema.objectsByName)
        if (const auto* entity = declarationAs<Entity>(*object))
            entities.vItem(entityJson(*entity));
    entities.vClose();
    ArrayWriter functions(out, "functions");
    for (const auto& [upperName, object] : schema.objectsByName)
        if (const auto* function = declarationAs<Function>(*object))
            functions.vItem({{"name", function->name}, {"lines", function->lines.size()}});
    functions.vClose();
    ArrayWriter rules(out, "rules");
    for (const auto& [upperName, object] : schema.objectsByName)
        if (const auto* rule = declarationAs<Rule>(*object))
            rules.vItem({{"name", rule->name}, {"lines", rule->lines.size()}});
    rules.vClose();
    // The keys of `extra` must differ from the five members above: a second "types" would be
    // written as a duplicate key.
    for (const auto& [key, value] : extra.items()) {
        out << ",\n  " << Json(key).dump() << ": ";
        vWriteNested(out, value, "  ");
    }
    out << "\n}\n";
}

std::vector<const Entity*> supertypeChain(const Entity& entity) {
    // Starts above `entity`, so the entity itself is not in the chain and a root entity gives an
    // empty one.
    std::vector<const Entity*> chain;
    // The resolver refuses supertype rings; the bound only guards against a model built otherwise.
    for (const auto* super = entity.pSupertype; super && chain.size() < 1024; super = super->pSupertype)
        chain.push_back(super);
    return chain;
}

std::string dataTypeText(const DataTypeBase& dataType) {
    // Enumerations and selects end with this word alone; their items are not listed.
    std::string text = dataKindName(dataType.dataKind);
    const DataTypeParts parts(dataType);
    if (const auto* string = parts.string) {
        // Width 0 stands for no width given: 255 and fixed gives "STRING(255) FIXED", 0 and not
        // fixed just "STRING".
        if (string->width)
            text += "(" + std::to_string(string->width) + ")";
        if (string->fixed)
            text += " FIXED";
    } else if (const auto* binary = parts.binary) {
        if (binary->width)
            text += "(" + std::to_string(binary->width) + ")";
    } else if (const auto* aggregate = parts.aggregate) {
        const auto lower = aggregate->lowerBoundGet();
        const auto upper = aggregate->upperBoundGet();
        // One bound that is set is enough to write both; with neither, the brackets are left out.
        if (lower.state != AggregateBound::eNone || upper.state != AggregateBound::eNone)
            text += " [" + lower.text() + ":" + upper.text() + "]";
        text += " OF ";
        if (parts.unique)
            text += "UNIQUE ";
        const auto* element = aggregate->pElementGet();
        // Nested aggregates are written from the outside in, as in "LIST [1:?] OF LIST [3:3] OF
        // IfcReal"; a declared element ends the recursion with its name. An element that is null
        // falls back to the text in the schema, marked as unresolved.
        if (const auto* elementType = asDataType(element))
            text += dataTypeText(*elementType);
        else if (element)
            text += element->name;
        else
            text += *parts.elementText + " (unresolved)";
    }
    return text;
}

std::string ruleText(const WhereRule& rule) {
    // The expression is null for a rule that has no tree, so it is tested before it is
    // dereferenced.
    return rule.expression ? qel::ifc::tools::ExpressionPrinter::print(*rule.expression) : "<not parsed>";
}

} // namespace ifcpset
