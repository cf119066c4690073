#pragma once
// Everything the engine offers, in one include.

#include "base/ArrayStorage.h"
#include "base/LKAffineTransform.h"
#include "base/LKArray.h"
#include "base/LKAutoreleasePool.h"
#include "base/LKDataVisitor.h"
#include "base/LKGeometry.h"
#include "base/LKGeometryString.h"
#include "base/LKObject.h"
#include "base/LKPointArray.h"
#include "base/LKPointExtension.h"
#include "base/LKVertex.h"
#include "base/mxmath/mxMat4.h"
#include "base/mxmath/mxUtility.h"
#include "base/mxmath/mxVec3.h"
#include "base/mxmath/mxVec4.h"
#include "scene/LKScriptSupport.h"
