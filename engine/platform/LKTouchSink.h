#pragma once
// The receiver of the surface view's touches: counts and parallel arrays of platform touch
// identities and positions in surface pixels, as the GL view maps them onto touch slots.

namespace lark {

class LKTouchSink {
public:
    virtual void handleTouchesBegin(int num, int ids[], float xs[], float ys[]) = 0;
    virtual void handleTouchesMove(int num, int ids[], float xs[], float ys[]) = 0;
    virtual void handleTouchesEnd(int num, int ids[], float xs[], float ys[]) = 0;
    virtual void handleTouchesCancel(int num, int ids[], float xs[], float ys[]) = 0;

protected:
    ~LKTouchSink() = default;
};

} // namespace lark
