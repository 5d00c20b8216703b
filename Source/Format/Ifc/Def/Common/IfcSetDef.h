#pragma once

#include "Format/Ifc/Def/Common/IfcApplicableClasses.h"
#include "Format/Ifc/Def/Common/IfcDefBase.h"
#include "Format/Ifc/Def/Common/IfcSourceElement.h"
#include "Format/Ifc/Def/Common/IfcTemplateType.h"
#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelXml.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::def::schema {
class Schema;
}

namespace qel::ifc::def::xml {

class XmlSetErrors;
struct ExtraExportInfo;

/// A property set or quantity set definition.
class IFCSCHEMAPSET_EXPORT SetDef : public DefBase {
public:
    /// Made in code: only `nameText` set, identifier nil, template type NOTDEFINED.
    explicit SetDef(std::string nameText);
    ~SetDef() override;

    /// Checks the applicable classes against `schema`: each must be an entity of it (any letter case),
    /// and a predefined type must be a value of the enumeration of the entity's PredefinedType
    /// attribute. SCHEMA/Class, whose text before the slash is not an entity while the text after it
    /// is, is that class without a predefined type. Each problem is one record in `errors`; when `errors`
    /// holds any record afterwards, its setName becomes this set's name. False (refused) when a class's
    /// PredefinedType attribute does not have a defined type, whatever the order of the classes; true
    /// otherwise.
    virtual bool checkForErrors(const qel::ifc::def::schema::Schema& schema, XmlSetErrors& errors) const;
    /// Writes the set under or into `element` (as each kind says) and returns the set's element.
    virtual qel::xml::Element exportDef(qel::xml::Element& element, const ExtraExportInfo* info) const = 0;
    /// The tag of the set's element: "PropertySetDef" or "QtoSetDef".
    virtual std::string_view getElementName() const = 0;

    /// Writes into the set's `element` the attributes "ifdguid" (when not nil) and "templatetype"
    /// (when not NOTDEFINED), then "IfcVersion" (when `ifcVersion` is not empty), "Name",
    /// "Definition", "ApplicableClasses" (always, one "ClassName" per class) and "ApplicableTypeValue".
    void vExportCommon(qel::xml::Element& element) const;

    /// Attribute "version" of "IfcVersion".
    std::string ifcVersion;
    /// Attribute "templatetype" of the set's element.
    TemplateType templateType = TemplateType::NOTDEFINED;
    /// The "ClassName" children of "ApplicableClasses", in document order.
    std::vector<ApplicableClasses> applicableClasses;
    /// Text of "ApplicableTypeValue".
    std::string applicableTypeValue;
    /// The set's element as read, merged into every export of the set; null for a set made in code.
    std::unique_ptr<const SourceElement> source;

protected:
    /// Reads the attributes "ifdguid" and "templatetype" of the set's `element`; a template type
    /// other than the ten names (empty excepted) records "Illegal templatetype used" and stays
    /// NOTDEFINED.
    SetDef(const qel::xml::const_Element& element, XmlSetErrors& errors);

    /// DefBase::boCheck, then "IfcVersion" (only with a "version" attribute, else false),
    /// "ApplicableClasses" and "ApplicableTypeValue"; false for any other tag.
    bool boCheck(std::string_view tag, const qel::xml::const_Element& element);
    /// Merges `source` (when there is one) into the set's exported `element`; `itemContainers` as
    /// SourceElement::vMergeInto takes them.
    void vSourceMerge(qel::xml::Element& element, SourceElement::ItemContainers itemContainers = {}) const;
};

} // namespace qel::ifc::def::xml
