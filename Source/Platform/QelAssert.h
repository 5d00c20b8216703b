#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qel::assert {

/// One failed soft assertion as the library reports it. The views are valid only during the call
/// of the handler; copy them to keep them.
struct AssertInfo {
    std::int32_t condition = 0;
    std::string_view message;
    std::string_view function;
    std::string_view file;
    std::uint32_t line = 0;
};

/// The soft assertion facility. Reporting never changes the control flow of the library: after
/// `addAssert` returns, the reporting code goes on with its fallback.
class IFCSCHEMAPSET_EXPORT Assert {
public:
    using Handler = std::function<void(const AssertInfo&)>;

    /// Whether failed assertions are recorded; false until a host switches the facility on.
    static bool isEnabled() noexcept;
    /// Records one failed assertion by passing it to the installed handler; a handler that throws
    /// has its exception swallowed, since the library relies on this call returning.
    static void addAssert(const AssertInfo& info) noexcept;

    /// Switches recording on or off; returns the previous state.
    static bool setEnabled(bool enabled) noexcept;
    /// Installs `handler` (an empty one restores the default, which writes to standard error) and
    /// returns the previous handler. Calls of the handler are serialised.
    static Handler setHandler(Handler handler);
};

/// An owned copy of an `AssertInfo`.
struct AssertRecord {
    std::int32_t condition = 0;
    std::string message;
    std::string function;
    std::string file;
    std::uint32_t line = 0;

    explicit AssertRecord(const AssertInfo& info)
        : condition(info.condition), message(info.message), function(info.function), file(info.file),
          line(info.line) {}
};

/// The part of a source path from "Source/" on, so that reports do not depend on where the
/// library was built.
constexpr std::string_view sourcePath(std::string_view path) noexcept {
    const auto at = path.rfind("Source/");
    return at == std::string_view::npos ? path : path.substr(at);
}

} // namespace qel::assert

/// Reports a failed soft assertion with condition value 0 when `condition` is false and the facility
/// is enabled. `function` is the fully qualified name of the reporting function, as a literal.
#define QEL_SOFT_ASSERT(condition, message, function)                                                        \
    do {                                                                                                     \
        if (!(condition) && ::qel::assert::Assert::isEnabled())                                              \
            ::qel::assert::Assert::addAssert(::qel::assert::AssertInfo{                                      \
                0, (message), (function), ::qel::assert::sourcePath(__FILE__), __LINE__});                   \
    } while (false)

/// Reports a failed soft assertion unconditionally (when the facility is enabled).
#define QEL_SOFT_FAIL(message, function) QEL_SOFT_ASSERT(false, message, function)
