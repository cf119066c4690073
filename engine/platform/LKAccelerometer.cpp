/*
 * Delivers accelerometer samples to a single delegate through one lazily created
 * AccelerometerDispatcher. LKAccelerometer's calls forward to that shared dispatcher. Setting a
 * delegate replaces the previous one, and a null delegate stops delivery. Each sample has its x
 * and y axes remapped for the interface orientation, then goes to the delegate in one reused
 * acceleration record.
 */
#include "platform/LKAccelerometer.h"

namespace lark {

namespace {
AccelerometerDispatcher* s_pAccelerometerDispatcher = nullptr;
} // namespace

void LKAccelerometer::setDelegate(LKAccelerometerDelegate* pDelegate)
{
    AccelerometerDispatcher::sharedAccelerometerDispather()->addDelegate(pDelegate);
}

void LKAccelerometer::setAccelerometerInterval(float interval)
{
    AccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(interval);
}

AccelerometerDispatcher* AccelerometerDispatcher::sharedAccelerometerDispather()
{
    // Created on first use and kept in the file-level pointer.
    if (!s_pAccelerometerDispatcher)
        s_pAccelerometerDispatcher = new AccelerometerDispatcher();
    return s_pAccelerometerDispatcher;
}

void AccelerometerDispatcher::addDelegate(LKAccelerometerDelegate* delegate)
{
    // Replaces any earlier delegate rather than adding one; null stops delivery.
    m_delegate = delegate;
    m_receivingSamples = delegate != nullptr;
}

void AccelerometerDispatcher::setAccelerometerInterval(float interval)
{
    m_interval = interval;
}

void AccelerometerDispatcher::accelerometerDidAccelerate(
    double x, double y, double z, double timestamp, int orientation)
{
    // Samples reach the dispatcher only while it is the platform accelerometer's delegate.
    if (!m_receivingSamples || !m_delegate)
        return;
    m_acceleration.x = x;
    m_acceleration.y = y;
    m_acceleration.z = z;
    m_acceleration.timestamp = timestamp;
    // Portrait and any other value pass x and y through unchanged.
    switch (orientation) {
    case kLKInterfaceOrientationPortraitUpsideDown:
        m_acceleration.x = -y;
        m_acceleration.y = -x;
        break;
    case kLKInterfaceOrientationLandscapeRight:
        m_acceleration.x = -y;
        m_acceleration.y = x;
        break;
    case kLKInterfaceOrientationLandscapeLeft:
        m_acceleration.x = y;
        m_acceleration.y = -x;
        break;
    default:
        break;
    }
    // The same member record is overwritten by each sample and passed by pointer.
    m_delegate->didAccelerate(&m_acceleration);
}

} // namespace lark
