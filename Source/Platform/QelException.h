#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <exception>
#include <string>

namespace qel {

/// The library's exception: one message text, returned by what(). Schema readers throw it with an
/// empty message when their stream fails other than at its end.
class IFCSCHEMAPSET_EXPORT exception : public std::exception {
public:
    exception() = default;
    explicit exception(std::string message) : message_(std::move(message)) {}
    explicit exception(const char* message) : message_(message ? message : "") {}

    const char* what() const noexcept override;

private:
    std::string message_;
};

} // namespace qel
