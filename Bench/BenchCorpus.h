#pragma once

#include "Format/Ifc/Def/IfcSchemaPset.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What every benchmark shares: the corpus folder, its files as bytes, schemas loaded the way a host
// loads them.
namespace ifcbench {

/// $IFC_DATA_DIR when set, else the folder configured at build time.
std::filesystem::path dataDir();

/// The whole file as bytes; throws std::runtime_error naming the path when it cannot be read.
std::string readFile(const std::filesystem::path& path);

/// Every *.xml file under `folder` (recursively), sorted by path, so that every run sees one order.
std::vector<std::filesystem::path> xmlFilesUnder(const std::filesystem::path& folder);

/// The bytes of express/<name>.exp, read once per process.
const std::string& schemaText(const std::string& name);

/// A complete schema read from `text` through pStepStreamRead, as the host's creation callable does;
/// null when the text has no SCHEMA line.
std::unique_ptr<qel::ifc::def::SchemaPset> loadSchema(std::string_view text);

/// The schema of express/<name>.exp, loaded once per process and kept for the query benchmarks.
const qel::ifc::def::SchemaPset& sharedSchema(const std::string& name);

/// Bytes the heap holds in use right now (main arena and mmapped blocks).
std::size_t heapInUse();

} // namespace ifcbench
