#pragma once
// One accelerometer sample and the interface of whoever receives them (layers).

namespace lark {

struct LKAcceleration {
    // In g.
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    // In seconds.
    double timestamp = 0.0;
};

class LKAccelerometerDelegate {
public:
    virtual void didAccelerate(LKAcceleration* pAccelerationValue) = 0;

protected:
    // Delegates are never deleted through this interface.
    ~LKAccelerometerDelegate() = default;
};

} // namespace lark
