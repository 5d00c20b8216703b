// The Python module ifcschemapset: IFC EXPRESS schemas and property/quantity set definitions.
//
// Every object handed to Python holds a shared owner of what it points into (the schema, or the
// definitions with their schema), so a wall entity outlives the variable that held its schema.
// Soft assertions are gathered per call and given back as a list or as Python warnings; the GIL,
// held throughout, keeps the process-wide assertion handler and registry to one call at a time.
#include "ExpressionPrinter.h"

#include <IfcSchemaPset.h>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;
namespace fs = std::filesystem;
using namespace qel::ifc::def;

namespace {

// New references created once in the module initialiser and held here for the life of the process.
// The helpers below pass them to the Python C API, so both must be set before a bound function
// runs.
PyObject* softAssertionWarning = nullptr;
PyObject* schemaError = nullptr;

// A copy of one report. The handler receives views or pointers that need not outlive the call, so
// the texts are stored as strings and can be read after the library has returned.
struct SoftAssertion {
    std::string message;
    std::string function;
    std::string file;
    std::uint32_t line = 0;
};

/// Collects the soft assertions of one call; `deliver` hands them on once the call is done.
class AssertionScope {
public:
    // Installs a handler that appends to this object's records and switches reporting on, keeping
    // what was there before. Scopes therefore nest: an inner one hands the outer one's handler
    // back when it ends.
    AssertionScope() {
        previous_ = qel::assert::Assert::setHandler([this](const qel::assert::AssertInfo& info) {
            records_.push_back(
                {std::string(info.message), std::string(info.function), std::string(info.file), info.line});
        });
        previousEnabled_ = qel::assert::Assert::setEnabled(true);
    }
    // Runs on the error paths too, so a load that throws still leaves the process with its earlier
    // handler. Records not yet delivered are dropped in that case; the caller sees just the
    // exception.
    ~AssertionScope() {
        qel::assert::Assert::setEnabled(previousEnabled_);
        qel::assert::Assert::setHandler(std::move(previous_));
    }
    // The installed handler captures `this`. A copy would leave the handler writing to the first
    // object and would restore the previous handler twice.
    AssertionScope(const AssertionScope&) = delete;
    AssertionScope& operator=(const AssertionScope&) = delete;

    /// Appends to `sink` when it is a list, else warns once per record (a filter set to "error"
    /// turns the first into an exception).
    void deliver(const py::object& sink) {
        for (auto& record : records_) {
            if (!sink.is_none()) {
                sink.attr("append")(py::cast(record));
                continue;
            }
            const std::string text = record.message + " [" + record.function + "] (" + record.file + ":" +
                                     std::to_string(record.line) + ")";
            // A nonzero result means that a warning filter turned the warning into an exception,
            // which is now pending in the interpreter. It must be carried on as error_already_set;
            // the remaining records are then not reported.
            if (PyErr_WarnEx(softAssertionWarning, text.c_str(), 2) != 0)
                throw py::error_already_set();
        }
        records_.clear();
    }

private:
    std::vector<SoftAssertion> records_;
    qel::assert::Assert::Handler previous_;
    bool previousEnabled_ = false;
};

// Sets the Python error first and throws second: error_already_set takes over the error pending at
// the moment it is built, so the order matters. The two helpers below follow the same pattern.
[[noreturn]] void raiseSchemaError(const std::string& message) {
    PyErr_SetString(schemaError, message.c_str());
    throw py::error_already_set();
}

[[noreturn]] void raiseFileNotFound(const fs::path& path) {
    // With a tuple of code, text and name as its arguments, Python's OSError family fills in
    // errno, strerror and filename, so callers can inspect the error as they would one from
    // open().
    PyErr_SetObject(PyExc_FileNotFoundError,
                    py::make_tuple(ENOENT, std::strerror(ENOENT), path.string()).ptr());
    throw py::error_already_set();
}

// Python's KeyError shows the repr of its single argument, so the message appears in quotes when
// printed.
[[noreturn]] void raiseKeyError(const std::string& message) {
    PyErr_SetObject(PyExc_KeyError, py::str(message).ptr());
    throw py::error_already_set();
}

// Gathers the candidates for the "did you mean" hints. The views point into the names held by the
// schema's objects, so the result must not outlive the schema. The type filter keeps a lookup for
// an entity from suggesting a defined type.
std::vector<std::string_view> objectNames(const schema::Schema& schema, schema::ObjectBase::Type type) {
    std::vector<std::string_view> names;
    for (const auto& [upper, object] : schema.objectsByName)
        if (object->objectType == type)
            names.emplace_back(object->name);
    return names;
}

// ---------------------------------------------------------------------------------------------------------
// The schema side

using SchemaOwner = std::shared_ptr<const SchemaPset>;

struct Entity {
    SchemaOwner owner;
    // Not owned; it stays valid because `owner` keeps the schema alive. Equality and hash in
    // Python use this address, so the same entity from two separate loads of one file compares
    // unequal.
    const schema::Entity* entity;
};

struct Type {
    SchemaOwner owner;
    const schema::Type* type;
};

struct Attribute {
    std::string name;
    std::string type;
    bool optional;
    // The level that declares the attribute, which for an inherited one is a supertype and not the
    // entity that was asked.
    Entity entity;
};

struct Inverse {
    std::string name;
    std::string type;
    std::string forAttribute;
    Entity entity;
    // Empty when the inverted attribute, or the entity it belongs to, was not resolved; Python
    // then sees None.
    std::optional<Entity> inverts;
};

struct Derived {
    std::string name;
    std::string expression;
    Entity entity;
};

// Holds copied text alone, so unlike the entity and type handles it needs no owner to stay valid.
struct WhereRule {
    std::string label;
    std::string text;
};

struct Schema {
    SchemaOwner schema;
    std::string path;
};

// Accepts null, so the result of a failed lookup can be passed straight in. The kind tag is tested
// before the cast, and null comes back for whatever is not an entity.
const schema::Entity* entityOf(const schema::ObjectBase* object) {
    return object && object->objectType == schema::ObjectBase::eEntity
               ? dynamic_cast<const schema::Entity*>(object)
               : nullptr;
}

// Looks the name up among the schema's objects of whatever kind and then sorts out the answer: an
// entity is returned, a defined type gets an error saying so, and the rest gets an error with the
// nearest entity names. The returned handle shares ownership of the schema.
Entity entityRequire(const Schema& schema, const std::string& name) {
    const auto* object = schema.schema->pObjectFromName(name);
    if (const auto* entity = entityOf(object))
        return {schema.schema, entity};
    // Tested before the general error, because a name that exists as a type would make "no entity"
    // with spelling hints misleading.
    if (object && object->objectType == schema::ObjectBase::eType)
        raiseKeyError(name + ": a defined type of " + schema.schema->schemaName + ", not an entity");
    raiseKeyError(
        name + ": no entity in " + schema.schema->schemaName +
        qel::didYouMean(qel::nearestNames(name, objectNames(*schema.schema, schema::ObjectBase::eEntity))));
}

// The mirror image of entityRequire: an object tagged as a type is returned, an entity is named as
// such in the error, and other names get suggestions drawn from the defined types.
Type typeRequire(const Schema& schema, const std::string& name) {
    const auto* object = schema.schema->pObjectFromName(name);
    if (object && object->objectType == schema::ObjectBase::eType)
        if (const auto* type = dynamic_cast<const schema::Type*>(object))
            return {schema.schema, type};
    if (entityOf(object))
        raiseKeyError(name + ": an entity of " + schema.schema->schemaName + ", not a defined type");
    raiseKeyError(
        name + ": no defined type in " + schema.schema->schemaName +
        qel::didYouMean(qel::nearestNames(name, objectNames(*schema.schema, schema::ObjectBase::eType))));
}

// An entity given as an Entity of this schema or as a name.
Entity entityArgument(const SchemaOwner& owner, const py::object& value) {
    // Owners are compared by address, so an Entity from a second load of the same file is refused.
    // Without this check a pointer from the other schema would be compared with this one's and
    // silently match nothing.
    if (py::isinstance<Entity>(value)) {
        auto entity = value.cast<Entity>();
        if (entity.owner != owner)
            throw py::value_error("entity " + entity.entity->name + " belongs to another schema");
        return entity;
    }
    // A temporary Schema is enough here: entityRequire reads its owner but not its path, which is
    // left empty.
    return entityRequire(Schema{owner, {}}, value.cast<std::string>());
}

// Starts at the direct supertype, so the entity itself is not in the list and a root entity gives
// an empty one.
std::vector<Entity> supertypesOf(const Entity& entity) {
    std::vector<Entity> chain;
    for (const auto* at = entity.entity->pSupertype; at; at = at->pSupertype)
        chain.push_back({entity.owner, at});
    return chain;
}

std::vector<Attribute> attributesOf(const Entity& entity, bool inherited) {
    // Built from the entity upwards with each supertype put in front. For C under B under A the
    // list grows from {C} to {B, C} to {A, B, C}, so the attributes come out root first, in the
    // order of their declaration at each level.
    std::vector<const schema::Entity*> levels{entity.entity};
    if (inherited)
        for (const auto* at = entity.entity->pSupertype; at; at = at->pSupertype)
            levels.insert(levels.begin(), at);
    std::vector<Attribute> list;
    for (const auto* level : levels)
        for (const auto& attribute : level->attributes)
            list.push_back({attribute.name, attribute.typeText, attribute.optional, {entity.owner, level}});
    return list;
}

// Walks the levels as attributesOf does, and also resolves the entity at the other end of the
// relation where the schema has linked it.
std::vector<Inverse> inversesOf(const Entity& entity, bool inherited) {
    std::vector<const schema::Entity*> levels{entity.entity};
    if (inherited)
        for (const auto* at = entity.entity->pSupertype; at; at = at->pSupertype)
            levels.insert(levels.begin(), at);
    std::vector<Inverse> list;
    for (const auto* level : levels)
        for (const auto& inverse : level->inverseAttributes) {
            std::optional<Entity> inverts;
            // Both links are tested because either may be missing; the inverse is still listed
            // then, with its texts as read but no entity.
            if (inverse.pInverted && inverse.pInverted->pEntity)
                inverts = Entity{entity.owner, inverse.pInverted->pEntity};
            list.push_back(
                {inverse.name, inverse.typeText, inverse.forName, {entity.owner, level}, std::move(inverts)});
        }
    return list;
}

// Null stands for an entity or type without a WHERE clause and gives an empty list. A rule without
// an expression tree keeps its label and gets an empty text, so it is not lost from the list. The
// text is printed from the tree and may differ in spacing from the source.
std::vector<WhereRule> whereRulesOf(const schema::Where* where) {
    std::vector<WhereRule> rules;
    if (where)
        for (const auto& rule : where->rules)
            rules.push_back({rule.label, rule.expression
                                             ? qel::ifc::tools::ExpressionPrinter::print(*rule.expression)
                                             : std::string()});
    return rules;
}

// Climbs from the entity itself, so an entity counts as its own subtype. Resolving `other` first
// puts both in the same schema, which makes the address comparison valid; an unknown name raises
// KeyError and does not yield False.
bool isSubtypeOf(const Entity& entity, const py::object& other) {
    const Entity base = entityArgument(entity.owner, other);
    for (const auto* at = entity.entity; at; at = at->pSupertype)
        if (at == base.entity)
            return true;
    return false;
}

// Decides in order: no link gives unresolved, a link to another defined type gives defined, and a
// built-in data type is told apart by its kind number. For a type that names another type, the
// chain is not followed to its end.
std::string typeKind(const schema::Type& type) {
    if (!type.pUnderlying)
        return "unresolved";
    if (type.pUnderlying->objectType == schema::ObjectBase::eType)
        return "defined";
    const auto* dataType = dynamic_cast<const schema::DataTypeBase*>(type.pUnderlying);
    if (!dataType)
        return "unresolved";
    // The labels are the plain values of dataKind. Three of them, 9 to 11, share the answer
    // aggregate, and a value not listed here is reported as simple, so a newly added kind would be
    // too until it gets its own case.
    switch (dataType->dataKind) {
    case 7:
        return "enumeration";
    case 8:
        return "select";
    case 9:
    case 10:
    case 11:
        return "aggregate";
    default:
        return "simple";
    }
}

// Checks the path, reads the stream into a schema, delivers what was asserted on the way and hands
// the schema over to shared ownership. Failures become SchemaError with the path in front, except
// a missing path, which is FileNotFoundError.
Schema loadSchema(const fs::path& path, const py::object& assertions) {
    std::error_code ec;
    // The error_code overload does not throw; a path whose status cannot be determined counts as
    // missing.
    if (!fs::exists(path, ec))
        raiseFileNotFound(path);
    // Asked before opening, because on some platforms a folder can be opened as a file stream and
    // fails just at the first read, which would give a less useful message.
    if (fs::is_directory(path, ec))
        raiseSchemaError(path.string() + ": is a folder, not a schema file");
    // Binary mode keeps the bytes as they are on disk, without line-end translation on Windows.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        raiseSchemaError(path.string() + ": cannot be read: " + std::strerror(errno));
    // Opened after the path checks and before the read, so that it covers the reader alone. When a
    // handler below raises, its destructor puts the earlier assertion handler back.
    AssertionScope scope;
    std::unique_ptr<schema::Schema> read;
    try {
        // The callable lets the reader build the derived class that also knows property sets,
        // although it deals in the base type. Ownership of the object returned goes to `read` at
        // once.
        read.reset(schema::pStepStreamRead(
            in, [](std::istream& stream, const std::string& line, std::uint64_t position) -> schema::Schema* {
                return new SchemaPset(stream, line, position);
            }));
    } catch (const qel::exception&) {
        raiseSchemaError(path.string() + ": could not be read to its end");
    } catch (const std::exception& e) {
        raiseSchemaError(path.string() + ": cannot be read: " + e.what());
    }
    // A null result without an exception means the reader came to the end without creating a
    // schema, which is a different error from one that broke off.
    if (!read)
        raiseSchemaError(path.string() + ": holds no SCHEMA line");
    // Every object the callable creates is a SchemaPset.
    SchemaOwner schema(static_cast<SchemaPset*>(read.release()));
    // Comes after the schema has its owner: if a warning filter raises here, the finished schema
    // is released and the caller gets the exception in place of a result.
    scope.deliver(assertions);
    return {std::move(schema), path.string()};
}

// ---------------------------------------------------------------------------------------------------------
// The definitions side

struct DefinitionError {
    std::string file;
    // Filled for XML that is not well-formed, where the parser gives a line; the other errors
    // leave it empty.
    std::optional<std::size_t> line;
    std::string severity;
    std::string set;
    // Depends on the error: the path for a file that cannot be read or parsed, the root tag for an
    // unexpected document, otherwise the subject reported by the set's own checks.
    std::string subject;
    std::string message;
};

// Shared by a Definitions object and the Set handles taken from it. The schema is declared first
// and so destroyed last, after the collection that was checked against it.
struct DefinitionsData {
    SchemaOwner schema;
    // Held by pointer so that RegistryLoan can move it away and back. The collection keeps its
    // address while it moves, so pointers to its sets stay valid, but this member is null for as
    // long as a loan lasts.
    std::unique_ptr<SchemaPropertySetDefinitions> collection =
        std::make_unique<SchemaPropertySetDefinitions>();
    std::vector<DefinitionError> errors;
    std::vector<std::string> files;
};
using DefinitionsOwner = std::shared_ptr<DefinitionsData>;

struct Set {
    DefinitionsOwner owner;
    const xml::SetDef* set;
};

struct Definitions {
    DefinitionsOwner data;
};

/// Lends the process-wide registry to one collection for a query: the schema's queries walk the
/// registry, and a Python process may hold several collections for one schema at once.
class RegistryLoan {
public:
    // Sets the whole registry aside and puts in a map with one entry, this collection under its
    // schema's name. The query then sees no other collection, even one registered for a schema of
    // the same name.
    explicit RegistryLoan(DefinitionsData& data) : data_(data) {
        auto& registry = SchemaContextAndPropertySetDefinitions::instance().definitions;
        saved_.swap(registry);
        registry.emplace(SchemaPropertySetDefinitionsContext{data.schema->schemaName, true},
                         std::move(data.collection));
    }
    // The collection is taken back before the swap. At that moment begin() is the single entry the
    // constructor made; after the swap it would belong to the registry that was set aside.
    ~RegistryLoan() {
        auto& registry = SchemaContextAndPropertySetDefinitions::instance().definitions;
        data_.collection = std::move(registry.begin()->second);
        registry.swap(saved_);
    }
    RegistryLoan(const RegistryLoan&) = delete;
    RegistryLoan& operator=(const RegistryLoan&) = delete;

private:
    DefinitionsData& data_;
    std::map<SchemaPropertySetDefinitionsContext, std::unique_ptr<SchemaPropertySetDefinitions>> saved_;
};

bool hasXmlExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    // Lower-cases the extension so that ".XML" matches as well. The parameter is unsigned char
    // because tolower is undefined for negative values, which a plain char can hold for bytes
    // above 127.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".xml";
}

// Expands the given paths into a flat list. Paths keep the caller's order, and the files of a
// folder are sorted within its place in it. A path given twice appears twice.
std::vector<fs::path> definitionFiles(const std::vector<fs::path>& paths) {
    std::vector<fs::path> files;
    for (const auto& path : paths) {
        std::error_code ec;
        if (!fs::exists(path, ec))
            raiseFileNotFound(path);
        // A path named outright is taken whatever its extension; the .xml test applies to files
        // found inside a folder.
        if (!fs::is_directory(path, ec)) {
            files.push_back(path);
            continue;
        }
        std::vector<fs::path> found;
        // Subfolders without read permission are passed over. Another error stops the walk through
        // `ec`, which is examined after the loop, so a half-read folder raises an error and does
        // not pass for a complete one.
        for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec)) {
            std::error_code entryError;
            if (it->is_regular_file(entryError) && hasXmlExtension(it->path()))
                found.push_back(it->path());
        }
        if (ec)
            throw py::value_error(path.string() + ": cannot be read: " + ec.message());
        // Directory iteration has no defined order; sorting makes the order of files, and with it
        // that of the errors, the same from run to run.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

// Reads one file into the shared data. Problems are appended to the error list and the function
// returns, so one bad file does not keep the others from being read.
void fileRead(const fs::path& path, DefinitionsData& data) {
    const std::string file = path.string();
    data.files.push_back(file);
    qel::xml::Document document;
    // Cleared so that a code left by an earlier call is not reported as the reason. If loading
    // fails without setting it, the message falls back to the general input/output error.
    errno = 0;
    const auto parsed = document.loadFile(path);
    if (!parsed.readable) {
        data.errors.push_back({file, std::nullopt, "FatalError", "", file,
                               std::string("cannot be read: ") + std::strerror(errno ? errno : EIO)});
        return;
    }
    if (!parsed) {
        data.errors.push_back(
            {file, parsed.line, "FatalError", "", file, "not well-formed XML: " + parsed.description});
        return;
    }
    // The root element's name decides which kind of set is built. A document without a root, or
    // with another name, is recorded with the tag found and adds no set.
    const auto root = document.documentElement();
    std::unique_ptr<xml::SetDef> set;
    // One error list serves both the constructor and the later addition to the collection, so
    // problems from the two steps end up together in the order they arose.
    xml::XmlSetErrors errors;
    if (root && root->boNodeNameIs("PropertySetDef"))
        set = std::make_unique<pset::PropertySetDef>(*root, errors);
    else if (root && root->boNodeNameIs("QtoSetDef"))
        set = std::make_unique<qto::QuantitySetDef>(*root, errors);
    else {
        const std::string tag = root ? std::string(root->tagName()) : std::string();
        data.errors.push_back({file, std::nullopt, "FatalError", "", tag,
                               "root element is neither PropertySetDef nor QtoSetDef"});
        return;
    }
    // Copied before the set is moved away, because the error loop still needs it when the error
    // list carries no set name of its own.
    const std::string name = set->name;
    data.collection->xmlSetAdd(*data.schema, std::move(set), errors);
    for (const auto& error : errors.errors)
        data.errors.push_back({file, std::nullopt,
                               error.severity == xml::XmlSetError::FatalError ? "FatalError" : "Error",
                               errors.setName.empty() ? name : errors.setName, error.subject, error.message});
}

Definitions loadDefinitions(const Schema& schema, const py::object& paths, const py::object& assertions) {
    std::vector<fs::path> list;
    // A string is itself iterable in Python, so without this test "a.xml" would be read as five
    // paths of one character. Path objects are recognised by __fspath__; other values are iterated
    // as a list of paths.
    if (py::isinstance<py::str>(paths) || py::hasattr(paths, "__fspath__"))
        list.push_back(paths.cast<fs::path>());
    else
        for (const auto& item : paths)
            list.push_back(item.cast<fs::path>());
    auto data = std::make_shared<DefinitionsData>();
    // Shares the schema, so the definitions and the sets taken from them stay usable after the
    // Python variable for the schema is gone.
    data->schema = schema.schema;
    AssertionScope scope;
    // The list is complete before the first file is read, so a missing path raises
    // FileNotFoundError before any work is done on the others.
    for (const auto& file : definitionFiles(list))
        fileRead(file, *data);
    scope.deliver(assertions);
    return {std::move(data)};
}

std::vector<Set> setsOf(const Definitions& definitions) {
    std::vector<Set> sets;
    for (const auto* set : definitions.data->collection->getXmlSets())
        sets.push_back({definitions.data, set});
    return sets;
}

// The collection does the lookup; the set names are gathered just for the hint in the error. They
// are views into the sets, which the definitions keep alive during the call.
Set setRequire(const Definitions& definitions, const std::string& name) {
    if (const auto* set = definitions.data->collection->getXmlSetFromName(name))
        return {definitions.data, set};
    std::vector<std::string_view> names;
    for (const auto* set : definitions.data->collection->getXmlSets())
        names.emplace_back(set->name);
    raiseKeyError(name + ": no set among the definitions" + qel::didYouMean(qel::nearestNames(name, names)));
}

std::vector<Set> applicableSets(const Definitions& definitions, const py::object& entityValue,
                                const std::optional<std::string>& predefinedType, bool unbound) {
    // Resolved before the loan begins, against the schema the definitions were checked with. An
    // Entity of another schema raises ValueError here, an unknown name KeyError.
    const Entity entity = entityArgument(definitions.data->schema, entityValue);
    ApplicableSetsOptions options;
    options.withUnbound = unbound;
    ApplicableSets answer;
    {
        // The inner block ends the loan as soon as the answer is there. The set pointers in the
        // answer still hold afterwards, as the collection returns to its owner without being
        // copied.
        RegistryLoan loan(*definitions.data);
        answer =
            definitions.data->schema->getApplicableSets(*entity.entity, predefinedType.value_or(""), options);
    }
    // A false answer is a refused question, reported with the library's own message. An accepted
    // question with no matching set gives an empty list.
    if (!answer)
        throw py::value_error(answer.message);
    std::vector<Set> sets;
    for (const auto& found : answer.sets)
        sets.push_back({definitions.data, found.set});
    return sets;
}

std::optional<std::string> propertyType(const Definitions& definitions, const std::string& qualifiedName,
                                        const py::object& assertions) {
    AssertionScope scope;
    std::optional<std::string> type;
    {
        // Declared after the assertion scope and in a block of its own, so the collection is back
        // in place before assertions are delivered. Delivering can run Python code, such as a
        // warning hook, that queries the same definitions again.
        RegistryLoan loan(*definitions.data);
        type = qel::ifc::findPropertyTypeName(qualifiedName, *definitions.data->schema);
    }
    scope.deliver(assertions);
    // An empty type name is treated like no answer, so Python has to test for None alone.
    if (type && type->empty())
        type.reset();
    return type;
}

std::string setKind(const xml::SetDef& set) {
    return std::string(set.getElementName());
}

// The two kinds keep their members in separate lists of different types, so the cast selects which
// to walk. The names are copied and do not depend on the set afterwards.
std::vector<std::string> memberNames(const xml::SetDef& set) {
    std::vector<std::string> names;
    if (const auto* psetDef = dynamic_cast<const pset::PropertySetDef*>(&set))
        for (const auto& def : psetDef->propertyDefs)
            names.push_back(def->name);
    else if (const auto* qtoDef = dynamic_cast<const qto::QuantitySetDef*>(&set))
        for (const auto& def : qtoDef->quantityDefs)
            names.push_back(def->name);
    return names;
}

// A predefined type is joined to its class with a slash: class IfcSlab with type ROOF gives
// "IfcSlab/ROOF", while an empty type gives the class name alone, without a trailing slash.
std::vector<std::string> applicableClassesOf(const xml::SetDef& set) {
    std::vector<std::string> names;
    for (const auto& entry : set.applicableClasses)
        names.push_back(entry.predefinedType.empty() ? entry.className
                                                     : entry.className + "/" + entry.predefinedType);
    return names;
}

template <typename T> std::string reprOf(const char* kind, const std::string& name) {
    return std::string("<") + kind + " " + name + ">";
}

} // namespace

PYBIND11_MODULE(ifcschemapset, m) {
    m.doc() = "IFC EXPRESS schemas read into a linked model, and buildingSMART property and quantity set "
              "definitions read, checked against them and queried.";
    m.attr("__version__") = IFCSCHEMAPSET_VERSION_STRING;

    // Derives from ValueError, so callers that catch ValueError also catch unreadable schemas.
    // Setting the attribute takes a reference of its own, and the one in the global remains.
    schemaError = PyErr_NewExceptionWithDoc("ifcschemapset.SchemaError",
                                            "A schema file that cannot be read; the message names the file.",
                                            PyExc_ValueError, nullptr);
    m.attr("SchemaError") = py::handle(schemaError);
    // Derives from UserWarning, so Python code can filter these warnings by category without
    // touching others.
    softAssertionWarning = PyErr_NewExceptionWithDoc(
        "ifcschemapset.SoftAssertionWarning",
        "A problem the library noticed in a schema and passed over (an unresolved name, a rule that "
        "does not parse).",
        PyExc_UserWarning, nullptr);
    m.attr("SoftAssertionWarning") = py::handle(softAssertionWarning);

    // Registering this class is also what lets AssertionScope cast a record to Python when it
    // appends to a caller's list.
    py::class_<SoftAssertion>(m, "SoftAssertion", "A problem the library noticed and passed over.")
        .def_readonly("message", &SoftAssertion::message)
        .def_readonly("function", &SoftAssertion::function, "the reporting function")
        .def_readonly("file", &SoftAssertion::file, "the library's source file that reported it")
        .def_readonly("line", &SoftAssertion::line)
        .def("__repr__",
             [](const SoftAssertion& a) { return "<SoftAssertion " + a.message + " [" + a.function + "]>"; });

    // The iterator yields label and text in that order, so a rule can be unpacked as `label, text
    // = rule`.
    py::class_<WhereRule>(m, "WhereRule", "One labelled domain rule, printed back as EXPRESS.")
        .def_readonly("label", &WhereRule::label)
        .def_readonly("text", &WhereRule::text, "the rule as EXPRESS; empty when it did not parse")
        .def("__iter__", [](const WhereRule& r) { return py::iter(py::make_tuple(r.label, r.text)); })
        .def("__repr__", [](const WhereRule& r) { return "<WhereRule " + r.label + ": " + r.text + ">"; });

    // Equality and hash both use the entity's address and so agree, which lets entities serve as
    // dictionary keys and set members although each call creates a new handle. Methods may return
    // classes registered further down, because pybind11 looks them up when the call is made.
    py::class_<Entity>(m, "Entity", "An ENTITY of a schema.")
        .def_property_readonly("name", [](const Entity& e) { return e.entity->name; })
        .def_property_readonly("abstract", [](const Entity& e) { return e.entity->abstract; })
        .def_property_readonly(
            "supertype",
            [](const Entity& e) -> std::optional<Entity> {
                if (!e.entity->pSupertype)
                    return std::nullopt;
                return Entity{e.owner, e.entity->pSupertype};
            },
            "the direct supertype; None for a root")
        .def("supertypes", &supertypesOf, "Every supertype, nearest first.")
        .def(
            "subtypes",
            [](const Entity& e) {
                std::vector<Entity> list;
                for (const auto* subtype : e.entity->subtypes)
                    list.push_back({e.owner, subtype});
                return list;
            },
            "The direct subtypes, in the order the schema lists them.")
        .def("attributes", &attributesOf, py::arg("inherited") = false,
             "The explicit attributes; with inherited=True those of the supertypes first, root first.")
        .def("inverses", &inversesOf, py::arg("inherited") = false,
             "The inverse attributes; with inherited=True those of the supertypes first, root first.")
        .def(
            "derived",
            [](const Entity& e) {
                // Covers the entity's own declarations; supertypes are not searched. Without a
                // DERIVE part the pointer is null and the list is empty.
                std::vector<Derived> list;
                if (e.entity->pDerive)
                    for (const auto& value : e.entity->pDerive->values)
                        list.push_back({value.name, value.expressionText, e});
                return list;
            },
            "The derived attributes the entity declares.")
        .def(
            "where_rules", [](const Entity& e) { return whereRulesOf(e.entity->pWhere.get()); },
            "The WHERE rules the entity declares.")
        .def("is_subtype_of", &isSubtypeOf, py::arg("other"),
             "True when `other` (an Entity or a name) is this entity or one of its supertypes.")
        .def("__eq__", [](const Entity& a, const Entity& b) { return a.entity == b.entity; })
        .def("__hash__", [](const Entity& e) { return std::hash<const void*>()(e.entity); })
        .def("__repr__", [](const Entity& e) { return reprOf<Entity>("Entity", e.entity->name); });

    py::class_<Type>(m, "Type", "A defined TYPE of a schema.")
        .def_property_readonly("name", [](const Type& t) { return t.type->name; })
        .def_property_readonly(
            "underlying", [](const Type& t) { return t.type->underlyingText; },
            "the underlying type as written")
        .def_property_readonly(
            "kind", [](const Type& t) { return typeKind(*t.type); },
            "simple, enumeration, select, aggregate, defined or unresolved")
        .def(
            "where_rules", [](const Type& t) { return whereRulesOf(t.type->pWhere.get()); },
            "The WHERE rules of the type.")
        .def("__eq__", [](const Type& a, const Type& b) { return a.type == b.type; })
        .def("__hash__", [](const Type& t) { return std::hash<const void*>()(t.type); })
        .def("__repr__", [](const Type& t) { return reprOf<Type>("Type", t.type->name); });

    py::class_<Attribute>(m, "Attribute", "An explicit attribute.")
        .def_readonly("name", &Attribute::name)
        .def_readonly("type", &Attribute::type, "the type as written, without OPTIONAL, e.g. 'IfcLabel'")
        .def_readonly("optional", &Attribute::optional)
        .def_readonly("entity", &Attribute::entity, "the declaring entity")
        .def("__repr__", [](const Attribute& a) {
            return "<Attribute " + a.entity.entity->name + "." + a.name + " : " + a.type + ">";
        });

    py::class_<Inverse>(m, "Inverse", "An inverse attribute.")
        .def_readonly("name", &Inverse::name)
        .def_readonly("type", &Inverse::type, "the type as written, e.g. 'SET [0:?] OF IfcRelAssigns'")
        .def_readonly("for_attribute", &Inverse::forAttribute, "the attribute named after FOR")
        .def_readonly("entity", &Inverse::entity, "the declaring entity")
        .def_readonly("inverts", &Inverse::inverts,
                      "the entity of the inverted attribute; None when unresolved")
        .def("__repr__",
             [](const Inverse& a) { return "<Inverse " + a.entity.entity->name + "." + a.name + ">"; });

    py::class_<Derived>(m, "Derived", "A derived attribute.")
        .def_readonly("name", &Derived::name, "the name as written, SELF\\X.Y for a redeclaration")
        .def_readonly("expression", &Derived::expression, "everything after ' : ', as written")
        .def_readonly("entity", &Derived::entity, "the declaring entity")
        .def("__repr__",
             [](const Derived& d) { return "<Derived " + d.entity.entity->name + "." + d.name + ">"; });

    py::class_<Schema>(m, "Schema", "An EXPRESS schema read into a linked model.")
        .def_property_readonly("name", [](const Schema& s) { return s.schema->schemaName; })
        .def_readonly("path", &Schema::path)
        .def("entity", &entityRequire, py::arg("name"),
             "The entity `name` (any letter case); KeyError, with the nearest names, when there is none.")
        .def("type", &typeRequire, py::arg("name"),
             "The defined type `name` (any letter case); KeyError when there is none.")
        .def(
            "entities",
            [](const Schema& s) {
                std::vector<Entity> list;
                // Entities and defined types share this map, so the cast sorts them out, and its
                // order is passed on unchanged.
                for (const auto& [upper, object] : s.schema->objectsByName)
                    if (const auto* entity = entityOf(object))
                        list.push_back({s.schema, entity});
                return list;
            },
            "Every entity, in ascending upper-cased name.")
        .def(
            "types",
            [](const Schema& s) {
                std::vector<Type> list;
                for (const auto& [upper, object] : s.schema->objectsByName)
                    if (object->objectType == schema::ObjectBase::eType)
                        if (const auto* type = dynamic_cast<const schema::Type*>(object))
                            list.push_back({s.schema, type});
                return list;
            },
            "Every defined type, in ascending upper-cased name.")
        .def("__contains__",
             [](const Schema& s, const std::string& name) {
                 // True for a defined type as well as an entity, so a name found here can still
                 // raise KeyError in entity().
                 return s.schema->pObjectFromName(name) != nullptr;
             })
        .def("__repr__", [](const Schema& s) { return "<Schema " + s.schema->schemaName + ">"; });

    py::class_<DefinitionError>(m, "DefinitionError", "A problem recorded in a definition file.")
        .def_readonly("file", &DefinitionError::file)
        .def_readonly("line", &DefinitionError::line, "the line, where known (XML that is not well-formed)")
        .def_readonly("severity", &DefinitionError::severity, "'Error' or 'FatalError' (the set was refused)")
        .def_readonly("set", &DefinitionError::set, "the set's name; empty when the file gave none")
        .def_readonly("subject", &DefinitionError::subject, "the offending text as read")
        .def_readonly("message", &DefinitionError::message)
        .def("__str__",
             [](const DefinitionError& e) {
                 return e.file + (e.line ? ":" + std::to_string(*e.line) : std::string()) + ": " +
                        e.severity + ": " + e.message + ": " + e.subject;
             })
        .def("__repr__",
             [](const DefinitionError& e) { return "<DefinitionError " + e.file + ": " + e.message + ">"; });

    py::class_<Set>(m, "Set", "A property set (PropertySetDef) or quantity set (QtoSetDef) definition.")
        .def_property_readonly("name", [](const Set& s) { return s.set->name; })
        .def_property_readonly(
            "kind", [](const Set& s) { return setKind(*s.set); }, "'PropertySetDef' or 'QtoSetDef'")
        .def_property_readonly(
            "template_type",
            [](const Set& s) { return std::string(xml::sTemplateTypeName(s.set->templateType)); })
        .def_property_readonly(
            "applicable_classes", [](const Set& s) { return applicableClassesOf(*s.set); },
            "the class entries as written, 'IfcWall' or 'IfcWall/SOLIDWALL'")
        .def_property_readonly(
            "members", [](const Set& s) { return memberNames(*s.set); },
            "the names of its properties or quantities, in file order")
        .def("__eq__", [](const Set& a, const Set& b) { return a.set == b.set; })
        .def("__hash__", [](const Set& s) { return std::hash<const void*>()(s.set); })
        .def("__repr__", [](const Set& s) { return reprOf<Set>("Set", s.set->name); });

    // The lists of errors and files are returned as copies, so changing them in Python leaves the
    // stored ones as they are. The sets are handles that keep the definitions alive.
    py::class_<Definitions>(m, "Definitions", "Definition files read and checked against one schema.")
        .def_property_readonly(
            "errors", [](const Definitions& d) { return d.data->errors; },
            "every problem recorded, in file order")
        .def_property_readonly(
            "files", [](const Definitions& d) { return d.data->files; }, "the files read, in order")
        .def_property_readonly("sets", &setsOf, "every accepted set, in ascending upper-cased name")
        .def("set", &setRequire, py::arg("name"),
             "The set `name` (any letter case); KeyError, with the nearest names, when there is none.")
        .def("applicable_sets", &applicableSets, py::arg("entity"), py::arg("predefined_type") = py::none(),
             py::kw_only(), py::arg("unbound") = false,
             "The sets an element of `entity` (an Entity or a name) with `predefined_type` may carry, root "
             "level first; unbound=True adds the sets without applicable classes. ValueError when the "
             "entity has no such predefined type.")
        .def("property_type", &propertyType, py::arg("qualified_name"), py::arg("assertions") = py::none(),
             "The IFC type name of 'Pset_X.Property', 'Qto_X.Quantity' or 'IfcEntity.Attribute'; None when "
             "none can be given.")
        .def("__len__", [](const Definitions& d) { return d.data->collection->getXmlSets().size(); })
        .def("__repr__", [](const Definitions& d) {
            return "<Definitions " + std::to_string(d.data->collection->getXmlSets().size()) + " sets, " +
                   std::to_string(d.data->errors.size()) + " errors>";
        });

    m.def("load_schema", &loadSchema, py::arg("path"), py::arg("assertions") = py::none(),
          "Reads the EXPRESS schema file `path`. FileNotFoundError when it does not exist, SchemaError when "
          "it cannot be read. Soft assertions are appended to the list `assertions`, else warned as "
          "SoftAssertionWarning.");
    m.def("load_definitions", &loadDefinitions, py::arg("schema"), py::arg("paths"),
          py::arg("assertions") = py::none(),
          "Reads and checks the definition files `paths` (a path or a list; folders give their *.xml "
          "files, recursively, sorted) against `schema`. Problems in the files are in .errors; "
          "FileNotFoundError when a path does not exist.");
}
