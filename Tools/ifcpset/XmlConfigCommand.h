#pragma once

#include "ToolSupport.h"

#include <filesystem>

namespace ifcpset {

/// Reads an ifcXML configuration for the schema and lists what it attaches: options, target
/// namespace, uosElement and one entry per attribute and inverse record. exitFindings when reading
/// the configuration raised soft assertions.
int runXmlConfig(const std::filesystem::path& schemaPath, const std::filesystem::path& configPath,
                 const CommonOptions& options);

} // namespace ifcpset
