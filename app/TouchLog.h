#pragma once
// Logs the touches the surface view hands on, one line per event, until the GL view maps them
// onto touch slots.

#include "platform/LKTouchSink.h"

namespace lark::host {

class TouchLog : public LKTouchSink {
public:
    void handleTouchesBegin(int num, int ids[], float xs[], float ys[]) override;
    void handleTouchesMove(int num, int ids[], float xs[], float ys[]) override;
    void handleTouchesEnd(int num, int ids[], float xs[], float ys[]) override;
    void handleTouchesCancel(int num, int ids[], float xs[], float ys[]) override;
};

} // namespace lark::host
