#pragma once

#include "ToolSupport.h"

#include <filesystem>
#include <string>

// The commands that look into a schema only.
namespace ifcpset {

/// Name and counts of the schema and the soft assertions raised while loading it.
int runInfo(const std::filesystem::path& schemaPath, const CommonOptions& options);
/// One entity with its supertypes, subtypes, attributes and clauses; exitFindings when there is none.
int runEntity(const std::filesystem::path& schemaPath, const std::string& name, const CommonOptions& options);
/// One defined type; exitFindings when there is none.
int runType(const std::filesystem::path& schemaPath, const std::string& name, const CommonOptions& options);
/// The whole model as JSON.
int runDump(const std::filesystem::path& schemaPath, const CommonOptions& options);

} // namespace ifcpset
