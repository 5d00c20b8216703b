#pragma once

// The whole public interface of the library.

#include "Platform/IfcSchemaPsetExport.h"
#include "Platform/QelAssert.h"
#include "Platform/QelException.h"
#include "Platform/QelText.h"
#include "Platform/QelXml.h"
