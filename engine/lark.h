#pragma once
// Everything the engine offers, in one include.

#include "base/ArrayStorage.h"
#include "base/ConvertUTF.h"
#include "base/LKArray.h"
#include "base/LKAutoreleasePool.h"
#include "base/LKDataVisitor.h"
#include "base/LKObject.h"
#include "base/LKUTF8.h"
#include "base/base64.h"
#include "base/xxtea.h"
#include "platform/LKAccelerometer.h"
#include "platform/LKAccelerometerDelegate.h"
#include "platform/LKCommon.h"
#include "platform/LKDevice.h"
#include "scene/LKScriptSupport.h"
