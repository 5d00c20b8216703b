#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace qel::ifc::def::schema {

/// Reads one schema line into `line`, ending it at a line feed, a carriage return or the pair of them,
/// so that CRLF files and the CR-only files of old editors read exactly like their LF twins. Returns
/// false when nothing could be read. The text is read in blocks, and what was read ahead of the line
/// is held with `stream` (in its pword storage) for the next calls: a stream read this way is read only
/// this way. A stream that fails part way hands out the whole lines before the failure first.
IFCSCHEMAPSET_EXPORT bool readSchemaLine(std::istream& stream, std::string& line);

/// Reads the next line as readSchemaLine does: true when one was read, false at the end of the stream
/// (`line` then empty). Throws qel::exception (empty message) when the read fails other than at the end.
IFCSCHEMAPSET_EXPORT bool nextSchemaLine(std::istream& stream, std::string& line);

/// The current line of the schema stream, shared by every construct reader; readers leave in it the
/// line at which they stopped.
class IFCSCHEMAPSET_EXPORT ReadLineHelper {
public:
    /// Reads the next line into `line`, as nextSchemaLine does.
    bool next(std::istream& stream) { return nextSchemaLine(stream, line); }

    /// Names of the parenthesised list found in `line` from `position`, which may spread over further
    /// lines of `stream`; `position` is left at the closing ")". Throws qel::exception (empty message)
    /// when a read fails or the stream ends before the list is closed.
    std::vector<std::string> getNamesInList(std::uint64_t& position, std::istream& stream);

    std::string line;
};

} // namespace qel::ifc::def::schema
