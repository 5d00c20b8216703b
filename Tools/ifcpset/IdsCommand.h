#pragma once

#include <CLI/CLI.hpp>

#include <functional>

namespace ifcpset {

/// Adds "ids audit FILE... [--data DIR] [--xsd FILE] [--json | --format text|json|sarif]": the structure
/// (ids.xsd) and content audit of IDS files; the command sets `action` when chosen.
void idsCommandAdd(CLI::App& app, std::function<int()>& action);

} // namespace ifcpset
