#pragma once
// The base of the program's one engine application object: it registers itself as the shared
// application, runs the launch hook, starts the frame driver and answers the platform queries.

#include "platform/LKApplicationProtocol.h"

namespace lark {

class LKApplication : public LKApplicationProtocol {
public:
    LKApplication();
    ~LKApplication() override;

    // Null before the object is built and after it is destroyed.
    static LKApplication* sharedApplication();

    // Runs the launch hook and, when it succeeds, starts the frame driver. Always 0.
    int run();

    void setAnimationInterval(double interval) override;
    // From the locale of messages (LC_ALL, then LC_MESSAGES, then LANG).
    lkLanguageType getCurrentLanguage() override;
    // A tablet when the device reports the tablet idiom; a phone otherwise.
    TargetPlatform getTargetPlatform() override;

protected:
    static LKApplication* sm_pSharedApplication;
};

} // namespace lark
