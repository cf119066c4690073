#pragma once
// The engine application's interface: launch and life-cycle hooks, the frame interval, and what the
// platform says about the user's language and the device.

namespace lark {

// Languages the engine knows; every other language counts as English.
enum lkLanguageType {
    kLanguageEnglish = 0,
    kLanguageChinese = 1,
    kLanguageFrench = 2,
    kLanguageItalian = 3,
    kLanguageGerman = 4,
    kLanguageSpanish = 5,
    kLanguageDutch = 6,
    kLanguageRussian = 7,
    kLanguageKorean = 8,
    kLanguageJapanese = 9,
    kLanguageHungarian = 10,
    kLanguagePortuguese = 11,
    kLanguageArabic = 12,
    kLanguageChineseTW = 13,
};

enum TargetPlatform {
    kTargetIphone = 4,
    kTargetIpad = 5,
};

class LKApplicationProtocol {
public:
    virtual ~LKApplicationProtocol() { }

    // Brings the game up; false keeps the frame driver from starting.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // Seconds per frame.
    virtual void setAnimationInterval(double interval) = 0;
    virtual lkLanguageType getCurrentLanguage() = 0;
    virtual TargetPlatform getTargetPlatform() = 0;
};

} // namespace lark
