/*
 * Gives the commands their shared services: collecting soft assertions, loading and keeping a
 * schema, looking up names with suggestions, and ending the process. Unusable input becomes a
 * ToolError whose code is the exit status. A log installs itself as the library's assertion
 * handler, and a divert on a thread redirects that thread's records until they are appended to the
 * log. Loaded data can be parked in static storage, which normal builds leave to the system at
 * exit and sanitizer builds destroy.
 */
#include "ToolSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <utility>

namespace ifcpset {

namespace fs = std::filesystem;
using namespace qel::ifc::def;

namespace {

#if defined(__SANITIZE_ADDRESS__)
std::unique_ptr<SchemaPset> keptSchema;
#else
SchemaPset* keptSchema = nullptr;
#endif

// The library calls the handler on the thread that raised the assertion.
thread_local std::vector<SoftAssertion>* divertedTo = nullptr;

} // namespace

// The handler holds this object's address, so the log must stay in place until its destructor
// restores the former handler. It is installed before assertions are enabled, so that none enabled
// here reaches the former one.
AssertionLog::AssertionLog() {
    previous_ = qel::assert::Assert::setHandler([this](const qel::assert::AssertInfo& info) {
        SoftAssertion record{std::string(info.message), std::string(info.function), std::string(info.file),
                             info.line, std::string()};
        // Diverted records skip the log entirely. Appending to records_ takes no lock, so threads
        // running beside the log's own need a divert of their own.
        if (divertedTo) {
            divertedTo->push_back(std::move(record));
            return;
        }
        record.phase = phase_;
        records_.push_back(std::move(record));
    });
    previousEnabled_ = qel::assert::Assert::setEnabled(true);
}

// Undoes the constructor in reverse order. Nested logs must therefore end innermost first, or a
// handler of a destroyed log would be put back.
AssertionLog::~AssertionLog() {
    qel::assert::Assert::setEnabled(previousEnabled_);
    qel::assert::Assert::setHandler(std::move(previous_));
}

void AssertionLog::vPhaseSet(std::string phase) {
    phase_ = std::move(phase);
}

Json AssertionLog::toJson(std::string_view phase) const {
    Json list = Json::array();
    for (const auto& record : records_) {
        if (!phase.empty() && record.phase != phase)
            continue;
        list.push_back({{"message", record.message},
                        {"function", record.function},
                        {"file", record.file},
                        {"line", record.line},
                        {"phase", record.phase}});
    }
    return list;
}

void AssertionLog::vReport(std::ostream& out, bool quiet) const {
    if (quiet)
        return;
    for (const auto& record : records_)
        out << "ifcpset: soft assertion: " << record.message << " [" << record.function << "] ("
            << record.file << ':' << record.line << ")\n";
}

// The phase is the one set at the time of this call, not when the assertion was raised. Records
// keep their order within the batch, and batches follow the order of the calls.
void AssertionLog::vAppend(std::vector<SoftAssertion>&& diverted) {
    for (auto& record : diverted) {
        record.phase = phase_;
        records_.push_back(std::move(record));
    }
}

// Remembers the sink in force before, so diverts can nest. The variable is per thread: the object
// must be destroyed on the thread that made it, and the sink must outlive it.
AssertionDivert::AssertionDivert(std::vector<SoftAssertion>& sink)
    : previous_(std::exchange(divertedTo, &sink)) {}

AssertionDivert::~AssertionDivert() {
    divertedTo = previous_;
}

void vRequireReadableFile(const fs::path& path, std::string_view what) {
    std::error_code ec;
    // The error_code overload reports failures without throwing, so they end as a ToolError too.
    // Symbolic links are followed, so a link to a regular file passes.
    const auto status = fs::status(path, ec);
    if (ec || !fs::exists(status))
        throw ToolError(exitUsage, std::string(what) + " '" + path.string() + "' does not exist");
    if (!fs::is_regular_file(status))
        throw ToolError(exitUsage, std::string(what) + " '" + path.string() + "' is not a file");
    // A file can exist and still refuse to open, for example for lack of permission, so opening it
    // is tried as well.
    std::ifstream probe(path, std::ios::binary);
    if (!probe)
        throw ToolError(exitUsage, std::string(what) + " '" + path.string() +
                                       "' cannot be read: " + std::strerror(errno));
}

std::unique_ptr<SchemaPset> pSchemaLoad(const fs::path& path) {
    std::ifstream file;
    std::istringstream piped;
    std::istream* source = &file;
    if (path == standardInput) {
        // Claimed before the first byte is read, so a second reader gets an error instead of an
        // empty stream.
        vStandardInputClaim("schema");
        // The reader seeks back over lines it has looked at, which a pipe cannot do.
        piped.str(std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()));
        source = &piped;
    } else {
        vRequireReadableFile(path, "schema");
        file.open(path, std::ios::binary);
    }
    std::istream& in = *source;
    schema::Schema* read = nullptr;
    try {
        // The callable decides which class is built, here SchemaPset instead of the plain Schema
        // that the reader returns a pointer to; the static_cast below depends on this.
        read = schema::pStepStreamRead(
            in, [](std::istream& stream, const std::string& line, std::uint64_t position) -> schema::Schema* {
                return new SchemaPset(stream, line, position);
            });
    } catch (const qel::exception&) {
        throw ToolError(exitUsage, "schema '" + path.string() + "' could not be read to its end");
    } catch (const std::exception& e) {
        // The rule parser lets some errors through, e.g. an integer literal too large for 64 bits.
        throw ToolError(exitUsage, "schema '" + path.string() + "' cannot be read: " + e.what());
    }
    if (!read)
        throw ToolError(exitUsage, "schema '" + path.string() + "' holds no SCHEMA line");
    // Every object the callable creates is a SchemaPset.
    auto schema = std::unique_ptr<SchemaPset>(static_cast<SchemaPset*>(read));
    // The reader takes one declaration head per line: a file joined onto one line reads as empty.
    if (schema->objects.empty())
        throw ToolError(exitUsage, "schema '" + path.string() + "' declares nothing after its SCHEMA line " +
                                       schema->schemaName +
                                       " (no TYPE, ENTITY, FUNCTION or RULE at the start of a line)");
    return schema;
}

// Holds one schema at a time: a second call frees the first schema, and pointers returned for it
// then dangle.
const SchemaPset* pSchemaKeepToExit(std::unique_ptr<SchemaPset> schema) {
#if defined(__SANITIZE_ADDRESS__)
    keptSchema = std::move(schema);
    return keptSchema.get();
#else
    // A schema kept before is released here: only the last one is left to the exit.
    const std::unique_ptr<SchemaPset> previous(std::exchange(keptSchema, schema.release()));
    return keptSchema;
#endif
}

// Values pile up here instead of replacing each other. Growing the vector moves only the shared
// pointers, so references given out by keptToExit stay valid. There is no lock, so calls must not
// overlap.
void vKeepToExit(std::shared_ptr<void> value) {
#if defined(__SANITIZE_ADDRESS__)
    static std::vector<std::shared_ptr<void>> kept;
#else
    // Reachable to the end, so that leak checkers do not count it, and never destroyed.
    static auto& kept = *new std::vector<std::shared_ptr<void>>;
#endif
    kept.push_back(std::move(value));
}

int exitNow(int status) {
#if defined(__SANITIZE_ADDRESS__)
    return status;
#else
    // _Exit neither flushes streams nor runs destructors, including those of the callers' local
    // objects. C++ streams go first, then fflush(nullptr) writes out every open C output stream; a
    // file stream still open elsewhere must be closed before this call.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
#endif
}

const schema::Entity& entityRequire(const schema::Schema& schema, std::string_view name) {
    // The found object is kept apart from the entity, so that the message can tell a name of
    // another kind from one that is missing. Only a missing name gets suggestions.
    const auto* object = schema.pObjectFromName(name);
    const auto* entity = object && object->objectType == schema::ObjectBase::eEntity
                             ? dynamic_cast<const schema::Entity*>(object)
                             : nullptr;
    if (!entity)
        throw ToolError(exitFindings, "no entity '" + std::string(name) + "' in schema " + schema.schemaName +
                                          (object ? " ('" + object->name + "' is a defined type)"
                                                  : nameHint(schema, name, schema::ObjectBase::eEntity)));
    return *entity;
}

std::string nameHint(const schema::Schema& schema, std::string_view name, schema::ObjectBase::Type type) {
    std::vector<std::string_view> names;
    // The map is keyed by the upper-case form, so the suggestions take the object's own name to
    // show the schema's spelling.
    for (const auto& [upper, object] : schema.objectsByName)
        if (object->objectType == type)
            names.emplace_back(object->name);
    return qel::didYouMean(qel::nearestNames(name, names));
}

std::string setNameHint(const SchemaPset& schema, std::string_view name) {
    std::vector<const xml::SetDef*> sets;
    for (const auto& [context, definitions] : SchemaContextAndPropertySetDefinitions::instance().definitions)
        if (definitions && (!context.boStandard || context.name == schema.schemaName))
            for (const auto* set : definitions->getXmlSets())
                sets.push_back(set);
    std::vector<std::string_view> names;
    for (const auto* set : sets)
        names.emplace_back(set->name);
    return qel::didYouMean(qel::nearestNames(name, names));
}

void vStandardInputClaim(std::string_view what) {
    // Empty means unclaimed, so callers must pass a non-empty text. The claim lasts for the whole
    // process; after "schema", a later claim fails with "already read as the schema".
    static std::string claimedBy;
    if (!claimedBy.empty())
        throw ToolError(exitUsage,
                        std::string(what) + " '-': standard input is already read as the " + claimedBy);
    claimedBy = what;
}

void vRequireDefinitionFiles(std::size_t files, const std::vector<std::string>& paths) {
    if (files != 0)
        return;
    std::string listed;
    for (const auto& path : paths)
        listed += (listed.empty() ? "'" : ", '") + path + "'";
    throw ToolError(exitUsage,
                    "no definition file under the paths " + listed + " (folders give their *.xml files)");
}

// Definition files may hold bytes that are not UTF-8; they are shown replaced rather than failing the run.
void vPrintJson(const Json& value) {
    std::cout << value.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

} // namespace ifcpset
