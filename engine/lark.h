#pragma once
// Everything the engine offers, in one include.

#include "base/ArrayStorage.h"
#include "base/LKArray.h"
#include "base/LKAutoreleasePool.h"
#include "base/LKBool.h"
#include "base/LKDataVisitor.h"
#include "base/LKDictionary.h"
#include "base/LKDouble.h"
#include "base/LKFloat.h"
#include "base/LKInteger.h"
#include "base/LKObject.h"
#include "base/LKSet.h"
#include "base/LKString.h"
#include "platform/AtomicFile.h"
#include "platform/LKPropertyList.h"
#include "platform/PlistValue.h"
#include "scene/LKScriptSupport.h"
