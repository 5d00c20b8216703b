#pragma once

#include <IfcSchemaPset.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

// The command that shows one property or quantity set whole.
namespace ifcpset {

/// Registers "pset" on `app`; when the command is chosen, `action` is set to run it. The run exits
/// with exitFindings when no set has the name asked.
void vPsetCommandAdd(CLI::App& app, std::function<int()>& action);

/// The enumeration items of the property `qualifiedName` (Set.Property) of a set registered for
/// `schema`; empty for any other kind or name.
std::vector<std::string> propertyItems(const qel::ifc::def::SchemaPset& schema,
                                       std::string_view qualifiedName);

/// Why `qualifiedName` has no value type in `schema`: no such set or entity, no such member, a value
/// kind with no single type, an empty data type. Empty when it has one.
std::string propertyEmptyReason(const qel::ifc::def::SchemaPset& schema, std::string_view qualifiedName);

} // namespace ifcpset
