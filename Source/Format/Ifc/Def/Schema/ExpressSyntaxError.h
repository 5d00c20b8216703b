#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <stdexcept>
#include <string>

namespace qel::ifc::def::schema {

/// The error of the EXPRESS tokenizer and parser; parser messages end with " at " line ":" column,
/// tokenizer messages carry no position.
class IFCSCHEMAPSET_EXPORT ExpressSyntaxError : public std::runtime_error {
public:
    explicit ExpressSyntaxError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace qel::ifc::def::schema
