#pragma once
// The accelerometer feed: the engine-side front and the platform-side receiver, which hands each
// sample to one delegate after mapping its axes to the screen's orientation.

#include "platform/LKAccelerometerDelegate.h"

namespace lark {

// Status-bar orientations as the platform reports them.
enum LKInterfaceOrientation {
    kLKInterfaceOrientationPortrait = 1,
    kLKInterfaceOrientationPortraitUpsideDown = 2,
    kLKInterfaceOrientationLandscapeRight = 3,
    kLKInterfaceOrientationLandscapeLeft = 4,
};

class LKAccelerometer {
public:
    LKAccelerometer() { }
    ~LKAccelerometer() { }

    // The last delegate set receives the samples; null stops them.
    void setDelegate(LKAccelerometerDelegate* pDelegate);
    void setAccelerometerInterval(float interval);
};

// One per process, made on first use.
class AccelerometerDispatcher {
public:
    static AccelerometerDispatcher* sharedAccelerometerDispather();

    // Stores the delegate (not owned) and starts samples, or stops them for null.
    void addDelegate(LKAccelerometerDelegate* delegate);
    void setAccelerometerInterval(float interval);

    // The platform accelerometer's callback: one sample and the status-bar orientation at that time.
    // Dropped while samples are stopped or no delegate is set.
    void accelerometerDidAccelerate(double x, double y, double z, double timestamp, int orientation);

    LKAccelerometerDelegate* delegate_() const { return m_delegate; }
    void setDelegate_(LKAccelerometerDelegate* delegate) { m_delegate = delegate; }
    LKAcceleration* acceleration_() { return &m_acceleration; }
    void setAcceleration_(const LKAcceleration& acceleration) { m_acceleration = acceleration; }

    // What the platform accelerometer has been told.
    bool isReceivingSamples() const { return m_receivingSamples; }
    float getAccelerometerInterval() const { return m_interval; }

private:
    AccelerometerDispatcher() = default;

    LKAccelerometerDelegate* m_delegate = nullptr;
    LKAcceleration m_acceleration;
    bool m_receivingSamples = false;
    float m_interval = 0.0f;
};

} // namespace lark
