/*
 * Maps the keyword text of an XML element to one of six kind objects and lets each kind answer,
 * with fixed strings, how its quantity is named in the schema. A caller gets a kind from pCreate,
 * then works through the base class: entity name, keyword, value attribute and measure type. The
 * keyword literals stand both in pCreate and in the getQtoType methods, and the two must agree for
 * a written kind to be read back as the same class.
 */
#include "Format/Ifc/Def/Qto/IfcQuantityType.h"

#include "Format/Ifc/Def/Schema/IfcSchema.h"
#include "Platform/QelAssert.h"

#include <string_view>

namespace qel::ifc::def::qto {

// Virtual through the base, because pCreate hands out derived kinds as pointers to QuantityType
// and they are deleted that way.
QuantityType::~QuantityType() = default;

std::unique_ptr<QuantityType> QuantityType::pCreate(const qel::xml::const_Element& element) {
    // Only the first child counts; later siblings are not looked at. Callers must be ready for a
    // null result, since both failures below return one after the soft assertion.
    const auto child = element.FirstChildGet();
    if (!child) {
        QEL_SOFT_FAIL("Child not found", "qel::ifc::def::qto::QuantityType::pCreate");
        return nullptr;
    }
    const std::string_view keyword = child->getNodeValue();
    // Whole-string, case-sensitive comparison: "q_count" or "Q_COUNT " matches none of the six and
    // ends at "Unknown node".
    if (keyword == "Q_COUNT")
        return std::make_unique<QuantityTypeCount>();
    if (keyword == "Q_WEIGHT")
        return std::make_unique<QuantityTypeWeight>();
    if (keyword == "Q_LENGTH")
        return std::make_unique<QuantityTypeLength>();
    if (keyword == "Q_AREA")
        return std::make_unique<QuantityTypeArea>();
    if (keyword == "Q_VOLUME")
        return std::make_unique<QuantityTypeVolume>();
    if (keyword == "Q_TIME")
        return std::make_unique<QuantityTypeTime>();
    QEL_SOFT_FAIL("Unknown node", "qel::ifc::def::qto::QuantityType::pCreate");
    return nullptr;
}

bool QuantityTypeSimple::checkForErrors(const qel::ifc::def::schema::Schema& schema,
                                        qel::ifc::def::xml::XmlSetErrors&) const {
    // The lookup runs only while assertions are enabled, as its result serves the assertion alone.
    if (qel::assert::Assert::isEnabled() && schema.pObjectFromName(sMeasureType()) == nullptr)
        QEL_SOFT_FAIL("Entity not found", "qel::ifc::def::qto::QuantityTypeSimple::checkForErrors");
    return true;
}

std::string QuantityTypeCount::sEntityName() const {
    return "IfcQuantityCount";
}
const char* QuantityTypeCount::getQtoType() const {
    return "Q_COUNT";
}
std::string QuantityTypeCount::sValueAttribute() const {
    return "CountValue";
}
std::string QuantityTypeCount::sMeasureType() const {
    return "IfcCountMeasure";
}

std::string QuantityTypeWeight::sEntityName() const {
    return "IfcQuantityWeight";
}
const char* QuantityTypeWeight::getQtoType() const {
    return "Q_WEIGHT";
}
std::string QuantityTypeWeight::sValueAttribute() const {
    return "WeightValue";
}
// The measure cannot be derived from the keyword: weight pairs with a mass measure, while the
// other five kinds repeat their own word.
std::string QuantityTypeWeight::sMeasureType() const {
    return "IfcMassMeasure";
}

std::string QuantityTypeLength::sEntityName() const {
    return "IfcQuantityLength";
}
const char* QuantityTypeLength::getQtoType() const {
    return "Q_LENGTH";
}
std::string QuantityTypeLength::sValueAttribute() const {
    return "LengthValue";
}
std::string QuantityTypeLength::sMeasureType() const {
    return "IfcLengthMeasure";
}

std::string QuantityTypeArea::sEntityName() const {
    return "IfcQuantityArea";
}
const char* QuantityTypeArea::getQtoType() const {
    return "Q_AREA";
}
std::string QuantityTypeArea::sValueAttribute() const {
    return "AreaValue";
}
std::string QuantityTypeArea::sMeasureType() const {
    return "IfcAreaMeasure";
}

std::string QuantityTypeVolume::sEntityName() const {
    return "IfcQuantityVolume";
}
const char* QuantityTypeVolume::getQtoType() const {
    return "Q_VOLUME";
}
std::string QuantityTypeVolume::sValueAttribute() const {
    return "VolumeValue";
}
std::string QuantityTypeVolume::sMeasureType() const {
    return "IfcVolumeMeasure";
}

std::string QuantityTypeTime::sEntityName() const {
    return "IfcQuantityTime";
}
const char* QuantityTypeTime::getQtoType() const {
    return "Q_TIME";
}
std::string QuantityTypeTime::sValueAttribute() const {
    return "TimeValue";
}
std::string QuantityTypeTime::sMeasureType() const {
    return "IfcTimeMeasure";
}

} // namespace qel::ifc::def::qto
