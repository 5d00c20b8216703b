#pragma once

#include "Format/Ifc/Def/Common/IfcTypeBase.h"
#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

#include <memory>
#include <string>

namespace qel::ifc::def::qto {

/// The value kind of a quantity, chosen by the keyword in "QtoType".
class IFCSCHEMAPSET_EXPORT QuantityType : public qel::ifc::def::xml::TypeBase {
public:
    ~QuantityType() override;

    /// The kind named by the first child node of `element` ("Q_LENGTH", exact bytes, no trimming);
    /// none, with the soft assertion "Child not found" for an empty element or "Unknown node" for
    /// any other text.
    static std::unique_ptr<QuantityType> pCreate(const qel::xml::const_Element& element);

    /// The keyword of the kind, e.g. "Q_LENGTH".
    virtual const char* getQtoType() const = 0;
    /// The attribute of the entity sEntityName() that holds the value, e.g. "LengthValue".
    virtual std::string sValueAttribute() const = 0;
    /// The defined type of the value, e.g. "IfcLengthMeasure".
    virtual std::string sMeasureType() const = 0;
};

/// What the six kinds share: the check of the measure type.
class IFCSCHEMAPSET_EXPORT QuantityTypeSimple : public QuantityType {
public:
    /// Raises the soft assertion "Entity not found" when the schema has no object named
    /// sMeasureType(); records nothing and returns true.
    bool checkForErrors(const qel::ifc::def::schema::Schema& schema,
                        qel::ifc::def::xml::XmlSetErrors& errors) const override;
};

/// "Q_COUNT": IfcQuantityCount, CountValue, IfcCountMeasure.
class IFCSCHEMAPSET_EXPORT QuantityTypeCount final : public QuantityTypeSimple {
public:
    std::string sEntityName() const override;
    const char* getQtoType() const override;
    std::string sValueAttribute() const override;
    std::string sMeasureType() const override;
};

/// "Q_WEIGHT": IfcQuantityWeight, WeightValue, IfcMassMeasure.
class IFCSCHEMAPSET_EXPORT QuantityTypeWeight final : public QuantityTypeSimple {
public:
    std::string sEntityName() const override;
    const char* getQtoType() const override;
    std::string sValueAttribute() const override;
    std::string sMeasureType() const override;
};

/// "Q_LENGTH": IfcQuantityLength, LengthValue, IfcLengthMeasure.
class IFCSCHEMAPSET_EXPORT QuantityTypeLength final : public QuantityTypeSimple {
public:
    std::string sEntityName() const override;
    const char* getQtoType() const override;
    std::string sValueAttribute() const override;
    std::string sMeasureType() const override;
};

/// "Q_AREA": IfcQuantityArea, AreaValue, IfcAreaMeasure.
class IFCSCHEMAPSET_EXPORT QuantityTypeArea final : public QuantityTypeSimple {
public:
    std::string sEntityName() const override;
    const char* getQtoType() const override;
    std::string sValueAttribute() const override;
    std::string sMeasureType() const override;
};

/// "Q_VOLUME": IfcQuantityVolume, VolumeValue, IfcVolumeMeasure.
class IFCSCHEMAPSET_EXPORT QuantityTypeVolume final : public QuantityTypeSimple {
public:
    std::string sEntityName() const override;
    const char* getQtoType() const override;
    std::string sValueAttribute() const override;
    std::string sMeasureType() const override;
};

/// "Q_TIME": IfcQuantityTime, TimeValue, IfcTimeMeasure.
class IFCSCHEMAPSET_EXPORT QuantityTypeTime final : public QuantityTypeSimple {
public:
    std::string sEntityName() const override;
    const char* getQtoType() const override;
    std::string sValueAttribute() const override;
    std::string sMeasureType() const override;
};

} // namespace qel::ifc::def::qto
