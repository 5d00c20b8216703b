#pragma once

#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"
#include "Format/Ifc/Def/Schema/IfcSchemaType.h"

#include <cstddef>
#include <istream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>

namespace ifctest {

/// The schema of an EXPRESS text, found through its SCHEMA line; null when the text has none.
inline std::unique_ptr<qel::ifc::def::schema::Schema> loadSchema(std::istream& stream) {
    using qel::ifc::def::schema::Schema;
    return std::unique_ptr<Schema>(qel::ifc::def::schema::pStepStreamRead(
        stream, [](std::istream& in, const std::string& line, std::uint64_t at) {
            return new Schema(in, line, at);
        }));
}

inline std::unique_ptr<qel::ifc::def::schema::Schema> loadSchema(std::string_view text) {
    std::istringstream stream{std::string(text)};
    return loadSchema(stream);
}

/// The object of that name when it is of class T, else null.
template <typename T> const T* objectAs(const qel::ifc::def::schema::Schema& schema, std::string_view name) {
    return dynamic_cast<const T*>(schema.pObjectFromName(name));
}

/// Serves the first `limit` bytes of `text` and then fails as a broken device would: the buffer
/// throws, which the reading stream turns into badbit without being at its end.
class FailingBuffer : public std::streambuf {
public:
    FailingBuffer(std::string text, std::size_t limit)
        : text_(std::move(text)), limit_(limit < text_.size() ? limit : text_.size()) {}

protected:
    int_type underflow() override {
        if (at_ < limit_)
            return traits_type::to_int_type(text_[at_]);
        throw std::runtime_error("device failed");
    }
    int_type uflow() override {
        const int_type c = underflow();
        ++at_;
        return c;
    }

private:
    std::string text_;
    std::size_t at_ = 0;
    std::size_t limit_;
};

} // namespace ifctest
