#pragma once
// Queries about the device the engine runs on.

namespace lark {

// User-interface idioms as a device reports them.
enum {
    kLKUserInterfaceIdiomPhone = 0,
    kLKUserInterfaceIdiomPad = 1,
};

class LKDevice {
public:
    // Dots per inch of the main screen: the DPI set, or else computed from the screen metrics on
    // first use and kept until they change.
    static int getDPI();
    // A DPI to report as it is, from the host's configuration; 0 or less computes it again.
    static void setDPI(int dpi);

    // What the screen and the device report, in place of the platform's queries (a phone with a
    // scale-2 screen until set). A scale of 0 or less means the screen does not answer; an idiom
    // below 0 means the device does not.
    static void setScreenMetrics(float scale, int idiom);
    // The idiom last set; below 0 when the device does not answer.
    static int getUserInterfaceIdiom();
    // Forgets the computed DPI so that the next getDPI computes it again.
    static void resetDPI();

private:
    LKDevice() = delete;
};

} // namespace lark
