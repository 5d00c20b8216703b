#pragma once

#include <IfcSchemaPset.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ifcpset {

using Json = nlohmann::ordered_json;

/// Exit statuses of every command.
enum ExitCode : int {
    exitOk = 0,
    /// Errors were recorded, or nothing was found.
    exitFindings = 1,
    /// Bad command line, or an input that cannot be read.
    exitUsage = 2,
};

/// Ends the command with `code` after `what()` is written to standard error.
class ToolError : public std::runtime_error {
public:
    ToolError(ExitCode exitCode, const std::string& message) : std::runtime_error(message), code(exitCode) {}
    ExitCode code;
};

/// Options every command has.
struct CommonOptions {
    bool json = false;
    bool quiet = false;
    /// Threads reading definition files; 0: one per processor.
    unsigned jobs = 0;
};

/// One soft assertion raised by the library, with the step of the run that raised it.
struct SoftAssertion {
    std::string message;
    std::string function;
    std::string file;
    std::uint32_t line = 0;
    std::string phase;
};

/// Collects every soft assertion the library raises while it lives, tagged with the current phase.
class AssertionLog {
public:
    AssertionLog();
    ~AssertionLog();
    AssertionLog(const AssertionLog&) = delete;
    AssertionLog& operator=(const AssertionLog&) = delete;

    /// Tags the assertions raised from now on ("schema", "definitions", "query", "config").
    void vPhaseSet(std::string phase);
    const std::vector<SoftAssertion>& records() const { return records_; }
    /// The records of one phase, or all with an empty phase, as JSON objects.
    Json toJson(std::string_view phase = {}) const;
    /// Writes each record as one line to `out` unless `quiet`.
    void vReport(std::ostream& out, bool quiet) const;
    /// Adds records diverted on another thread, tagged with the current phase, after those so far.
    void vAppend(std::vector<SoftAssertion>&& diverted);

private:
    std::vector<SoftAssertion> records_;
    std::string phase_ = "schema";
    qel::assert::Assert::Handler previous_;
    bool previousEnabled_ = false;
};

/// While it lives, the soft assertions raised on the calling thread go into `sink` (phase left empty)
/// instead of the log, so that a thread reading one file keeps that file's assertions to itself.
class AssertionDivert {
public:
    explicit AssertionDivert(std::vector<SoftAssertion>& sink);
    ~AssertionDivert();
    AssertionDivert(const AssertionDivert&) = delete;
    AssertionDivert& operator=(const AssertionDivert&) = delete;

private:
    std::vector<SoftAssertion>* previous_;
};

/// Throws ToolError(exitUsage) naming `path` when it is not a readable regular file.
void vRequireReadableFile(const std::filesystem::path& path, std::string_view what);

/// Reads the schema of the EXPRESS file `path`; ToolError(exitUsage) when the file cannot be read or
/// holds no SCHEMA line.
std::unique_ptr<qel::ifc::def::SchemaPset> pSchemaLoad(const std::filesystem::path& path);

/// Keeps `schema` until the process ends and returns it. Freeing the tens of thousands of small blocks
/// of a loaded schema one by one costs about a sixth of a short run, while the system takes the memory
/// back at exit at once; the schema stays reachable, so leak checkers do not count it. Sanitizer builds
/// still destroy it at exit, so that their checks see the model's own teardown.
const qel::ifc::def::SchemaPset* pSchemaKeepToExit(std::unique_ptr<qel::ifc::def::SchemaPset> schema);

/// Holds `value` until the process ends, as pSchemaKeepToExit does a schema.
void vKeepToExit(std::shared_ptr<void> value);

/// Moves `value` into storage kept until the process ends and returns it there: a read collection
/// freed block by block, on the thread that did not make most of it, took a third of `check`.
template <typename T> T& keptToExit(T&& value) {
    auto kept = std::make_shared<std::remove_cvref_t<T>>(std::forward<T>(value));
    auto& held = *kept;
    vKeepToExit(std::move(kept));
    return held;
}

/// Ends the process with `status` once the standard streams are flushed, without the static
/// destructors (the registry of definitions frees every set it holds); sanitizer builds return
/// `status` instead, so that their checks see the teardown.
int exitNow(int status);

/// The path that stands for standard input, for the schema or one definition file.
inline constexpr std::string_view standardInput = "-";

/// Marks standard input as read for `what`; ToolError(exitUsage) when something read it before.
void vStandardInputClaim(std::string_view what);

/// ToolError(exitUsage) naming `paths` when they gave no definition file (`files` is 0).
void vRequireDefinitionFiles(std::size_t files, const std::vector<std::string>& paths);

/// " (did you mean IfcWall?)" for the objects of `type` nearest to `name`; empty when none is near.
std::string nameHint(const qel::ifc::def::schema::Schema& schema, std::string_view name,
                     qel::ifc::def::schema::ObjectBase::Type type);

/// " (did you mean Pset_WallCommon?)" for the registered sets that fit `schema` nearest to `name`.
std::string setNameHint(const qel::ifc::def::SchemaPset& schema, std::string_view name);

/// The entity `name` (any letter case) of `schema`; ToolError(exitFindings) when there is none, naming
/// the nearest entities or saying that the name is a defined type.
const qel::ifc::def::schema::Entity& entityRequire(const qel::ifc::def::schema::Schema& schema,
                                                   std::string_view name);

/// Writes `value` to standard output, indented, with a final line feed.
void vPrintJson(const Json& value);

} // namespace ifcpset
