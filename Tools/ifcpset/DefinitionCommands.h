#pragma once

#include "ToolSupport.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The commands that read property and quantity set definition files against a schema.
namespace ifcpset {

struct CheckOptions {
    /// Where to write the error listing; empty: nowhere.
    std::string dumpPath;
};

struct ExportOptions {
    std::string outDir;
    bool generateIds = false;
    /// Replace files that already stand in the output folder.
    bool force = false;
};

/// The definition files under `paths`: named files whatever their extension, the *.xml files of
/// folders (recursively, each folder sorted). ToolError(exitUsage) when a path does not exist or a
/// folder cannot be read.
std::vector<std::filesystem::path> definitionFilesCollect(const std::vector<std::string>& paths);
/// Reads, checks and collects every definition file under `paths`; prints the error listing and a
/// summary. exitFindings when any error was recorded or a file could not be used.
int runCheck(const std::filesystem::path& schemaPath, const std::vector<std::string>& paths,
             const CheckOptions& check, const CommonOptions& options);
using SchemaCheck = std::function<void(const qel::ifc::def::SchemaPset&)>;
using DefinitionQuery = std::function<int(const qel::ifc::def::SchemaPset&)>;
/// Loads the schema, lets `check` (unless empty) refuse the question by throwing ToolError before the
/// definitions are collected, registers them as the schema's standard sets and runs `query`; then
/// sums up in one line what went wrong with the definitions. The status of `query`, or exitUsage
/// when a definition file could not be read.
int runDefinitionQuery(const std::filesystem::path& schemaPath, const std::vector<std::string>& paths,
                       const CommonOptions& options, const SchemaCheck& check, const DefinitionQuery& query);
/// The value type name of `qualifiedName`; an empty line and exitFindings when there is none.
int runProperty(const std::filesystem::path& schemaPath, const std::vector<std::string>& paths,
                const std::string& qualifiedName, const CommonOptions& options);
/// Writes every accepted set back as XML, one new file per set, into the output folder, which must
/// not hold or lie in an input. Sets that cannot be written are listed with the reason. exitUsage
/// when a file was kept or could not be written, exitFindings when a set could not be written as XML.
int runExport(const std::filesystem::path& schemaPath, const std::vector<std::string>& paths,
              const ExportOptions& exportOptions, const CommonOptions& options);

/// The definition files under `paths`, read on other threads from construction on so that reading
/// overlaps the schema loads, for commands that compare collections. Construct it after the
/// AssertionLog, which must outlive it.
class DefinitionsPrefetch {
public:
    DefinitionsPrefetch(const std::vector<std::string>& paths, unsigned jobs);
    ~DefinitionsPrefetch();
    DefinitionsPrefetch(const DefinitionsPrefetch&) = delete;
    DefinitionsPrefetch& operator=(const DefinitionsPrefetch&) = delete;

    /// The sets that `schema` accepts. `summary` receives what was left out and why, in one line
    /// without line feed, or nothing when all went well. ToolError(exitUsage) for a missing path.
    qel::ifc::def::SchemaPropertySetDefinitions collect(const qel::ifc::def::schema::Schema& schema,
                                                        AssertionLog& log, std::string& summary);

private:
    struct Reading;
    std::unique_ptr<Reading> reading_;
};

} // namespace ifcpset
