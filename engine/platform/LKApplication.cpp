/*
 * Keeps one registered application object, runs its launch hook and hands frame pacing to the
 * shared frame driver. The language comes from the first non-empty locale variable. Its language
 * code is matched against a fixed table, Chinese is further split by script or region, and
 * anything unmatched is English.
 */
#include "platform/LKApplication.h"

#include "platform/LKDevice.h"
#include "platform/LKDirectorCaller.h"

#include <cstdlib>
#include <cstring>

namespace lark {

LKApplication* LKApplication::sm_pSharedApplication = nullptr;

LKApplication::LKApplication()
{
    sm_pSharedApplication = this;
}

LKApplication::~LKApplication()
{
    // Only clears its own registration, so destroying an older object leaves a newer one
    // registered.
    if (sm_pSharedApplication == this)
        sm_pSharedApplication = nullptr;
}

LKApplication* LKApplication::sharedApplication()
{
    return sm_pSharedApplication;
}

int LKApplication::run()
{
    // The frame driver starts only after a successful launch; a false hook still returns 0.
    if (applicationDidFinishLaunching())
        LKDirectorCaller::sharedDirectorCaller()->startMainLoop();
    return 0;
}

void LKApplication::setAnimationInterval(double interval)
{
    LKDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

namespace {

// The locale that decides the language of messages, as the C library reads it.
const char* messagesLocale()
{
    // Checked in the C library's order of precedence; when none is set, the result is an empty
    // name.
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* value = std::getenv(name);
        if (value && value[0])
            return value;
    }
    return "";
}

bool equalsIgnoringCase(const char* text, size_t length, const char* word)
{
    // Lengths must match exactly, so "z" never matches "zh".
    if (std::strlen(word) != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        char w = word[i];
        if (w >= 'A' && w <= 'Z')
            w = static_cast<char>(w - 'A' + 'a');
        if (c != w)
            return false;
    }
    return true;
}

// Chinese in traditional script: an explicit Hant script, or a region that writes it.
bool isTraditionalChinese(const char* rest, size_t length)
{
    size_t start = 0;
    while (start < length) {
        size_t end = start;
        while (end < length && rest[end] != '_' && rest[end] != '-')
            ++end;
        const char* part = rest + start;
        size_t partLength = end - start;
        if (equalsIgnoringCase(part, partLength, "hans"))
            return false;
        // Parts are checked in order, so "zh_Hans_HK" stays simplified: it returns at "Hans"
        // before reaching "HK".
        if (equalsIgnoringCase(part, partLength, "hant") || equalsIgnoringCase(part, partLength, "tw")
            || equalsIgnoringCase(part, partLength, "hk") || equalsIgnoringCase(part, partLength, "mo"))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

lkLanguageType LKApplication::getCurrentLanguage()
{
    // A locale name reads language[_territory][.codeset][@modifier].
    const char* locale = messagesLocale();
    // For "zh_TW.UTF-8", nameLength is 5 (up to the dot) and languageLength is 2 (up to the
    // underscore).
    size_t nameLength = std::strcspn(locale, ".@");
    size_t languageLength = std::strcspn(locale, "_-.@");

    static const struct {
        const char* code;
        lkLanguageType language;
    } languages[] = {
        { "zh", kLanguageChinese },
        { "en", kLanguageEnglish },
        { "fr", kLanguageFrench },
        { "it", kLanguageItalian },
        { "de", kLanguageGerman },
        { "es", kLanguageSpanish },
        { "nl", kLanguageDutch },
        { "ru", kLanguageRussian },
        { "ko", kLanguageKorean },
        { "ja", kLanguageJapanese },
        { "hu", kLanguageHungarian },
        { "pt", kLanguagePortuguese },
        { "ar", kLanguageArabic },
    };
    for (const auto& entry : languages) {
        if (!equalsIgnoringCase(locale, languageLength, entry.code))
            continue;
        // The region text starts one byte after the code: "TW", length 2, which gives traditional
        // Chinese. A bare "zh" has both lengths equal and stays simplified.
        if (entry.language == kLanguageChinese && languageLength < nameLength
            && isTraditionalChinese(locale + languageLength + 1, nameLength - languageLength - 1))
            return kLanguageChineseTW;
        return entry.language;
    }
    // Empty, "C", "POSIX" and unlisted codes all end here.
    return kLanguageEnglish;
}

TargetPlatform LKApplication::getTargetPlatform()
{
    // An idiom below 0, which means the device did not answer, counts as a phone.
    return LKDevice::getUserInterfaceIdiom() == kLKUserInterfaceIdiomPad ? kTargetIpad : kTargetIphone;
}

} // namespace lark
