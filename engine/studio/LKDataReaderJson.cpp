#include "studio/LKDataReaderHelper.h"

namespace lark::extension {

void LKDataReaderHelper::addDataFromJsonCache(const char*, size_t, DataInfo&) { }

void LKDataReaderHelper::addDataFromBinaryCache(const char*, size_t, DataInfo&) { }

} // namespace lark::extension
