#include "Format/Ifc/Def/Schema/IfcSchemaType.h"

#include "Format/Ifc/Def/Schema/IfcSchemaObjectVisitor.h"

#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaDataType.h"
#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"
#include "Format/Ifc/Def/Schema/ObjectCast.h"
#include "Format/Ifc/Def/Schema/WordFind.h"
#include "Platform/QelAssert.h"

#include <istream>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qel::ifc::def::schema {

Type::Type(Schema& schema, ReadLineHelper& helper, std::uint64_t position, std::istream& stream)
    : ObjectBase(eType, helper, position + 4) {
    const std::string& line = helper.line;
    const std::size_t equals =
        position < line.size() ? line.find('=', static_cast<std::size_t>(position)) : std::string::npos;
    if (equals != std::string::npos) {
        std::size_t begin = equals;
        while (begin < line.size() && (line[begin] == ' ' || line[begin] == '='))
            ++begin;
        const std::size_t semicolon = line.find(';', begin);
        underlyingText.assign(line, begin,
                              semicolon == std::string::npos ? std::string::npos : semicolon - begin);
        underlyingWord = underlyingText.substr(0, underlyingText.find(' '));
        // The word ends at its space, else at the ";" that ends the text; a word running to the end
        // of the line leaves no position.
        const std::size_t wordEnd = begin + underlyingWord.size();
        const std::uint64_t after = wordEnd < line.size() ? wordEnd : ~std::uint64_t{0};
        const DataTypeBase* created =
            DataTypeBase::pTypeCreateOnSchema(schema, underlyingWord, helper, after, stream);
        pUnderlying = created;
        pDataType = created;
    }

    for (;;) {
        helper.next(stream);
        if (!helper.line.empty()) {
            if (const std::size_t where = helper.line.find("WHERE"); where != std::string::npos)
                pWhere = std::make_unique<Where>(schema, helper, where + 5, stream);
            if (holdsEndKeyword(helper.line, "END_TYPE"))
                return;
        }
        if (stream.eof())
            return;
    }
}

Type::~Type() = default;

void Type::accept(ObjectVisitor& visitor) const {
    visitor.visitType(*this);
}

void Type::vUpdate(Schema& schema) {
    // A chain of defined types can be as long as the schema, so it is linked in a loop, from this type
    // down to the first one that is linked already or has nothing to link, and then finished from the
    // bottom up: the order in which resolving each base first, recursively, would finish them.
    std::vector<std::pair<Type*, Type*>> linked; // (type, the base it was linked to)
    // A chain linked by an earlier call runs to its end without meeting an unlinked type, so only a
    // base met earlier in this very call can close a ring.
    std::unordered_set<const Type*> met; // the bases met so far, besides this type
    Type* current = this;
    for (;;) {
        Type* base = nullptr;
        if (!current->pUnderlying && !current->boCycle_) {
            ObjectBase* found = schema.pObjectFromName(current->underlyingWord);
            base = found && found->objectType == eType ? objectCast<Type>(found) : nullptr;
            if (base && (base == this || !met.insert(base).second)) {
                current->boCycle_ = true;
                QEL_SOFT_FAIL("Type cycle: " + current->name, "qel::ifc::def::schema::Type::vUpdate");
                base = nullptr;
            }
        }
        if (!base)
            break;
        current->pUnderlying = base;
        linked.emplace_back(current, base);
        current = base;
    }
    const auto finish = [&schema](Type& type) {
        QEL_SOFT_ASSERT(type.pUnderlying || type.boCycle_, "Not type found",
                        "qel::ifc::def::schema::Type::vUpdate");
        if (type.pWhere)
            type.pWhere->parseRules(schema);
    };
    finish(*current);
    for (auto it = linked.rbegin(); it != linked.rend(); ++it) {
        auto [type, base] = *it;
        type->pDataType = base->pDataType;
        base->derivedTypes.push_back(type);
        finish(*type);
    }
}

} // namespace qel::ifc::def::schema
