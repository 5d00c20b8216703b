#include "Format/Ifc/Def/Schema/IfcSchemaEntity.h"

#include "Format/Ifc/Def/Schema/EntityMarks.h"
#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Format/Ifc/Def/Schema/IfcSchemaReadLineHelper.h"
#include "Platform/QelAssert.h"
#include "Platform/QelException.h"
#include "Platform/QelText.h"

#include <algorithm>
#include <istream>
#include <utility>
#include <vector>

namespace qel::ifc::def::schema {

namespace {

constexpr std::string_view kColon = " : ";

std::size_t firstNonBlank(std::string_view line, std::size_t from) {
    while (from < line.size() && (line[from] == ' ' || line[from] == '\t'))
        ++from;
    return from;
}

// The name before " : ": from the first non-blank character at or after `from`, trailing spaces cut.
std::string nameBefore(std::string_view line, std::size_t from, std::size_t colon) {
    const std::size_t begin = std::min(firstNonBlank(line, from), colon);
    std::size_t end = colon;
    while (end > begin && line[end - 1] == ' ')
        --end;
    return std::string(line.substr(begin, end - begin));
}

// Cuts a "--" remark that is not inside a string literal, with the blanks before it.
void dropTailRemark(std::string& line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\'')
            quoted = !quoted;
        else if (!quoted && line[i] == '-' && i + 1 < line.size() && line[i + 1] == '-') {
            while (i > 0 && (line[i - 1] == ' ' || line[i - 1] == '\t'))
                --i;
            line.resize(i);
            break;
        }
    }
}

// Joins a continuation line with one blank, so that words of two lines stay apart; a line of blanks
// adds nothing.
void appendJoined(std::string& joined, std::string_view next) {
    const std::size_t begin = next.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return;
    const std::size_t end = next.find_last_not_of(" \t") + 1;
    while (!joined.empty() && (joined.back() == ' ' || joined.back() == '\t'))
        joined.pop_back();
    joined += ' ';
    joined.append(next.substr(begin, end - begin));
}

// Clause states: not begun, inside the clause, ended.
enum Section : int { eBefore = 0, eInside = 1, eAfter = 2 };

} // namespace

Entity::Entity() : ObjectBase(eEntity) {}

Entity::Entity(Schema& schema, ReadLineHelper& helper, std::uint64_t position, std::istream& stream)
    : ObjectBase(eEntity, helper, position + 6) {
    bool firstLine = true;
    bool attributesClosed = false;
    Section supertypeState = eBefore;
    Section subtypeState = eBefore;
    Section inverseState = eBefore;
    Section uniqueState = eBefore;
    Section deriveState = eBefore;
    std::string& line = helper.line;

    for (;;) {
        const bool read = readSchemaLine(stream, line);
        if (!read && !stream.eof())
            throw qel::exception();
        if (line.empty()) {
            if (stream.eof())
                return;
            continue;
        }
        std::size_t at = 0;

        if (firstLine) {
            if (const std::size_t abstractAt = line.find("ABSTRACT"); abstractAt != std::string::npos) {
                abstract = true;
                at = abstractAt + 9;
            }
            firstLine = false;
        }

        bool lineDone = false;
        if (supertypeState == eBefore) {
            constexpr std::string_view keyword = "SUPERTYPE OF (ONEOF";
            if (const std::size_t found = line.find(keyword); found != std::string::npos) {
                at = found + keyword.size();
                supertypeState = eInside;
            }
        }
        if (supertypeState == eInside) {
            std::uint64_t listAt = at;
            if (subtypeNames.empty())
                subtypeNames = helper.getNamesInList(listAt, stream);
            at = listAt < line.size() ? static_cast<std::size_t>(listAt) : line.size();
            if (const std::size_t close = line.find(')', at); close == std::string::npos) {
                lineDone = true;
            } else {
                supertypeState = eAfter;
                at = close + 1;
            }
        }

        if (!lineDone && subtypeState == eBefore) {
            constexpr std::string_view keyword = "SUBTYPE OF ";
            if (const std::size_t found = line.find(keyword); found != std::string::npos) {
                at = found + keyword.size();
                subtypeState = eInside;
            }
        }
        if (!lineDone && subtypeState == eInside) {
            if (const std::size_t open = line.find('(', std::min(at, line.size()));
                open == std::string::npos) {
                lineDone = true;
            } else {
                const std::size_t close = line.find(");", open + 1);
                supertypeName.assign(line, open + 1,
                                     close == std::string::npos ? std::string::npos : close - open - 1);
                subtypeState = eAfter;
                at = close == std::string::npos ? line.size() : close + 2;
            }
        }

        if (!lineDone && !attributesClosed) {
            if (const std::size_t colon = line.find(kColon); colon != std::string::npos) {
                attributes.emplace_back(*this, nameBefore(line, at, colon), line, colon + kColon.size());
                lineDone = true;
            }
        }

        if (!lineDone) {
            if (inverseState == eInside) {
                const std::size_t colon = line.find(kColon);
                if (colon == std::string::npos) {
                    inverseState = eAfter;
                } else if (const std::size_t forAt = line.find(" FOR ", colon); forAt != std::string::npos) {
                    const std::size_t typeAt = colon + kColon.size();
                    const std::size_t nameAt = forAt + 5;
                    const std::size_t semicolon = line.find(';', nameAt);
                    inverseAttributes.emplace_back(*this, nameBefore(line, at, colon),
                                                   line.substr(typeAt, forAt > typeAt ? forAt - typeAt : 0),
                                                   line.substr(nameAt, semicolon == std::string::npos
                                                                           ? std::string::npos
                                                                           : semicolon - nameAt));
                }
            } else if (inverseState == eBefore && line.find("INVERSE") != std::string::npos) {
                attributesClosed = true;
                inverseState = eInside;
            }

            if (uniqueState == eBefore) {
                if (line.find("UNIQUE") != std::string::npos) {
                    attributesClosed = true;
                    pUnique = std::make_unique<Unique>();
                    uniqueState = eInside;
                }
            } else if (uniqueState == eInside) {
                if (const std::size_t colon = line.find(kColon); colon == std::string::npos) {
                    uniqueState = eAfter;
                } else {
                    const std::size_t begin = std::min(firstNonBlank(line, 0), colon);
                    pUnique->vUniqueAdd(*this, line.substr(begin, colon - begin), helper,
                                        colon + kColon.size());
                }
            }

            if (deriveState == eBefore) {
                if (line.find("DERIVE") != std::string::npos) {
                    attributesClosed = true;
                    pDerive = std::make_unique<Derive>();
                    deriveState = eInside;
                }
            } else if (deriveState == eInside) {
                if (line.find(kColon) == std::string::npos) {
                    deriveState = eAfter;
                } else {
                    // Only the appended part is searched, so an entry that never ends stays linear.
                    dropTailRemark(line);
                    std::string next;
                    bool complete = line.find(';') != std::string::npos;
                    while (!complete) {
                        if (!readSchemaLine(stream, next)) {
                            if (!stream.eof())
                                throw qel::exception();
                            break;
                        }
                        dropTailRemark(next);
                        complete = next.find(';') != std::string::npos;
                        appendJoined(line, next);
                    }
                    const std::size_t colon = line.find(kColon);
                    const std::size_t begin = std::min(firstNonBlank(line, 0), colon);
                    const std::string_view text = line;
                    pDerive->vDeriveAdd(text.substr(begin, colon - begin),
                                        text.substr(colon + kColon.size()));
                }
            }

            if (const std::size_t where = line.find("WHERE"); where != std::string::npos) {
                attributesClosed = true;
                pWhere = std::make_unique<Where>(schema, helper, where + 5, stream);
            }

            if (line.find("END_ENTITY") != std::string::npos)
                return;
        }
        if (stream.eof())
            return;
    }
}

Entity::~Entity() = default;

const Entity* Entity::pChainTopGet() const {
    // Union-find over the supertype links: the hints only ever point further up the chain, and are
    // shortened on the way, so a chain as long as the schema is walked about once in all.
    const Entity* top = this;
    while (top->pChainTop_)
        top = top->pChainTop_;
    for (const Entity* at = this; at->pChainTop_ && at->pChainTop_ != top;) {
        const Entity* next = at->pChainTop_;
        at->pChainTop_ = top;
        at = next;
    }
    return top;
}

void Entity::vUpdate(Schema& schema) {
    if (!supertypeName.empty()) {
        ObjectBase* found = schema.pObjectFromName(supertypeName);
        const Entity* supertype =
            found && found->objectType == eEntity ? dynamic_cast<const Entity*>(found) : nullptr;
        QEL_SOFT_ASSERT(supertype, "Entity not found", "qel::ifc::def::schema::Entity::vUpdate");
        // A link that closes a ring of supertypes is left out, so that every walk up the chain ends.
        // This entity has no supertype yet, so the link closes a ring exactly when the top of the
        // supertype's chain is this entity.
        const bool ring = supertype && supertype->pChainTopGet() == this;
        if (ring)
            QEL_SOFT_FAIL("Supertype cycle: " + name, "qel::ifc::def::schema::Entity::vUpdate");
        pSupertype = ring ? nullptr : supertype;
        pChainTop_ = pSupertype;
    }

    // Rings of subtype lists are cut once all lists are linked (Schema::Schema), in one walk over the
    // whole graph.
    subtypes.reserve(subtypeNames.size());
    for (const std::string& subtypeName : subtypeNames) {
        ObjectBase* found = schema.pObjectFromName(subtypeName);
        auto* subtype = found && found->objectType == eEntity ? dynamic_cast<Entity*>(found) : nullptr;
        QEL_SOFT_ASSERT(subtype, "Entity not found", "qel::ifc::def::schema::Entity::vUpdate");
        if (subtype)
            subtypes.push_back(subtype);
    }

    for (Attribute& attribute : attributes) {
        attribute.vUpdate(schema);
        schema.attributesByName.emplace(attribute.nameUpper, &attribute);
    }

    if (pDerive)
        for (DeriveValue& value : pDerive->values)
            value.update(*this);
    if (pWhere)
        pWhere->parseRules(schema);
}

void Entity::vUpdateInverse(Schema& schema) {
    for (AttributeInverse& inverse : inverseAttributes)
        inverse.vUpdate(schema);
}

void Entity::vNumber(std::uint16_t& counter) {
    // Pre-order numbering without recursion, since subtype chains can be as long as the schema. An
    // entity that two supertypes of this tree list is numbered once, under the first: numbering it
    // again under every path to it would cost time exponential in the depth of such a graph.
    struct Frame {
        Entity* entity;
        std::size_t next;
    };
    EntityMarks numbered(subtypes.size() + 1);
    numbered.set(this, 1);
    std::vector<Frame> path{{this, 0}};
    firstNumber = ++counter;
    while (!path.empty()) {
        Frame& frame = path.back();
        if (frame.next == frame.entity->subtypes.size()) {
            frame.entity->lastNumber = counter;
            path.pop_back();
            continue;
        }
        Entity* subtype = frame.entity->subtypes[frame.next++];
        if (!numbered.set(subtype, 1))
            continue;
        subtype->firstNumber = ++counter;
        path.push_back({subtype, 0});
    }
}

const Attribute* Entity::pAttributeFromNameUpper(std::string_view nameUpperText,
                                                 bool searchSupertypes) const {
    for (const Entity* entity = this; entity; entity = searchSupertypes ? entity->pSupertype : nullptr)
        for (const Attribute& attribute : entity->attributes)
            if (attribute.nameUpper == nameUpperText)
                return &attribute;
    return nullptr;
}

const Attribute* Entity::pAttributeFromName(const AttributeName& key, bool searchSupertypes) const {
    for (const Entity* entity = this; entity; entity = searchSupertypes ? entity->pSupertype : nullptr)
        for (const Attribute& attribute : entity->attributes)
            if (attribute.nameHash == key.hash && attribute.name == key.nameView)
                return &attribute;
    return nullptr;
}

const AttributeInverse* Entity::pAttributeInverseFromNameUpper(std::string_view nameUpperText,
                                                               bool searchSupertypes) const {
    for (const Entity* entity = this; entity; entity = searchSupertypes ? entity->pSupertype : nullptr)
        for (const AttributeInverse& inverse : entity->inverseAttributes)
            if (inverse.nameUpper == nameUpperText)
                return &inverse;
    return nullptr;
}

const AttributeInverse* Entity::pAttributeInverseFromName(std::string_view nameText,
                                                          bool searchSupertypes) const {
    return pAttributeInverseFromNameUpper(qel::toUpper(nameText), searchSupertypes);
}

const Entity* Entity::pCommonBaseGet(const Entity& a, const Entity& b) {
    if (&a == &b)
        return &a;
    std::vector<const Entity*> chainA;
    std::vector<const Entity*> chainB;
    for (const Entity* up = &a; up; up = up->pSupertype)
        chainA.push_back(up);
    for (const Entity* up = &b; up; up = up->pSupertype)
        chainB.push_back(up);
    const Entity* common = nullptr;
    for (auto itA = chainA.rbegin(), itB = chainB.rbegin();
         itA != chainA.rend() && itB != chainB.rend() && *itA == *itB; ++itA, ++itB)
        common = *itA;
    return common;
}

} // namespace qel::ifc::def::schema
